#pragma once
// What every offline cache does the same way: one statement per call, values bound by index,
// and single-value reads that give 0 when the database is closed, the statement failed or no
// row came back. Internal to the caches.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Value;
}

namespace tpvlib {
class TpvStatement;
}

namespace datastore::cachequeries {

using Binder = std::function<void(tpvlib::TpvStatement&)>;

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
