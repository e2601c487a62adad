#pragma once
// What every offline cache does the same way: one statement per call, values bound by index,
// and single-value reads that give 0 when the database is closed, the statement failed or no
// row came back. Internal to the caches.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace platform {
class Value;
}

namespace tpvlib {
class TpvStatement;
}

namespace datastore::cachequeries {

// What binds a statement's values: any callable taking the statement, referred to for the
// length of the call it is passed to and never kept, so a lambda's captures are not copied to
// the heap for every row written.
class Binder {
  public:
    Binder() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Binder>>>
    Binder(F&& f)  // NOLINT(google-explicit-constructor): lambdas convert as to std::function
        : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* callable, tpvlib::TpvStatement& statement) {
              (*static_cast<std::remove_reference_t<F>*>(callable))(statement);
          }) {}
    void operator()(tpvlib::TpvStatement& statement) const { call_(callable_, statement); }
    explicit operator bool() const { return call_ != nullptr; }

  private:
    void* callable_ = nullptr;
    void (*call_)(void*, tpvlib::TpvStatement&) = nullptr;
};

// Prepares sql, binds with bind (when given) and steps once; column 0 of the row as a double,
// 0 without a row.
double firstDouble(const char* sql, const Binder& bind = {});

// Prepares sql, binds and steps once; true when a row came back.
bool hasRow(const char* sql, const Binder& bind);

// Prepares sql, binds and steps once, for updates and single writes.
void run(const char* sql, const Binder& bind);

// A reply value as the text a TEXT column takes: texts as they are, numbers in decimal,
// nothing (NULL) for absent, the null marker, lists and objects.
std::optional<std::string> textOf(const platform::Value& value);

}  // namespace datastore::cachequeries
