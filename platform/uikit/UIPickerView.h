#pragma once
// UIPickerView: spinning wheels (components) of rows from a data source. A user's pick
// (pickRow, as the test driver does it) selects the row and tells the delegate; selecting
// from code does not. The selected rows' titles are shown by labels inside the picker.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform::ui {

class UILabel;
class UIPickerView;

class UIPickerViewDataSource {
  public:
    virtual ~UIPickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(UIPickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(UIPickerView&, int component) = 0;
};

class UIPickerViewDelegate {
  public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int /*row*/,
                                                             int /*component*/) {
        return std::nullopt;
    }
    virtual void pickerViewDidSelectRow(UIPickerView&, int /*row*/, int /*component*/) {}
    virtual std::optional<double> pickerViewWidthForComponent(UIPickerView&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> pickerViewRowHeightForComponent(UIPickerView&, int) {
        return std::nullopt;
    }
};

class UIPickerView : public UIView {
  public:
    UIPickerView();
    explicit UIPickerView(const Rect& frame);
    ~UIPickerView() override;

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> d) { dataSource_ = std::move(d); }
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> d) { delegate_ = std::move(d); }
    bool showsSelectionIndicator() const { return showsIndicator_; }
    void setShowsSelectionIndicator(bool s) { showsIndicator_ = s; }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);
    void selectRow(int row, int component, bool animated = false);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    // A user spinning the wheel to the row.
    void pickRow(int row, int component);

    Size sizeThatFits(const Size& size) const override { return {size.width, 216}; }
    void layoutSubviews() override;

  private:
    void refreshLabels();

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    bool showsIndicator_ = false;
    std::vector<int> selected_;
    std::vector<std::shared_ptr<UILabel>> labels_;
};

}  // namespace platform::ui
