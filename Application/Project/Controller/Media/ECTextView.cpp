/*
 * Keeps a placeholder label behind the text of a text view and switches it by alpha instead of
 * adding and removing it. Drawing creates the label, or finds it again by its tag, then sets its
 * visibility and fits its frame. Between drawings, the text-change notification updates the alpha
 * alone.
 */
#include "Application/Project/Controller/Media/ECTextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/LineBreakMode.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UIColor;
using platform::ui::UILabel;

ECTextView::ECTextView() : ECTextView(Rect()) {}

// The default constructor delegates here, so observe() runs once for each view.
ECTextView::ECTextView(const Rect& frame)
    : UITextView(frame), placeholderColor_(UIColor::white(2.0 / 3.0)) {
    setBackgroundColor(UIColor::clear());
    observe();
}

// The observer's callback captures a bare this, so it has to be removed before the view goes away.
ECTextView::~ECTextView() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ECTextView::observe() {
    // Any sender: the view re-checks its own text whoever changed.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::ui::UITextViewTextDidChangeNotification, nullptr,
        [this](const platform::Notification&) { textChanged(); });
}

// Before the first drawing there is no tagged label and nothing happens; drawRect sets the alpha
// itself.
void ECTextView::textChanged() {
    if (placeholder_.empty()) return;
    if (auto l = viewWithTag(kPlaceholderTag)) l->setAlpha(text().empty() ? 1 : 0);
}

void ECTextView::drawRect(const Rect& rect) {
    if (!placeholder_.empty()) {
        // Looking up the tag first lets later drawings reuse the label instead of stacking another
        // one.
        label_ = std::dynamic_pointer_cast<UILabel>(viewWithTag(kPlaceholderTag));
        if (!label_) {
            label_ = UILabel::create();
            // The zero height is only a start: the measured frame below replaces it in the same
            // pass.
            label_->setFrame(Rect(0, 0, rect.size.width - 16, 0));
            label_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
            label_->setNumberOfLines(5);
            label_->setFont(tpvlib::TpvCommonUtils::boldFontWithSize(12));
            label_->setBackgroundColor(UIColor::clear());
            label_->setTextColor(placeholderColor_);
            label_->setText(placeholder_);
            label_->setAlpha(0);
            label_->setTag(kPlaceholderTag);
            addSubview(label_);
            sendSubviewToBack(label_);
        }
        // A lone space counts as empty here, though the change notification sees text.
        const bool empty = text().empty() || text() == " ";
        label_->setAlpha(empty ? 1 : 0);
        // The width is bounded and the height is not, so long text wraps and the measured height
        // grows with it.
        const platform::graphics::Size size = tpvlib::TpvCommonUtils::sizeForText(
            label_->text(), label_->font(), platform::graphics::Size{rect.size.width, platform::graphics::kUnlimited},
            platform::graphics::LineBreakMode::WordWrap);
        label_->setFrame(Rect(10, 10, size.width, size.height));
    }
    UITextView::drawRect(rect);
}

void ECTextView::setContentOffset(platform::ui::Point offset, bool animated) {
    setContentInset(platform::ui::EdgeInsets{0, 0, 0, 0});
    UITextView::setContentOffset(offset, animated);
}

}  // namespace application
