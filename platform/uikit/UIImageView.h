#pragma once
// UIImageView: shows an image (or its highlighted image) laid out by the content mode; can
// cycle through animation images. Image views take no touches by default.

#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIImageView : public UIView {
  public:
    UIImageView();
    explicit UIImageView(const Rect& frame);
    // Sized to the image.
    explicit UIImageView(UIImagePtr image);
    static std::shared_ptr<UIImageView> create(UIImagePtr image = nullptr);

    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) {
        image_ = std::move(image);
        setNeedsDisplay();
    }
    const UIImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(UIImagePtr image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    // What is shown now.
    const UIImagePtr& currentImage() const {
        return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    }

    const std::vector<UIImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<UIImagePtr> images) {
        animationImages_ = std::move(images);
    }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int n) { animationRepeatCount_ = n; }
    void startAnimating() { animating_ = !animationImages_.empty(); }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    Size sizeThatFits(const Size& size) const override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    // Where the image lands in the bounds under the content mode.
    Rect imageRect() const;

  private:
    UIImagePtr image_;
    UIImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<UIImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
};

}  // namespace platform::ui
