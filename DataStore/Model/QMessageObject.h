#pragma once
// QMessageObject: a customer-service message shown in the chat view, which speaks the kit's
// message type; the picture, video and voice of such a message are addresses on the service,
// not attachments, so they ride along as texts.

#include <optional>
#include <string>

#include "Vocen/VocenMessage.h"

namespace datastore {

class QMessageObject : public vocen::VocenMessage {
  public:
    // The service's id of the message (its row in the customer-service store).
    const std::optional<std::string>& messageId() const { return messageId_; }
    void setMessageId(std::optional<std::string> v) { messageId_ = std::move(v); }
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> v) { imageUrl_ = std::move(v); }
    const std::optional<std::string>& videoUrl() const { return videoUrl_; }
    void setVideoUrl(std::optional<std::string> v) { videoUrl_ = std::move(v); }
    const std::optional<std::string>& voiceUrl() const { return voiceUrl_; }
    void setVoiceUrl(std::optional<std::string> v) { voiceUrl_ = std::move(v); }

  private:
    std::optional<std::string> messageId_;
    std::optional<std::string> imageUrl_;
    std::optional<std::string> videoUrl_;
    std::optional<std::string> voiceUrl_;
};

}  // namespace datastore
