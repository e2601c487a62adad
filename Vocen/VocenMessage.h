#pragma once
// VocenMessage: one chat message, outgoing or incoming. The application derives its own
// message class from it, so every field is reached through accessors.
//
// type: 0 text, 1 small picture carried whole, 2 big picture on the portal, 3 voice, 4 no
// content (every new message; an incoming one of a content type the kit does not know keeps it).
// Absent texts are std::nullopt, distinct from empty ones. The attachment is shared.
//
// Plain object, no locking: made and read on the kit's thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Vocen/VocenMediaObject.h"

namespace vocen {

class VocenImageObject;
class VocenVoiceObject;

class VocenMessage {
  public:
    enum Type : std::int32_t {
        kTypeText = 0,
        kTypeImage = 1,
        kTypeBigImage = 2,
        kTypeVoice = 3,
        kTypeNone = 4,
    };

    // A new message with a fresh UUID and type 4.
    VocenMessage();
    virtual ~VocenMessage() = default;
    // Copies would share the UUID that names the message's files.
    VocenMessage(const VocenMessage&) = delete;
    VocenMessage& operator=(const VocenMessage&) = delete;

    const std::string& uuid() const { return uuid_; }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }
    bool isRoomMsg() const { return isRoomMsg_; }
    void setIsRoomMsg(bool value) { isRoomMsg_ = value; }
    // Whole seconds since 1970-01-01 UTC.
    std::int32_t date() const { return date_; }
    void setDate(std::int32_t seconds) { date_ = seconds; }
    // The server's number of a message from the history list; 0 otherwise.
    std::int32_t msgid() const { return msgid_; }
    void setMsgid(std::int32_t id) { msgid_ = id; }
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    const VocenMediaObjectPtr& mediaObject() const { return mediaObject_; }
    void setMediaObject(VocenMediaObjectPtr object) { mediaObject_ = std::move(object); }
    // A private message between two members inside a chat room.
    bool isPrivate() const { return isPrivate_; }
    void setPrivate(bool value) { isPrivate_ = value; }
    const std::optional<std::string>& senderID() const { return senderID_; }
    void setSenderID(std::optional<std::string> id) { senderID_ = std::move(id); }
    // The receiving member, the group id, or the room id in decimal.
    const std::optional<std::string>& receiverID() const { return receiverID_; }
    void setReceiverID(std::optional<std::string> id) { receiverID_ = std::move(id); }

    // The attachment as a picture or a recording; nullptr when it is something else or none.
    std::shared_ptr<VocenImageObject> imageObject() const;
    std::shared_ptr<VocenVoiceObject> voiceObject() const;

    virtual std::string debugDescription() const;

  private:
    std::string uuid_;
    std::int32_t type_ = kTypeNone;
    bool isRoomMsg_ = false;
    std::int32_t date_ = 0;
    std::int32_t msgid_ = 0;
    std::optional<std::string> text_;
    VocenMediaObjectPtr mediaObject_;
    bool isPrivate_ = false;
    std::optional<std::string> senderID_;
    std::optional<std::string> receiverID_;
};

}  // namespace vocen
