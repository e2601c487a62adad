#pragma once
// UUID: a 128-bit identifier. random() makes an RFC 4122 version 4 UUID from the system's
// cryptographic generator; string() writes the platform's text form, upper-case hexadecimal in
// 8-4-4-4-12 groups ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
  public:
    using Bytes16 = std::array<std::uint8_t, 16>;

    explicit UUID(const Bytes16& bytes) : bytes_(bytes) {}

    // nullopt only when the random generator cannot be read.
    static std::optional<UUID> random();
    // Reads the 8-4-4-4-12 text form, either letter case.
    static std::optional<UUID> fromString(std::string_view text);
    // A new random UUID's text, for the many callers that want only the text; empty when the
    // generator fails.
    static std::string randomString();

    std::string string() const;
    const Bytes16& bytes() const { return bytes_; }
    int version() const { return bytes_[6] >> 4; }

    friend bool operator==(const UUID&, const UUID&) = default;

  private:
    Bytes16 bytes_;
};

}  // namespace platform
