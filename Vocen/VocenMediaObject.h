#pragma once
// VocenMediaObject: what a message can carry besides text, a picture (VocenImageObject) or a
// voice recording (VocenVoiceObject). Messages share their attachment: the object seen through
// the API's return value and through a later listener call is the same one.

#include <memory>
#include <string>

namespace vocen {

class VocenMediaObject {
  public:
    virtual ~VocenMediaObject() = default;
    virtual std::string debugDescription() const = 0;
};

using VocenMediaObjectPtr = std::shared_ptr<VocenMediaObject>;

}  // namespace vocen
