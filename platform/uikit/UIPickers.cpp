// Picker view and date picker.

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui {

namespace {

// A flung wheel slows down as the phone's scrolling lists do: it travels on for about this
// many seconds' worth of the speed it was let go with.
constexpr double kFlingReach = 0.4;
// The finger's speed is taken over its last moves within this span; one that has stood still
// this long before lifting flings nothing.
constexpr double kSpeedSpan = 0.1;
// A wheel that is not flung still turns on to its row, over this long at least, and never
// longer than the longest glide.
constexpr double kShortestGlide = 0.2;
constexpr double kLongestGlide = 2.5;
// The display's rate, at which a turning wheel is redrawn.
constexpr double kGlideFrame = 1.0 / 60;

// Where a glide stands after the fraction `u` of its time: it starts at the flung speed and
// comes to rest on its row (a cubic ease-out).
double glided(double u) {
    u = std::clamp(u, 0.0, 1.0);
    const double left = 1 - u;
    return 1 - left * left * left;
}

}  // namespace

UIPickerView::UIPickerView() : UIPickerView(Rect(0, 0, 320, 216)) {}
UIPickerView::UIPickerView(const Rect& frame) : UIView(frame) {
    // Rows turning away past the top and bottom edges are cut there.
    setClipsToBounds(true);
}
UIPickerView::~UIPickerView() {
    if (glideTimer_) glideTimer_->invalidate();
}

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
    glides_.assign(selected_.size(), Glide{});
    drag_ = Drag{};
    refreshLabels();
}

void UIPickerView::reloadComponent(int) { reloadAllComponents(); }

