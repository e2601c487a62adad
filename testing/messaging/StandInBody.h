#pragma once
// The stand-in messaging server's view of packet bodies: a writer that lays fields out the way
// the protocol does (little-endian integers; texts and buffers behind a u8 or u16 length;
// fixed-size fields padded with NUL) and a reader that reports a missing field as nothing, so
// server-side checks never guess.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace standin {

using ByteSpan = std::span<const std::uint8_t>;

class StandInBodyWriter {
  public:
    StandInBodyWriter& u8(std::uint8_t value);
    StandInBodyWriter& u16(std::uint16_t value);
    StandInBodyWriter& u32(std::uint32_t value);
    // u8 length, then the bytes. The test must keep it to 255 bytes; longer is a test fault.
    StandInBodyWriter& text(std::string_view value);
    StandInBodyWriter& buf8(ByteSpan bytes);
    StandInBodyWriter& buf16(ByteSpan bytes);
    // Exactly `size` bytes: the text, then NUL bytes (the text must not be longer).
    StandInBodyWriter& fixed(std::string_view value, std::size_t size);
    StandInBodyWriter& raw(ByteSpan bytes);
    StandInBodyWriter& textList(const std::vector<std::string>& values);

    const platform::Bytes& bytes() const { return bytes_; }
    platform::Bytes take() { return std::move(bytes_); }

  private:
    platform::Bytes bytes_;
};

class StandInBodyReader {
  public:
    explicit StandInBodyReader(ByteSpan body) : body_(body) {}

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::optional<std::string> text();
    std::optional<platform::Bytes> buf8();
    std::optional<platform::Bytes> buf16();
    std::optional<platform::Bytes> raw(std::size_t size);
    std::optional<std::vector<std::string>> textList();

    std::size_t remaining() const { return body_.size() - offset_; }
    bool atEnd() const { return offset_ == body_.size(); }

  private:
    std::optional<std::uint64_t> integer(std::size_t width);

    ByteSpan body_;
    std::size_t offset_ = 0;
};

}  // namespace standin
