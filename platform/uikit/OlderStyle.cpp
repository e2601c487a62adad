// The older system's face of the standard controls: glossy bars, bezelled bar items, inset
// rounded grouped tables, dark glossy alerts and sheets, the grey keyboard.

#include "platform/uikit/detail/OlderStyle.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/BarButton.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Spinner.h"

namespace platform::ui::detail {

using graphics::TextMeasurer;

namespace {

const Color kSelectionBlueTop(0.02, 0.55, 0.96);
const Color kSelectionBlueBottom(0.01, 0.37, 0.90);
const Color kSelectionGrayTop(0.73, 0.73, 0.73);
const Color kSelectionGrayBottom(0.55, 0.55, 0.55);
const Color kControlBlue(0.16, 0.45, 0.86);
const Color kCheckmarkBlue(0.2, 0.3, 0.5);
const Color kPinstripe = Color::fromHex(0xC5CCD4);
const Color kSeparatorGray(0.88, 0.88, 0.88);
const Color kGroupBorder(0.67, 0.67, 0.67);

// How a grouped table's card is drawn: over the cell's bounds (the table makes the cell as
// wide as the card), rounded at the ends of its section.
struct GroupedShape {
    Rect rect;
    double top = 0;
    double bottom = 0;
};

const double kGroupedCardInset = 9;

std::optional<GroupedShape> groupedShape(const UITableViewCell& cell) {
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (!table || table->style() != UITableViewStyle::Grouped) return std::nullopt;
    GroupedShape shape;
    shape.rect = cell.bounds();
    if (auto ip = table->indexPathForCell(&cell)) {
        if (ip->row == 0) shape.top = 8;
        if (ip->row == table->numberOfRowsInSection(ip->section) - 1) shape.bottom = 8;
    }
    return shape;
}

void drawTouchGlow(GraphicsContext& gc, const Rect& bounds) {
    // A soft white light of 20 points' radius over the middle of the pressed button.
    const double radius = 20;
    cairo_t* cr = gc.cairoContext();
    cairo_pattern_t* glow = cairo_pattern_create_radial(bounds.midX(), bounds.midY(), 0,
                                                        bounds.midX(), bounds.midY(), radius);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 0.45, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_save(cr);
    cairo_set_source(cr, glow);
    cairo_arc(cr, bounds.midX(), bounds.midY(), radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(glow);
}

}  // namespace

// --- Shared pieces of this face (system 7's reuses them where it keeps the older look) ---

Color barBaseColor(UIBarStyle style, const std::optional<Color>& tint) {
    if (tint && !tint->isPattern()) return tint->withAlpha(1.0);
    if (style != UIBarStyle::Default) return Color(0.08, 0.08, 0.08);
    return Color::fromHex(0x6D83A2);
}

void fillBar(GraphicsContext& gc, const Rect& rect, const Color& base) {
    Color top = mixColors(base, Color::whiteColor(), 0.45);
    Color mid = mixColors(base, Color::whiteColor(), 0.15);
    Rect upper(rect.minX(), rect.minY(), rect.size.width, rect.size.height / 2);
    Rect lower(rect.minX(), upper.maxY(), rect.size.width, rect.size.height - upper.size.height);
    fillVerticalGradient(gc, upper, top, mid);
    fillVerticalGradient(gc, lower, base, mixColors(base, Color::black(), 0.08));
    gc.saveState();
    gc.setFillColor(mixColors(base, Color::black(), 0.55));
    gc.fillRect(Rect(rect.minX(), rect.maxY() - 1, rect.size.width, 1));
    gc.restoreState();
}

void drawBarButtonBezel(GraphicsContext& gc, const Rect& rect, const Color& base, bool back,
                        bool highlighted) {
    Rect r = rect.insetBy(0.5, 0.5);
    if (r.isNull()) return;
    double radius = 5;
    auto outline = [&] {
        gc.beginPath();
        if (back) {
            double arrow = std::min(r.size.height / 2, 11.0);
            gc.moveTo(r.minX(), r.midY());
            gc.addLineTo(r.minX() + arrow, r.minY());
            gc.addLineTo(r.maxX() - radius, r.minY());
            gc.addArc(r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0, true);
            gc.addLineTo(r.maxX(), r.maxY() - radius);
            gc.addArc(r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2, true);
            gc.addLineTo(r.minX() + arrow, r.maxY());
            gc.closePath();
        } else {
            gc.addRoundedRect(r, radius);
        }
    };
    Color face = mixColors(base, Color::black(), highlighted ? 0.35 : 0.12);
    gc.saveState();
    outline();
    gc.clip();
    fillVerticalGradient(gc, r, mixColors(face, Color::whiteColor(), 0.25), face);
    gc.restoreState();
    gc.saveState();
    gc.setStrokeColor(mixColors(base, Color::black(), 0.5));
    gc.setLineWidth(1);
    outline();
    gc.strokePath();
    gc.restoreState();
}

void drawRoundedButton(GraphicsContext& gc, const Rect& rect, bool highlighted) {
    Rect r = rect.insetBy(0.5, 0.5);
    if (r.isNull()) return;
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(r, 9);
    gc.clip();
    if (highlighted) {
        fillVerticalGradient(gc, r, kSelectionBlueTop, kSelectionBlueBottom);
    } else {
        gc.setFillColor(Color::whiteColor());
        gc.fillRect(r);
    }
    gc.restoreState();
    gc.saveState();
    gc.setStrokeColor(Color(0.6, 0.62, 0.66));
    gc.beginPath();
    gc.addRoundedRect(r, 9);
    gc.strokePath();
    gc.restoreState();
}

// --- Layout ---

bool OlderStyle::screensFillScreen() const { return false; }

// --- Bars ---

void OlderStyle::drawNavigationBar(GraphicsContext& gc, UINavigationBar& bar, const Rect&,
                                   bool appDrawn) const {
    Rect b = bar.bounds();
    if (auto image = bar.backgroundImageForBarMetrics(UIBarMetrics::Default)) {
        gc.drawImage(*image, b);
        if (const UIImagePtr& shadow = bar.shadowImage()) {
            gc.drawImage(*shadow, Rect(b.minX(), b.maxY(), b.size.width, shadow->size().height));
        }
        return;
    }
    if (appDrawn) return;
    std::optional<Color> tint = bar.barTintColor();
    if (!tint) tint = bar.tintColor();
    if (!tint) tint = UINavigationBar::appearanceTintColor();
    if (!bar.isTranslucent() && bar.barStyle() != UIBarStyle::BlackTranslucent) {
        fillBar(gc, b, barBaseColor(bar.barStyle(), tint));
        return;
    }
    // A translucent bar lets what is under it show through its face.
    cairo_t* cr = gc.cairoContext();
    cairo_push_group(cr);
    fillBar(gc, b, barBaseColor(bar.barStyle(), tint));
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.75);
}

void OlderStyle::drawBarButton(GraphicsContext& gc, BarButton& button, const Rect& rect) const {
    auto up = button.superview();
    auto nav = std::dynamic_pointer_cast<UINavigationBar>(up);
    auto toolbar = nav ? nullptr : std::dynamic_pointer_cast<UIToolbar>(up);
    if (button.currentBackgroundImage() || (!nav && !toolbar)) {
        button.UIButton::drawRect(rect);
        return;
    }
    auto item = button.item();
    UIBarButtonItemStyle style =
        button.isBack() || !item ? UIBarButtonItemStyle::Bordered : item->style();
    // A plain item is its bare title on a toolbar; a navigation bar draws it bordered.
    if (style == UIBarButtonItemStyle::Plain) {
        if (!nav) return;
        style = UIBarButtonItemStyle::Bordered;
    }
    std::optional<UIColor> barTint;
    UIBarStyle barStyle;
    if (nav) {
        barTint = nav->barTintColor();
        if (!barTint) barTint = nav->tintColor();
        if (!barTint) barTint = UINavigationBar::appearanceTintColor();
        barStyle = nav->barStyle();
    } else {
        barTint = toolbar->tintColor();
        barStyle = toolbar->barStyle();
    }
    Color base = style == UIBarButtonItemStyle::Done ? Color(0.16, 0.4, 0.88)
                                                     : barBaseColor(barStyle, barTint);
    // The item's own tint colours its bezel (a face that tints titles gives it the title).
    if (item && item->tintColor() && !item->tintColor()->isPattern() && !tintColoursTitles()) {
        base = item->tintColor()->withAlpha(1.0);
    }
    drawBarButtonBezel(gc, button.bounds(), base, button.isBack(), button.isHighlighted());
}

double OlderStyle::navigationBarReach(const UINavigationBar&) const { return 0; }

std::optional<graphics::Font> OlderStyle::barButtonFont(UIBarButtonItemStyle) const {
    return std::nullopt;
}

std::optional<Color> OlderStyle::barButtonTitleColour(const BarButton&) const {
    return std::nullopt;
}

bool OlderStyle::tintColoursTitles() const { return false; }

Color OlderStyle::navigationBarTitleColour(const UINavigationBar&) const {
    return Color::whiteColor();
}

void OlderStyle::drawToolbar(GraphicsContext& gc, UIToolbar& toolbar) const {
    Rect b = toolbar.bounds();
    if (const UIImagePtr& background = toolbar.backgroundImage()) {
        gc.drawImage(*background, b);
        return;
    }
    fillBar(gc, b, barBaseColor(toolbar.barStyle(), toolbar.tintColor()));
    gc.setFillColor(Color(0, 0, 0, 0.6));
    gc.fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
}

void OlderStyle::drawTabBar(GraphicsContext& gc, UITabBar& bar) const {
    Rect b = bar.bounds();
    const UIImagePtr& background = bar.backgroundImage();
    if (background) {
        gc.drawImage(*background, b);
    } else {
        Rect upper(b.minX(), b.minY(), b.size.width, b.size.height / 2);
        fillVerticalGradient(gc, upper, Color(0.25, 0.25, 0.25), Color(0.13, 0.13, 0.13));
        gc.setFillColor(Color::black());
        gc.fillRect(Rect(b.minX(), upper.maxY(), b.size.width, b.size.height - upper.size.height));
        gc.setFillColor(Color(0.35, 0.35, 0.35));
        gc.fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
    }
    auto selected = bar.selectedItem();
    auto button = selected ? bar.buttonForItem(selected.get()) : nullptr;
    if (!button) return;
    Rect f = button->frame();
    if (const UIImagePtr& indicator = bar.selectionIndicatorImage()) {
        gc.drawImage(*indicator, f);
    } else if (!background) {
        gc.setFillColor(Color(1, 1, 1, 0.14));
        gc.beginPath();
        gc.addRoundedRect(f.insetBy(2, 2), 4);
        gc.fillPath();
    }
}

Color OlderStyle::tabBarTitleColour(const UITabBar&, bool selected) const {
    return selected ? Color::whiteColor() : Color::white(0.6);
}

void OlderStyle::drawTabBarPicture(GraphicsContext& gc, const UITabBar&, const UITabBarItem&,
                                   const graphics::Image& picture, const Rect& rect,
                                   bool) const {
    gc.drawImage(picture, rect);
}

// --- The movie player ---

void OlderStyle::drawMoviePlayerBar(GraphicsContext& gc, const Rect& rect, bool) const {
    // A dark veil over the picture.
    gc.setFillColor(Color(0, 0, 0, 0.6));
    gc.fillRect(rect);
}

MoviePlayerLook OlderStyle::moviePlayerLook() const {
    MoviePlayerLook look;
    look.text = Color::whiteColor();
    look.button = Color::whiteColor();
    look.buttonPressed = Color::white(0.6);
    look.buttonBorder = 1;
    look.buttonBorderColour = Color::white(1, 0.8);
    look.control = Color::whiteColor();
    look.controlPressed = Color::white(0.7);
    look.controlDisabled = Color::white(1, 0.35);
    look.trackPlayed = Color::whiteColor();
    look.trackLeft = Color::white(0.4);
    return look;
}

void OlderStyle::drawSearchBarBackground(GraphicsContext& gc, const UISearchBar* bar,
                                         const Rect& bounds) const {
    if (bar && bar->backgroundImage()) {
        gc.drawImage(*bar->backgroundImage(), bounds);
        return;
    }
    fillBar(gc, bounds, barBaseColor(UIBarStyle::Default, bar ? bar->tintColor() : std::nullopt));
}

bool OlderStyle::statusBarIsSeeThrough(UIStatusBarStyle) const { return false; }

Color OlderStyle::statusBarTextColour(UIStatusBarStyle) const { return Color::whiteColor(); }

void OlderStyle::drawStatusBar(GraphicsContext& gc, const Rect& frame,
                               UIStatusBarStyle style) const {
    if (frame.isEmpty()) return;
    gc.saveState();
    const bool seeThrough = statusBarIsSeeThrough(style);
    if (!seeThrough) {
        gc.setFillColor(Color::black());
        gc.fillRect(frame);
    }
    const Color ink = statusBarTextColour(style);
    graphics::Font font = graphics::Font::boldSystemFont(12);
    drawLine(gc, "Carrier", frame.insetBy(6, 0), font, ink, TextAlignment::Left);
    // The network activity indicator turns beside the carrier's name while the app has it on.
    if (UIApplication::sharedApplication().isNetworkActivityIndicatorVisible()) {
        double size = std::min(14.0, frame.size.height - 4);
        double left =
            frame.minX() + 6 + TextMeasurer::pango()->measureLine("Carrier", font).width + 5;
        drawSpinner(gc, Rect(left, frame.midY() - size / 2, size, size), ink, true);
    }
    // The machine's local time, in the zone the app's own dates are shown in.
    static const DateFormatter clockFormat("HH:mm");
    drawLine(gc, clockFormat.format(dateNow()), frame, font, ink, TextAlignment::Center);
    Rect battery(frame.maxX() - 30, frame.midY() - 4.5, 22, 9);
    gc.setStrokeColor(ink);
    gc.strokeRect(battery.insetBy(0.5, 0.5));
    gc.setFillColor(ink);
    gc.fillRect(battery.insetBy(2, 2));
    gc.fillRect(Rect(battery.maxX(), battery.midY() - 2, 2, 4));
    gc.restoreState();
}

// --- Tables ---
void OlderStyle::drawTableBackground(GraphicsContext& gc, UITableView& table,
                                     const Rect& rect) const {
    gc.setFillColor(table.style() == UITableViewStyle::Grouped ? kPinstripe : Color::whiteColor());
    gc.fillRect(rect);
}

double OlderStyle::groupedCellInset() const { return kGroupedCardInset; }

void OlderStyle::drawTableCell(GraphicsContext& gc, UITableViewCell& cell) const {
    Rect b = cell.bounds();
    auto grouped = groupedShape(cell);
    auto shape = [&] {
        gc.beginPath();
        if (grouped) {
            addRoundedRectPath(gc, grouped->rect.insetBy(0.5, 0), grouped->top, grouped->bottom);
        } else {
            gc.addRect(b);
        }
    };
    const auto& backgroundView = cell.backgroundView();
    if (grouped && !backgroundView) {
        // The cell's colour is the card's; the table's background shows around it.
        const Color face = cell.backgroundColor().value_or(Color::whiteColor());
        if (face.isPattern() || face.alpha() > 0) {
            gc.setFillColor(face);
            shape();
            gc.fillPath();
        }
    } else if (!backgroundView && !cell.backgroundColor()) {
        gc.setFillColor(Color::whiteColor());
        shape();
        gc.fillPath();
    }
    UITableViewCellSelectionStyle selectionStyle = cell.selectionStyle();
    bool lit = (cell.isSelected() || cell.isHighlighted()) &&
               selectionStyle != UITableViewCellSelectionStyle::None;
    if (lit) {
        if (const auto& selectedBackground = cell.selectedBackgroundView()) {
            selectedBackground->setFrame(b);
            UIViewRenderer::drawView(*selectedBackground, gc);
        } else {
            gc.saveState();
            shape();
            gc.clip();
            bool blue = selectionStyle == UITableViewCellSelectionStyle::Blue;
            fillVerticalGradient(gc, b, blue ? kSelectionBlueTop : kSelectionGrayTop,
                                 blue ? kSelectionBlueBottom : kSelectionGrayBottom);
            gc.restoreState();
        }
    }
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (grouped && !backgroundView && table &&
        table->separatorStyle() != UITableViewCellSeparatorStyle::None) {
        // The outline lies on the card: half its width in from the card's sides and from the
        // section's ends. Between two rows the line they share straddles their edge.
        Rect edge = grouped->rect.insetBy(0.5, 0);
        if (grouped->top > 0) {
            edge.origin.y += 0.5;
            edge.size.height -= 0.5;
        }
        if (grouped->bottom > 0) edge.size.height -= 0.5;
        gc.setStrokeColor(table->separatorColor().value_or(kGroupBorder));
        gc.setLineWidth(1);
        gc.beginPath();
        addRoundedRectPath(gc, edge, grouped->top, grouped->bottom);
        gc.strokePath();
    }
}

void OlderStyle::drawTableCellOverlay(GraphicsContext& gc, UITableViewCell& cell) const {
    Rect b = cell.bounds();
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (table && table->style() == UITableViewStyle::Plain &&
        table->separatorStyle() != UITableViewCellSeparatorStyle::None) {
        EdgeInsets in = table->separatorInset();
        gc.setFillColor(table->separatorColor().value_or(kSeparatorGray));
        gc.fillRect(Rect(b.minX() + in.left, b.maxY() - 1,
                         std::max(0.0, b.size.width - in.left - in.right), 1));
    }
    drawAccessory(gc, cell, b.maxX());
}

void OlderStyle::drawAccessory(GraphicsContext& gc, UITableViewCell& cell, double right) const {
    if (cell.accessoryView()) return;
    const double cy = cell.bounds().midY();
    bool lit = (cell.isSelected() || cell.isHighlighted()) &&
               cell.selectionStyle() != UITableViewCellSelectionStyle::None;
    switch (cell.accessoryType()) {
        case UITableViewCellAccessoryType::DisclosureIndicator:
            strokeChevron(gc, Point{right - 15, cy}, 4.5,
                          lit ? Color::whiteColor() : Color(0.5, 0.5, 0.5), 3);
            break;
        case UITableViewCellAccessoryType::DetailDisclosureButton: {
            Rect circle(right - 39, cy - 14.5, 29, 29);
            gc.setFillColor(Color::whiteColor());
            gc.fillEllipseInRect(circle);
            gc.setFillColor(kControlBlue);
            gc.fillEllipseInRect(circle.insetBy(2, 2));
            strokeChevron(gc, Point{circle.midX() + 2.5, cy}, 4, Color::whiteColor(), 3);
            break;
        }
        case UITableViewCellAccessoryType::Checkmark: {
            gc.setStrokeColor(lit ? Color::whiteColor() : kCheckmarkBlue);
            gc.setLineWidth(3);
            gc.beginPath();
            gc.moveTo(right - 27, cy);
            gc.addLineTo(right - 21, cy + 6);
            gc.addLineTo(right - 11, cy - 8);
            gc.strokePath();
            break;
        }
        default:
            break;
    }
}

namespace {
// A grouped section's header title: bold slate lines low in the header, over the rows they
// head, with the gap that parts the sections above them.
const double kGroupedTitleInset = 10, kGroupedTitleTop = 22, kGroupedTitleBottom = 8;
graphics::Font groupedTitleFont() { return graphics::Font::boldSystemFont(17); }
bool groupedHeader(const UITableView& table, bool header) {
    return header && table.style() == UITableViewStyle::Grouped;
}
double groupedTitleWidth(double tableWidth) {
    return std::max(0.0, tableWidth - 2 * kGroupedTitleInset);
}
}  // namespace

void OlderStyle::styleSectionTitle(const UITableView& table, UILabel& label, bool header) const {
    // One bold line: white on a plain table's grey band, slate blue over a grouped section,
    // where a long title takes the lines it needs.
    const bool plain = table.style() == UITableViewStyle::Plain;
    label.setFont(UIFont::boldSystemFont(plain ? 18 : 17));
    label.setTextColor(plain ? Color::whiteColor() : Color(0.3, 0.34, 0.42));
    if (groupedHeader(table, header)) {
        label.setNumberOfLines(0);
        label.setLineBreakMode(LineBreakMode::WordWrap);
    }
}

double OlderStyle::sectionTitleHeight(const UITableView& table, const std::string& title,
                                      bool header, double standard) const {
    if (!groupedHeader(table, header) || title.empty()) return standard;
    // As tall as the title's lines need.
    const double text =
        wrappedHeight(title, groupedTitleFont(), groupedTitleWidth(table.bounds().size.width));
    return std::max(standard, std::ceil(kGroupedTitleTop + text + kGroupedTitleBottom));
}

Rect OlderStyle::sectionTitleFrame(const UITableView& table, const UILabel& label, bool header,
                                   const Rect& bounds) const {
    if (groupedHeader(table, header)) {
        const double width = groupedTitleWidth(bounds.size.width);
        const double text = wrappedHeight(label.text(), label.font(), width);
        const double top = std::max(bounds.minY(), bounds.maxY() - kGroupedTitleBottom - text);
        return Rect(bounds.minX() + kGroupedTitleInset, top, width, bounds.maxY() - top);
    }
    return Rect(bounds.minX() + 10, bounds.minY(), std::max(0.0, bounds.size.width - 20),
                bounds.size.height);
}

// --- Buttons and fields ---
void OlderStyle::drawRoundedRectButton(GraphicsContext& gc, const Rect& rect,
                                       bool highlighted) const {
    drawRoundedButton(gc, rect, highlighted);
}

void OlderStyle::drawButtonOverlay(GraphicsContext& gc, UIButton& button) const {
    // An item on a navigation bar stands on a bezel, which darkens while pressed instead.
    if (auto* item = dynamic_cast<BarButton*>(&button);
        item && std::dynamic_pointer_cast<UINavigationBar>(item->superview()))
        return;
    if (button.showsTouchWhenHighlighted() && button.isHighlighted() && button.isEnabled()) {
        drawTouchGlow(gc, button.bounds());
    }
}

void OlderStyle::drawTextFieldBorder(GraphicsContext& gc, UITextField& field, const Rect& b) const {
    if (field.background() && field.borderStyle() != UITextBorderStyle::RoundedRect) {
        gc.drawImage(*field.background(), b);
        return;
    }
    switch (field.borderStyle()) {
        case UITextBorderStyle::RoundedRect:
            gc.setFillColor(Color::whiteColor());
            gc.beginPath();
            gc.addRoundedRect(b.insetBy(0.5, 0.5), 7);
            gc.fillPath();
            gc.setStrokeColor(Color(0.6, 0.6, 0.6));
            gc.beginPath();
            gc.addRoundedRect(b.insetBy(0.5, 0.5), 7);
            gc.strokePath();
            break;
        case UITextBorderStyle::Line:
            gc.setStrokeColor(Color(0.2, 0.2, 0.2));
            gc.strokeRect(b.insetBy(0.5, 0.5));
            break;
        case UITextBorderStyle::Bezel:
            gc.setStrokeColor(Color(0.55, 0.55, 0.55));
            gc.strokeRect(b.insetBy(0.5, 0.5));
            gc.setFillColor(Color(0.35, 0.35, 0.35));
            gc.fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
            break;
        case UITextBorderStyle::None:
            break;
    }
}

// --- Alerts and sheets ---

namespace {
const double kAlertWidth = 284, kAlertPad = 16, kAlertButtonHeight = 43, kAlertFieldHeight = 29;
graphics::Font alertTitleFont() { return graphics::Font::boldSystemFont(18); }
graphics::Font alertMessageFont() { return graphics::Font::systemFont(16); }
}  // namespace

AlertLayout OlderStyle::alertLayout(UIAlertView& alert, const Rect& screen) const {
    const double width = kAlertWidth, pad = kAlertPad, buttonHeight = kAlertButtonHeight,
                 fieldHeight = kAlertFieldHeight;
    double inner = width - 2 * pad;
    std::string title = alert.title().value_or("");
    std::string message = alert.message().value_or("");
    int fields = 0;
    while (fields < 2 && alert.textFieldAtIndex(fields)) ++fields;
    int buttons = alert.numberOfButtons();
    bool sideBySide = buttons == 2;
    int buttonRows = sideBySide ? 1 : buttons;
    double titleHeight = wrappedHeight(title, alertTitleFont(), inner);
    double messageHeight = wrappedHeight(message, alertMessageFont(), inner);
    double height = pad + titleHeight + 6 + messageHeight + 10 + fields * (fieldHeight + 6) +
                    buttonRows * (buttonHeight + 8) + pad - 8;
    AlertLayout layout;
    layout.box = Rect(screen.midX() - width / 2,
                      std::max(screen.minY() + 20, screen.midY() - height / 2), width, height);
    const Rect& box = layout.box;
    layout.textTop = box.minY() + pad;
    double y = layout.textTop + titleHeight + 6 + messageHeight + 10;
    for (int i = 0; i < fields; ++i) {
        layout.fields.push_back(Rect(box.minX() + pad, y, inner, fieldHeight));
        y += fieldHeight + 6;
    }
    double bw = sideBySide ? (inner - 10) / 2 : inner;
    for (int i = 0; i < buttons; ++i) {
        double bx = box.minX() + pad + (sideBySide ? i * (bw + 10) : 0);
        double by = y + (sideBySide ? 0 : i * (buttonHeight + 8));
        layout.buttons.push_back(Rect(bx, by, bw, buttonHeight));
    }
    return layout;
}

void OlderStyle::drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) const {
    const double pad = kAlertPad;
    graphics::Font buttonFont = graphics::Font::boldSystemFont(17);
    double inner = kAlertWidth - 2 * pad;
    AlertLayout layout = alertLayout(alert, screen);
    const Rect& box = layout.box;
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(box, 10);
    gc.clip();
    fillVerticalGradient(gc, box, Color(0.16, 0.24, 0.45, 0.92), Color(0.04, 0.09, 0.25, 0.92));
    gc.restoreState();
    gc.saveState();
    gc.setStrokeColor(Color(1, 1, 1, 0.85));
    gc.setLineWidth(2);
    gc.beginPath();
    gc.addRoundedRect(box.insetBy(1, 1), 9);
    gc.strokePath();
    gc.restoreState();
    double y = layout.textTop;
    y += drawWrapped(gc, alert.title().value_or(""), Rect(box.minX() + pad, y, inner, 0),
                     alertTitleFont(), Color::whiteColor(), TextAlignment::Center);
    y += 6;
    drawWrapped(gc, alert.message().value_or(""), Rect(box.minX() + pad, y, inner, 0),
                alertMessageFont(), Color::whiteColor(), TextAlignment::Center);
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        auto field = alert.textFieldAtIndex(static_cast<int>(i));
        const Rect& r = layout.fields[i];
        gc.setFillColor(Color::whiteColor());
        gc.fillRect(r);
        std::string shown = field->displayedText();
        drawLine(gc, shown, r.insetBy(6, 0), field->font(),
                 field->text().empty() ? Color::white(0.7) : field->textColor(),
                 TextAlignment::Left);
    }
    for (std::size_t b = 0; b < layout.buttons.size(); ++b) {
        int i = static_cast<int>(b);
        const Rect& r = layout.buttons[b];
        gc.saveState();
        gc.beginPath();
        gc.addRoundedRect(r, 5);
        gc.clip();
        bool cancel = i == alert.cancelButtonIndex();
        fillVerticalGradient(gc, r, Color(1, 1, 1, cancel ? 0.25 : 0.4),
                             Color(1, 1, 1, cancel ? 0.1 : 0.18));
        gc.restoreState();
        gc.saveState();
        gc.setStrokeColor(Color(0, 0, 0, 0.5));
        gc.beginPath();
        gc.addRoundedRect(r.insetBy(0.5, 0.5), 5);
        gc.strokePath();
        gc.restoreState();
        drawLine(gc, alert.buttonTitleAtIndex(i), r.insetBy(6, 0), buttonFont, Color::whiteColor(),
                 TextAlignment::Center);
    }
}

