#include "Vocen/Network/VocenMCSpitBuf.h"

#include <cstring>

namespace vocen {

namespace {
constexpr std::uint32_t kHeadSize = 5;
}

VocenMCSpitBuf::VocenMCSpitBuf() : m_buff(new std::uint8_t[kCapacity]) {}

void VocenMCSpitBuf::reset() {
    m_wPos = 0;
    m_rPos = 0;
    m_len = 0;
}

bool VocenMCSpitBuf::AddData(std::span<const std::uint8_t> chunk) {
    if (chunk.empty() || chunk.size() > kCapacity - m_wPos) return false;
    std::memcpy(m_buff.get() + m_wPos, chunk.data(), chunk.size());
    m_wPos += static_cast<std::uint32_t>(chunk.size());
    return true;
}

void VocenMCSpitBuf::compact() {
    if (m_rPos == 0) return;
    const std::uint32_t available = m_wPos - m_rPos;
    std::memmove(m_buff.get(), m_buff.get() + m_rPos, available);
    m_wPos = available;
    m_rPos = 0;
}

int VocenMCSpitBuf::GetPacket() {
    const std::uint32_t available = m_wPos - m_rPos;
    if (available == 0) {
        m_wPos = 0;
        m_rPos = 0;
        return 0;
    }
    if (available < kHeadSize) {
        compact();
        return 0;
    }
    const std::uint32_t body = m_buff[m_rPos + 1] | (m_buff[m_rPos + 2] << 8);
    if (body > kMaxBodyLength) return -1;
    m_len = body + kHeadSize;
    if (m_len <= available) return 1;
    compact();
    return 0;
}

}  // namespace vocen
