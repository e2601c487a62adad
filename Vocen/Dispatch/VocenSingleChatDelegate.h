#pragma once
// VocenSingleChatDelegate: what the application hears of one-to-one chats (listener type 1), and
// the base of the group and room interfaces. Every operation is optional: the defaults do
// nothing. Recording operations join with the voice messages.

#include <memory>

#include "Vocen/Dispatch/VocenListener.h"

namespace vocen {

class VocenMessage;

class VocenSingleChatDelegate : public virtual VocenListener {
  public:
    // result: the server accepted the message.
    virtual void onSendMessage(const std::shared_ptr<VocenMessage>& /*message*/,
                               bool /*result*/) {}
    virtual void onReceiveMessage(const std::shared_ptr<VocenMessage>& /*message*/) {}
};

}  // namespace vocen
