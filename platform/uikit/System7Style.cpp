#include "platform/uikit/detail/System7Style.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/BarButton.h"
#include "platform/uikit/detail/Chrome.h"

namespace platform::ui::detail {

namespace {

// The light bar of system 7, its hairline, and the colour of untinted items.
const Color kLightBar(0.97, 0.97, 0.97);
const Color kDarkBar(0.11, 0.11, 0.11);
const Color kBarHairline(0, 0, 0, 0.3);
const Color kSystemBlue(0.0, 0.478, 1.0);
// The search bar's grey and its field's corners.
const Color kSearchBarGrey = Color::fromHex(0xC9C9CE);
constexpr double kSearchFieldRadius = 5;
// An unselected tab's title and picture.
const Color kTabGrey(0.57, 0.57, 0.57);
// How much of the movie player's light bars covers the picture under them.
constexpr double kPlayerBarOpacity = 0.9;
// How much of a translucent bar's face covers what is under it.
constexpr double kTranslucentOpacity = 0.8;

template <class Bar>
bool isTranslucent(const Bar& bar) {
    return bar.isTranslucent() || bar.barStyle() == UIBarStyle::BlackTranslucent;
}

// Runs `draw` so that what it paints is laid down with `alpha` as one piece.
template <class F>
void withOpacity(GraphicsContext& gc, double alpha, F&& draw) {
    if (alpha >= 1) {
        draw();
        return;
    }
    cairo_t* cr = gc.cairoContext();
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

}  // namespace

// --- Layout ---

bool System7Style::screensFillScreen() const { return true; }

// --- Bars ---

double System7Style::navigationBarReach(const UINavigationBar& bar) const {
    auto& app = UIApplication::sharedApplication();
    if (app.isStatusBarHidden()) return 0;
    auto window = bar.window();
    if (!window) return 0;
    // A bar whose top edge meets the status bar's bottom edge on the screen.
    Point top = bar.convertPointToView(bar.bounds().origin, nullptr);
    double y = window->frame().minY() + top.y;
    Rect status = app.statusBarFrame();
    if (std::abs(y - status.maxY()) > 0.5) return 0;
    return status.size.height;
}

void System7Style::drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect&,
                                     bool appDrawn) const {
    const Rect b = bar.bounds();
    const double reach = navigationBarReach(bar);
    const Rect face(b.minX(), b.minY() - reach, b.size.width, b.size.height + reach);
    const double opacity = isTranslucent(bar) ? kTranslucentOpacity : 1.0;
    if (auto image = bar.backgroundImageForBarMetrics(UIBarMetrics::Default)) {
        // A picture as tall as the bar and the status bar together fills both; one of the
        // bar's own height stays in the bar. A translucent bar shows it partly see-through.
        const bool tall = reach > 0 && image->size().height >= face.size.height - 0.5;
        withOpacity(gc, opacity, [&] { gc.drawImage(*image, tall ? face : b); });
        if (const UIImagePtr& shadow = bar.shadowImage()) {
            gc.drawImage(*shadow, Rect(b.minX(), b.maxY(), b.size.width, shadow->size().height));
        }
        return;
    }
    std::optional<Color> colour = bar.barTintColor();
    if (appDrawn) {
        // The app painted the bar itself; the strip under the status bar takes the bar's
        // colour (its tint, which such drawing sets, where it has no bar colour).
        if (reach <= 0) return;
        if (!colour) colour = bar.tintColor();
        if (!colour) colour = UINavigationBar::appearanceTintColor();
        if (!colour) return;
        gc.setFillColor(colour->isPattern() ? *colour : colour->withAlpha(1.0));
        gc.fillRect(Rect(b.minX(), b.minY() - reach, b.size.width, reach));
        return;
    }
    // A flat face: the bar's colour, else the light bar (the dark one for the black styles),
    // with a hairline along its bottom edge.
    Color fill = colour && !colour->isPattern()          ? colour->withAlpha(1.0)
                 : bar.barStyle() == UIBarStyle::Default ? kLightBar
                                                         : kDarkBar;
    withOpacity(gc, opacity, [&] {
        gc.setFillColor(fill);
        gc.fillRect(face);
    });
    gc.setFillColor(kBarHairline);
    gc.fillRect(Rect(b.minX(), b.maxY() - 0.5, b.size.width, 0.5));
}

void System7Style::drawBarButton(GraphicsContext& gc, BarButton& button, const Rect& rect) const {
    auto up = button.superview();
    const bool onBar =
        std::dynamic_pointer_cast<UINavigationBar>(up) || std::dynamic_pointer_cast<UIToolbar>(up);
    if (button.currentBackgroundImage() || !onBar) {
        button.UIButton::drawRect(rect);
        return;
    }
    // Items are their tinted titles, without a bezel; the back button points left with a
    // chevron in its title's colour.
    if (!button.isBack()) return;
    Color ink = barButtonTitleColour(button).value_or(kSystemBlue);
    if (button.tintColor() && !button.tintColor()->isPattern()) ink = *button.tintColor();
    const Rect b = button.bounds();
    const double half = std::min(6.5, b.size.height / 3);
    gc.saveState();
    gc.setStrokeColor(ink);
    gc.setLineWidth(2.5);
    gc.setLineCap(graphics::LineCap::Round);
    gc.setLineJoin(graphics::LineJoin::Round);
    gc.beginPath();
    gc.moveTo(b.minX() + 2 + half, b.midY() - half);
    gc.addLineTo(b.minX() + 2, b.midY());
    gc.addLineTo(b.minX() + 2 + half, b.midY() + half);
    gc.strokePath();
    gc.restoreState();
}

std::optional<graphics::Font> System7Style::barButtonFont(UIBarButtonItemStyle style) const {
    return style == UIBarButtonItemStyle::Done ? graphics::Font::boldSystemFont(17)
                                               : graphics::Font::systemFont(17);
}

std::optional<Color> System7Style::barButtonTitleColour(const BarButton& button) const {
    auto up = button.superview();
    std::optional<Color> tint;
    // The bar's tint (for a navigation bar also the one all bars are given), else one from
    // the views that hold the bar, up to the window's.
    if (auto nav = std::dynamic_pointer_cast<UINavigationBar>(up)) {
        tint = nav->tintColor();
        if (!tint) tint = UINavigationBar::appearanceTintColor();
        if (!tint) tint = inheritedTint(*nav);
    } else if (auto toolbar = std::dynamic_pointer_cast<UIToolbar>(up)) {
        tint = inheritedTint(*toolbar);
    } else {
        return std::nullopt;
    }
    Color ink = tint && !tint->isPattern() ? tint->withAlpha(1.0) : kSystemBlue;
    // A pressed item's title fades.
    if (button.isHighlighted()) ink = ink.withAlpha(0.3);
    return ink;
}

bool System7Style::tintColoursTitles() const { return true; }

Color System7Style::navigationBarTitleColour(const UINavigationBar& bar) const {
    return bar.barStyle() == UIBarStyle::Default ? Color::black() : Color::whiteColor();
}

void System7Style::drawSearchBarBackground(GraphicsContext& gc, const UISearchBar* bar,
                                           const Rect& bounds) const {
    if (bar && bar->backgroundImage()) {
        gc.drawImage(*bar->backgroundImage(), bounds);
        return;
    }
    gc.setFillColor(bar && bar->barStyle() != UIBarStyle::Default ? kDarkBar : kSearchBarGrey);
    gc.fillRect(bounds);
}

void System7Style::drawTextFieldBorder(GraphicsContext& gc, UITextField& field,
                                       const Rect& bounds) const {
    // A search bar's own field: white with rounded corners, no outline.
    if (std::dynamic_pointer_cast<UISearchBar>(field.superview()) &&
        field.borderStyle() == UITextBorderStyle::RoundedRect) {
        gc.setFillColor(Color::whiteColor());
        gc.beginPath();
        gc.addRoundedRect(bounds, kSearchFieldRadius);
        gc.fillPath();
        return;
    }
    OlderStyle::drawTextFieldBorder(gc, field, bounds);
}

void System7Style::drawButtonOverlay(GraphicsContext& gc, UIButton& button) const {
    // A pressed item on a bar fades its title instead of glowing.
    if (auto* item = dynamic_cast<BarButton*>(&button)) {
        auto up = item->superview();
        if (std::dynamic_pointer_cast<UINavigationBar>(up) ||
            std::dynamic_pointer_cast<UIToolbar>(up))
            return;
    }
    OlderStyle::drawButtonOverlay(gc, button);
}

void System7Style::drawToolbar(GraphicsContext& gc, UIToolbar& toolbar) const {
    const Rect b = toolbar.bounds();
    const double opacity = isTranslucent(toolbar) ? kTranslucentOpacity : 1.0;
    if (const UIImagePtr& background = toolbar.backgroundImage()) {
        withOpacity(gc, opacity, [&] { gc.drawImage(*background, b); });
        return;
    }
    // The bar's own colour, else the light bar (the dark one for the black styles); the tint
    // is its items' colour (see barButtonTitleColour).
    const std::optional<Color>& colour = toolbar.barTintColor();
    Color fill = colour && !colour->isPattern()              ? colour->withAlpha(1.0)
                 : toolbar.barStyle() == UIBarStyle::Default ? kLightBar
                                                             : kDarkBar;
    withOpacity(gc, opacity, [&] {
        gc.setFillColor(fill);
        gc.fillRect(b);
    });
    gc.setFillColor(kBarHairline);
    gc.fillRect(Rect(b.minX(), b.minY(), b.size.width, 0.5));
}

void System7Style::drawTabBar(GraphicsContext& gc, UITabBar& bar) const {
    const Rect b = bar.bounds();
    if (const UIImagePtr& background = bar.backgroundImage()) {
        gc.drawImage(*background, b);
    } else {
        gc.setFillColor(kLightBar);
        gc.fillRect(b);
        gc.setFillColor(kBarHairline);
        gc.fillRect(Rect(b.minX(), b.minY(), b.size.width, 0.5));
    }
    // The selected tab shows in its colour alone; an indicator picture the app gave still
    // lies under it.
    const UIImagePtr& indicator = bar.selectionIndicatorImage();
    auto selected = bar.selectedItem();
    if (!indicator || !selected) return;
    if (auto button = bar.buttonForItem(selected.get())) gc.drawImage(*indicator, button->frame());
}

Color System7Style::tabBarTitleColour(const UITabBar& bar, bool selected) const {
    if (!selected) return kTabGrey;
    const std::optional<Color>& own = bar.selectedImageTintColor();
    return own && !own->isPattern() ? own->withAlpha(1.0) : system7Tint(bar);
}

void System7Style::drawTabBarPicture(GraphicsContext& gc, const UITabBar& bar,
                                     const UITabBarItem& item, const graphics::Image& picture,
                                     const Rect& rect, bool selected) const {
    if (item.isFinishedImage(&picture)) {
        gc.drawImage(picture, rect);
        return;
    }
    // The picture's shape (its opaque pixels) in the tab's colour.
    cairo_t* cr = gc.cairoContext();
    gc.saveState();
    cairo_push_group(cr);
    gc.drawImage(picture, rect);
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    gc.setFillColor(tabBarTitleColour(bar, selected));
    gc.fillRect(rect);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    gc.restoreState();
}

// --- The movie player ---

void System7Style::drawMoviePlayerBar(GraphicsContext& gc, const Rect& rect, bool top) const {
    withOpacity(gc, kPlayerBarOpacity, [&] {
        gc.setFillColor(kLightBar);
        gc.fillRect(rect);
    });
    // A hairline along the edge that faces the picture.
    gc.setFillColor(kBarHairline);
    gc.fillRect(Rect(rect.minX(), top ? rect.maxY() - 0.5 : rect.minY(), rect.size.width, 0.5));
}

MoviePlayerLook System7Style::moviePlayerLook() const {
    MoviePlayerLook look;
    look.text = Color::white(0.2);
    look.button = kSystemBlue;
    look.buttonPressed = kSystemBlue.withAlpha(0.3);
    look.buttonBorder = 0;
    look.control = Color::white(0.1);
    look.controlPressed = Color::white(0.1, 0.3);
    look.controlDisabled = Color::white(0.1, 0.25);
    look.trackPlayed = Color::white(0.2);
    look.trackLeft = Color::white(0.72);
    return look;
}

// --- The status bar ---

bool System7Style::statusBarIsSeeThrough(UIStatusBarStyle) const { return true; }

Color System7Style::statusBarTextColour(UIStatusBarStyle style) const {
    return style == UIStatusBarStyle::Default ? Color::black() : Color::whiteColor();
}

}  // namespace platform::ui::detail
