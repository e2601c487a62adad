#include "platform/foundation/KeyedArchiver.h"

#include <array>
#include <bit>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'L', 'K', 'A'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 1;
constexpr std::size_t kChecksumSize = 4;

// Tags are part of the stored format: never renumber them.
enum Tag : std::uint8_t {
    kAbsent = 0,
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInteger = 4,
    kDouble = 5,
    kString = 6,
    kBytes = 7,
    kDate = 8,
    kArray = 9,
    kDictionary = 10,
};

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ---- writing ----

void putVarint(Bytes& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void putFixed64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putDouble(Bytes& out, double d) { putFixed64(out, std::bit_cast<std::uint64_t>(d)); }

void putText(Bytes& out, std::string_view s) {
    putVarint(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

void put(Bytes& out, const Value& v) {
    using T = Value::Type;
    switch (v.type()) {
        case T::Absent:
            out.push_back(kAbsent);
            return;
        case T::Null:
            out.push_back(kNull);
            return;
        case T::Bool:
            out.push_back(v.boolValue() ? kTrue : kFalse);
            return;
        case T::Integer: {
            // Zigzag, so small negative numbers stay short too.
            auto i = static_cast<std::uint64_t>(v.intValue());
            out.push_back(kInteger);
            putVarint(out, (i << 1) ^ (v.intValue() < 0 ? ~std::uint64_t{0} : 0));
            return;
        }
        case T::Double:
            out.push_back(kDouble);
            putDouble(out, v.doubleValue());
            return;
        case T::Date:
            out.push_back(kDate);
            putDouble(out, v.date()->secondsSince1970);
            return;
        case T::String:
            out.push_back(kString);
            putText(out, *v.string());
            return;
        case T::Bytes: {
            const Bytes& b = *v.bytes();
            out.push_back(kBytes);
            putVarint(out, b.size());
            out.insert(out.end(), b.begin(), b.end());
            return;
        }
        case T::Array:
            out.push_back(kArray);
            putVarint(out, v.size());
            for (const Value& item : *v.arrayItems()) put(out, item);
            return;
        case T::Dictionary:
            out.push_back(kDictionary);
            putVarint(out, v.size());
            for (const auto& [key, item] : *v.dictionaryEntries()) {
                putText(out, key);
                put(out, item);
            }
            return;
    }
}

// ---- reading ----

class Reader {
  public:
    Reader(const std::uint8_t* p, std::size_t size) : p_(p), end_(p + size) {}

    bool atEnd() const { return p_ == end_; }

    std::optional<Value> value(int depth) {
        std::uint8_t tag;
        if (!byte(tag)) return std::nullopt;
        switch (tag) {
            case kAbsent:
                return Value();
            case kNull:
                return Value(nullptr);
            case kFalse:
                return Value(false);
            case kTrue:
                return Value(true);
            case kInteger: {
                std::uint64_t z;
                if (!varint(z)) return std::nullopt;
                auto i = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
                return Value(i);
            }
            case kDouble: {
                double d;
                if (!fixedDouble(d)) return std::nullopt;
                return Value(d);
            }
            case kDate: {
                double d;
                if (!fixedDouble(d)) return std::nullopt;
                return Value(Date{d});
            }
            case kString: {
                std::string s;
                if (!text(s)) return std::nullopt;
                return Value(std::move(s));
            }
            case kBytes: {
                std::uint64_t n;
                if (!varint(n) || n > remaining()) return std::nullopt;
                Bytes b(p_, p_ + n);
                p_ += n;
                return Value(std::move(b));
            }
            case kArray: {
                std::uint64_t n;
                // Every element takes at least one byte, so a count beyond what is left is a lie.
                if (depth >= Value::kMaxJSONDepth || !varint(n) || n > remaining())
                    return std::nullopt;
                Array items;
                items.reserve(n);
                for (std::uint64_t k = 0; k < n; ++k) {
                    auto item = value(depth + 1);
                    if (!item) return std::nullopt;
                    items.push_back(std::move(*item));
                }
                return Value(std::move(items));
            }
            case kDictionary: {
                std::uint64_t n;
                if (depth >= Value::kMaxJSONDepth || !varint(n) || n > remaining() / 2)
                    return std::nullopt;
                Dictionary entries;
                for (std::uint64_t k = 0; k < n; ++k) {
                    std::string key;
                    if (!text(key)) return std::nullopt;
                    auto item = value(depth + 1);
                    // We never write a key twice; a repeated one means the data was altered.
                    if (!item || entries.contains(key)) return std::nullopt;
                    entries.set(std::move(key), std::move(*item));
                }
                return Value(std::move(entries));
            }
            default:
                return std::nullopt;
        }
    }

  private:
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    bool byte(std::uint8_t& b) {
        if (p_ == end_) return false;
        b = *p_++;
        return true;
    }

    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b;
            if (!byte(b)) return false;
            // The tenth byte may only carry the top bit of a 64-bit number.
            if (shift == 63 && b > 1) return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }

    bool fixedDouble(double& d) {
        if (remaining() < 8) return false;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
        p_ += 8;
        d = std::bit_cast<double>(v);
        return true;
    }

    bool text(std::string& s) {
        std::uint64_t n;
        if (!varint(n) || n > remaining()) return false;
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

}  // namespace

Bytes KeyedArchiver::archive(const Value& value) {
    Bytes out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kVersion);
    put(out, value);
    std::uint32_t sum = crc32(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

std::optional<Value> KeyedArchiver::unarchive(const Bytes& data) {
    if (data.size() < kHeaderSize + 1 + kChecksumSize) return std::nullopt;
    if (std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    if (data[sizeof kMagic] != kVersion) return std::nullopt;
    std::size_t bodyEnd = data.size() - kChecksumSize;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(data[bodyEnd + i]) << (8 * i);
    if (crc32(data.data(), bodyEnd) != stored) return std::nullopt;

    Reader reader(data.data() + kHeaderSize, bodyEnd - kHeaderSize);
    auto value = reader.value(0);
    if (!value || !reader.atEnd()) return std::nullopt;
    return value;
}

}  // namespace platform
