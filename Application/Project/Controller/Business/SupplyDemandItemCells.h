#pragma once
// The two rows of the supply/demand post page:
//   AuthorCell (row 0, 71 high, over an AuthorCellBackgroundView): the author's photo and name;
//   SupplyDemandItemCell (row 1): the kind's flag, the text with its web addresses, the tag
//   strip with tappable tags, the picture when the post has one, the post's age and origin.
// SupplyDemandItemCell::heightForPost() is row 1's height for a post at a width. Made with
// BaseTextBoardCell::make<...>(...); main thread only.

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Project/Controller/Business/SupplyDemandContentCell.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class Post;
}
namespace platform::ui {
class UIImageView;
}  // namespace platform::ui

namespace application {

// Draws the author row's frame lines: one along the top, one along the bottom.
class AuthorCellBackgroundView : public platform::ui::UIView {
  public:
    using UIView::UIView;
    void drawRect(const platform::ui::Rect& rect) override;
};

class AuthorCell : public ECImageConsumerCell {
  public:
    static constexpr double kHeight = 71;

    // initWithStyle:reuseIdentifier:
    AuthorCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
               std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate);

    void drawCellWithImageUrl(const std::string& url, const std::string& authorName);

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::shared_ptr<platform::ui::UIImageView> authorPhotoImageView;
    LabelPtr authorLabel, schoolLabel, companyLabel;
    std::string imageUrl;

  protected:
    void didCreate() override;
};

class SupplyDemandItemCell : public SupplyDemandContentCell {
  public:
    // initWithStyle:reuseIdentifier:coreTextViewDelegate:tagSelectionDelegate:
    // imageDisplayerDelegate:imageClickableDelegate:MOC:
    SupplyDemandItemCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                         std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
                         std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
                         std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                         std::weak_ptr<ECClickableElementDelegate> imageClickableDelegate,
                         std::weak_ptr<platform::ManagedObjectContext> moc);

    void drawCellWithItem(const std::shared_ptr<datastore::Post>& post);
    void arrangeFlag(std::int32_t postType);
    void arrangeTags(const std::string& tagIds);
    void arrangeImageIfNeeded(const datastore::Post& post);
    void arrangeBaseInfo(const datastore::Post& post);
    static double heightForPost(const datastore::Post& post, double width);

    LabelPtr dateLabel, createdAtLabel;

  protected:
    void didCreate() override;
};

}  // namespace application
