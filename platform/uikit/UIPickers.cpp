// Picker view and date picker.

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"

namespace platform::ui {

UIPickerView::UIPickerView() : UIPickerView(Rect(0, 0, 320, 216)) {}
UIPickerView::UIPickerView(const Rect& frame) : UIView(frame) {}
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
    refreshLabels();
}

void UIPickerView::reloadComponent(int) { reloadAllComponents(); }

void UIPickerView::selectRow(int row, int component, bool) {
    if (selected_.size() != std::size_t(std::max(0, numberOfComponents()))) reloadAllComponents();
    if (component < 0 || component >= static_cast<int>(selected_.size())) return;
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    selected_[std::size_t(component)] = std::clamp(row, 0, rows - 1);
    refreshLabels();
}

int UIPickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= static_cast<int>(selected_.size())) {
        return numberOfRowsInComponent(component) > 0 ? 0 : -1;
    }
    return selected_[std::size_t(component)];
}

void UIPickerView::pickRow(int row, int component) {
    selectRow(row, component);
    if (component < 0 || component >= static_cast<int>(selected_.size())) return;
    auto self = weak_from_this().lock();
    if (auto d = delegate())
        d->pickerViewDidSelectRow(*this, selected_[std::size_t(component)], component);
}

void UIPickerView::refreshLabels() {
    for (auto& l : labels_) l->removeFromSuperview();
    labels_.clear();
    auto d = delegate();
    for (int c = 0; c < static_cast<int>(selected_.size()); ++c) {
        auto label = std::make_shared<UILabel>();
        label->setTextAlignment(TextAlignment::Center);
        if (d && selected_[std::size_t(c)] >= 0) {
            label->setText(
                d->pickerViewTitleForRow(*this, selected_[std::size_t(c)], c).value_or(""));
        }
        labels_.push_back(label);
        addSubview(label);
    }
    layoutSubviews();
}

void UIPickerView::layoutSubviews() {
    if (labels_.empty()) return;
    Rect b = bounds();
    double w = b.size.width / double(labels_.size());
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i]->setFrame(Rect(w * double(i), b.size.height / 2 - 22, w, 44));
    }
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
