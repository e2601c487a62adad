#include "Vocen/Network/VocenMSendQueue.h"

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace vocen {

VocenMSendQueue::VocenMSendQueue(const void* poster, Setup setup)
    : poster_(poster), setup_(std::move(setup)) {}

int VocenMSendQueue::send(std::shared_ptr<VocenMessage> message) {
    if (!message) return kNoMessage;
    if (platform::RunLoop::isMainThread()) return sendOnKitThread(std::move(message));
    int result = kNoMessage;
    platform::dispatch::mainQueue()->sync([&] { result = sendOnKitThread(std::move(message)); });
    return result;
}

int VocenMSendQueue::sendOnKitThread(std::shared_ptr<VocenMessage> message) {
    list_.push_back(message);
    if (list_.size() > 1) return kSent;
    const int result = sendNow(message);
    if ((result == kBadType || result == kBadContent) && !list_.empty() &&
        list_.front() == message) {
        // The caller hears the refusal from the result; the message never was on the wire.
        list_.pop_front();
    }
    return result;
}

int VocenMSendQueue::sendNow(const std::shared_ptr<VocenMessage>& message) {
    if (!message) return kNoMessage;
    if (message->type() < VocenMessage::kTypeText || message->type() > VocenMessage::kTypeVoice)
        return kBadType;
    auto content = VocenPacketUtil::contentOfMessage(*message);
    if (!content || content->bytes.empty()) return kBadContent;
    const auto& receiver = message->receiverID();
    if (!receiver || receiver->empty()) return kBadContent;

    Outgoing outgoing;
    outgoing.receiverID = *receiver;
    outgoing.contentType = content->type;
    if (!outgoing.content.assign(content->bytes)) return kBadContent;
    MsgSn writer(content->bytes.size() < kSmallContent ? MsgSn::kInlineCapacity
                                                       : MsgSn::kMaxCapacity);
    setup_.serialise(writer, outgoing);
    // A receiver or content too long for its field (or the packet) is refused, never cut.
    if (writer.Finish() <= 0) return kBadContent;

    const int result =
        VocenMFoundation::defaultMFd()->mwFdNetworkSend(writer.packet(), setup_.command);
    if (result == kSent) return kSent;
    failAll();
    return result;
}

void VocenMSendQueue::sendHead() {
    while (!list_.empty()) {
        auto head = list_.front();
        const int result = sendNow(head);
        if (result != kBadType && result != kBadContent) return;
        // Its sender was told 1 when it queued, so it hears of the refusal now.
        list_.pop_front();
        post(setup_.failedName, false, head);
    }
}

void VocenMSendQueue::answered(bool accepted) {
    if (list_.empty()) {
        // Its message was already reported failed.
        vocenLog(setup_.strayAnswerLog);
        return;
    }
    auto message = list_.front();
    list_.pop_front();
    sendHead();
    post(setup_.resultName, accepted, std::move(message));
}

void VocenMSendQueue::failAll() {
    while (!list_.empty()) {
        auto message = list_.front();
        list_.pop_front();
        post(setup_.failedName, false, std::move(message));
    }
}

void VocenMSendQueue::failAllOnKitThread() {
    if (platform::RunLoop::isMainThread()) {
        failAll();
        return;
    }
    std::weak_ptr<VocenMSendQueue> weak = weak_from_this();
    platform::dispatch::mainQueue()->async([weak] {
        if (auto self = weak.lock()) self->failAll();
    });
}

void VocenMSendQueue::post(const char* name, bool accepted, std::shared_ptr<VocenMessage> message) {
    SendResultParam param{setup_.targetType, accepted, std::move(message)};
    platform::NotificationCenter::defaultCenter().post(
        name, poster_, VocenMFoundation::mwFdConvertParamter(&param));
}

}  // namespace vocen
