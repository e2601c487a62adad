#include "platform/uikit/UIImageView.h"

namespace platform::ui {

UIImageView::UIImageView() { setUserInteractionEnabled(false); }

UIImageView::UIImageView(const Rect& frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(UIImagePtr image)
    : UIView(Rect(Point{}, image ? image->size() : Size{})), image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

std::shared_ptr<UIImageView> UIImageView::create(UIImagePtr image) {
    return std::make_shared<UIImageView>(std::move(image));
}

Size UIImageView::sizeThatFits(const Size&) const { return image_ ? image_->size() : Size{}; }

Rect UIImageView::imageRect() const {
    auto& img = currentImage();
    if (!img) return Rect();
    return graphics::contentRect(contentMode(), img->size(), bounds());
}

}  // namespace platform::ui
