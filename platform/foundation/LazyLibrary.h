#pragma once
// LazyLibrary: a shared library the program is not linked against, loaded (dlopen) the first
// time one of its functions is asked for, so that a launch which never needs it (no network
// transfer, no sound yet) pays neither its loading time nor its memory. The library's
// functions are reached through symbol(); one library object per library, alive for the
// process. Thread-safe.

#include <atomic>
#include <mutex>
#include <string>

namespace platform {

class LazyLibrary {
  public:
    // The library's file name as the system's loader finds it (its soname).
    explicit LazyLibrary(const char* soname);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The function or object of that name; nullptr when the library cannot be loaded or has
    // no such symbol (the reason then goes to the log, once per library).
    void* symbol(const char* name);
    // Whether the library is loaded (without loading it).
    bool isLoaded() const;
    const char* soname() const { return soname_; }

  private:
    void load();
    const char* soname_;
    std::once_flag once_;
    std::atomic<void*> handle_{nullptr};
};

}  // namespace platform
