#include "Application/Block/FrameworkElements/Widgets/AlphabetIndexView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITouch.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UILabel;

std::shared_ptr<AlphabetIndexView> AlphabetIndexView::create(const Rect& frame) {
    return std::make_shared<AlphabetIndexView>(frame);
}

AlphabetIndexView::AlphabetIndexView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(platform::ui::UIColor::clear());
}

void AlphabetIndexView::refreshIndexItems() {
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    highlighted_.reset();
    auto source = dataSource_.lock();
    titles_ = source ? source->sectionIndexTitlesForIndexView(*this) : std::vector<std::string>{};
    for (const std::string& title : titles_) {
        auto label = UILabel::create();
        label->setText(title);
        label->setFont(font);
        label->setTextColor(fontColor);
        label->setBackgroundColor(platform::ui::UIColor::clear());
        label->setTextAlignment(itemsAligment);
        label->setUserInteractionEnabled(false);
        addSubview(label);
        labels_.push_back(label);
    }
    layoutItems();
}

double AlphabetIndexView::itemPitch() const {
    if (titles_.empty()) return 0;
    const double line = font.lineHeight();
    if (ergonomicHeight) return line;
    const double room = bounds().size.height - upperMargin - lowerMargin;
    return std::max(room / static_cast<double>(titles_.size()), 1.0);
}

double AlphabetIndexView::firstItemY() const {
    if (!ergonomicHeight) return upperMargin;
    const double total = itemPitch() * static_cast<double>(titles_.size());
    const double room = bounds().size.height - upperMargin - lowerMargin;
    return upperMargin + std::max((room - total) / 2, 0.0);
}

void AlphabetIndexView::layoutItems() {
    const double pitch = itemPitch();
    const double x = bounds().size.width - rightMargin - kItemWidth;
    double y = firstItemY();
    for (auto& label : labels_) {
        label->setFrame(Rect(x, y, kItemWidth, pitch));
        y += pitch;
    }
}

Rect AlphabetIndexView::touchStrip() const {
    const double x = bounds().size.width - rightMargin - kItemWidth;
    return Rect(x, 0, kItemWidth + rightMargin, bounds().size.height);
}

std::optional<int> AlphabetIndexView::indexAtY(double y) const {
    if (titles_.empty()) return std::nullopt;
    const double pitch = itemPitch();
    const int last = static_cast<int>(titles_.size()) - 1;
    const int index = static_cast<int>(std::floor((y - firstItemY()) / pitch));
    return std::clamp(index, 0, last);
}

bool AlphabetIndexView::pointInside(platform::ui::Point point,
                                    const platform::ui::UIEvent*) const {
    return !titles_.empty() && touchStrip().contains(point);
}

void AlphabetIndexView::highlight(std::optional<int> index) {
    if (highlighted_ == index) return;
    if (highlighted_ && *highlighted_ < static_cast<int>(labels_.size())) {
        auto& old = labels_[static_cast<std::size_t>(*highlighted_)];
        old->setFont(font);
        old->setTextColor(fontColor);
    }
    highlighted_ = index;
    if (index && *index < static_cast<int>(labels_.size())) {
        auto& now = labels_[static_cast<std::size_t>(*index)];
        now->setFont(selectedItemFont);
        now->setTextColor(selectedItemFontColor);
    }
}

void AlphabetIndexView::report(int index) {
    if (index < 0 || index >= static_cast<int>(titles_.size())) return;
    if (auto source = dataSource_.lock())
        source->sectionForSectionIndexTitle(*this, titles_[static_cast<std::size_t>(index)], index);
}

void AlphabetIndexView::touchesBegan(const platform::ui::UITouchList& touches,
                                     const platform::ui::UIEvent&) {
    if (touches.empty()) return;
    const auto at = indexAtY(touches.front()->locationInView(this).y);
    highlight(at);
    if (at && !getSelectedItemsAfterPanGestureIsFinished) report(*at);
}

void AlphabetIndexView::touchesMoved(const platform::ui::UITouchList& touches,
                                     const platform::ui::UIEvent&) {
    if (touches.empty() || !highlighted_) return;
    const auto at = indexAtY(touches.front()->locationInView(this).y);
    const bool changed = at != highlighted_;
    highlight(at);
    if (changed && at && !getSelectedItemsAfterPanGestureIsFinished) report(*at);
}

void AlphabetIndexView::touchesEnded(const platform::ui::UITouchList&,
                                     const platform::ui::UIEvent&) {
    const auto chosen = highlighted_;
    highlight(std::nullopt);
    if (chosen && getSelectedItemsAfterPanGestureIsFinished) report(*chosen);
}

void AlphabetIndexView::touchesCancelled(const platform::ui::UITouchList&,
                                         const platform::ui::UIEvent&) {
    highlight(std::nullopt);
}

}  // namespace application
