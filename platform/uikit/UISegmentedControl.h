#pragma once
// UISegmentedControl: a row of segments, one selected (-1: none). A tap selects the segment
// under the finger and sends ValueChanged when the selection changed (always, for a
// momentary control, which then shows no selection). Each segment's title is a label inside
// the control.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UILabel;

enum class UISegmentedControlStyle { Plain = 0, Bordered, Bar, Bezeled };

class UISegmentedControl : public UIControl {
  public:
    static constexpr int kNoSegment = -1;

    UISegmentedControl();
    explicit UISegmentedControl(std::vector<std::string> titles);
    ~UISegmentedControl() override;

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void insertSegmentWithImage(UIImagePtr image, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, int segment);
    std::string titleForSegmentAtIndex(int segment) const;
    void setImage(UIImagePtr image, int segment);
    UIImagePtr imageForSegmentAtIndex(int segment) const;
    // The whole control's switch stays reachable beside the one for a segment.
    using UIControl::setEnabled;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegmentAtIndex(int segment) const;
    void setWidth(double width, int segment);
    double widthForSegmentAtIndex(int segment) const;
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool m) { momentary_ = m; }
    UISegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(UISegmentedControlStyle s) { style_ = s; }

    // The segment's frame inside the control.
    Rect rectForSegment(int segment) const;
    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(const Size& size) const override;

  protected:
    void endTrackingWithTouch(UITouch& touch, const UIEvent& event) override;

  private:
    struct Segment {
        std::string title;
        UIImagePtr image;
        bool enabled = true;
        double width = 0;
        std::shared_ptr<UILabel> label;
    };
    void attachLabels();
    // The selected segment's title shows in its highlight colour.
    void highlightSelectedLabel();

    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    UISegmentedControlStyle style_ = UISegmentedControlStyle::Plain;
};

}  // namespace platform::ui
