#pragma once
// VocenMModule: what the hub and the session ask of the kit's chat modules (single chat and
// system messages, group chat, chat rooms). Each module registers its single instance here
// when it is created; the hub routes received packets to it by command, and the session tells
// it when the connection goes quiet, comes back, or the session ends. A kind with no module
// registered simply drops what would have gone to it.
//
// Everything here is called on the kit's thread (the main run loop).

#include <cstdint>
#include <memory>
#include <span>

namespace vocen {

class VocenMessage;

class VocenMModule {
  public:
    virtual ~VocenMModule() = default;
    // A received packet (flag 1), deciphered in place by the module's reader; the bytes are
    // only valid during the call.
    virtual void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) = 0;
    // A message for this chat (a picture once its upload is done): 1 sent or queued, else the
    // chat's refusal. A module that takes no messages refuses with -1.
    virtual int sendMessage(std::shared_ptr<VocenMessage> /*message*/) { return -1; }
    virtual void willResignActive() {}
    // The hub has stopped waiting for the answers of this connection (it closed or is being
    // replaced): no answer to a request sent before can come any more.
    virtual void answersLost() {}
    virtual void didBecomeActive() {}
    virtual void clear() {}
};

enum class VocenModuleKind { SystemMsg, SingleChat, ChatRoom, Group };

// Installs (or, with null, removes) the module of a kind.
void setVocenModule(VocenModuleKind kind, std::shared_ptr<VocenMModule> module);
std::shared_ptr<VocenMModule> vocenModule(VocenModuleKind kind);

}  // namespace vocen
