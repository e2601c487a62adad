// Picker view and date picker.

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UITouch.h"

namespace platform::ui {

UIPickerView::UIPickerView() : UIPickerView(Rect(0, 0, 320, 216)) {}
UIPickerView::UIPickerView(const Rect& frame) : UIView(frame) {
    // Rows turning away past the top and bottom edges are cut there.
    setClipsToBounds(true);
}
UIPickerView::~UIPickerView() = default;

int UIPickerView::numberOfComponents() const {
    auto ds = dataSource();
    return ds ? std::max(0, ds->numberOfComponentsInPickerView(const_cast<UIPickerView&>(*this)))
              : 0;
}

int UIPickerView::numberOfRowsInComponent(int component) const {
    auto ds = dataSource();
    if (!ds || component < 0 || component >= numberOfComponents()) return 0;
    return std::max(
        0, ds->pickerViewNumberOfRowsInComponent(const_cast<UIPickerView&>(*this), component));
}

void UIPickerView::reloadAllComponents() {
    int n = numberOfComponents();
    selected_.resize(std::size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        int rows = numberOfRowsInComponent(c);
        selected_[std::size_t(c)] =
            rows == 0 ? -1 : std::clamp(selected_[std::size_t(c)], 0, rows - 1);
    }
    positions_.assign(selected_.begin(), selected_.end());
    drag_ = Drag{};
    refreshLabels();
}

void UIPickerView::reloadComponent(int) { reloadAllComponents(); }

void UIPickerView::selectRow(int row, int component, bool) {
    if (selected_.size() != std::size_t(std::max(0, numberOfComponents()))) reloadAllComponents();
    if (component < 0 || component >= static_cast<int>(selected_.size())) return;
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    selected_[std::size_t(component)] = std::clamp(row, 0, rows - 1);
    positions_[std::size_t(component)] = selected_[std::size_t(component)];
    if (drag_.component == component) drag_ = Drag{};
    refreshLabels();
}

int UIPickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= static_cast<int>(selected_.size())) {
        return numberOfRowsInComponent(component) > 0 ? 0 : -1;
    }
    return selected_[std::size_t(component)];
}

void UIPickerView::pickRow(int row, int component) {
    if (selected_.size() != std::size_t(std::max(0, numberOfComponents()))) reloadAllComponents();
    if (component < 0 || component >= static_cast<int>(selected_.size())) return;
    settle(component, row);
}

void UIPickerView::settle(int component, int row) {
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    selectRow(row, component);
    auto self = weak_from_this().lock();
    if (auto d = delegate()) d->pickerViewDidSelectRow(*this, row, component);
}

double UIPickerView::rowHeight(int component) const {
    if (auto d = delegate()) {
        auto h = d->pickerViewRowHeightForComponent(const_cast<UIPickerView&>(*this), component);
        if (h && *h > 0) return *h;
    }
    return kDefaultRowHeight;
}

std::vector<std::pair<double, double>> UIPickerView::componentSpans() const {
    const int n = static_cast<int>(selected_.size());
    std::vector<std::pair<double, double>> spans;
    if (n == 0) return spans;
    const Rect b = bounds();
    // Wheels the delegate sizes stand side by side, 5 points apart, centred; otherwise they
    // share the width.
    constexpr double kGap = 5;
    std::vector<double> widths;
    auto d = delegate();
    for (int c = 0; c < n && d; ++c) {
        auto w = d->pickerViewWidthForComponent(const_cast<UIPickerView&>(*this), c);
        if (!w || *w <= 0) break;
        widths.push_back(*w);
    }
    if (static_cast<int>(widths.size()) == n) {
        double total = kGap * (n - 1);
        for (double w : widths) total += w;
        double x = b.minX() + (b.size.width - total) / 2;
        for (double w : widths) {
            spans.emplace_back(x, w);
            x += w + kGap;
        }
        return spans;
    }
    const double w = b.size.width / n;
    for (int c = 0; c < n; ++c) spans.emplace_back(b.minX() + w * c, w);
    return spans;
}

int UIPickerView::componentAt(double x) const {
    auto spans = componentSpans();
    if (spans.empty()) return -1;
    int nearest = 0;
    double best = 1e300;
    for (int c = 0; c < static_cast<int>(spans.size()); ++c) {
        const auto [left, width] = spans[std::size_t(c)];
        double distance = x < left ? left - x : (x > left + width ? x - left - width : 0);
        if (distance < best) {
            best = distance;
            nearest = c;
        }
    }
    return nearest;
}

