#include "Vocen/Network/VocenMChatRoom.h"

#include <cstdlib>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "Vocen/Network/VocenMRoomSession.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/NotificationCenter.h"

namespace vocen {
namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenMChatRoom> gInstance;

constexpr int kSmallWriter = 256;

// A room id in a message's receiverID: its decimal value; anything else is no room.
std::uint32_t roomOf(const std::string& text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    return static_cast<std::uint32_t>(value);
}

}  // namespace

VocenMChatRoom::VocenMChatRoom()
    : sendList_(std::make_shared<VocenMSendQueue>(
          this, VocenMSendQueue::Setup{
                    SendResultParam::kTargetRoom, cmd::C2U_REQ_ROOM_SENDMSG, note::kRoomSendResult,
                    note::kRoomSendFailed, "room message answer with nothing waiting",
                    [](MsgSn& writer, const VocenMSendQueue::Outgoing& outgoing) {
                        C2U_REQ_ROOM_SENDMSG_T request;
                        request.roomID = roomOf(outgoing.receiverID);
                        request.contentType = outgoing.contentType;
                        request.content = outgoing.content;
                        request.Sn(writer);
                    }})) {}

std::shared_ptr<VocenMChatRoom> VocenMChatRoom::defaultMroom() {
    std::shared_ptr<VocenMChatRoom> made;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMChatRoom());
        made = gInstance;
    }
    setVocenModule(VocenModuleKind::ChatRoom, made);
    return made;
}

void VocenMChatRoom::resetDefault() {
    std::shared_ptr<VocenMChatRoom> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    if (old && vocenModule(VocenModuleKind::ChatRoom) == old)
        setVocenModule(VocenModuleKind::ChatRoom, nullptr);
}

void VocenMChatRoom::post(const char* name, const void* record) {
    platform::NotificationCenter::defaultCenter().post(
        name, this, VocenMFoundation::mwFdConvertParamter(record));
}

int VocenMChatRoom::sendRoomRequest(const C2U_REQ_ROOM_T& record, int capacity) {
    MsgSn writer(capacity);
    record.Sn(writer);
    if (writer.Finish() <= 0) return 0;
    return VocenMFoundation::defaultMFd()->mwFdNetworkSend(writer.packet(), record.head.msgID);
}

std::shared_ptr<VocenMRoomSession> VocenMChatRoom::getRoomSession(long roomID) const {
    if (roomID < 0 || roomID > static_cast<long>(UINT32_MAX)) return nullptr;
    std::lock_guard lock(sessionsMutex_);
    auto it = roomSessions_.find(static_cast<std::uint32_t>(roomID));
    return it == roomSessions_.end() ? nullptr : it->second;
}

std::vector<std::uint32_t> VocenMChatRoom::roomIDs() const {
    std::lock_guard lock(sessionsMutex_);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, session] : roomSessions_) ids.push_back(id);
    return ids;
}

std::uint32_t VocenMChatRoom::getCurrentRoomID() const {
    return currentRoom_ ? currentRoom_->roomid : 0;
}

bool VocenMChatRoom::writeMsg(std::uint32_t roomID, bool, const VocenMessage* message) const {
    return roomID == getCurrentRoomID() && message != nullptr;
}

int VocenMChatRoom::enterRoom(const C2U_REQ_ENTER_ROOM_T* record) {
    if (!record || record->roomID == 0) return 0;
    if (auto session = getRoomSession(record->roomID); session && session->active()) return 0;
    return sendRoomRequest(*record, kSmallWriter);
}

int VocenMChatRoom::leaveRoom(const C2U_REQ_LEAVE_ROOM_T* record) {
    if (!record) return 0;
    const int result = sendRoomRequest(*record, kSmallWriter);
    voiceBegin_ = false;
    canVoice_ = true;
    return result;
}

int VocenMChatRoom::getUserList(C2U_REQ_USER_LIST_T* record) {
    if (!record || record->roomID == 0) return -1;
    if (!getRoomSession(record->roomID)) return 0;
    record->roomID = getCurrentRoomID();
    return sendRoomRequest(*record, kSmallWriter);
}

