#pragma once
// What the comment screen tells its opener: the item's new comment count after a comment was
// taken in.

#include <cstdint>

namespace application {

class CircleMarketingEventCommentViewControllerDelegate {
  public:
    virtual ~CircleMarketingEventCommentViewControllerDelegate() = default;
    virtual void updateCommentCount(std::int32_t count) = 0;
};

}  // namespace application
