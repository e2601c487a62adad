#pragma once
// UIPickerView: spinning wheels (components) of rows from a data source, drawn as the phone
// draws them: the selected row in the band between two hairlines across the middle, the rows
// above and below it turning away on the wheel. A finger dragged up or down turns the wheel
// under it; on lifting, the wheel settles on the row nearest the band, and a tap on a row
// turns that row into the band. A user's pick (a drag, a tap, or pickRow as the test driver
// does it) selects the row and tells the delegate; selecting from code does not.

#include <memory>
#include <optional>
#include <string>
#include <utility>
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

    // The phone's row height when the delegate gives none.
    static constexpr double kDefaultRowHeight = 32;

    Size sizeThatFits(const Size& size) const override { return {size.width, 216}; }
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;

  private:
    void refreshLabels();
    double rowHeight(int component) const;
    // The components' horizontal spans in the picker's bounds.
    std::vector<std::pair<double, double>> componentSpans() const;
    int componentAt(double x) const;
    // Turns the wheel to the row the user left it on and reports the row.
    void settle(int component, int row);

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    bool showsIndicator_ = false;
    std::vector<int> selected_;
    // Where each wheel stands, in rows (the selected row, or between rows while dragged).
    std::vector<double> positions_;
    std::vector<std::shared_ptr<UILabel>> labels_;
    // The bounds size the rows were last placed in.
    Size placedIn_;
    struct Drag {
        int component = -1;
        double startY = 0;
        double startPosition = 0;
        bool moved = false;
    } drag_;
};

}  // namespace platform::ui
