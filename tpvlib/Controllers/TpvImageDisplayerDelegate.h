#pragma once
// TpvImageDisplayerDelegate: what a screen offers the views inside it that wait for pictures
// from the shared image cache: each URL is registered so that the screen can cancel the
// pending loads when it goes away.

#include <string>

namespace tpvlib {

class TpvImageDisplayerDelegate {
  public:
    virtual ~TpvImageDisplayerDelegate() = default;
    // An empty URL registers nothing.
    virtual void registerImageUrl(const std::string& url) = 0;
};

}  // namespace tpvlib
