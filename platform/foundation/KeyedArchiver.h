#pragma once
// KeyedArchiver: turns a Value into bytes and back, for files the program writes for itself
// (user defaults, cached objects). Unlike JSON it keeps every Value type exactly: integers and
// doubles apart, bytes, dates, absent versus null, and dictionary order.
//
// Layout: the magic "PLKA", a format version byte, one tagged value, then a CRC-32 of everything
// before it. Reading checks all of it: truncated, altered or foreign input gives nullopt, lengths
// are checked against the bytes actually present before anything is allocated, and nesting is
// bounded by Value::kMaxJSONDepth.

#include <optional>

#include "platform/foundation/Value.h"

namespace platform {

class KeyedArchiver {
public:
    static constexpr std::uint8_t kVersion = 1;

    static Bytes archive(const Value& value);
    static std::optional<Value> unarchive(const Bytes& data);
};

}  // namespace platform
