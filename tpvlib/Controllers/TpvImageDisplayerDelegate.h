#pragma once
// TpvImageDisplayerDelegate: what a screen offers the views inside it that wait for pictures
// from the shared image cache: each URL is registered so that the screen can cancel the
// pending loads when it goes away.

#include <memory>
#include <string>

namespace platform::graphics {
class Image;
}

namespace tpvlib {

class TpvImageDisplayerDelegate {
  public:
    virtual ~TpvImageDisplayerDelegate() = default;
    // An empty URL registers nothing.
    virtual void registerImageUrl(const std::string& url) = 0;
    // A view inside the screen finished downloading the picture it shows; screens that keep
    // such a picture (to share it, say) take it here.
    virtual void saveDisplayedImage(const std::shared_ptr<const platform::graphics::Image>&) {}
};

}  // namespace tpvlib