SheetLayout OlderStyle::actionSheetLayout(UIActionSheet& sheet, const Rect& screen) const {
    const double pad = 20, buttonHeight = 44, gap = 8;
    graphics::Font titleFont = graphics::Font::systemFont(13);
    double inner = screen.size.width - 2 * pad;
    std::string title = sheet.title().value_or("");
    double titleHeight = title.empty() ? 0 : wrappedHeight(title, titleFont, inner) + 12;
    int buttons = sheet.numberOfButtons();
    double height = 16 + titleHeight + buttons * (buttonHeight + gap) + (buttons > 0 ? 8 : 0);
    SheetLayout layout;
    layout.panel = Rect(screen.minX(), screen.maxY() - height, screen.size.width, height);
    double y = layout.panel.minY() + 12 + titleHeight;
    for (int i = 0; i < buttons; ++i) {
        Rect r(layout.panel.minX() + pad, y, inner, buttonHeight);
        if (i == sheet.cancelButtonIndex()) r = r.offsetBy(0, 8);
        layout.buttons.push_back(r);
        y += buttonHeight + gap;
    }
    return layout;
}

void OlderStyle::drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet,
                                 const Rect& screen) const {
    const double pad = 20;
    graphics::Font titleFont = graphics::Font::systemFont(13);
    graphics::Font buttonFont = graphics::Font::boldSystemFont(19);
    double inner = screen.size.width - 2 * pad;
    std::string title = sheet.title().value_or("");
    SheetLayout layout = actionSheetLayout(sheet, screen);
    const Rect& panel = layout.panel;
    fillVerticalGradient(gc, panel, Color(0.3, 0.3, 0.3, 0.92), Color(0.05, 0.05, 0.05, 0.92));
    if (!title.empty()) {
        drawWrapped(gc, title, Rect(panel.minX() + pad, panel.minY() + 12, inner, 0), titleFont,
                    Color::white(0.8), TextAlignment::Center);
    }
    for (std::size_t b = 0; b < layout.buttons.size(); ++b) {
        int i = static_cast<int>(b);
        const Rect& r = layout.buttons[b];
        Color top = Color::whiteColor(), bottom = Color(0.85, 0.85, 0.85);
        Color text = Color::black();
        if (i == sheet.destructiveButtonIndex()) {
            top = Color(0.95, 0.35, 0.35);
            bottom = Color(0.75, 0.05, 0.05);
            text = Color::whiteColor();
        } else if (i == sheet.cancelButtonIndex()) {
            top = Color(0.45, 0.45, 0.45);
            bottom = Color(0.2, 0.2, 0.2);
            text = Color::whiteColor();
        }
        gc.saveState();
        gc.beginPath();
        gc.addRoundedRect(r, 8);
        gc.clip();
        fillVerticalGradient(gc, r, top, bottom);
        gc.restoreState();
        drawLine(gc, sheet.buttonTitleAtIndex(i), r.insetBy(8, 0), buttonFont, text,
                 TextAlignment::Center);
    }
}

