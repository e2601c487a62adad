#pragma once
// SupplyDemandContentCell: what every row that shows a supply/demand post's body has in common:
// the kind's flag, the text with its web addresses, a tag strip under it, the square picture
// under the strip when the post has one (tapping it opens the image), and the row's height
// for a post at a width. The rows differ in their flag images, how they fill the tag strip and
// the info line under it; they build those themselves. Main thread only.

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace platform::ui {
class UIButton;
class UIImageView;
}  // namespace platform::ui

namespace application {

class ECClickableElementDelegate;
class RichTextView;
class RichTextViewDelegate;
class TagListView;
class TagSelectionDelegate;

class SupplyDemandContentCell : public ECImageConsumerCell {
  public:
    static constexpr double kRowWidth = 320;

    void arrangeTextView(const std::string& content);
    void openImage();

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::shared_ptr<platform::ui::UIImageView> flagIcon;
    std::shared_ptr<RichTextView> contentTextView;
    double textHeight = 0;
    std::shared_ptr<TagListView> tagListView;
    std::shared_ptr<platform::ui::UIButton> imageButton;
    std::weak_ptr<ECClickableElementDelegate> imageClickableDelegate;
    std::string imageUrl;

  protected:
    static constexpr double kTextX = 62;
    static constexpr double kStripHeight = 40;

    // The text is drawn in `fontName`; the picture's presence is read from the post by each row.
    SupplyDemandContentCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                            std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
                            std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
                            std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                            std::weak_ptr<ECClickableElementDelegate> imageClickableDelegate,
                            std::weak_ptr<platform::ManagedObjectContext> moc,
                            std::string fontName);

    // The row's colours and the flag and text views; the rows add their own views after it.
    void didCreate() override;
    void arrangeFlagImages(std::int32_t postType, const char* demandImage, const char* supplyImage);
    // Shows the picture under the tag strip, or hides it when the post has none.
    void arrangeImage(bool hasPicture, const std::string& url);
    // Where the info line under the strip or the picture stands.
    double baseInfoY() const;
    double rowWidth() const;
    // The text, the tag strip, the picture when there is one, and the info line.
    static double heightForContent(const std::string& content, const std::string& fontName,
                                   bool hasPicture, double width);

    std::weak_ptr<TagSelectionDelegate> tagDelegate_;

  private:
    std::weak_ptr<RichTextViewDelegate> textDelegate_;
    std::string fontName_;
    bool hasPicture_ = false;
};

}  // namespace application
