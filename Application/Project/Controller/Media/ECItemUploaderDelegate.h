#pragma once
// What a screen that sent an item (a post, a photo) tells the screen that opened it: the
// content type of the finished upload.

#include <cstdint>

namespace application {

class ECItemUploaderDelegate {
  public:
    virtual ~ECItemUploaderDelegate() = default;
    virtual void afterUploadFinishAction(std::int32_t contentType) = 0;
};

}  // namespace application