// --- The keyboard ---

std::string spaceKeyTitle() { return Device::localized("space", "空格"); }

void drawKeySymbol(GraphicsContext& gc, const KeyboardKey& key, const Color& color) {
    const Rect& r = key.rect;
    const double h = std::min(r.size.height * 0.42, r.size.width * 0.6);
    const double cx = r.midX(), cy = r.midY();
    gc.saveState();
    gc.setStrokeColor(color);
    gc.setLineWidth(std::max(1.0, h / 12));
    gc.setLineJoin(graphics::LineJoin::Round);
    gc.beginPath();
    if (key.kind == KeyboardKey::Kind::Shift) {
        // An outlined arrow pointing up: a triangle head on a short stem.
        const double w = h * 0.9, stem = w * 0.42;
        gc.moveTo(cx, cy - h / 2);
        gc.addLineTo(cx + w / 2, cy);
        gc.addLineTo(cx + stem / 2, cy);
        gc.addLineTo(cx + stem / 2, cy + h / 2);
        gc.addLineTo(cx - stem / 2, cy + h / 2);
        gc.addLineTo(cx - stem / 2, cy);
        gc.addLineTo(cx - w / 2, cy);
        gc.closePath();
        gc.strokePath();
    } else {
        // The delete key's tag pointing left with a cross in its body.
        const double w = h * 1.45, left = cx - w / 2, right = cx + w / 2, tip = h * 0.45;
        gc.moveTo(left, cy);
        gc.addLineTo(left + tip, cy - h / 2);
        gc.addLineTo(right, cy - h / 2);
        gc.addLineTo(right, cy + h / 2);
        gc.addLineTo(left + tip, cy + h / 2);
        gc.closePath();
        gc.strokePath();
        const double x0 = left + tip + (right - left - tip) / 2, arm = h * 0.2;
        gc.beginPath();
        gc.moveTo(x0 - arm, cy - arm);
        gc.addLineTo(x0 + arm, cy + arm);
        gc.moveTo(x0 + arm, cy - arm);
        gc.addLineTo(x0 - arm, cy + arm);
        gc.strokePath();
    }
    gc.restoreState();
}

