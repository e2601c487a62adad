#pragma once
// PopupView: a pop-over list of options that points with a small arrow at a rectangle of the
// window (as a rule a navigation-bar button). It covers the first window, dims it, shows one
// 40-point row per option with a red tick at the current choice, runs its selection action
// with the chosen row (a number) while its target lives, and closes on a choice or on a touch
// outside the list.
//
// Placement: the list opens below the rectangle when the rectangle's centre is in the upper
// half of the window, above it otherwise; the arrow sits at the rectangle's left edge when its
// centre is in the right half, at its right edge otherwise.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace application {

class PopupView : public platform::ui::UIView,
                  public platform::ui::UITableViewDataSource,
                  public platform::ui::UITableViewDelegate {
  public:
    using SelectionAction = std::function<void(const platform::Value& row)>;
    // Option texts by row number.
    using OptionDic = std::map<int, std::string>;

    static constexpr double kBodyWidth = 140;
    static constexpr double kRowHeight = 40;
    static constexpr double kArrowHalfBase = 10;
    static constexpr double kArrowHeight = 10;
    static constexpr double kArrowGap = 2;
    static constexpr double kFadeDuration = 0.2;
    static constexpr const char* kTickImage = "redHook.png";
    static constexpr const char* kCellIdentifier = "itemCell";

    using UIView::UIView;
    ~PopupView() override;
    static std::shared_ptr<PopupView> create(std::weak_ptr<const void> target,
                                             SelectionAction selectionAction);

    // Lays out, fills and shows the list; an empty dictionary shows nothing.
    void presentFromFrame(const platform::ui::Rect& frame, const OptionDic& optionDic,
                          int currentSelectedIndex);
    void hidePopupView();
    void displayPopupView();
    void arrangeOptionDic(const OptionDic& optionDic);
    void initTableView();
    void calculateVertexCoordinate();
    void drawOutlineWithContext(platform::graphics::GraphicsContext& context);

    const OptionDic& optionDic() const { return optionDic_; }
    void setOptionDic(OptionDic dic) { optionDic_ = std::move(dic); }
    int selectedIndex() const { return selectedIndex_; }
    bool displayAbove() const { return displayAbove_; }
    bool displayLeft() const { return displayLeft_; }
    platform::ui::Point arrowVertex() const { return {arrowVertexX_, arrowVertexY_}; }
    platform::ui::Point bodyCenter() const { return {midX_, midY_}; }
    platform::ui::Point topLeftPoint() const { return topLeftPoint_; }
    platform::ui::Point bottomRightPoint() const { return bottomRightPoint_; }
    platform::ui::Point arrowBottomLeftPoint() const { return arrowBottomLeftPoint_; }
    platform::ui::Point arrowBottomRightPoint() const { return arrowBottomRightPoint_; }
    const std::shared_ptr<platform::ui::UITableView>& tableView() const { return tableView_; }

    void drawRect(const platform::ui::Rect& rect) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }

  private:
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    SelectionAction selectionAction_;
    bool displayAbove_ = false;
    bool displayLeft_ = false;
    double height_ = 0;
    double arrowVertexX_ = 0, arrowVertexY_ = 0;
    double midX_ = 0, midY_ = 0;
    platform::ui::Point topLeftPoint_, topRightPoint_, bottomLeftPoint_, bottomRightPoint_;
    platform::ui::Point arrowBottomLeftPoint_, arrowBottomRightPoint_;
    std::shared_ptr<platform::ui::UITableView> tableView_;
    int selectedIndex_ = 0;
    OptionDic optionDic_;
};

}  // namespace application
