#pragma once
// VocenVoiceObject: the recording of a message of type 3: the local AMR file, the portal's id
// of the uploaded file, and the length in milliseconds. On the wire the length travels as a
// count of 20 ms frames, so a received recording's duration is always a multiple of 20.

#include <cstdint>
#include <optional>
#include <string>

#include "Vocen/VocenMediaObject.h"

namespace vocen {

class VocenVoiceObject : public VocenMediaObject {
  public:
    static constexpr std::int32_t kFrameMilliseconds = 20;

    const std::optional<std::string>& resPath() const { return resPath_; }
    void setResPath(std::optional<std::string> path) { resPath_ = std::move(path); }
    const std::optional<std::string>& resID() const { return resID_; }
    void setResID(std::optional<std::string> id) { resID_ = std::move(id); }
    std::int32_t duration() const { return duration_; }
    void setDuration(std::int32_t milliseconds) { duration_ = milliseconds; }

    std::string debugDescription() const override;

  private:
    std::optional<std::string> resPath_;
    std::optional<std::string> resID_;
    std::int32_t duration_ = 0;
};

}  // namespace vocen
