#include "Vocen/Network/VocenMSystemMsg.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/Network/VocenSystemMsgPackets.h"
#include "platform/foundation/NotificationCenter.h"

namespace vocen {
namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenMSystemMsg> gInstance;

void putLE(platform::Bytes& out, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::shared_ptr<VocenMSystemMsg> VocenMSystemMsg::defaultSys() {
    std::shared_ptr<VocenMSystemMsg> made;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMSystemMsg());
        made = gInstance;
    }
    setVocenModule(VocenModuleKind::SystemMsg, made);
    return made;
}

void VocenMSystemMsg::resetDefault() {
    std::shared_ptr<VocenMSystemMsg> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    if (old && vocenModule(VocenModuleKind::SystemMsg) == old)
        setVocenModule(VocenModuleKind::SystemMsg, nullptr);
}

void VocenMSystemMsg::post(const char* name, const void* record) {
    platform::NotificationCenter::defaultCenter().post(
        name, this, VocenMFoundation::mwFdConvertParamter(record));
}

void VocenMSystemMsg::messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) {
    if (flag != 1) return;
    if (command != cmd::U2C_NOTIFY_FORCE_LOGOUT && command != cmd::U2C_NOTIFY_PUSH_MSG) return;
    MsgUsn reader;
    if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
    if (command == cmd::U2C_NOTIFY_FORCE_LOGOUT) {
        U2C_NOTIFY_FORCE_LOGOUT_T record;
        record.Usn(reader);
        post(kForceLogout, &record);
    } else {
        U2C_NOTIFY_PUSH_MSG_T record;
        record.Usn(reader);
        post(kPushMessage, &record);
    }
}

std::optional<platform::Bytes> VocenMSystemMsg::invitePayload(const VocenRoomInviteNty& invite) {
    if (invite.roomID == 0 || !invite.textA) return std::nullopt;
    const std::string& a = *invite.textA;
    const std::string b = invite.textB.value_or(std::string());
    if (a.size() > 0xff || b.size() > 0xffff) return std::nullopt;
    platform::Bytes payload;
    payload.reserve(a.size() + b.size() + 8);
    payload.push_back(VocenRoomInviteNty::kNotifyRoomInvite);
    putLE(payload, invite.roomID, 4);
    putLE(payload, static_cast<std::uint32_t>(a.size()), 1);
    payload.insert(payload.end(), a.begin(), a.end());
    putLE(payload, static_cast<std::uint32_t>(b.size()), 2);
    payload.insert(payload.end(), b.begin(), b.end());
    return payload;
}

int VocenMSystemMsg::enterRoomInvite(const VocenRoomInviteNty* invite) {
    if (!invite) return 0;
    auto payload = invitePayload(*invite);
    if (!payload) return 0;
    C2U_REQ_SHORT_MSG_T request;
    request.receiverID = std::to_string(invite->receiverID);
    request.contentType = kInviteContentType;
    if (!request.content.assign(*payload)) return 0;
    MsgSn writer(payload->size() < VocenMSingleChat::kSmallContent ? MsgSn::kInlineCapacity
                                                                   : MsgSn::kMaxCapacity);
    request.Sn(writer);
    if (writer.Finish() <= 0) return 0;
    return VocenMFoundation::defaultMFd()->mwFdNetworkSend(writer.packet(), cmd::C2U_REQ_SHORT_MSG);
}

int VocenMSystemMsg::getNotifyType(std::span<const std::uint8_t> content) const {
    return content.empty() ? 2 : content[0];
}

bool VocenMSystemMsg::convertUnion2InviteNty(std::span<const std::uint8_t> content, int type,
                                             VocenRoomInviteNty* record) const {
    if (content.empty() || !record || type != 0 ||
        content[0] != VocenRoomInviteNty::kNotifyRoomInvite)
        return false;
    // The content is plain (it was deciphered with its packet); read it without a cipher.
    platform::Bytes copy(content.begin(), content.end());
    MsgUsn reader;
    if (reader.Init(copy.data(), static_cast<unsigned>(copy.size()), 0) != 0) return false;
    std::uint8_t notifyType = 0;
    std::uint32_t roomID = 0;
    std::string textA;
    std::uint16_t lengthB = 0;
    reader >> notifyType >> roomID >> textA >> lengthB;
    std::string textB;
    if (!reader.ranPastEnd() && reader.remaining() >= lengthB) {
        textB.assign(reinterpret_cast<const char*>(reader.bytes() + reader.position()), lengthB);
    }
    record->roomID = roomID;
    record->textA = textA;
    record->textB = textB;
    return true;
}

}  // namespace vocen
