#pragma once
// The kinds of screen that hear the messaging kit through the chat bridge (iChatInstance). A
// screen registers with the bridge while it is visible; the bridge hands each kit event on to
// the registered screens whose kind takes it, by kind, never to others. One screen may be of
// several kinds. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vocen {
class VocenMessage;
}

namespace application {

// The common root of everything the bridge keeps in its listener list.
class iChatListener {
  public:
    virtual ~iChatListener() = default;
};

using ChatMessagePtr = std::shared_ptr<vocen::VocenMessage>;

// A conversation screen (group or private chat, and the customer-service chat built on it).
class iChatConversationListener : public virtual iChatListener {
  public:
    // The chat on screen as a history request names it (target id; target type 0 one-to-one,
    // 3 group), when the screen reads that chat's history; the bridge asks for it again after
    // each login.
    virtual std::optional<std::pair<std::string, std::int32_t>> chatForHistory() const {
        return std::nullopt;
    }
    virtual void onReceiveMessage(const ChatMessagePtr& /*message*/) {}
    // A group-deleted marker arrived (it is not also reported as a received message).
    virtual void onDeleteGroupMesssage(const ChatMessagePtr& /*message*/) {}
    virtual void onGetHistoryMessageList(const std::vector<ChatMessagePtr>& /*messages*/,
                                         std::int32_t /*targetType*/,
                                         const std::string& /*targetID*/) {}
    // A history request was answered, whatever the answer: a page (handed over first through
    // onGetHistoryMessageList()), an empty page or a failure.
    virtual void onHistoryRequestAnswered(std::int32_t /*targetType*/,
                                          const std::string& /*targetID*/) {}
    virtual void onSendMessage(const ChatMessagePtr& /*message*/, bool /*result*/) {}
    virtual void onStartVoice(const ChatMessagePtr& /*message*/) {}
    virtual void onRecording(const ChatMessagePtr& /*message*/, std::int32_t /*size*/,
                             std::int32_t /*duration*/) {}
    virtual void onRecordError(std::int32_t /*errorCode*/) {}
    virtual void onStopVoice(const ChatMessagePtr& /*message*/) {}
    virtual void onPlayStart() {}
    virtual void onPlaying(float /*milliseconds*/) {}
    virtual void onPlayStop() {}
    virtual void onError() {}
    virtual void onGetRes(const ChatMessagePtr& /*message*/, bool /*result*/) {}
    virtual void onProgressUpdate(const ChatMessagePtr& /*message*/, float /*percent*/) {}
};

// The chat group list of the chat tab.
class iChatGroupListListener : public virtual iChatListener {
  public:
    virtual void onReceiveMessage(const ChatMessagePtr& /*message*/) {}
    virtual void onDeleteGroupMesssage(const ChatMessagePtr& /*message*/) {}
};

// The private-letter list.
class iChatLetterListListener : public virtual iChatListener {
  public:
    virtual void onReceiveMessage(const ChatMessagePtr& /*message*/) {}
};

// The friend list.
class iChatFriendListListener : public virtual iChatListener {
  public:
    virtual void onReceiveMessage(const ChatMessagePtr& /*message*/) {}
};

}  // namespace application