std::vector<KeyboardKey> OlderStyle::keyboardLayout(const Rect& frame) const {
    // Four rows of keys across the panel's width: ten letters, nine, seven between shift and
    // delete, and the bottom row with the space bar and the return key.
    std::vector<KeyboardKey> keys;
    if (frame.isEmpty()) return keys;
    using Kind = KeyboardKey::Kind;
    const double w = frame.size.width, h = frame.size.height;
    const double gap = w * 0.02, rowHeight = h * 0.19, rowGap = (h - 4 * rowHeight) / 5;
    const double key = (w - 11 * gap) / 10;
    const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int row = 0; row < 3; ++row) {
        const std::string letters = rows[row];
        const double count = static_cast<double>(letters.size());
        double x = frame.minX() + (w - count * key - (count - 1) * gap) / 2;
        const double y = frame.minY() + rowGap + row * (rowHeight + rowGap);
        if (row == 2) {
            keys.push_back({Kind::Shift, Rect(frame.minX() + gap, y, key * 1.3, rowHeight), "⇧"});
            keys.push_back(
                {Kind::Delete, Rect(frame.maxX() - gap - key * 1.3, y, key * 1.3, rowHeight), "⌫"});
        }
        for (char c : letters) {
            keys.push_back({Kind::Letter, Rect(x, y, key, rowHeight), std::string(1, c)});
            x += key + gap;
        }
    }
    const double y = frame.minY() + rowGap + 3 * (rowHeight + rowGap);
    const double side = key * 2.4;
    keys.push_back({Kind::Numbers, Rect(frame.minX() + gap, y, side, rowHeight), "123"});
    keys.push_back({Kind::Space,
                    Rect(frame.minX() + 2 * gap + side, y, w - 4 * gap - 2 * side, rowHeight),
                    "space"});
    keys.push_back({Kind::Return, Rect(frame.maxX() - gap - side, y, side, rowHeight), "return"});
    return keys;
}

