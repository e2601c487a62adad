#pragma once
// TpvImageCacheReceiver: hands new pictures of one kind (a profile picture, a post's picture,
// an album's picture) on to its consumer, which it does not keep alive. photoType is the
// caller's tag for the kind; the receiver itself does not look at it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"

namespace tpvlib {

class TpvImageConsumer;

class TpvImageCacheReceiver {
  public:
    TpvImageCacheReceiver() = default;
    TpvImageCacheReceiver(std::weak_ptr<TpvImageConsumer> consumer, std::int32_t photoType)
        : imageConsumer_(std::move(consumer)), photoType_(photoType) {}

    // Each forwards to the consumer's method of the same kind, when there is a consumer and it
    // implements that method.
    void profileImageDidGetNewImage(const platform::graphics::ImagePtr& image) const;
    void postImageDidGetNewImage(const platform::graphics::ImagePtr& image) const;
    void albumImageDidGetNewImage(const platform::graphics::ImagePtr& image,
                                  const std::string& url) const;

    std::shared_ptr<TpvImageConsumer> imageConsumer() const { return imageConsumer_.lock(); }
    void setImageConsumer(std::weak_ptr<TpvImageConsumer> consumer) {
        imageConsumer_ = std::move(consumer);
    }
    std::int32_t photoType() const { return photoType_; }
    void setPhotoType(std::int32_t photoType) { photoType_ = photoType; }

  private:
    std::weak_ptr<TpvImageConsumer> imageConsumer_;
    std::int32_t photoType_ = 0;
};

}  // namespace tpvlib
