#pragma once
// VocenMSendQueue: the one-message-on-the-wire send queue that the kit's chat services share.
//
// The list holds every message accepted for sending, oldest first; its head is the one on the
// wire. Each answer belongs to the head (pairing is by order alone): the head leaves the list,
// the next message goes on the wire, and only then is the answer reported. Outcomes are posted
// on the default centre, object the owning service, user info {"param": the address of a
// SendResultParam valid only during the post}:
//   result name  (an answer came)       {target type, true when accepted, the message}
//   failed name  (no answer can come)   {target type, false, the message}
// A send that the connection refuses fails every message in the list; so does failAll(),
// which the services run when the connection goes: nothing stays behind a message whose answer
// can no longer come. A queued message that cannot be encoded is reported failed when its turn
// comes and the one behind it goes.
//
// Thread: the kit's thread (the main run loop). send() may be called from any thread: it runs
// on the kit's thread and waits there, so the list and the notifications stay on one thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "Vocen/Network/TShortBuff.h"

namespace vocen {

class MsgSn;
class VocenMessage;

class VocenMSendQueue : public std::enable_shared_from_this<VocenMSendQueue> {
  public:
    static constexpr int kSent = 1;
    static constexpr int kNoMessage = -1;
    static constexpr int kBadType = -2;
    static constexpr int kBadContent = -3;
    // Contents below this many bytes fit the writer's inline buffer.
    static constexpr std::size_t kSmallContent = 924;

    // What goes on the wire for one message: its receiver (a member or a group), content type
    // and content.
    struct Outgoing {
        std::string receiverID;
        std::uint8_t contentType = 0;
        TShortBuff<unsigned short> content;
    };

    struct Setup {
        int targetType = 0;         // SendResultParam::TargetType
        std::uint16_t command = 0;  // the request's command
        const char* resultName = "";
        const char* failedName = "";
        const char* strayAnswerLog = "";  // logged when an answer finds the list empty
        // Writes the service's request record for one message.
        std::function<void(MsgSn&, const Outgoing&)> serialise;
    };

    VocenMSendQueue(const void* poster, Setup setup);

    // 1 sent or waiting its turn; -1 no message; otherwise the refusal of sendNow() (-2, -3:
    // the message is dropped unreported; a connection failure: reported as failed with every
    // other waiting message before this returns).
    int send(std::shared_ptr<VocenMessage> message);
    // Encodes and sends one message now: 1 handed to the connection, -2 type outside 0 to 3,
    // -3 no content or receiver (or one too long for its field), otherwise the hub's result.
    // A failure other than -2/-3 fails the whole list.
    int sendNow(const std::shared_ptr<VocenMessage>& message);
    // The answer for the head came.
    void answered(bool accepted);
    // Reports every waiting message failed and empties the list.
    void failAll();
    // failAll() now on the kit's thread, or soon there when called from elsewhere.
    void failAllOnKitThread();

    std::size_t size() const { return list_.size(); }

  private:
    int sendOnKitThread(std::shared_ptr<VocenMessage> message);
    // Sends the head of the list, dropping (and reporting) heads that cannot be encoded.
    void sendHead();
    void post(const char* name, bool accepted, std::shared_ptr<VocenMessage> message);

    const void* poster_;
    Setup setup_;
    std::deque<std::shared_ptr<VocenMessage>> list_;
};

}  // namespace vocen
