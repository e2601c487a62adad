#include "Vocen/Network/MsgUsn.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "Vocen/Network/VocenDes3.h"
#include "Vocen/Network/VocenEncryKey.h"
#include "Vocen/VocenLog.h"

namespace vocen {
namespace {

constexpr std::size_t kSmallScratch = 512;

}  // namespace

int MsgUsn::Init(unsigned char* bytes, unsigned size, int decipher) {
    return Init(bytes, size, decipher, currentEncryKey());
}

int MsgUsn::Init(unsigned char* bytes, unsigned size, int decipher,
                 const std::optional<VocenSessionKey>& key) {
    bytes_ = bytes;
    size_ = bytes ? size : 0;
    position_ = 0;
    ranPastEnd_ = false;
    if (!key || decipher != 1 || size_ < msg_head::kSize || bytes_[0] == 0) return 0;

    const std::size_t body = size_ - msg_head::kSize;
    std::array<unsigned char, kSmallScratch> smallScratch;
    std::unique_ptr<unsigned char[]> bigScratch;
    unsigned char* scratch = smallScratch.data();
    if (body > smallScratch.size()) {
        bigScratch = std::make_unique<unsigned char[]>(body);
        scratch = bigScratch.get();
    }
    const int plain = Des3Decrypt(std::span<std::uint8_t>(scratch, body),
                                  std::span<const std::uint8_t>(bytes_ + 5, body), *key);
    if (plain < 0 || static_cast<std::size_t>(plain) > size_) {
        bytes_ = nullptr;
        size_ = 0;
        vocenLog("error decrypt");
        return -1;
    }
    std::memcpy(bytes_ + msg_head::kSize, scratch, static_cast<std::size_t>(plain));
    bytes_[1] = static_cast<unsigned char>(plain & 0xff);
    bytes_[2] = static_cast<unsigned char>(plain >> 8);
    size_ = static_cast<unsigned>(msg_head::kSize) + static_cast<unsigned>(plain);
    return 0;
}

bool MsgUsn::have(std::size_t count) {
    if (static_cast<std::size_t>(position_) + count > size_) {
        ranPastEnd_ = true;
        return false;
    }
    return true;
}

std::uint32_t MsgUsn::getLE(std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(bytes_[position_++]) << (8 * i);
    }
    return value;
}

MsgUsn& MsgUsn::operator>>(std::uint8_t& value) {
    if (have(1)) value = static_cast<std::uint8_t>(getLE(1));
    return *this;
}

MsgUsn& MsgUsn::operator>>(std::uint16_t& value) {
    if (have(2)) value = static_cast<std::uint16_t>(getLE(2));
    return *this;
}

MsgUsn& MsgUsn::operator>>(std::uint32_t& value) {
    if (have(4)) value = getLE(4);
    return *this;
}

MsgUsn& MsgUsn::operator>>(msg_head& head) {
    if (!have(msg_head::kSize)) return *this;
    head.msgFlag = static_cast<std::uint8_t>(getLE(1));
    head.msgLen = static_cast<std::uint16_t>(getLE(2));
    head.msgID = static_cast<std::uint16_t>(getLE(2));
    return *this;
}

MsgUsn& MsgUsn::operator>>(std::string& text) {
    if (!have(1)) return *this;
    const std::size_t length = getLE(1);
    if (!have(length)) return *this;
    text.assign(reinterpret_cast<const char*>(bytes_ + position_), length);
    position_ += static_cast<unsigned>(length);
    return *this;
}

template <class T>
void MsgUsn::readBuffer(TShortBuff<T>& buffer) {
    T length = 0;
    *this >> length;
    unsigned char* out = buffer.allocate(length);
    const std::size_t present = std::min<std::size_t>(length, remaining());
    getRaw(out, present);
    if (present < length) ranPastEnd_ = true;
}

MsgUsn& MsgUsn::operator>>(TShortBuff<unsigned char>& buffer) {
    readBuffer(buffer);
    return *this;
}

MsgUsn& MsgUsn::operator>>(TShortBuff<unsigned short>& buffer) {
    readBuffer(buffer);
    return *this;
}

MsgUsn& MsgUsn::operator>>(std::vector<std::string>& texts) {
    std::uint8_t count = 0;
    *this >> count;
    texts.assign(count, std::string());
    for (auto& text : texts) *this >> text;
    return *this;
}

MsgUsn& MsgUsn::getRaw(unsigned char* out, std::size_t count) {
    if (count == 0 || !have(count)) return *this;
    std::memcpy(out, bytes_ + position_, count);
    position_ += static_cast<unsigned>(count);
    return *this;
}

}  // namespace vocen
