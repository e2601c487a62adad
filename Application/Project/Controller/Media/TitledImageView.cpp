/*
 * Lays a dark translucent title band over an image view and fits a title, and optionally a
 * subtitle, into it. AddTitleLabels must run first: until then there is no label, and the title
 * methods return without effect. Text is always set before layout, because the label frames are
 * computed from the measured text. Pictures take a separate path through showCropped, which cuts
 * them to the view's size.
 */
#include "Application/Project/Controller/Media/TitledImageView.h"

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using platform::graphics::LineBreakMode;
using platform::graphics::Size;
using platform::ui::Rect;
using platform::ui::UIColor;

TitledImageView::TitledImageView(const Rect& frame, std::int32_t position)
    : UIImageView(frame), titlePosition(position) {}

void TitledImageView::AddTitleLabels() {
    const Size s = frame().size;
    // Bottom and left titles share the same band along the lower edge and differ only in how the
    // text is placed. For other positions the band is an empty rectangle.
    const Rect band = (titlePosition == TitleBottom || titlePosition == TitleLeft)
                          ? Rect(0, s.height - kBandHeight, s.width, kBandHeight)
                          : Rect();
    arrangeTitleAndBackgroundViewWithFrame(band);
}

void TitledImageView::arrangeTitleAndBackgroundViewWithFrame(const Rect& band) {
    // A repeated call replaces the band, so the old one is removed first; otherwise two
    // translucent bands would lie on top of each other and look darker.
    if (titleBackgroundView) titleBackgroundView->removeFromSuperview();
    titleBackgroundView = platform::ui::UIView::create(band);
    titleBackgroundView->setBackgroundColor(UIColor::white(0.1, 0.7));
    addSubview(titleBackgroundView);
    titleLabel = tpvlib::TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(),
                                          tpvlib::TpvCommonUtils::boldFontWithSize(13));
    titleLabel->setNumberOfLines(2);
    titleLabel->setLineBreakMode(LineBreakMode::TailTruncation);
    titleLabel->setBackgroundColor(UIColor::clear());
    titleBackgroundView->addSubview(titleLabel);
}

// The second argument is ignored here; subtitles go through arrangeTitle. A missing title blanks
// the label.
void TitledImageView::setTitle(const std::optional<std::string>& title,
                               const std::optional<std::string>&) {
    if (!titleLabel) return;
    titleLabel->setText(title.value_or(""));
    if (titlePosition == TitleBottom)
        arrangeTitleForBottomPosition();
    else if (titlePosition == TitleLeft)
        arrangeTitleForLeftPosition();
}

void TitledImageView::arrangeTitleForBottomPosition() {
    if (!titleLabel) return;
    const Size S = tpvlib::TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font(),
                                                       Size(frame().size.width - 20, 36),
                                                       titleLabel->lineBreakMode());
    titleLabel->setFrame(Rect(5, (34 - S.height) / 2, S.width, S.height));
}

void TitledImageView::arrangeTitleForLeftPosition() {
    if (!titleBackgroundView) return;
    // Leaves 5 points free on each side, matching the label's x of 5.
    setTitlePositionWithLimitedWidth(titleBackgroundView->frame().size.width - 10);
}

// Only sets the texts; the caller has to lay them out afterwards, as setLeftTitle does. A missing
// or empty title changes nothing, not even the subtitle.
void TitledImageView::arrangeTitle(const std::optional<std::string>& title,
                                   const std::optional<std::string>& subTitle) {
    if (!title || title->empty() || !titleLabel) return;
    titleLabel->setText(*title);
    if (!subTitle || subTitle->empty()) return;
    // The subtitle label is made when first needed. The band exists at this point, since it is
    // created together with titleLabel.
    if (!subTitleLabel) {
        subTitleLabel = tpvlib::TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(),
                                                 tpvlib::TpvCommonUtils::boldFontWithSize(11));
        subTitleLabel->setNumberOfLines(1);
        subTitleLabel->setLineBreakMode(LineBreakMode::TailTruncation);
        subTitleLabel->setTextAlignment(platform::graphics::TextAlignment::Left);
        subTitleLabel->setBackgroundColor(UIColor::clear());
        titleBackgroundView->addSubview(subTitleLabel);
    }
    subTitleLabel->setText(*subTitle);
}

void TitledImageView::setLeftTitle(const std::optional<std::string>& title, double limitedWidth) {
    arrangeTitle(title, std::nullopt);
    setTitlePositionWithLimitedWidth(limitedWidth);
}

// Centres the title, or title and subtitle as one block, in the band's height. The block counts as
// twice the title's height. In a band 34 high with a title 16 high, the title alone gets y 9; with
// a subtitle it gets y 1 and the subtitle starts at 17.
void TitledImageView::setTitlePositionWithLimitedWidth(double L) {
    if (!titleLabel || !titleBackgroundView) return;
    const double Hb = titleBackgroundView->frame().size.height;
    const bool withSub = subTitleLabel && !subTitleLabel->text().empty();
    // Two title lines would leave no room for the subtitle, so the title is cut to one line and
    // half the band.
    if (withSub) titleLabel->setNumberOfLines(1);
    const Size T = tpvlib::TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font(),
                                                       Size(L, withSub ? Hb / 2 : Hb),
                                                       titleLabel->lineBreakMode());
    const double B = withSub ? 2 * T.height : T.height;
    titleLabel->setFrame(Rect(5, (Hb - B) / 2, T.width, T.height));
    if (!withSub) return;
    const Size U = tpvlib::TpvCommonUtils::sizeForText(subTitleLabel->text(), subTitleLabel->font(),
                                                       Size(L, 15), subTitleLabel->lineBreakMode());
    subTitleLabel->setFrame(Rect(5, titleLabel->frame().maxY(), U.width, U.height));
}

void TitledImageView::showCropped(const platform::graphics::ImagePtr& image, bool fade) {
    if (fade) {
        auto transition = std::make_shared<platform::ui::CATransition>();
        transition->setDuration(kFadeDuration);
        transition->type = platform::ui::kCATransitionFade;
        // The transition is added before the picture is set, so that the change of contents below
        // is what gets faded.
        layer().addAnimation(transition, "fade");
    }
    // A null image clears the view and is never handed to the cropping call.
    setImage(image ? tpvlib::TpvCommonUtils::cutCenterPartImage(image, frame().size) : nullptr);
}

}  // namespace application
