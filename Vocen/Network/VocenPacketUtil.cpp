#include "Vocen/Network/VocenPacketUtil.h"

#include <algorithm>
#include <memory>

#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/TShortBuff.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"

namespace vocen {
namespace {

constexpr std::size_t kMaxShortLength = 255;
constexpr std::size_t kMaxContentLength = 65535;

void putU16(platform::Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
// Text that is not stays absent rather than arriving garbled.
bool isUTF8(VocenPacketUtil::ByteView bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t extra;
        std::uint32_t cp;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            cp = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3f);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10ffff))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<platform::Bytes> VocenPacketUtil::makeBigImagePacketsWithThumb(
    ByteView thumb, const std::string& downloadURL) {
    if (downloadURL.size() > kMaxShortLength || thumb.size() > kMaxContentLength) {
        return std::nullopt;
    }
    const std::size_t total = downloadURL.size() + 3 + thumb.size();
    if (total > kMaxContentLength) return std::nullopt;
    platform::Bytes out;
    out.reserve(total);
    out.push_back(static_cast<std::uint8_t>(downloadURL.size()));
    out.insert(out.end(), downloadURL.begin(), downloadURL.end());
    putU16(out, thumb.size());
    out.insert(out.end(), thumb.begin(), thumb.end());
    return out;
}

bool VocenPacketUtil::unpackBigImagePacket(ByteView content, std::string& url,
                                           platform::Bytes& thumb) {
    // The reader works in place; contents are read from a private copy so the caller's bytes
    // stay as they were.
    platform::Bytes copy(content.begin(), content.end());
    MsgUsn reader;
    reader.Init(copy.data(), static_cast<unsigned>(copy.size()), 0);
    TShortBuff<unsigned char> urlBuffer;
    TShortBuff<unsigned short> thumbBuffer;
    reader >> urlBuffer >> thumbBuffer;
    if (reader.ranPastEnd()) return false;
    url.assign(urlBuffer.bytes().begin(), urlBuffer.bytes().end());
    thumb.assign(thumbBuffer.bytes().begin(), thumbBuffer.bytes().end());
    return true;
}

std::optional<platform::Bytes> VocenPacketUtil::makeVoiceFilePacketWithMsgObject(
    const VocenMessage& message) {
    auto voice = message.voiceObject();
    if (!voice) return std::nullopt;
    const std::string resID = voice->resID().value_or(std::string());
    const std::int32_t frames = voice->duration() / VocenVoiceObject::kFrameMilliseconds;
    if (resID.size() > kMaxShortLength || frames < 0 || frames > 0xffff) return std::nullopt;
    platform::Bytes out;
    out.reserve(resID.size() + 2);
    putU16(out, static_cast<std::size_t>(frames));
    out.insert(out.end(), resID.begin(), resID.end());
    return out;
}

bool VocenPacketUtil::unpackVoiceFilePacket(ByteView content, std::uint16_t& frameNum,
                                            std::string& resID) {
    if (content.size() < 2) return false;
    frameNum = static_cast<std::uint16_t>(content[0] | (content[1] << 8));
    auto rest = content.subspan(2);
    auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    resID.assign(rest.begin(), end);
    return true;
}

bool VocenPacketUtil::unpack(ByteView content, std::uint8_t type, VocenMessage* message) {
    if (!message) return false;
    switch (type) {
        case kContentText: {
            message->setType(VocenMessage::kTypeText);
            if (isUTF8(content)) {
                message->setText(std::string(content.begin(), content.end()));
            } else {
                message->setText(std::nullopt);
            }
            return true;
        }
        case kContentImage: {
            auto image = std::make_shared<VocenImageObject>();
            image->setThumbData(std::make_shared<platform::Bytes>(content.begin(), content.end()));
            message->setType(VocenMessage::kTypeImage);
            message->setMediaObject(image);
            return true;
        }
        case kContentBigImage: {
            std::string url;
            platform::Bytes thumb;
            if (!unpackBigImagePacket(content, url, thumb)) return false;
            auto image = std::make_shared<VocenImageObject>();
            image->setResURL(url);
            image->setThumbData(std::make_shared<platform::Bytes>(std::move(thumb)));
            message->setType(VocenMessage::kTypeBigImage);
            message->setMediaObject(image);
            return true;
        }
        case kContentVoice: {
            std::uint16_t frames = 0;
            std::string resID;
            if (!unpackVoiceFilePacket(content, frames, resID)) return false;
            auto voice = std::make_shared<VocenVoiceObject>();
            voice->setResID(resID);
            voice->setDuration(static_cast<std::int32_t>(frames) *
                               VocenVoiceObject::kFrameMilliseconds);
            message->setType(VocenMessage::kTypeVoice);
            message->setMediaObject(voice);
            return true;
        }
        default:
            return false;
    }
}

std::optional<VocenPacketUtil::Content> VocenPacketUtil::contentOfMessage(
    const VocenMessage& message) {
    Content content;
    switch (message.type()) {
        case VocenMessage::kTypeText: {
            if (!message.text()) return std::nullopt;
            content.type = kContentText;
            content.bytes.assign(message.text()->begin(), message.text()->end());
            break;
        }
        case VocenMessage::kTypeImage: {
            auto image = message.imageObject();
            if (!image || !image->thumbData()) return std::nullopt;
            content.type = kContentImage;
            content.bytes = *image->thumbData();
            break;
        }
        case VocenMessage::kTypeBigImage: {
            auto image = message.imageObject();
            if (!image || !image->resURL()) return std::nullopt;
            static const platform::Bytes kNoThumb;
            const platform::Bytes& thumb = image->thumbData() ? *image->thumbData() : kNoThumb;
            auto bytes = makeBigImagePacketsWithThumb(thumb, *image->resURL());
            if (!bytes) return std::nullopt;
            content.type = kContentBigImage;
            content.bytes = std::move(*bytes);
            break;
        }
        case VocenMessage::kTypeVoice: {
            auto bytes = makeVoiceFilePacketWithMsgObject(message);
            if (!bytes) return std::nullopt;
            content.type = kContentVoice;
            content.bytes = std::move(*bytes);
            break;
        }
        default:
            return std::nullopt;
    }
    if (content.bytes.size() > kMaxContentLength) return std::nullopt;
    return content;
}

}  // namespace vocen
