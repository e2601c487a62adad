#pragma once
// The older system's face of the standard controls (before system 7): glossy bars under an
// opaque status bar, bezelled bar items, inset rounded grouped tables, dark glossy alerts and
// sheets.

#include "platform/uikit/UIStyle.h"

namespace platform::ui::detail {

class OlderStyle : public UIStyle {
  public:
    bool screensFillScreen() const override;
    void drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect& rect,
                           bool appDrawn) const override;
    void drawBarButton(GraphicsContext& gc, detail::BarButton& button,
                       const Rect& rect) const override;
    double navigationBarReach(const UINavigationBar& bar) const override;
    std::optional<graphics::Font> barButtonFont(UIBarButtonItemStyle style) const override;
    std::optional<graphics::Color> barButtonTitleColour(const BarButton& button) const override;
    bool tintColoursTitles() const override;
    graphics::Color navigationBarTitleColour(const UINavigationBar& bar) const override;
    void drawToolbar(GraphicsContext& gc, UIToolbar& toolbar) const override;
    void drawTabBar(GraphicsContext& gc, UITabBar& bar) const override;
    graphics::Color tabBarTitleColour(const UITabBar& bar, bool selected) const override;
    void drawTabBarPicture(GraphicsContext& gc, const UITabBar& bar, const UITabBarItem& item,
                           const graphics::Image& picture, const Rect& rect,
                           bool selected) const override;
    void drawSearchBarBackground(GraphicsContext& gc, const UISearchBar* bar,
                                 const Rect& bounds) const override;
    void drawStatusBar(GraphicsContext& gc, const Rect& frame,
                       UIStatusBarStyle style) const override;
    void drawMoviePlayerBar(GraphicsContext& gc, const Rect& rect, bool top) const override;
    MoviePlayerLook moviePlayerLook() const override;
    void drawTableBackground(GraphicsContext& gc, UITableView& table,
                             const Rect& rect) const override;
    double groupedCellInset() const override;
    void drawTableCell(GraphicsContext& gc, UITableViewCell& cell) const override;
    void drawTableCellOverlay(GraphicsContext& gc, UITableViewCell& cell) const override;
    void styleSectionTitle(const UITableView& table, UILabel& label, bool header) const override;
    double sectionTitleHeight(const UITableView& table, const std::string& title, bool header,
                              double standard) const override;
    Rect sectionTitleFrame(const UITableView& table, const UILabel& label, bool header,
                           const Rect& bounds) const override;
    void drawRoundedRectButton(GraphicsContext& gc, const Rect& rect,
                               bool highlighted) const override;
    void drawButtonOverlay(GraphicsContext& gc, UIButton& button) const override;
    void drawTextFieldBorder(GraphicsContext& gc, UITextField& field,
                             const Rect& bounds) const override;
    detail::AlertLayout alertLayout(UIAlertView& alert, const Rect& screen) const override;
    void drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) const override;
    detail::SheetLayout actionSheetLayout(UIActionSheet& sheet, const Rect& screen) const override;
    void drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet,
                         const Rect& screen) const override;
    std::vector<detail::KeyboardKey> keyboardLayout(const Rect& frame) const override;
    void drawKeyboard(GraphicsContext& gc, const Rect& frame) const override;
    Size switchSize() const override;
    void drawSwitch(GraphicsContext& gc, UISwitch& control) const override;
    void drawSegmentedControl(GraphicsContext& gc, UISegmentedControl& control) const override;
    void drawProgressView(GraphicsContext& gc, UIProgressView& view) const override;
    void drawSlider(GraphicsContext& gc, UISlider& slider) const override;
    void drawPageControl(GraphicsContext& gc, UIPageControl& control) const override;
    void drawActivityIndicator(GraphicsContext& gc, UIActivityIndicatorView& view) const override;

  protected:
    // Whether the status bar in this style lets what is under it show (the older face's is
    // black and opaque in every style).
    virtual bool statusBarIsSeeThrough(UIStatusBarStyle style) const;
    // A cell's standard accessory (chevron, detail button, checkmark) with its right edge at
    // `right`; nothing when the cell has an accessory view of its own.
    void drawAccessory(GraphicsContext& gc, UITableViewCell& cell, double right) const;
    // The colour of the status bar's text and symbols in this style (white in the older face).
    virtual graphics::Color statusBarTextColour(UIStatusBarStyle style) const;
};

struct KeyboardKey;
// The space bar's word in the device's language.
std::string spaceKeyTitle();
// The shift or delete key's symbol, drawn as a shape in the key's middle.
void drawKeySymbol(graphics::GraphicsContext& gc, const KeyboardKey& key,
                   const graphics::Color& color);
// System 7's flat keyboard over `frame`: a light panel, white letter keys, grey others.
void drawFlatKeyboard(graphics::GraphicsContext& gc, const Rect& frame);

}  // namespace platform::ui::detail
