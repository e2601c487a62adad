#include "Vocen/VocenMessage.h"

#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMUUIDUtil.h"
#include "Vocen/VocenVoiceObject.h"

namespace vocen {
namespace {

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

VocenMessage::VocenMessage() : uuid_(VocenMUUIDUtil::generateUUID()) {}

std::shared_ptr<VocenImageObject> VocenMessage::imageObject() const {
    return std::dynamic_pointer_cast<VocenImageObject>(mediaObject_);
}

std::shared_ptr<VocenVoiceObject> VocenMessage::voiceObject() const {
    return std::dynamic_pointer_cast<VocenVoiceObject>(mediaObject_);
}

std::string VocenMessage::debugDescription() const {
    return "{\tuuid:" + uuid_ + "\n\ttype:" + std::to_string(type_) +
           "\n\tdate:" + std::to_string(date_) + "\n\ttext:" + orNull(text_) +
           "\n\tmediaObject:" + (mediaObject_ ? mediaObject_->debugDescription() : "(null)") +
           "\n\tisPrivate:" + (isPrivate_ ? "1" : "0") + "\n\tsenderID:" + orNull(senderID_) +
           "\n\treceiverID:" + orNull(receiverID_) + "\n}";
}

}  // namespace vocen