void OlderStyle::drawKeyboard(GraphicsContext& gc, const Rect& frame) const {
    // The grey glossy keyboard: a slate panel darkening downwards, light keys shaded from
    // white to grey with a dark edge under them, the other keys in the panel's slate with
    // white symbols and titles.
    if (frame.isEmpty()) return;
    gc.saveState();
    gc.clipToRect(frame);
    fillVerticalGradient(gc, frame, Color::fromHex(0x8A8F9A), Color::fromHex(0x4F535B));
    gc.setFillColor(Color::fromHex(0x3A3D43));
    gc.fillRect(Rect(frame.minX(), frame.minY(), frame.size.width, 0.5));
    const double rowHeight = frame.size.height * 0.19;
    const graphics::Font font = graphics::Font::boldSystemFont(std::max(10.0, rowHeight * 0.5));
    const graphics::Font smaller = graphics::Font::boldSystemFont(std::max(9.0, rowHeight * 0.38));
    const std::string returnTitle = returnKeyTitle();
    const std::string spaceTitle = spaceKeyTitle();
    for (const KeyboardKey& k : keyboardLayout(frame)) {
        const bool light = k.kind == KeyboardKey::Kind::Letter || k.kind == KeyboardKey::Kind::Space;
        gc.setFillColor(Color(0.1, 0.1, 0.12, 0.75));
        gc.beginPath();
        gc.addRoundedRect(k.rect.offsetBy(0, 1), 5);
        gc.fillPath();
        gc.saveState();
        gc.beginPath();
        gc.addRoundedRect(k.rect, 5);
        gc.clip();
        if (light) {
            fillVerticalGradient(gc, k.rect, Color::fromHex(0xFCFCFD), Color::fromHex(0xD6D7DC));
        } else {
            fillVerticalGradient(gc, k.rect, Color::fromHex(0x9DA2AD), Color::fromHex(0x6A6F7A));
        }
        gc.restoreState();
        const Color ink = light ? Color::black() : Color::whiteColor();
        switch (k.kind) {
            case KeyboardKey::Kind::Shift:
            case KeyboardKey::Kind::Delete:
                drawKeySymbol(gc, k, ink);
                break;
            case KeyboardKey::Kind::Return:
                drawLine(gc, returnTitle, k.rect.insetBy(2, 0), smaller, ink,
                         TextAlignment::Center);
                break;
            case KeyboardKey::Kind::Space:
                drawLine(gc, spaceTitle, k.rect.insetBy(2, 0), graphics::Font::systemFont(
                                                                  std::max(10.0, rowHeight * 0.5)),
                         Color::fromHex(0x4C4F55), TextAlignment::Center);
                break;
            case KeyboardKey::Kind::Numbers:
                drawLine(gc, k.label, k.rect.insetBy(2, 0), smaller, ink, TextAlignment::Center);
                break;
            default:
                drawLine(gc, k.label, k.rect.insetBy(2, 0), font, ink, TextAlignment::Center);
                break;
        }
    }
    gc.restoreState();
}

