#pragma once
// UIPickerView: spinning wheels (components) of rows from a data source, drawn as the phone
// draws them: the selected row in the band between two hairlines across the middle, the rows
// above and below it turning away on the wheel. A finger dragged up or down turns the wheel
// under it; lifted while still moving, it flings the wheel on with the finger's speed, which
// slows down and comes to rest with a row in the band; lifted still, the wheel turns on to the
// nearest row. A tap on a row turns that row into the band, and a finger put on a turning
// wheel catches it. The row is selected, and the delegate told, once the wheel has stopped
// (on the run loop's clock); until then selectedRowInComponent answers the row from before.
// pickRow (the test driver's shortcut for a user's pick) selects and tells at once; selecting
// from code tells nobody (animated, the wheel turns there, already selected).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {
class Timer;
}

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
    // Selects the row the user left the wheel on and reports it.
    void settle(int component, int row);
    // Turns the wheel from where it stands to `row` over time, decelerating from `velocity`
    // (rows per second); `report`: a user's turn, told to the delegate at the end.
    void glideTo(int component, int row, double velocity, bool report);
    void stepGlides();
    void stopGlide(int component);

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
        // The finger caught the wheel while it turned: a lift without a drag stops it.
        bool caught = false;
        // The finger's latest places and times, for its speed when it lifts.
        struct Sample {
            double y = 0;
            double time = 0;
        };
        std::vector<Sample> samples;
    } drag_;
    // A wheel turning by itself (after a fling, a tap or an animated selection).
    struct Glide {
        bool active = false;
        double from = 0;
        int to = 0;
        double start = 0;
        double duration = 0;
        bool report = false;
    };
    std::vector<Glide> glides_;
    std::shared_ptr<Timer> glideTimer_;
};

}  // namespace platform::ui
