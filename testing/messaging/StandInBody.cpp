#include "testing/messaging/StandInBody.h"

#include <stdexcept>

namespace standin {

StandInBodyWriter& StandInBodyWriter::u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

StandInBodyWriter& StandInBodyWriter::u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

StandInBodyWriter& StandInBodyWriter::u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

StandInBodyWriter& StandInBodyWriter::text(std::string_view value) {
    if (value.size() > 0xff) throw std::length_error("stand-in text over 255 bytes");
    u8(static_cast<std::uint8_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
}

StandInBodyWriter& StandInBodyWriter::buf8(ByteSpan bytes) {
    if (bytes.size() > 0xff) throw std::length_error("stand-in buffer over 255 bytes");
    u8(static_cast<std::uint8_t>(bytes.size()));
    return raw(bytes);
}

StandInBodyWriter& StandInBodyWriter::buf16(ByteSpan bytes) {
    if (bytes.size() > 0xffff) throw std::length_error("stand-in buffer over 65535 bytes");
    u16(static_cast<std::uint16_t>(bytes.size()));
    return raw(bytes);
}

StandInBodyWriter& StandInBodyWriter::fixed(std::string_view value, std::size_t size) {
    if (value.size() > size) throw std::length_error("stand-in fixed field overflow");
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.insert(bytes_.end(), size - value.size(), 0);
    return *this;
}

StandInBodyWriter& StandInBodyWriter::raw(ByteSpan bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

StandInBodyWriter& StandInBodyWriter::textList(const std::vector<std::string>& values) {
    if (values.size() > 0xff) throw std::length_error("stand-in list over 255 entries");
    u8(static_cast<std::uint8_t>(values.size()));
    for (const auto& value : values) text(value);
    return *this;
}

std::optional<std::uint64_t> StandInBodyReader::integer(std::size_t width) {
    if (remaining() < width) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(body_[offset_ + i]) << (8 * i);
    }
    offset_ += width;
    return value;
}

std::optional<std::uint8_t> StandInBodyReader::u8() {
    auto v = integer(1);
    if (!v) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::uint16_t> StandInBodyReader::u16() {
    auto v = integer(2);
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint32_t> StandInBodyReader::u32() {
    auto v = integer(4);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<platform::Bytes> StandInBodyReader::raw(std::size_t size) {
    if (remaining() < size) return std::nullopt;
    platform::Bytes out(body_.begin() + static_cast<std::ptrdiff_t>(offset_),
                        body_.begin() + static_cast<std::ptrdiff_t>(offset_ + size));
    offset_ += size;
    return out;
}

std::optional<std::string> StandInBodyReader::text() {
    auto bytes = buf8();
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<platform::Bytes> StandInBodyReader::buf8() {
    const std::size_t start = offset_;
    auto size = u8();
    if (!size) return std::nullopt;
    auto bytes = raw(*size);
    if (!bytes) offset_ = start;
    return bytes;
}

std::optional<platform::Bytes> StandInBodyReader::buf16() {
    const std::size_t start = offset_;
    auto size = u16();
    if (!size) return std::nullopt;
    auto bytes = raw(*size);
    if (!bytes) offset_ = start;
    return bytes;
}

std::optional<std::vector<std::string>> StandInBodyReader::textList() {
    auto count = u8();
    if (!count) return std::nullopt;
    std::vector<std::string> values;
    for (int i = 0; i < *count; ++i) {
        auto value = text();
        if (!value) return std::nullopt;
        values.push_back(std::move(*value));
    }
    return values;
}

}  // namespace standin