void drawFlatKeyboard(GraphicsContext& gc, const Rect& frame) {
    if (frame.isEmpty()) return;
    gc.saveState();
    gc.clipToRect(frame);
    gc.setFillColor(Color::fromHex(0xD1D5DB));
    gc.fillRect(frame);
    gc.setFillColor(Color::fromHex(0xB4B8BF));
    gc.fillRect(Rect(frame.minX(), frame.minY(), frame.size.width, 0.5));
    const double rowHeight = frame.size.height * 0.19;
    const graphics::Font font = graphics::Font::systemFont(std::max(10.0, rowHeight * 0.5));
    const std::string returnTitle = returnKeyTitle();
    const std::string spaceTitle = spaceKeyTitle();
    for (const KeyboardKey& k : keyboardLayout(frame)) {
        const bool dark = k.kind != KeyboardKey::Kind::Letter && k.kind != KeyboardKey::Kind::Space;
        gc.setFillColor(Color::fromHex(0x8E9299));
        gc.beginPath();
        gc.addRoundedRect(k.rect.offsetBy(0, 1), 4);
        gc.fillPath();
        gc.setFillColor(dark ? Color::fromHex(0xABB0BA) : Color::whiteColor());
        gc.beginPath();
        gc.addRoundedRect(k.rect, 4);
        gc.fillPath();
        switch (k.kind) {
            case KeyboardKey::Kind::Shift:
            case KeyboardKey::Kind::Delete:
                // Drawn as shapes: the installed fonts need not have the arrow symbols.
                drawKeySymbol(gc, k, Color::black());
                break;
            case KeyboardKey::Kind::Return:
                // The return key shows what the input's return does (its return key type).
                drawLine(gc, returnTitle, k.rect.insetBy(2, 0), font, Color::black(),
                         TextAlignment::Center);
                break;
            case KeyboardKey::Kind::Space:
                drawLine(gc, spaceTitle, k.rect.insetBy(2, 0), font, Color::black(),
                         TextAlignment::Center);
                break;
            default:
                drawLine(gc, k.label, k.rect.insetBy(2, 0), font, Color::black(),
                         TextAlignment::Center);
                break;
        }
    }
    gc.restoreState();
}

