#pragma once
// VocenPacketUtil: what a chat message's content bytes mean for each wire content type, and
// back. The chat services send a message as (content type, content bytes) and hand received
// contents to unpack().
//
//   content type 0: text            the UTF-8 text, the whole content
//   content type 2: small picture   the whole JPEG
//   content type 3: big picture     u8 URL length, URL, u16 thumbnail length, thumbnail JPEG
//   content type 6: voice           u16 count of 20 ms frames, then the portal's file id
//
// Lengths are never cut to fit their fields: a URL or file id over 255 bytes, or a thumbnail
// or content over 65535 bytes, makes the conversion refuse.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Value.h"

namespace vocen {

class VocenMessage;

class VocenPacketUtil {
  public:
    enum ContentType : std::uint8_t {
        kContentText = 0,
        kContentImage = 2,
        kContentBigImage = 3,
        kContentVoice = 6,
    };

    struct Content {
        std::uint8_t type = kContentText;
        platform::Bytes bytes;
    };

    using ByteView = std::span<const std::uint8_t>;

    static std::optional<platform::Bytes> makeBigImagePacketsWithThumb(
        ByteView thumb, const std::string& downloadURL);
    static bool unpackBigImagePacket(ByteView content, std::string& url, platform::Bytes& thumb);

    // Needs a voice attachment; its duration becomes a frame count (duration / 20).
    static std::optional<platform::Bytes> makeVoiceFilePacketWithMsgObject(
        const VocenMessage& message);
    static bool unpackVoiceFilePacket(ByteView content, std::uint16_t& frameNum,
                                      std::string& resID);

    // Fills the message's type and its text or a new attachment from a received content.
    // False, the message untouched, for an unknown content type, a malformed content, or no
    // message.
    static bool unpack(ByteView content, std::uint8_t type, VocenMessage* message);

    // The sender's side: the content type and bytes of a message of type 0 to 3. Nothing for
    // other types, a missing attachment or text, or anything too long for its field.
    static std::optional<Content> contentOfMessage(const VocenMessage& message);
};

}  // namespace vocen