int VocenMChatRoom::sendMessage(std::shared_ptr<VocenMessage> message) {
    return sendList_->send(std::move(message));
}

int VocenMChatRoom::roomDirectSendMsg(const std::shared_ptr<VocenMessage>& message) {
    return sendList_->sendNow(message);
}

int VocenMChatRoom::roomBeginVoiceChat(C2U_REQ_ROOM_VOICEBEGIN_T* record) {
    auto hub = VocenMFoundation::defaultMFd();
    if (!hub->mwFdNetworkGetVocenState()) return -101;
    if (!canVoice_ || voiceBegin_ || !record) return 0;
    record->roomID = getCurrentRoomID();
    const int result = sendRoomRequest(*record, MsgSn::kMaxCapacity);
    if (result != kSent) return result;
    voiceBegin_ = true;
    canVoice_ = false;
    return kSent;
}

int VocenMChatRoom::roomSendVoiceData(C2U_REQ_ROOM_SENDVOICE_T* record) {
    if (!voiceBegin_ || !record) return 0;
    record->roomID = getCurrentRoomID();
    if (currentRoom_) currentRoom_->sendVoiceFrames += record->frameCount;
    MsgSn writer(kSmallWriter);
    record->Sn(writer);
    if (writer.Finish() <= 0) return 0;
    return VocenMFoundation::defaultMFd()->mwFdNetworkSend(writer.packet(), record->head.msgID);
}

int VocenMChatRoom::roomEndVoiceChat(C2U_REQ_ROOM_VOICEEND_T* record) {
    if (!voiceBegin_ || !record) return 0;
    record->roomID = getCurrentRoomID();
    const int result = sendRoomRequest(*record, kSmallWriter);
    voiceBegin_ = false;
    return result;
}

void VocenMChatRoom::setSimulateData(platform::Bytes packet, std::uint32_t command) {
    simulateData_ = std::move(packet);
    simulateMsgid_ = command;
}

void VocenMChatRoom::messageSimHandleCenter() {
    if (simulateData_.empty()) return;
    platform::Bytes packet = simulateData_;
    messageHandleCenter(static_cast<int>(simulateMsgid_), packet, 1);
}

