// Packet records from the login, user and group servers and from peers. The first input byte
// picks what is read, the second whether the body is deciphered with a session key first (as
// packets from the socket are); the rest is the packet. Reading never crashes or reads outside
// the packet, and a message content is read by every content type and as a room invitation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenGroupPackets.h"
#include "Vocen/Network/VocenLoginPackets.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/Network/VocenSystemMsgPackets.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"

using namespace vocen;

namespace {

constexpr VocenSessionKey kKey = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                  'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};

// A received message content, read the ways the chat services read one.
void readContent(std::span<const std::uint8_t> content, std::uint8_t type) {
    VocenMessage message;
    (void)VocenPacketUtil::unpack(content, type, &message);
    std::string url;
    platform::Bytes thumb;
    (void)VocenPacketUtil::unpackBigImagePacket(content, url, thumb);
    std::uint16_t frames = 0;
    std::string resID;
    (void)VocenPacketUtil::unpackVoiceFilePacket(content, frames, resID);
    auto system = VocenMSystemMsg::defaultSys();
    VocenRoomInviteNty invite;
    (void)system->convertUnion2InviteNty(content, system->getNotifyType(content), &invite);
}

template <class Record>
Record read(MsgUsn& reader) {
    Record record;
    record.Usn(reader);
    FUZZ_CHECK(reader.position() <= reader.size());
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every body that does not decipher logs a line; millions of them only slow the run.
    setVocenLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t kind = data[0];
    const bool decipher = data[1] & 1;
    // The reader works in place, so it gets its own copy.
    std::vector<std::uint8_t> packet(data + 2, data + size);
    MsgUsn reader;
    if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), decipher ? 1 : 0,
                    decipher ? std::optional<VocenSessionKey>(kKey) : std::nullopt) != 0) {
        return 0;
    }
    FUZZ_CHECK(reader.size() <= packet.size());
    switch (kind % 10) {
        case 0: {
            auto r = read<L2C_RESP_LOGIN_T>(reader);
            (void)r.userServerText();
            (void)r.userKeyText();
            break;
        }
        case 1:
            (void)read<U2C_RESP_LOGIN_T>(reader).succeeded();
            break;
        case 2:
            (void)read<U2C_RESP_LOGOUT_T>(reader).succeeded();
            break;
        case 3:
            (void)read<U2C_RESP_SHORT_MSG_T>(reader).succeeded();
            break;
        case 4: {
            auto r = read<U2C_NOTIFY_SHORT_MSG_T>(reader);
            readContent(r.content.bytes(), r.contentType);
            break;
        }
        case 5:
            (void)read<U2C_RESP_CHAT_VOICEBEGIN_T>(reader).succeeded();
            break;
        case 6:
            (void)read<U2C_RESP_GROUP_SENDMSG_T>(reader).succeeded();
            break;
        case 7: {
            auto r = read<U2C_NOTIFY_GROUP_RECVTMSG_T>(reader);
            readContent(r.content.bytes(), r.contentType);
            break;
        }
        case 8:
            (void)read<U2C_NOTIFY_FORCE_LOGOUT_T>(reader);
            (void)read<U2C_NOTIFY_PUSH_MSG_T>(reader);
            break;
        default:
            // A bare content, as a peer's message carries it.
            readContent(std::span<const std::uint8_t>(data + 2, size - 2), data[1]);
            break;
    }
    return 0;
}
