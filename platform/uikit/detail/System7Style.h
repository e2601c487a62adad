#pragma once
// System 7's face of the standard controls: flat bars whose background reaches up under the
// status bar where a bar meets it, bar items as tinted text without a bezel, translucent bars
// that let what is under them show even through a picture. What it does not draw its own way
// it draws as the older face does.

#include "platform/uikit/detail/OlderStyle.h"

namespace platform::ui {
class UIView;
}

namespace platform::ui::detail {

class System7Style : public OlderStyle {
  public:
    // Screens fill the screen, the status bar lies over them.
    bool screensFillScreen() const override;
    void drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect& rect,
                           bool appDrawn) const override;
    double navigationBarReach(const UINavigationBar& bar) const override;
    void drawBarButton(GraphicsContext& gc, BarButton& button, const Rect& rect) const override;
    std::optional<graphics::Font> barButtonFont(UIBarButtonItemStyle style) const override;
    std::optional<graphics::Color> barButtonTitleColour(const BarButton& button) const override;
    // A tint colours a button's title (an item's tint its button's title, not a bezel).
    bool tintColoursTitles() const override;
    // Dark on the light bar, white on the black ones.
    graphics::Color navigationBarTitleColour(const UINavigationBar& bar) const override;
    // A light grey bar with a white rounded field; the tint colours the field's caret and the
    // cancel button, not the bar.
    void drawSearchBarBackground(GraphicsContext& gc, const UISearchBar* bar,
                                 const Rect& bounds) const override;
    void drawTextFieldBorder(GraphicsContext& gc, UITextField& field,
                             const Rect& bounds) const override;
    void drawButtonOverlay(GraphicsContext& gc, UIButton& button) const override;
    // Flat toolbars and tab bars with a hairline along their top edge; a toolbar's tint
    // colours its items, not its face.
    void drawToolbar(GraphicsContext& gc, UIToolbar& toolbar) const override;
    void drawTabBar(GraphicsContext& gc, UITabBar& bar) const override;
    // The selected tab in the tint, the others grey; a tab's picture is its shape in that
    // colour unless it was given as a finished picture.
    graphics::Color tabBarTitleColour(const UITabBar& bar, bool selected) const override;
    void drawTabBarPicture(GraphicsContext& gc, const UITabBar& bar, const UITabBarItem& item,
                           const graphics::Image& picture, const Rect& rect,
                           bool selected) const override;
    // The movie player's bars are light bars with dark controls and a blue Done.
    void drawMoviePlayerBar(GraphicsContext& gc, const Rect& rect, bool top) const override;
    MoviePlayerLook moviePlayerLook() const override;

    // Grouped tables run full width: no outline, separators inset from the left.
    void drawTableBackground(GraphicsContext& gc, UITableView& table,
                             const Rect& rect) const override;
    double groupedCellInset() const override;
    void drawTableCell(GraphicsContext& gc, UITableViewCell& cell) const override;
    void drawTableCellOverlay(GraphicsContext& gc, UITableViewCell& cell) const override;
    // A grouped section's header title in regular grey text on as many lines as it takes,
    // the header as tall as the title needs.
    void styleSectionTitle(const UITableView& table, UILabel& label, bool header) const override;
    double sectionTitleHeight(const UITableView& table, const std::string& title, bool header,
                              double standard) const override;
    Rect sectionTitleFrame(const UITableView& table, const UILabel& label, bool header,
                           const Rect& bounds) const override;

    // A light rounded box, its title in bold, its buttons blue texts divided by hairlines.
    detail::AlertLayout alertLayout(UIAlertView& alert, const Rect& screen) const override;
    void drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) const override;
    // Light rounded groups of blue texts, the cancel button in a group of its own.
    detail::SheetLayout actionSheetLayout(UIActionSheet& sheet, const Rect& screen) const override;
    void drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet,
                         const Rect& screen) const override;

    // The flat keyboard: a light panel with white letter keys.
    void drawKeyboard(GraphicsContext& gc, const Rect& frame) const override;

    // The flat small controls.
    Size switchSize() const override;
    void drawSwitch(GraphicsContext& gc, UISwitch& control) const override;
    void drawSegmentedControl(GraphicsContext& gc, UISegmentedControl& control) const override;
    void drawProgressView(GraphicsContext& gc, UIProgressView& view) const override;
    void drawSlider(GraphicsContext& gc, UISlider& slider) const override;

  protected:
    // The status bar has no background: the screen under it shows (a bar that reaches under
    // it, its face). Its text is dark in the default style and white in the light one.
    bool statusBarIsSeeThrough(UIStatusBarStyle style) const override;
    graphics::Color statusBarTextColour(UIStatusBarStyle style) const override;
};

// The tint system 7 draws a view's controls with: the view's own or one above it, else the
// system's blue.
graphics::Color system7Tint(const UIView& view);

}  // namespace platform::ui::detail
