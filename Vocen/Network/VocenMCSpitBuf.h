#pragma once
// VocenMCSpitBuf: the receive buffer of the kit's connection. Bytes are appended as the socket
// delivers them, and GetPacket() finds whole packets (5-byte head + declared body) at the read
// position, so packets are handed on as views into this buffer and never copied. Only an
// unfinished packet is ever moved, to the front, to make room.

#include <cstdint>
#include <memory>
#include <span>

namespace vocen {

class VocenMCSpitBuf {
  public:
    static constexpr std::uint32_t kCapacity = 1332224;
    // The largest body a head may announce; more means the stream cannot be parsed.
    static constexpr std::uint32_t kMaxBodyLength = 65530;

    VocenMCSpitBuf();
    VocenMCSpitBuf(const VocenMCSpitBuf&) = delete;
    VocenMCSpitBuf& operator=(const VocenMCSpitBuf&) = delete;

    // Empties the buffer (a new connection starts).
    void reset();
    // Appends a received chunk. False, buffer unchanged, for an empty chunk or one that does
    // not fit.
    bool AddData(std::span<const std::uint8_t> chunk);
    // 1: a whole packet lies at the read position (packet()); 0: more bytes are needed;
    // -1: the head announces a body longer than any packet may be.
    int GetPacket();
    // The whole packet GetPacket() found; the caller may change its bytes in place.
    std::span<std::uint8_t> packet() { return {m_buff.get() + m_rPos, m_len}; }
    // Moves past the packet GetPacket() found.
    void consume() { m_rPos += m_len; }

    std::uint32_t writePosition() const { return m_wPos; }
    std::uint32_t readPosition() const { return m_rPos; }

  private:
    void compact();

    std::unique_ptr<std::uint8_t[]> m_buff;
    std::uint32_t m_wPos = 0;
    std::uint32_t m_rPos = 0;
    std::uint32_t m_len = 0;
};

}  // namespace vocen
