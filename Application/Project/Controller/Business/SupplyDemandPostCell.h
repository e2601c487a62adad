#pragma once
// SupplyDemandPostCell: the row of one supply/demand post in a list of posts: the kind's flag,
// the text with its web addresses, the tags (plain labels from the post's tag names), the
// picture when the post has one, and a line of counters (comments, followers, shares) with the
// post's time. heightForPost() is the row's height for a post at a width.
// Made with BaseTextBoardCell::make<SupplyDemandPostCell>(...); main thread only.

#include <memory>
#include <string>

#include "Application/Project/Controller/Business/SupplyDemandContentCell.h"

namespace datastore {
class Post;
}
namespace platform::ui {
class UIImageView;
}  // namespace platform::ui

namespace application {

class SupplyDemandPostCell : public SupplyDemandContentCell {
  public:
    // initWithStyle:reuseIdentifier:coreTextViewDelegate:tagSelectionDelegate:
    // imageDisplayerDelegate:imageClickableDelegate:
    SupplyDemandPostCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                         std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
                         std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                         std::weak_ptr<ECClickableElementDelegate> imageClickableDelegate);

    void drawCellWithPost(const std::shared_ptr<datastore::Post>& post);
    void arrangeFlag(std::int32_t postType);
    void arrangeTags(const std::string& tagNames);
    void arrangeImageIfNeeded(const datastore::Post& post);
    void arrangeBaseInfo(const datastore::Post& post);
    // The text, the tag strip, the picture when there is one, and the counters line.
    static double heightForPost(const datastore::Post& post, double width);

    std::shared_ptr<platform::ui::UIImageView> commentIV, favoriteIV, shareIV;
    LabelPtr commentLabel, favoriteLabel, shareLabel;
    std::shared_ptr<platform::ui::UIImageView> commentLineIV;
    LabelPtr createdAtLabel;

  protected:
    void didCreate() override;
};

}  // namespace application