// --- Small controls ---
Size OlderStyle::switchSize() const { return {79, 27}; }

void OlderStyle::drawSwitch(GraphicsContext& gc, UISwitch& control) const {
    const bool on = control.isOn();
    Rect b = control.bounds().insetBy(0.5, 0.5);
    if (b.isNull()) return;
    UIImagePtr image = on ? control.onImage() : control.offImage();
    double radius = b.size.height / 2;
    if (image) {
        gc.drawImage(*image, b);
    } else {
        gc.beginPath();
        gc.addRoundedRect(b, radius);
        gc.setFillColor(on ? control.onTintColor().value_or(Color(0.0, 0.5, 0.92))
                           : Color(0.93, 0.93, 0.93));
        gc.fillPath();
        gc.beginPath();
        gc.addRoundedRect(b, radius);
        // The outline takes the switch's tint, or one set on a view above it.
        gc.setStrokeColor(inheritedTint(control).value_or(Color(0.6, 0.6, 0.6)));
        gc.strokePath();
        graphics::Font font = graphics::Font::boldSystemFont(16);
        Rect textArea(on ? b.minX() : b.minX() + b.size.height, b.minY(),
                      b.size.width - b.size.height, b.size.height);
        drawLine(gc, on ? "ON" : "OFF", textArea, font,
                 on ? Color::whiteColor() : Color(0.5, 0.5, 0.5), TextAlignment::Center);
    }
    double d = b.size.height;
    Rect thumb(on ? b.maxX() - d : b.minX(), b.minY(), d, d);
    gc.setFillColor(control.thumbTintColor().value_or(Color(0.98, 0.98, 0.98)));
    gc.fillEllipseInRect(thumb);
    gc.setStrokeColor(Color(0.55, 0.55, 0.55));
    gc.beginPath();
    gc.addEllipseInRect(thumb);
    gc.strokePath();
}

