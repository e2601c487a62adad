#pragma once
// ThumbnailWithTitleView: the auto-playing image wall's picture: the image wall's title band,
// with a picture set from outside (cropped to the view's aspect, faded in when just loaded).
// Main thread only.

#include <memory>

#include "Application/Project/Controller/Media/TitledImageView.h"

namespace application {

class ThumbnailWithTitleView : public TitledImageView {
  public:
    using TitledImageView::TitledImageView;

    // initNeedBottomTitleWithFrame:showTitle:
    static std::shared_ptr<ThumbnailWithTitleView> initNeedBottomTitle(
        const platform::ui::Rect& frame, bool showTitle);
    // initNeedLeftTitleWithFrame:showTitle:
    static std::shared_ptr<ThumbnailWithTitleView> initNeedLeftTitle(
        const platform::ui::Rect& frame, bool showTitle);

    // The title band, as the image wall's AddTitleLabels makes it.
    void AddTitleLabes() { AddTitleLabels(); }

    void setThumbnail(const platform::graphics::ImagePtr& image, bool animated) {
        showCropped(image, animated);
    }
};

}  // namespace application
