#pragma once
// VocenSingleChatDelegate: what the application hears of one-to-one chats (listener type 1), and
// the base of the group and room interfaces. Every operation is optional: the defaults do
// nothing.

#include <cstdint>
#include <memory>

#include "Vocen/Dispatch/VocenListener.h"

namespace vocen {

class VocenMessage;

class VocenSingleChatDelegate : public virtual VocenListener {
  public:
    // A recording began; the message is the voice message being recorded.
    virtual void onStartVoice(const std::shared_ptr<VocenMessage>& /*message*/) {}
    // size: bytes recorded so far; duration: whole seconds recorded so far.
    virtual void onRecording(const std::shared_ptr<VocenMessage>& /*message*/,
                             std::int32_t /*size*/, std::int32_t /*duration*/) {}
    // 0 the recording was shorter than a second; 1 another recording was still running.
    virtual void onRecordError(std::int32_t /*errorCode*/) {}
    // The finished voice message (null when there is none).
    virtual void onStopVoice(const std::shared_ptr<VocenMessage>& /*message*/) {}
    // result: the server accepted the message.
    virtual void onSendMessage(const std::shared_ptr<VocenMessage>& /*message*/, bool /*result*/) {}
    virtual void onReceiveMessage(const std::shared_ptr<VocenMessage>& /*message*/) {}
};

}  // namespace vocen
