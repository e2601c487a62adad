#pragma once
// AlphabetIndexView: the alphabet index bar beside a sectioned list. It lies over the list (as
// wide as its container) but takes touches only in the strip of titles along its right edge,
// so the rows below stay usable. Its titles come from the data source when refreshIndexItems()
// runs; a touch in the strip picks the title under the finger (drawn in the selected face while
// held) and, following the finger, the one under it as it moves. The choice is reported to the
// data source when the finger lifts (getSelectedItemsAfterPanGestureIsFinished, the default) or
// at every change otherwise.
//
// Titles are spread evenly between the upper and lower margins (with ergonomicHeight, packed
// at one line each around the middle), centred in a column rightMargin from the right edge.
// Main thread only; create with create().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/LineBreakMode.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UILabel;
}

namespace application {

class AlphabetIndexView;

class AlphabetIndexViewDataSource {
  public:
    virtual ~AlphabetIndexViewDataSource() = default;
    virtual std::vector<std::string> sectionIndexTitlesForIndexView(AlphabetIndexView& view) = 0;
    virtual void sectionForSectionIndexTitle(AlphabetIndexView& view, const std::string& title,
                                             int index) = 0;
};

class AlphabetIndexView : public platform::ui::UIView {
  public:
    // Width of the column the titles sit in.
    static constexpr double kItemWidth = 24;

    static std::shared_ptr<AlphabetIndexView> create(const platform::ui::Rect& frame);
    explicit AlphabetIndexView(const platform::ui::Rect& frame);

    void setDataSource(std::weak_ptr<AlphabetIndexViewDataSource> source) {
        dataSource_ = std::move(source);
    }
    // Asks the data source for the titles again and builds one label per title.
    void refreshIndexItems();

    // ---- Appearance ----
    platform::ui::UIFont font = platform::ui::UIFont("HelveticaNeue-Bold", 14);
    platform::ui::UIFont selectedItemFont = platform::ui::UIFont("HelveticaNeue-Bold", 30);
    platform::ui::UIColor fontColor = platform::ui::UIColor(0.3, 0.3, 0.3, 1);
    platform::ui::UIColor selectedItemFontColor = platform::ui::UIColor::black();
    bool getSelectedItemsAfterPanGestureIsFinished = true;
    bool ergonomicHeight = false;
    bool darkening = false;
    bool fading = true;
    double upperMargin = 12;
    double lowerMargin = 12;
    double rightMargin = 8;
    // How each title sits in its column.
    platform::graphics::TextAlignment itemsAligment = platform::graphics::TextAlignment::Center;
    double maxItemDeflection = 0;
    int rangeOfDeflection = 3;
    // Touch highlight settings: kept so that screens can state them; the bar draws no
    // highlight of its own.
    std::optional<platform::ui::UIColor> curtainColor;
    bool curtainFade = false;
    bool curtainStays = false;
    bool curtainMoves = true;
    bool curtainMargins = false;

    // ---- Reading ----
    const std::vector<std::string>& titles() const { return titles_; }
    const std::vector<std::shared_ptr<platform::ui::UILabel>>& itemLabels() const {
        return labels_;
    }
    // The title under the finger while a touch is held, else none.
    std::optional<int> highlightedIndex() const { return highlighted_; }
    // The strip that takes touches, in the view's coordinates.
    platform::ui::Rect touchStrip() const;
    // The index of the title at y (the nearest one), none without titles.
    std::optional<int> indexAtY(double y) const;

    // ---- Touches ----
    bool pointInside(platform::ui::Point point, const platform::ui::UIEvent* event) const override;
    void touchesBegan(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesMoved(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesCancelled(const platform::ui::UITouchList& touches,
                          const platform::ui::UIEvent& event) override;

  private:
    void layoutItems();
    void highlight(std::optional<int> index);
    void report(int index);
    double itemPitch() const;
    double firstItemY() const;

    std::weak_ptr<AlphabetIndexViewDataSource> dataSource_;
    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<platform::ui::UILabel>> labels_;
    std::optional<int> highlighted_;
};

}  // namespace application
