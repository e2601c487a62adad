#pragma once
// VocenMChatRoom: the kit's chat-room service (one instance, defaultMroom(), registered with the
// hub as the room module when it is made). A user enters a room by its numeric id (15300,
// answered by 15301), after which the server delivers the room's messages (15308); the service
// keeps one VocenMRoomSession per entered room and enters its rooms again after every user-server
// login (didBecomeActive()).
//
// Every answer and notice from 15303 on counts only for a room that has a session; others are
// dropped unreported. An enter answer with result 1 makes no session; any other result makes
// the room's session active (only 0 is reported as success). An answer cut short before its
// result is reported as a failure and changes no session: it makes none, and one waiting to be
// entered again after a login stays waiting. A session ends only with the leave answer or a
// reset. A successful enter makes that room the current one (the room of the user list and of
// the room voice talk).
//
// Room messages (15306, answered by 15307) go out one at a time, all rooms together, through
// the shared send queue, which posts note::kRoomSendResult {2, accepted, message} or
// note::kRoomSendFailed {2, false, message}. An answer belongs to the message at the head of
// the queue whichever room it names, so a stray room can never hold the queue up; losing the
// connection or clearing the service fails every waiting message.
//
// Private room messages: no request writes them; an answer 15318 reports the pair at the head
// of the private list, and does nothing when the list is empty.
//
// Thread: the kit's thread (the main run loop). sendMessage() may be called from any thread;
// willResignActive() may run on a background task (the sessions are guarded).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMSendQueue.h"
#include "Vocen/Network/VocenRoomPackets.h"
#include "platform/foundation/Value.h"

namespace vocen {

class VocenMessage;
class VocenMRoomInfo;
class VocenMRoomSession;

class VocenMChatRoom : public VocenMModule {
  public:
    static constexpr int kSent = VocenMSendQueue::kSent;

    static std::shared_ptr<VocenMChatRoom> defaultMroom();
    // Unregisters and drops the instance without reporting anything (tests, kit shutdown).
    static void resetDefault();

    // 0 for room 0 or a room whose session is active (nothing sent); else the hub's result.
    int enterRoom(const C2U_REQ_ENTER_ROOM_T* record);
    // The hub's send result; the room voice talk is over.
    int leaveRoom(const C2U_REQ_LEAVE_ROOM_T* record);
    // -1 no record or room 0; 0 the room has no session; else the hub's result for the current
    // room.
    int getUserList(C2U_REQ_USER_LIST_T* record);
    // 1 sent or waiting its turn; otherwise the refusal (see VocenMSendQueue).
    int sendMessage(std::shared_ptr<VocenMessage> message) override;
    int roomDirectSendMsg(const std::shared_ptr<VocenMessage>& message);

    // -101 not connected; 1 begun; 0 when busy or no record; else the hub's result.
    int roomBeginVoiceChat(C2U_REQ_ROOM_VOICEBEGIN_T* record);
    int roomSendVoiceData(C2U_REQ_ROOM_SENDVOICE_T* record);
    int roomEndVoiceChat(C2U_REQ_ROOM_VOICEEND_T* record);
    bool isVoiceBusy() const { return !canVoice_; }
    bool isVoiceBegun() const { return voiceBegin_; }

    std::shared_ptr<VocenMRoomSession> getRoomSession(long roomID) const;
    std::uint32_t getCurrentRoomID() const;
    std::shared_ptr<VocenMRoomInfo> currentRoom() const { return currentRoom_; }
    bool writeMsg(std::uint32_t roomID, bool bSend, const VocenMessage* message) const;

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) override;
    // Hands the stored packet to messageHandleCenter() as if received.
    void messageSimHandleCenter();
    void setSimulateData(platform::Bytes packet, std::uint32_t command);

    // Kept for their callers; they hold no data.
    std::optional<std::vector<std::shared_ptr<VocenMRoomInfo>>> getAllRoomsInfo() const {
        return std::nullopt;
    }
    std::optional<platform::Array> getRoomMsgLst(std::uint32_t) const { return std::nullopt; }
    void updateRoomMsg(const void*) {}

    // Sessions go inactive; the talk ends; waiting messages are reported failed.
    void willResignActive() override;
    void answersLost() override;
    // Every room with a session is entered again.
    void didBecomeActive() override;
    // The service is dropped (no room is entered again later); waiting messages are reported
    // failed.
    void clear() override;

    std::size_t pendingCount() const { return sendList_->size(); }
    std::vector<std::uint32_t> roomIDs() const;

  private:
    VocenMChatRoom();
    void post(const char* name, const void* record);
    int sendRoomRequest(const C2U_REQ_ROOM_T& record, int capacity);

    std::shared_ptr<VocenMRoomInfo> currentRoom_;
    bool voiceBegin_ = false;
    bool canVoice_ = true;
    platform::Bytes simulateData_;
    std::uint32_t simulateMsgid_ = 0;
    mutable std::mutex sessionsMutex_;
    std::map<std::uint32_t, std::shared_ptr<VocenMRoomSession>> roomSessions_;
    std::shared_ptr<VocenMSendQueue> sendList_;
    std::vector<std::pair<std::int32_t, std::shared_ptr<VocenMessage>>> sendListOfPrivateMsg_;
};

}  // namespace vocen
