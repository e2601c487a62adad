#include "platform/foundation/LazyLibrary.h"

#include <dlfcn.h>

#include "platform/foundation/Log.h"

namespace platform {

LazyLibrary::LazyLibrary(const char* soname) : soname_(soname) {}

void LazyLibrary::load() {
    // Local: the library's symbols are reached through symbol() only, never bound by name
    // into other code of the process.
    void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        log(std::string("cannot load ") + soname_ + ": " + (why ? why : "unknown error"));
    }
    handle_.store(handle, std::memory_order_release);
}

void* LazyLibrary::symbol(const char* name) {
    std::call_once(once_, [this] { load(); });
    void* handle = handle_.load(std::memory_order_acquire);
    if (!handle) return nullptr;
    void* found = ::dlsym(handle, name);
    if (!found) log(std::string(soname_) + " has no " + name);
    return found;
}

bool LazyLibrary::isLoaded() const {
    return handle_.load(std::memory_order_acquire) != nullptr;
}

}  // namespace platform
