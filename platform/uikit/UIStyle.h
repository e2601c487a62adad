#pragma once
// UIStyle: the face of the platform's standard controls for one system. The device profile
// names a system version; the style for that system draws every standard piece (bars, bar
// items, the status bar, tables, alerts and sheets, the keyboard, the small controls), so the
// differences between the older face and system 7's stay in one object each instead of
// version tests through the drawing code. The views' drawRect implementations and the
// renderer ask UIStyle::current() and draw through it.
//
// Layouts that pointer input reads as well (an alert's buttons, a sheet's, the keyboard's
// keys) belong to the style too, so what is drawn and what is hit stay the same.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
class Image;
}

namespace platform::ui {

class UIActionSheet;
class UIActivityIndicatorView;
class UIAlertView;
class UIButton;
class UILabel;
class UINavigationBar;
class UIPageControl;
class UIProgressView;
class UISearchBar;
class UISegmentedControl;
class UISlider;
class UISwitch;
class UITabBar;
class UITabBarItem;
class UITableView;
class UITableViewCell;
class UITextField;
class UIToolbar;
enum class UIBarButtonItemStyle;
enum class UIStatusBarStyle;

namespace detail {
class BarButton;
struct AlertLayout;
struct SheetLayout;
struct KeyboardKey;
}  // namespace detail

// What the movie player's controls on its bars are drawn in.
struct MoviePlayerLook {
    graphics::Color text;           // the elapsed and remaining times
    graphics::Color button;         // the Done button's title
    graphics::Color buttonPressed;  // ... while pressed
    double buttonBorder = 0;        // the width of its outline (0: none)
    graphics::Color buttonBorderColour;
    graphics::Color control;         // play and pause
    graphics::Color controlPressed;  // ... while pressed
    graphics::Color controlDisabled;
    graphics::Color trackPlayed;  // the scrubber left of its thumb
    graphics::Color trackLeft;    // ... and right of it
};

class UIStyle {
  public:
    using GraphicsContext = graphics::GraphicsContext;

    virtual ~UIStyle() = default;

    // The style of the device profile's system: system 7's face from 7.0 on, the older face
    // below. Asked at each use, so a changed profile shows the other face at the next drawing.
    static const UIStyle& current();
    // The two faces themselves.
    static const UIStyle& older();
    static const UIStyle& system7();

    // --- Layout ---
    // Whether screens lie under the status bar: the window's root screen, a presented screen
    // and the container views of navigation and tab bar controllers then fill the whole screen
    // whether or not the status bar shows, a navigation bar at the screen's top edge stands
    // below the status bar, and the status bar is drawn over the screen. Otherwise such screens
    // start below a shown status bar.
    virtual bool screensFillScreen() const = 0;

    // --- Bars ---
    // A navigation bar's background over its bounds. `appDrawn`: the app's own drawing for
    // every bar (UINavigationBar::setDrawing) has already painted it, so the platform's face
    // is left out (a background picture still lies over it).
    virtual void drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect& rect,
                                   bool appDrawn) const = 0;
    // A button a navigation bar or a toolbar made for a bar button item (or the back button).
    virtual void drawBarButton(GraphicsContext& gc, detail::BarButton& button,
                               const Rect& rect) const = 0;
    // How far a navigation bar's background reaches up past its top edge (under the status
    // bar where the bar meets it); 0 where its face stops at its frame.
    virtual double navigationBarReach(const UINavigationBar& bar) const = 0;
    // The font of a bar item's title for the item's style (none: the button's own).
    virtual std::optional<graphics::Font> barButtonFont(UIBarButtonItemStyle style) const = 0;
    // The colour of a bar button's title where neither it nor its item is tinted and it has
    // no title colour of its own (none: the button's default colour).
    virtual std::optional<graphics::Color> barButtonTitleColour(
        const detail::BarButton& button) const = 0;
    // Whether a tint colours a button's title (a bar item's tint then goes to its button's
    // title instead of its bezel).
    virtual bool tintColoursTitles() const = 0;
    // The colour of a navigation bar's title where neither the bar nor the appearance sets one.
    virtual graphics::Color navigationBarTitleColour(const UINavigationBar& bar) const = 0;
    virtual void drawToolbar(GraphicsContext& gc, UIToolbar& toolbar) const = 0;
    // A tab bar's face (under its tabs).
    virtual void drawTabBar(GraphicsContext& gc, UITabBar& bar) const = 0;
    // The colour of a tab's title, selected or not.
    virtual graphics::Color tabBarTitleColour(const UITabBar& bar, bool selected) const = 0;
    // A tab's picture over `rect`, selected or not.
    virtual void drawTabBarPicture(GraphicsContext& gc, const UITabBar& bar,
                                   const UITabBarItem& item, const graphics::Image& picture,
                                   const Rect& rect, bool selected) const = 0;
    // The search bar's background (the bar passed may be null when it has left its bar).
    virtual void drawSearchBarBackground(GraphicsContext& gc, const UISearchBar* bar,
                                         const Rect& bounds) const = 0;
    // The status bar over `frame` in the style shown.
    virtual void drawStatusBar(GraphicsContext& gc, const Rect& frame,
                               UIStatusBarStyle style) const = 0;