void UIPickerView::refreshLabels() {
    for (auto& l : labels_) l->removeFromSuperview();
    labels_.clear();
    auto d = delegate();
    const Rect b = bounds();
    placedIn_ = b.size;
    const auto spans = componentSpans();
    // The rows lie on a wheel whose radius is half the picker's height, seen edge on: a row
    // `k` rows from the band stands at angle k * rowHeight / radius, is drawn at
    // radius * sin(angle) from the middle and squeezed by cos(angle), and fades the further it
    // has turned away.
    const double radius = std::max(1.0, b.size.height / 2);
    for (int c = 0; c < static_cast<int>(selected_.size()); ++c) {
        const int rows = numberOfRowsInComponent(c);
        if (rows == 0 || !d) continue;
        const double h = rowHeight(c);
        const double position = positions_[std::size_t(c)];
        const double reach = std::ceil(radius * (M_PI / 2) / h);
        const int first = std::max(0, static_cast<int>(std::floor(position - reach)));
        const int last = std::min(rows - 1, static_cast<int>(std::ceil(position + reach)));
        const auto [left, width] = spans[std::size_t(c)];
        for (int row = first; row <= last; ++row) {
            const double angle = (row - position) * h / radius;
            if (std::abs(angle) >= M_PI / 2 - 0.05) continue;
            auto label = std::make_shared<UILabel>(Rect(0, 0, width, h));
            label->setTextAlignment(TextAlignment::Center);
            label->setFont(UIFont::systemFont(21));
            label->setTextColor(UIColor::black());
            label->setText(d->pickerViewTitleForRow(*this, row, c).value_or(""));
            label->setCenter(Point(left + width / 2, b.midY() + radius * std::sin(angle)));
            const double squeeze = std::cos(angle);
            label->setTransform(AffineTransform::scale(1, squeeze));
            label->setAlpha(std::abs(row - position) < 0.5 ? 1.0 : 0.15 + 0.5 * squeeze);
            labels_.push_back(label);
            addSubview(label);
        }
    }
    setNeedsDisplay();
}

void UIPickerView::layoutSubviews() {
    if (bounds().size != placedIn_) refreshLabels();
}

void UIPickerView::drawRect(const Rect&) {
    auto* gc = graphics::GraphicsContext::current();
    if (!gc || selected_.empty()) return;
    // The band of the selected row: a hairline above it and one below, across the picker.
    const Rect b = bounds();
    const double h = rowHeight(0);
    gc->saveState();
    gc->setFillColor(UIColor::fromRGB8(200, 199, 204));
    gc->fillRect(Rect(b.minX(), b.midY() - h / 2 - 0.5, b.size.width, 0.5));
    gc->fillRect(Rect(b.minX(), b.midY() + h / 2, b.size.width, 0.5));
    gc->restoreState();
}

void UIPickerView::touchesBegan(const UITouchList& touches, const UIEvent&) {
    if (touches.empty()) return;
    const Point p = touches.front()->locationInView(this);
    const int c = componentAt(p.x);
    if (c < 0 || numberOfRowsInComponent(c) == 0) return;
    drag_ = Drag{c, p.y, positions_[std::size_t(c)], false};
}

void UIPickerView::touchesMoved(const UITouchList& touches, const UIEvent&) {
    if (touches.empty() || drag_.component < 0) return;
    const int c = drag_.component;
    const double dy = touches.front()->locationInView(this).y - drag_.startY;
    if (std::abs(dy) > 4) drag_.moved = true;
    if (!drag_.moved) return;
    // The wheel follows the finger, a little past its first and last rows at most.
    const int rows = numberOfRowsInComponent(c);
    positions_[std::size_t(c)] =
        std::clamp(drag_.startPosition - dy / rowHeight(c), -0.45, rows - 1 + 0.45);
    refreshLabels();
}

void UIPickerView::touchesEnded(const UITouchList& touches, const UIEvent&) {
    if (drag_.component < 0) return;
    const Drag drag = drag_;
    drag_ = Drag{};
    const int c = drag.component;
    if (drag.moved) {
        settle(c, static_cast<int>(std::lround(positions_[std::size_t(c)])));
        return;
    }
    if (touches.empty()) return;
    // A tap: the row under the finger turns into the band.
    const Rect b = bounds();
    const double radius = std::max(1.0, b.size.height / 2);
    const double y = touches.front()->locationInView(this).y;
    const double angle = std::asin(std::clamp((y - b.midY()) / radius, -1.0, 1.0));
    const double rowsAway = angle * radius / rowHeight(c);
    settle(c, static_cast<int>(std::lround(drag.startPosition + rowsAway)));
}

void UIPickerView::touchesCancelled(const UITouchList&, const UIEvent&) {
    if (drag_.component < 0) return;
    const int c = drag_.component;
    positions_[std::size_t(c)] = selected_[std::size_t(c)];
    drag_ = Drag{};
    refreshLabels();
}

UIDatePicker::UIDatePicker() : UIDatePicker(Rect(0, 0, 320, 216)) {}
UIDatePicker::UIDatePicker(const Rect& frame) : UIControl(frame), date_{Clock::now()} {}

Date UIDatePicker::clamp(Date d) const {
    if (min_ && d < *min_) d = *min_;
    if (max_ && d > *max_) d = *max_;
    return d;
}

void UIDatePicker::setDate(Date date, bool) { date_ = clamp(date); }

void UIDatePicker::setMinimumDate(std::optional<Date> d) {
    min_ = d;
    date_ = clamp(date_);
}

void UIDatePicker::setMaximumDate(std::optional<Date> d) {
    max_ = d;
    date_ = clamp(date_);
}

void UIDatePicker::pickDate(Date date) {
    date_ = clamp(date);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace platform::ui
