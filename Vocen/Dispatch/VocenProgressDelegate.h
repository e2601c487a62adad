#pragma once
// VocenProgressDelegate: the listener the application passes with one media download. It
// hears the fraction of the file received so far (0 to 1) as the bytes arrive.

#include <memory>

namespace vocen {

class VocenMessage;

class VocenProgressDelegate {
  public:
    virtual ~VocenProgressDelegate() = default;
    virtual void onProgressUpdate(const std::shared_ptr<VocenMessage>& message, float percent) = 0;
};

}  // namespace vocen