void VocenMChatRoom::messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) {
    if (flag != 1) return;
    MsgUsn reader;
    if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
    if (command == cmd::U2C_RESP_ENTER_ROOM) {
        U2C_RESP_ROOM_T record;
        record.Usn(reader);
        // A whole answer makes the room's session active unless it says 1 (no such room), a
        // refusal included; only 0 is told as a success and makes the room the current one. An
        // answer cut short before its result says nothing about the room: it is told as a
        // failure, makes no session, and leaves one that waits to be entered again as it is.
        if (!record.truncated && record.result != 1) {
            {
                std::lock_guard lock(sessionsMutex_);
                auto& session = roomSessions_[record.roomID];
                if (session)
                    session->setActive(true);
                else
                    session = std::make_shared<VocenMRoomSession>(record.roomID);
            }
            if (record.succeeded())
                currentRoom_ = std::make_shared<VocenMRoomInfo>(record.roomID, 0, std::nullopt);
        }
        post(note::kEnterRoom, &record);
        return;
    }
    if (command == cmd::U2C_RESP_ROOM_SENDMSG) {
        // The answer belongs to the message on the wire, whichever room it names.
        U2C_RESP_ROOM_T record;
        record.Usn(reader);
        sendList_->answered(record.succeeded());
        return;
    }

    // Every other packet counts only for a room the user is in. The room id follows the head.
    std::uint32_t room = 0;
    {
        MsgUsn peek;
        platform::Bytes copy(reader.bytes(), reader.bytes() + reader.size());
        if (peek.Init(copy.data(), static_cast<unsigned>(copy.size()), 0) != 0) return;
        msg_head head;
        peek >> head >> room;
        if (peek.ranPastEnd() || !getRoomSession(room)) return;
    }

    switch (command) {
        case cmd::U2C_RESP_LEAVE_ROOM: {
            U2C_RESP_ROOM_T record;
            record.Usn(reader);
            {
                std::lock_guard lock(sessionsMutex_);
                roomSessions_.erase(record.roomID);
            }
            if (getCurrentRoomID() == record.roomID) currentRoom_.reset();
            post(note::kLeaveRoom, &record);
            break;
        }
        case cmd::U2C_RESP_USER_LIST: {
            U2C_RESP_USER_LIST_T record;
            record.Usn(reader);
            post(note::kRoomUserList, &record);
            break;
        }
        case cmd::U2C_NOTIFY_ROOM_RECVTMSG: {
            U2C_NOTIFY_ROOM_RECVTMSG_T record;
            record.Usn(reader);
            // A body that ran short holds no whole message: it is not delivered.
            if (record.truncated) {
                vocenLog("room message notice dropped: its body is truncated");
                break;
            }
            post(note::kRoomReceived, &record);
            break;
        }
        case cmd::U2C_RESP_ROOM_VOICEBEGIN: {
            U2C_RESP_ROOM_T record;
            record.Usn(reader);
            canVoice_ = true;
            if (!record.succeeded())
                post(note::kRoomVoiceBeginFailed, &record);
            else if (voiceBegin_)
                post(note::kRoomVoiceBegin, &record);
            break;
        }
        case cmd::U2C_NOTIFY_ROOM_VOICEBEGIN: {
            U2C_NOTIFY_ROOM_VOICEBEGIN_T record;
            record.Usn(reader);
            post(note::kRoomVoiceBeginNotice, &record);
            break;
        }
        case cmd::U2C_NOTIFY_ROOM_RECVVOICE: {
            // The room's talk is not played: read and dropped.
            U2C_NOTIFY_ROOM_RECVVOICE_T record;
            record.Usn(reader);
            break;
        }
        case cmd::U2C_RESP_ROOM_VOICEEND: {
            U2C_RESP_ROOM_T record;
            record.Usn(reader);
            post(note::kRoomVoiceEnd, &record);
            break;
        }
        case cmd::U2C_NOTIFY_ROOM_VOICEEND: {
            U2C_NOTIFY_ROOM_VOICEEND_T record;
            record.Usn(reader);
            post(note::kRoomVoiceEndNotice, &record);
            break;
        }
        case cmd::U2C_RESP_ROOM_PRIVATE_SENDMSG_API: {
            U2C_RESP_ROOM_PRIVATE_SENDMSG_API_T record;
            record.Usn(reader);
            if (sendListOfPrivateMsg_.empty()) break;
            auto [target, message] = sendListOfPrivateMsg_.front();
            sendListOfPrivateMsg_.erase(sendListOfPrivateMsg_.begin());
            VocenPrivateSendParam param{target, record.succeeded(), std::move(message)};
            post(note::kRoomPrivateSend, &param);
            break;
        }
        case cmd::U2C_NOTIFY_ROOM_PRIVATE_RECVTMSG_API: {
            U2C_NOTIFY_ROOM_PRIVATE_RECVTMSG_API_T record;
            record.Usn(reader);
            if (record.truncated) {
                vocenLog("room private message notice dropped: its body is truncated");
                break;
            }
            post(note::kRoomPrivateReceived, &record);
            break;
        }
        default:
            break;
    }
}

void VocenMChatRoom::willResignActive() {
    {
        std::lock_guard lock(sessionsMutex_);
        for (auto& [id, session] : roomSessions_) session->setActive(false);
    }
    voiceBegin_ = false;
    canVoice_ = true;
    sendList_->failAllOnKitThread();
}

void VocenMChatRoom::answersLost() { sendList_->failAllOnKitThread(); }

void VocenMChatRoom::didBecomeActive() {
    for (std::uint32_t id : roomIDs()) {
        C2U_REQ_ENTER_ROOM_T enter(id);
        enterRoom(&enter);
    }
    voiceBegin_ = false;
    canVoice_ = true;
}

void VocenMChatRoom::clear() {
    currentRoom_.reset();
    sendListOfPrivateMsg_.clear();
    resetDefault();
    willResignActive();
}

}  // namespace vocen