    // --- The movie player ---
    // The face of one of the player's control bars over `rect` (`top`: the bar along the
    // screen's top edge, else the one along its bottom edge).
    virtual void drawMoviePlayerBar(GraphicsContext& gc, const Rect& rect, bool top) const = 0;
    virtual MoviePlayerLook moviePlayerLook() const = 0;

    // --- Tables ---
    // A table's own background where it has no colour or background view of its own.
    virtual void drawTableBackground(GraphicsContext& gc, UITableView& table,
                                     const Rect& rect) const = 0;
    // How far a grouped table's cards stand in from the table's sides. The older face draws
    // each section as a rounded card inset from the sides, and the table makes each of its
    // cells as wide as the card: the cell is its card, so its background, content, accessory
    // and whatever the app adds to it lie on the card. System 7's grouped cells run full
    // width (0).
    virtual double groupedCellInset() const = 0;
    // A cell's background and selection, under its content.
    virtual void drawTableCell(GraphicsContext& gc, UITableViewCell& cell) const = 0;
    // What lies over a cell's content: its separator and its accessory.
    virtual void drawTableCellOverlay(GraphicsContext& gc, UITableViewCell& cell) const = 0;
    // A section's title (`header`: over its rows, else under them) in the view the table makes
    // for a title of its data source: the label's font, colour and lines.
    virtual void styleSectionTitle(const UITableView& table, UILabel& label, bool header) const = 0;
    // The height of a section's header or footer showing `title` where the table's delegate
    // gives none; `standard` is the table's own height for them.
    virtual double sectionTitleHeight(const UITableView& table, const std::string& title,
                                      bool header, double standard) const = 0;
    // Where the title's label lies in a header or footer of `bounds`.
    virtual Rect sectionTitleFrame(const UITableView& table, const UILabel& label, bool header,
                                   const Rect& bounds) const = 0;

    // --- Buttons and fields ---
    virtual void drawRoundedRectButton(GraphicsContext& gc, const Rect& rect,
                                       bool highlighted) const = 0;
    // What lies over a button's content (the glow of a pressed button that shows touches).
    virtual void drawButtonOverlay(GraphicsContext& gc, UIButton& button) const = 0;
    // A text field's border and face for its border style (under its text).
    virtual void drawTextFieldBorder(GraphicsContext& gc, UITextField& field,
                                     const Rect& bounds) const = 0;

    // --- Alerts and sheets ---
    virtual detail::AlertLayout alertLayout(UIAlertView& alert, const Rect& screen) const = 0;
    virtual void drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) const = 0;
    virtual detail::SheetLayout actionSheetLayout(UIActionSheet& sheet,
                                                  const Rect& screen) const = 0;
    virtual void drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet,
                                 const Rect& screen) const = 0;

    // --- The keyboard ---
    virtual std::vector<detail::KeyboardKey> keyboardLayout(const Rect& frame) const = 0;
    virtual void drawKeyboard(GraphicsContext& gc, const Rect& frame) const = 0;

    // --- Small controls ---
    // A switch's size, whatever frame it is given.
    virtual Size switchSize() const = 0;
    virtual void drawSwitch(GraphicsContext& gc, UISwitch& control) const = 0;
    virtual void drawSegmentedControl(GraphicsContext& gc, UISegmentedControl& control) const = 0;
    virtual void drawProgressView(GraphicsContext& gc, UIProgressView& view) const = 0;
    virtual void drawSlider(GraphicsContext& gc, UISlider& slider) const = 0;
    virtual void drawPageControl(GraphicsContext& gc, UIPageControl& control) const = 0;
    virtual void drawActivityIndicator(GraphicsContext& gc,
                                       UIActivityIndicatorView& view) const = 0;
};

namespace detail {
// Whether the cell is a card of a grouped table in the current face (a face with inset
// sections). Its background colour then colours only the card's rounded shape, which the face
// draws (the renderer leaves the colour to it).
bool isGroupedCard(const UITableViewCell& cell);
}  // namespace detail

}  // namespace platform::ui