void UIPickerView::selectRow(int row, int component, bool animated) {
    if (selected_.size() != std::size_t(std::max(0, numberOfComponents()))) reloadAllComponents();
    if (component < 0 || component >= static_cast<int>(selected_.size())) return;
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    selected_[std::size_t(component)] = std::clamp(row, 0, rows - 1);
    if (drag_.component == component) drag_ = Drag{};
    stopGlide(component);
    if (animated && window()) {
        // The wheel turns there on screen; the selection is the new row already.
        glideTo(component, selected_[std::size_t(component)], 0, false);
        return;
    }
    positions_[std::size_t(component)] = selected_[std::size_t(component)];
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

void UIPickerView::glideTo(int component, int row, double velocity, bool report) {
    const auto c = std::size_t(component);
    if (c >= glides_.size() || c >= positions_.size()) return;
    const double from = positions_[c];
    const double distance = row - from;
    // A glide that keeps the flung speed at its start: a cubic ease-out starts at three times
    // its mean speed. A wheel not flung, or flung the other way, turns on calmly.
    double duration = kShortestGlide;
    if (velocity != 0 && distance * velocity > 0) {
        duration = std::clamp(3 * std::abs(distance / velocity), kShortestGlide, kLongestGlide);
    }
    if (std::abs(distance) < 1e-9) {
        // Already there: nothing turns, and a user's turn is told at once.
        positions_[c] = row;
        refreshLabels();
        if (report) settle(component, row);
        return;
    }
    glides_[c] = Glide{true, from, row, Clock::now(), duration, report};
    detail::noteLayerMotionUntil(Clock::now() + duration);
    if (!glideTimer_) {
        std::weak_ptr<UIResponder> weak = weak_from_this();
        glideTimer_ = Timer::scheduled(kGlideFrame, true, [weak](Timer&) {
            if (auto self = std::static_pointer_cast<UIPickerView>(weak.lock())) self->stepGlides();
        });
    }
}

void UIPickerView::stopGlide(int component) {
    const auto c = std::size_t(component);
    if (c < glides_.size()) glides_[c] = Glide{};
    if (glideTimer_ && std::none_of(glides_.begin(), glides_.end(),
                                    [](const Glide& g) { return g.active; })) {
        glideTimer_->invalidate();
        glideTimer_.reset();
    }
}

void UIPickerView::stepGlides() {
    auto keep = weak_from_this().lock();
    const double now = Clock::now();
    std::vector<std::pair<int, int>> arrived;
    for (std::size_t c = 0; c < glides_.size() && c < positions_.size(); ++c) {
        Glide& g = glides_[c];
        if (!g.active) continue;
        const double u = g.duration > 0 ? (now - g.start) / g.duration : 1;
        if (u >= 1) {
            positions_[c] = g.to;
            if (g.report) arrived.emplace_back(int(c), g.to);
            g = Glide{};
        } else {
            positions_[c] = g.from + (g.to - g.from) * glided(u);
        }
    }
    if (std::none_of(glides_.begin(), glides_.end(), [](const Glide& g) { return g.active; }) &&
        glideTimer_) {
        glideTimer_->invalidate();
        glideTimer_.reset();
    }
    refreshLabels();
    // The wheel has stopped: its row is the user's pick.
    for (auto [component, row] : arrived) settle(component, row);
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

void UIPickerView::touchesBegan(const UITouchList& touches, const UIEvent& event) {
    if (touches.empty()) return;
    const Point p = touches.front()->locationInView(this);
    const int c = componentAt(p.x);
    if (c < 0 || numberOfRowsInComponent(c) == 0) return;
    // A finger on a turning wheel stops it where it stands.
    const bool caught = std::size_t(c) < glides_.size() && glides_[std::size_t(c)].active;
    if (caught) stopGlide(c);
    drag_ = Drag{c, p.y, positions_[std::size_t(c)], false, caught, {{p.y, event.timestamp()}}};
}

void UIPickerView::touchesMoved(const UITouchList& touches, const UIEvent& event) {
    if (touches.empty() || drag_.component < 0) return;
    const int c = drag_.component;
    const double y = touches.front()->locationInView(this).y;
    const double dy = y - drag_.startY;
    drag_.samples.push_back({y, event.timestamp()});
    // Only the latest moves tell the finger's speed.
    while (drag_.samples.size() > 2 &&
           drag_.samples.back().time - drag_.samples[1].time > kSpeedSpan) {
        drag_.samples.erase(drag_.samples.begin());
    }
    if (std::abs(dy) > 4) drag_.moved = true;
    if (!drag_.moved) return;
    // The wheel follows the finger, a little past its first and last rows at most.
    const int rows = numberOfRowsInComponent(c);
    positions_[std::size_t(c)] =
        std::clamp(drag_.startPosition - dy / rowHeight(c), -0.45, rows - 1 + 0.45);
    refreshLabels();
}

void UIPickerView::touchesEnded(const UITouchList& touches, const UIEvent& event) {
    if (drag_.component < 0) return;
    const Drag drag = drag_;
    drag_ = Drag{};
    const int c = drag.component;
    const int rows = numberOfRowsInComponent(c);
    if (rows == 0) return;
    if (drag.moved) {
        // The finger's speed over its last moves, in rows per second (up turns to later
        // rows); none when it stood still before lifting.
        double velocity = 0;
        const auto& samples = drag.samples;
        if (samples.size() >= 2 && event.timestamp() - samples.back().time <= kSpeedSpan) {
            const auto& first = samples.front();
            const auto& last = samples.back();
            if (last.time > first.time) {
                velocity = -(last.y - first.y) / (last.time - first.time) / rowHeight(c);
            }
        }
        const double position = positions_[std::size_t(c)];
        const int row = std::clamp(static_cast<int>(std::lround(position + velocity * kFlingReach)),
                                   0, rows - 1);
        glideTo(c, row, velocity, true);
        return;
    }
    if (drag.caught) {
        // A touch that stopped the wheel: it turns on to the nearest row.
        glideTo(c, std::clamp(static_cast<int>(std::lround(positions_[std::size_t(c)])), 0, rows - 1),
                0, true);
        return;
    }
    if (touches.empty()) return;
    // A tap: the row under the finger turns into the band.
    const Rect b = bounds();
    const double radius = std::max(1.0, b.size.height / 2);
    const double y = touches.front()->locationInView(this).y;
    const double angle = std::asin(std::clamp((y - b.midY()) / radius, -1.0, 1.0));
    const double rowsAway = angle * radius / rowHeight(c);
    glideTo(c, std::clamp(static_cast<int>(std::lround(drag.startPosition + rowsAway)), 0, rows - 1),
            0, true);
}

void UIPickerView::touchesCancelled(const UITouchList&, const UIEvent&) {
    if (drag_.component < 0) return;
    const int c = drag_.component;
    drag_ = Drag{};
    // The wheel turns back to the row it had.
    glideTo(c, selected_[std::size_t(c)], 0, false);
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
