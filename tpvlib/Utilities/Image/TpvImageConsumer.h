#pragma once
// TpvImageConsumer: what an object implements to be told of new pictures through a
// TpvImageCacheReceiver. Every method is optional: the receiver calls only those the consumer
// says it implements.

#include <string>

#include "platform/graphics/Image.h"

namespace tpvlib {

class TpvImageConsumer {
  public:
    virtual ~TpvImageConsumer() = default;

    virtual bool implementsUpdateImage() const { return false; }
    virtual void updateImage(const platform::graphics::ImagePtr& image) { (void)image; }

    virtual bool implementsUpdatePostImage() const { return false; }
    virtual void updatePostImage(const platform::graphics::ImagePtr& image) { (void)image; }

    virtual bool implementsUpdateAlbumImage() const { return false; }
    virtual void updateAlbumImage(const platform::graphics::ImagePtr& image,
                                  const std::string& url) {
        (void)image, (void)url;
    }
};

}  // namespace tpvlib
