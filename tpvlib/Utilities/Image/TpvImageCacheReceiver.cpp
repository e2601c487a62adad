#include "tpvlib/Utilities/Image/TpvImageCacheReceiver.h"

#include "tpvlib/Utilities/Image/TpvImageConsumer.h"

namespace tpvlib {

void TpvImageCacheReceiver::profileImageDidGetNewImage(
    const platform::graphics::ImagePtr& image) const {
    auto consumer = imageConsumer_.lock();
    if (consumer && consumer->implementsUpdateImage()) consumer->updateImage(image);
}

void TpvImageCacheReceiver::postImageDidGetNewImage(
    const platform::graphics::ImagePtr& image) const {
    auto consumer = imageConsumer_.lock();
    if (consumer && consumer->implementsUpdatePostImage()) consumer->updatePostImage(image);
}

void TpvImageCacheReceiver::albumImageDidGetNewImage(const platform::graphics::ImagePtr& image,
                                                     const std::string& url) const {
    auto consumer = imageConsumer_.lock();
    if (consumer && consumer->implementsUpdateAlbumImage()) {
        consumer->updateAlbumImage(image, url);
    }
}

}  // namespace tpvlib
