#pragma once
// An item uploader's delegate that lists the content types it was told were uploaded.

#include <cstdint>
#include <vector>

#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"

class UploadLister : public application::ECItemUploaderDelegate {
  public:
    void afterUploadFinishAction(std::int32_t contentType) override { told.push_back(contentType); }
    std::vector<std::int32_t> told;
};
