#pragma once
// VocenMSingleChat: the kit's one-to-one chat service (one instance, defalutSc(), registered
// with the hub as the single-chat module when it is made).
//
// Sending: messages to one member go to the user server as 15200 strictly one at a time, each
// answered by 15201, through the shared send queue (VocenMSendQueue), which posts:
//   kSendResult  (answer came)  {1, true when the server accepted it, the message}
//   kSendFailed  (no answer can come) {1, false, the message}
// Losing the connection while messages wait (willResignActive(), clear()) fails them all.
//
// Receiving: a message delivered by the server (15202) is posted as kReceived with its
// U2C_NOTIFY_SHORT_MSG_T; the service stores nothing itself (writeSystemMsg() is the history
// writer for whoever keeps it).
//
// The real-time voice chat (begin, data, end; answer 15204) is kept for completeness; the
// public API offers no entry to it.
//
// Thread: the kit's thread (the main run loop). sendMessage() may be called from any thread
// (the voice uploader's queue), as the send queue allows.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMSendQueue.h"

namespace vocen {

class VocenMessage;
struct C2U_REQ_CHAT_VOICEBEGIN_T;
struct C2U_REQ_CHAT_VOICEDATA_T;
struct C2U_REQ_CHAT_VOICEEND_T;

class VocenMSingleChat : public VocenMModule {
  public:
    static constexpr const char* kSendResult = "resp_u_sys_shortmsg";
    static constexpr const char* kSendFailed = "resp_u_sys_shortmsg_er";
    static constexpr const char* kReceived = "notify_u_sys_shortmsg";
    static constexpr const char* kVoiceBegin = "resp_u_ctvcbegin";
    static constexpr const char* kVoiceBeginFailed = "resp_u_ctvcbegin_er";

    static constexpr int kSent = VocenMSendQueue::kSent;
    static constexpr int kNoMessage = VocenMSendQueue::kNoMessage;
    static constexpr int kBadType = VocenMSendQueue::kBadType;
    static constexpr int kBadContent = VocenMSendQueue::kBadContent;
    static constexpr std::size_t kSmallContent = VocenMSendQueue::kSmallContent;

    static std::shared_ptr<VocenMSingleChat> defalutSc();
    // Unregisters and drops the instance without reporting anything (tests, kit shutdown).
    static void resetDefault();

    // 1 sent or waiting its turn; -1 no message; otherwise the refusal of directSendMessage()
    // (-2, -3: the message is dropped unreported; a connection failure: reported as kSendFailed
    // with every other waiting message before this returns).
    int sendMessage(std::shared_ptr<VocenMessage> message) override;
    // Encodes and sends one message now: 1 handed to the connection, -2 type outside 0 to 3,
    // -3 no content or receiver (or one too long for its field), otherwise the hub's result
    // (-101 not connected, -1 held behind an earlier 15200). A failure other than -2/-3 runs
    // the failed-send step over the send list.
    int directSendMessage(const std::shared_ptr<VocenMessage>& message);

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) override;

    void setCurrentFriend(std::uint32_t friendId);
    std::uint32_t getCurrentFriend() const { return currentChatid_; }

    // -101 not connected; 1 begun; 0 when a voice chat runs or awaits its answer, or no
    // record; else the hub's result.
    int beginVoiceChat(const C2U_REQ_CHAT_VOICEBEGIN_T* record);
    int sendVoiceData(const C2U_REQ_CHAT_VOICEDATA_T* record);
    int endVoiceChat(const C2U_REQ_CHAT_VOICEEND_T* record);
    bool isVoiceBusy() const { return !canVoice_; }
    bool isVoiceBegun() const { return voiceBegin_; }

    // Saves one history row for the peer in the local store, and puts a peer who is not a
    // friend on the recent-chat list. Nothing without a store, for a negative type, peer 0 or
    // no bytes.
    void writeSystemMsg(int type, std::uint32_t targetId, std::uint32_t time,
                        const std::uint8_t* bytes, std::size_t length);
    // Kept for its callers; writes nothing.
    int writeMsg(const VocenMessage*) { return 0; }
    // Makes Documents/<directory>/<fileName> (and the folder) empty and returns its path;
    // nullopt when the file is already there, it cannot be made, or a name is not one plain
    // path component.
    std::optional<std::string> createFile(const std::string& directory,
                                          const std::string& fileName);

    // The connection is gone (or the app left the foreground, which closes it): the voice chat
    // ends and waiting messages are reported failed.
    void willResignActive() override;
    // The hub forgot the answer the message on the wire waited for: every waiting message is
    // reported failed.
    void answersLost() override;
    void didBecomeActive() override;
    // Back to the state at creation; waiting messages are reported failed first.
    void clear() override;

    std::size_t pendingCount() const { return sendList_->size(); }

  private:
    VocenMSingleChat();
    void post(const char* name, const void* record);
    void handleSendAnswer(std::span<std::uint8_t> packet);

    std::uint32_t currentChatid_ = 0;
    bool voiceBegin_ = false;
    bool canVoice_ = true;
    std::shared_ptr<VocenMSendQueue> sendList_;
};

}  // namespace vocen
