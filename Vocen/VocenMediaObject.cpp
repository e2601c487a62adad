
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenVoiceObject.h"

namespace vocen {
namespace {

// How an absent text prints in the kit's log lines.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

std::string VocenImageObject::debugDescription() const {
    return "{\n\tresPath:" + orNull(resPath_) + "\n\tresURL:" + orNull(resURL_) +
           "\n\tthumbDataSize:" + std::to_string(thumbData_ ? thumbData_->size() : 0) + "\n}";
}

std::string VocenVoiceObject::debugDescription() const {
    return "{\n\tresPath:" + orNull(resPath_) + "\n\tresID:" + orNull(resID_) +
           "\n\tduration:" + std::to_string(duration_) + "\n}";
}

}  // namespace vocen
