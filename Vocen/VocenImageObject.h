#pragma once
// VocenImageObject: the picture of a message of type 1 (the whole small JPEG in thumbData) or
// type 2 (a big picture on the portal: its download URL, a JPEG thumbnail, and the local path
// once the file is here). thumbData is shared, not copied.

#include <memory>
#include <optional>
#include <string>

#include "Vocen/VocenMediaObject.h"
#include "platform/foundation/Value.h"

namespace vocen {

class VocenImageObject : public VocenMediaObject {
  public:
    const std::optional<std::string>& resPath() const { return resPath_; }
    void setResPath(std::optional<std::string> path) { resPath_ = std::move(path); }
    const std::optional<std::string>& resURL() const { return resURL_; }
    void setResURL(std::optional<std::string> url) { resURL_ = std::move(url); }
    const std::shared_ptr<platform::Bytes>& thumbData() const { return thumbData_; }
    void setThumbData(std::shared_ptr<platform::Bytes> data) { thumbData_ = std::move(data); }

    std::string debugDescription() const override;

  private:
    std::optional<std::string> resPath_;
    std::optional<std::string> resURL_;
    std::shared_ptr<platform::Bytes> thumbData_;
};

}  // namespace vocen