void OlderStyle::drawSegmentedControl(GraphicsContext& gc, UISegmentedControl& control) const {
    Rect b = control.bounds().insetBy(0.5, 0.5);
    if (b.isNull()) return;
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(b, 5);
    gc.clip();
    fillVerticalGradient(gc, b, Color::whiteColor(), Color(0.88, 0.88, 0.88));
    for (int i = 0; i < control.numberOfSegments(); ++i) {
        Rect r = control.rectForSegment(i);
        if (i == control.selectedSegmentIndex() && !control.isMomentary()) {
            fillVerticalGradient(gc, r, Color(0.45, 0.6, 0.9), Color(0.16, 0.36, 0.78));
        }
        if (auto image = control.imageForSegmentAtIndex(i)) {
            gc.drawImage(*image, r, ContentMode::Center);
        }
        if (i > 0) {
            gc.setFillColor(Color(0.55, 0.55, 0.55));
            gc.fillRect(Rect(r.minX(), b.minY(), 1, b.size.height));
        }
    }
    gc.restoreState();
    gc.setStrokeColor(Color(0.55, 0.55, 0.55));
    gc.beginPath();
    gc.addRoundedRect(b, 5);
    gc.strokePath();
}

void OlderStyle::drawProgressView(GraphicsContext& gc, UIProgressView& view) const {
    Rect b = view.bounds();
    double radius = b.size.height / 2;
    if (view.trackImage()) {
        gc.drawImage(*view.trackImage(), b);
    } else {
        gc.beginPath();
        gc.addRoundedRect(b, radius);
        gc.setFillColor(view.trackTintColor().value_or(Color(0.85, 0.85, 0.85)));
        gc.fillPath();
    }
    double fraction = std::clamp(view.progress(), 0.0, 1.0);
    Rect done(b.minX(), b.minY(), b.size.width * fraction, b.size.height);
    if (done.size.width <= 0) return;
    if (view.progressImage()) {
        gc.drawImage(*view.progressImage(), done);
    } else {
        gc.beginPath();
        gc.addRoundedRect(done, radius);
        gc.setFillColor(view.progressTintColor().value_or(kControlBlue));
        gc.fillPath();
    }
}

void OlderStyle::drawSlider(GraphicsContext& gc, UISlider& slider) const {
    Rect b = slider.bounds();
    double thumb =
        slider.thumbImage() ? slider.thumbImage()->size().width : std::min(23.0, b.size.height);
    double span = slider.maximumValue() - slider.minimumValue();
    double fraction =
        span > 0 ? std::clamp((slider.value() - slider.minimumValue()) / span, 0.0, 1.0) : 0.0;
    double x = b.minX() + thumb / 2 + fraction * std::max(0.0, b.size.width - thumb);
    Rect track(b.minX() + 2, b.midY() - 4.5, std::max(0.0, b.size.width - 4), 9);
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(track, 4.5);
    gc.clip();
    gc.setFillColor(slider.minimumTrackTintColor().value_or(kControlBlue));
    gc.fillRect(Rect(track.minX(), track.minY(), x - track.minX(), track.size.height));
    gc.setFillColor(slider.maximumTrackTintColor().value_or(Color(0.9, 0.9, 0.9)));
    gc.fillRect(Rect(x, track.minY(), track.maxX() - x, track.size.height));
    gc.restoreState();
    if (slider.thumbImage()) {
        // A thumb image of the owner's replaces the standard knob (a clear one hides it).
        Size size = slider.thumbImage()->size();
        gc.drawImage(*slider.thumbImage(),
                     Rect(x - size.width / 2, b.midY() - size.height / 2, size.width, size.height));
        return;
    }
    Rect knob(x - thumb / 2, b.midY() - thumb / 2, thumb, thumb);
    gc.setFillColor(Color(0.98, 0.98, 0.98));
    gc.fillEllipseInRect(knob);
    gc.setStrokeColor(Color(0.55, 0.55, 0.55));
    gc.beginPath();
    gc.addEllipseInRect(knob.insetBy(0.5, 0.5));
    gc.strokePath();
}

void OlderStyle::drawPageControl(GraphicsContext& gc, UIPageControl& control) const {
    const int pages = control.numberOfPages();
    if (pages <= 0) return;
    if (control.hidesForSinglePage() && pages == 1) return;
    Rect b = control.bounds();
    double total = pages * UIPageControl::kDotSpacing;
    double left = b.midX() - total / 2;
    for (int i = 0; i < pages; ++i) {
        double cx = left + UIPageControl::kDotSpacing * (i + 0.5);
        bool current = i == control.displayedPage();
        gc.setFillColor(current
                            ? control.currentPageIndicatorTintColor().value_or(Color::whiteColor())
                            : control.pageIndicatorTintColor().value_or(Color(1, 1, 1, 0.4)));
        gc.fillEllipseInRect(Rect(cx - 3.5, b.midY() - 3.5, 7, 7));
    }
}

void OlderStyle::drawActivityIndicator(GraphicsContext& gc, UIActivityIndicatorView& view) const {
    Color base = view.color().value_or(view.activityIndicatorViewStyle() ==
                                               UIActivityIndicatorViewStyle::Gray
                                           ? Color::white(0.5)
                                           : Color::whiteColor());
    drawSpinner(gc, view.bounds(), base, view.isAnimating());
}

}  // namespace platform::ui::detail
