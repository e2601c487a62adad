/*
 * Creates picture views whose title position is fixed at construction, bottom or left. The title
 * band is built only when showTitle is set; without it, later setTitle calls have no effect.
 */
#include "Application/Project/Controller/Media/ThumbnailWithTitleView.h"

namespace application {

std::shared_ptr<ThumbnailWithTitleView> ThumbnailWithTitleView::initNeedBottomTitle(
    const platform::ui::Rect& frame, bool showTitle) {
    auto view = std::make_shared<ThumbnailWithTitleView>(frame, TitleBottom);
    if (showTitle) view->AddTitleLabes();
    return view;
}

std::shared_ptr<ThumbnailWithTitleView> ThumbnailWithTitleView::initNeedLeftTitle(
    const platform::ui::Rect& frame, bool showTitle) {
    auto view = std::make_shared<ThumbnailWithTitleView>(frame, TitleLeft);
    if (showTitle) view->AddTitleLabes();
    return view;
}

}  // namespace application
