#pragma once
// What the image wall tells the screen that embeds it: a tap, first with the tile of the page
// on show (nullptr when that page has no tile), then without. Both optional.

namespace platform::ui {
class UIImageView;
}

namespace application {

class ImageWallDelegate {
  public:
    virtual ~ImageWallDelegate() = default;
    virtual bool implementsClickedImageWithImage() const { return false; }
    virtual void clickedImageWithImage(platform::ui::UIImageView* image) { (void)image; }
    virtual bool implementsClickedImage() const { return false; }
    virtual void clickedImage() {}
};

}  // namespace application
