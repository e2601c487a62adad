#pragma once
// VocenMGroup: the kit's group chat service (one instance, defaultGroup(), registered with the
// hub as the group module when it is made). Groups themselves are not managed here; a group is
// known only by its ID text, carried in a message's receiverID.
//
// Sending: group messages go to the user server as 15402 strictly one at a time, each answered
// by 15403, through the shared send queue (VocenMSendQueue), which posts:
//   kSendResult  (answer came)         {3, true when the server accepted it, the message}
//   kSendFailed  (no answer can come)  {3, false, the message}
// Losing the connection while messages wait (willResignActive(), clear()) fails them all, so a
// message whose answer can no longer come never holds up the ones behind it.
//
// Receiving: a group message delivered by the server (15404) is posted as kReceived with its
// U2C_NOTIFY_GROUP_RECVTMSG_T; the service stores nothing and does not filter by sender.
//
// Thread: the kit's thread (the main run loop). sendMessage() may be called from any thread
// (the voice uploader's queue), as the send queue allows.

#include <cstdint>
#include <memory>
#include <span>

#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMSendQueue.h"

namespace vocen {

class VocenMessage;

class VocenMGroup : public VocenMModule {
  public:
    static constexpr const char* kSendResult = "resp_u2c_group_sendmsg";
    static constexpr const char* kSendFailed = "resp_u2c_group_sendmsg_er";
    static constexpr const char* kReceived = "notify_u2c_group_private_recvtmsg";

    static std::shared_ptr<VocenMGroup> defaultGroup();
    // Unregisters and drops the instance without reporting anything (tests, kit shutdown).
    static void resetDefault();

    // 1 sent or waiting its turn; -1 no message; otherwise the refusal of doSendMessage()
    // (-2, -3: the message is dropped unreported; a connection failure: reported as kSendFailed
    // with every other waiting message before this returns).
    int sendMessage(std::shared_ptr<VocenMessage> message) override;
    // Encodes and sends one message now: 1 handed to the connection, -2 type outside 0 to 3,
    // -3 no content or group (or one too long for its field), otherwise the hub's result.
    int doSendMessage(const std::shared_ptr<VocenMessage>& message);

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) override;

    // The connection is gone: waiting messages are reported failed.
    void willResignActive() override;
    void answersLost() override;
    void didBecomeActive() override {}
    void clear() override;

    std::size_t pendingCount() const { return sendList_->size(); }

  private:
    VocenMGroup();

    std::shared_ptr<VocenMSendQueue> sendList_;
};

}  // namespace vocen
