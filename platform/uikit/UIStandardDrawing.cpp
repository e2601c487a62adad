// The look of the platform's standard views: each drawRect below is what the platform draws
// for that class, so a subclass that overrides drawRect replaces it (and one that calls the
// base keeps it). Shared pieces (bars, bezels, alerts, the status bar) are in detail/Chrome.h.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dates.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Caret.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Spinner.h"

namespace platform::ui {

using graphics::Color;

namespace {

using graphics::GraphicsContext;
using graphics::TextMeasurer;

const Color kSelectionBlueTop(0.02, 0.55, 0.96);
const Color kSelectionBlueBottom(0.01, 0.37, 0.90);
const Color kSelectionGrayTop(0.73, 0.73, 0.73);
const Color kSelectionGrayBottom(0.55, 0.55, 0.55);
const Color kControlBlue(0.16, 0.45, 0.86);
const Color kCheckmarkBlue(0.2, 0.3, 0.5);
const Color kPinstripe = Color::fromHex(0xC5CCD4);
const Color kSeparatorGray(0.88, 0.88, 0.88);
const Color kGroupBorder(0.67, 0.67, 0.67);

LineBreakMode multiLineMode(LineBreakMode m) {
    if (m == LineBreakMode::HeadTruncation || m == LineBreakMode::MiddleTruncation) {
        return LineBreakMode::TailTruncation;
    }
    return m;
}

// Where a grouped table draws a cell: inset from the sides, rounded at the ends of its
// section.
struct GroupedShape {
    Rect rect;
    double top = 0;
    double bottom = 0;
};

std::optional<GroupedShape> groupedShape(const UITableViewCell& cell) {
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (!table || table->style() != UITableViewStyle::Grouped) return std::nullopt;
    GroupedShape shape;
    Rect b = cell.bounds();
    shape.rect = Rect(b.minX() + 9, b.minY(), std::max(0.0, b.size.width - 18), b.size.height);
    if (auto ip = table->indexPathForCell(&cell)) {
        if (ip->row == 0) shape.top = 8;
        if (ip->row == table->numberOfRowsInSection(ip->section) - 1) shape.bottom = 8;
    }
    return shape;
}

// Text on one line in a rectangle, centred vertically.
void drawLine(GraphicsContext& gc, const std::string& text, const Rect& rect,
              const graphics::Font& font, const Color& color, TextAlignment alignment,
              LineBreakMode mode = LineBreakMode::TailTruncation) {
    double lh = TextMeasurer::pango()->lineHeight(font);
    gc.saveState();
    gc.setFillColor(color);
    gc.drawText(text, Rect(rect.minX(), rect.midY() - lh / 2, rect.size.width, lh), font, mode,
                alignment);
    gc.restoreState();
}

// Wrapped text from the top of `rect`; returns its height.
double drawWrapped(GraphicsContext& gc, const std::string& text, const Rect& rect,
                   const graphics::Font& font, const Color& color, TextAlignment alignment) {
    if (text.empty()) return 0;
    Size s = TextMeasurer::pango()->measure(text, font, Size{rect.size.width, graphics::kUnlimited},
                                            LineBreakMode::WordWrap);
    gc.saveState();
    gc.setFillColor(color);
    gc.drawText(text, Rect(rect.minX(), rect.minY(), rect.size.width, s.height), font,
                LineBreakMode::WordWrap, alignment);
    gc.restoreState();
    return s.height;
}

double wrappedHeight(const std::string& text, const graphics::Font& font, double width) {
    if (text.empty()) return 0;
    return TextMeasurer::pango()
        ->measure(text, font, Size{width, graphics::kUnlimited}, LineBreakMode::WordWrap)
        .height;
}

void strokeChevron(GraphicsContext& gc, Point tip, double size, const Color& color, double width) {
    gc.saveState();
    gc.setStrokeColor(color);
    gc.setLineWidth(width);
    gc.setLineCap(graphics::LineCap::Square);
    gc.setLineJoin(graphics::LineJoin::Miter);
    gc.beginPath();
    gc.moveTo(tip.x - size, tip.y - size);
    gc.addLineTo(tip.x, tip.y);
    gc.addLineTo(tip.x - size, tip.y + size);
    gc.strokePath();
    gc.restoreState();
}

}  // namespace

// --- Shared pieces ---

namespace detail {

Color mixColors(const Color& a, const Color& b, double t) {
    auto m = [t](double x, double y) { return x + (y - x) * t; };
    return Color(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()),
                 m(a.alpha(), b.alpha()));
}

std::optional<Color> inheritedTint(const UIView& view) {
    for (const UIView* v = &view; v;) {
        if (v->tintColor()) return *v->tintColor();
        auto up = v->superview();
        v = up.get();
    }
    return std::nullopt;
}

std::string returnKeyTitle() {
    UIReturnKeyType type = UIReturnKeyType::Default;
    auto responder = UIResponder::currentFirstResponder();
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) {
        type = field->returnKeyType();
    } else if (auto view = std::dynamic_pointer_cast<UITextView>(responder)) {
        type = view->returnKeyType();
    }
    const bool chinese = Device::readsSimplifiedChinese();
    struct Titles {
        const char* chinese;
        const char* english;
    };
    static const Titles titles[] = {
        {"换行", "return"}, {"前往", "Go"},     {"Google", "Google"}, {"加入", "Join"},
        {"下一项", "Next"}, {"路线", "Route"},  {"搜索", "Search"},   {"发送", "Send"},
        {"Yahoo", "Yahoo"}, {"完成", "Done"},   {"紧急呼叫", "Emergency Call"},
    };
    std::size_t i = static_cast<std::size_t>(type);
    if (i >= std::size(titles)) i = 0;
    return chinese ? titles[i].chinese : titles[i].english;
}

void fillVerticalGradient(GraphicsContext& gc, const Rect& rect, const Color& top,
                          const Color& bottom) {
    if (rect.isEmpty()) return;
    gc.saveState();
    gc.clipToRect(rect);
    gc.drawLinearGradient({top, bottom}, {}, Point{rect.minX(), rect.minY()},
                          Point{rect.minX(), rect.maxY()}, true);
    gc.restoreState();
}

void addRoundedRectPath(GraphicsContext& gc, const Rect& rect, double topRadius,
                        double bottomRadius) {
    Rect r = rect.standardized();
    double limit = std::min(r.size.width, r.size.height) / 2;
    double t = std::clamp(topRadius, 0.0, limit), b = std::clamp(bottomRadius, 0.0, limit);
    gc.moveTo(r.minX() + t, r.minY());
    gc.addLineTo(r.maxX() - t, r.minY());
    if (t > 0) gc.addArc(r.maxX() - t, r.minY() + t, t, -M_PI / 2, 0, true);
    gc.addLineTo(r.maxX(), r.maxY() - b);
    if (b > 0) gc.addArc(r.maxX() - b, r.maxY() - b, b, 0, M_PI / 2, true);
    gc.addLineTo(r.minX() + b, r.maxY());
    if (b > 0) gc.addArc(r.minX() + b, r.maxY() - b, b, M_PI / 2, M_PI, true);
    gc.addLineTo(r.minX(), r.minY() + t);
    if (t > 0) gc.addArc(r.minX() + t, r.minY() + t, t, M_PI, 3 * M_PI / 2, true);
    gc.closePath();
}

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

namespace {
void drawTouchGlow(GraphicsContext& gc, const Rect& bounds) {
    // A soft white light of 20 points' radius over the middle of the pressed button.
    const double radius = 20;
    cairo_t* cr = gc.cairoContext();
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(bounds.midX(), bounds.midY(), 0, bounds.midX(), bounds.midY(),
                                    radius);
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

void drawOverSubviews(UIView& view, GraphicsContext& gc) {
    if (auto* button = dynamic_cast<UIButton*>(&view)) {
        if (button->showsTouchWhenHighlighted() && button->isHighlighted() &&
            button->isEnabled()) {
            drawTouchGlow(gc, button->bounds());
        }
        return;
    }
    auto* cell = dynamic_cast<UITableViewCell*>(&view);
    if (!cell) return;
    Rect b = cell->bounds();
    auto table = std::dynamic_pointer_cast<UITableView>(cell->superview());
    if (table && table->style() == UITableViewStyle::Plain &&
        table->separatorStyle() != UITableViewCellSeparatorStyle::None) {
        EdgeInsets in = table->separatorInset();
        gc.setFillColor(table->separatorColor().value_or(kSeparatorGray));
        gc.fillRect(Rect(b.minX() + in.left, b.maxY() - 1,
                         std::max(0.0, b.size.width - in.left - in.right), 1));
    }
    if (cell->accessoryView()) return;
    bool lit = (cell->isSelected() || cell->isHighlighted()) &&
               cell->selectionStyle() != UITableViewCellSelectionStyle::None;
    double right = b.maxX() - (groupedShape(*cell) ? 9 : 0);
    double cy = b.midY();
    switch (cell->accessoryType()) {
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

UIStatusBarStyle shownStatusBarStyle() {
    auto& app = UIApplication::sharedApplication();
    auto window = app.keyWindow();
    auto screen = window ? window->rootViewController() : nullptr;
    // The screen in front: what is presented, a navigation controller's top screen, a tab bar
    // controller's selected one.
    for (int depth = 0; screen && depth < 64; ++depth) {
        if (auto presented = screen->presentedViewController()) {
            screen = presented;
        } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(screen);
                   nav && nav->topViewController()) {
            screen = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(screen);
                   tabs && tabs->selectedViewController()) {
            screen = tabs->selectedViewController();
        } else {
            break;
        }
    }
    if (screen && screen->preferredStatusBarStyle() != UIStatusBarStyle::Default) {
        return screen->preferredStatusBarStyle();
    }
    return app.statusBarStyle();
}

void drawStatusBar(GraphicsContext& gc, const Rect& frame, UIStatusBarStyle style) {
    if (frame.isEmpty()) return;
    gc.saveState();
    const bool seeThrough =
        style == UIStatusBarStyle::LightContent && Device::systemVersionNumber() >= 7;
    if (!seeThrough) {
        gc.setFillColor(Color::black());
        gc.fillRect(frame);
    }
    graphics::Font font = graphics::Font::boldSystemFont(12);
    drawLine(gc, "Carrier", frame.insetBy(6, 0), font, Color::whiteColor(), TextAlignment::Left);
    // The network activity indicator turns beside the carrier's name while the app has it on.
    if (UIApplication::sharedApplication().isNetworkActivityIndicatorVisible()) {
        double size = std::min(14.0, frame.size.height - 4);
        double left =
            frame.minX() + 6 + TextMeasurer::pango()->measureLine("Carrier", font).width + 5;
        drawSpinner(gc, Rect(left, frame.midY() - size / 2, size, size), Color::whiteColor(), true);
    }
    // The machine's local time, in the zone the app's own dates are shown in.
    static const DateFormatter clockFormat("HH:mm");
    drawLine(gc, clockFormat.format(dateNow()), frame, font, Color::whiteColor(),
             TextAlignment::Center);
    Rect battery(frame.maxX() - 30, frame.midY() - 4.5, 22, 9);
    gc.setStrokeColor(Color::whiteColor());
    gc.strokeRect(battery.insetBy(0.5, 0.5));
    gc.setFillColor(Color::whiteColor());
    gc.fillRect(battery.insetBy(2, 2));
    gc.fillRect(Rect(battery.maxX(), battery.midY() - 2, 2, 4));
    gc.restoreState();
}

std::vector<KeyboardKey> keyboardLayout(const Rect& frame) {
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

void drawKeyboard(GraphicsContext& gc, const Rect& frame) {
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
        // The return key shows what the input's return does (its return key type).
        const std::string& label =
            k.kind == KeyboardKey::Kind::Return ? returnTitle : k.label;
        drawLine(gc, label, k.rect.insetBy(2, 0), font, Color::black(), TextAlignment::Center);
    }
    gc.restoreState();
}

namespace {
const double kAlertWidth = 284, kAlertPad = 16, kAlertButtonHeight = 43, kAlertFieldHeight = 29;
graphics::Font alertTitleFont() { return graphics::Font::boldSystemFont(18); }
graphics::Font alertMessageFont() { return graphics::Font::systemFont(16); }
}  // namespace

AlertLayout alertLayout(UIAlertView& alert, const Rect& screen) {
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

void drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) {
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

SheetLayout actionSheetLayout(UIActionSheet& sheet, const Rect& screen) {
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

void drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet, const Rect& screen) {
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

void boxBlur(std::uint8_t* data, int width, int height, int radius) {
    if (!data || width <= 0 || height <= 0 || radius <= 0) return;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(width, height)));
    int window = 2 * radius + 1;
    auto blurLine = [&](std::uint8_t* first, int count, int step) {
        for (int i = 0; i < count; ++i) line[std::size_t(i)] = first[std::size_t(i) * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < count) ? line[i] : 0;
        for (int i = 0; i < count; ++i) {
            first[std::size_t(i) * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
            int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[std::size_t(out)];
            if (in < count) sum += line[std::size_t(in)];
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) blurLine(data + std::size_t(y) * width, width, 1);
        for (int x = 0; x < width; ++x) blurLine(data + x, height, width);
    }
}

}  // namespace detail

// --- Text ---

void UILabel::drawRect(const Rect&) { drawTextInRect(bounds()); }

void UILabel::drawTextInRect(const Rect& rect) {
    auto* gc = GraphicsContext::current();
    if (!gc || text_.empty() || rect.isEmpty()) return;
    graphics::Font font = font_;
    Rect textRect;
    if (adjustsFont_ && lines_ == 1) {
        // One line that is too wide shrinks its font, down to the smallest size allowed.
        auto measurer = TextMeasurer::current();
        double width = measurer->measureLine(text_, font_).width;
        double smallest = minimumScale_ > 0 ? font_.pointSize() * minimumScale_ : minimumFontSize_;
        smallest = std::clamp(smallest, 1.0, font_.pointSize());
        double size = font_.pointSize();
        while (width > rect.size.width && size > smallest) {
            size = std::max(smallest, size - 0.5);
            width = measurer->measureLine(text_, font_.withSize(size)).width;
        }
        font = font_.withSize(size);
    }
    LineBreakMode mode = lines_ == 1 ? lineBreak_ : multiLineMode(lineBreak_);
    if (font == font_) {
        textRect = textRectForBounds(rect, lines_);
    } else {
        auto measurer = TextMeasurer::current();
        double lh = measurer->lineHeight(font);
        Size s = measurer->measure(text_, font,
                                   Size{rect.size.width, std::min(lh, rect.size.height)}, mode);
        textRect = Rect(rect.minX(), rect.midY() - s.height / 2, s.width, s.height);
    }
    Color color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    // On system 7 and later a button's own tint is the colour of its title in the states that
    // show the normal state's colour.
    if (auto* button = dynamic_cast<UIButton*>(superview().get());
        button && button->tintColor() && button->titleLabel().get() == this &&
        button->titleColorForState(button->state()) ==
            button->titleColorForState(UIControlStateNormal) &&
        Device::systemVersionNumber() >= 7) {
        color = *button->tintColor();
    }
    if (!enabled_) color = color.withAlpha(color.alpha() * 0.5);
    gc->saveState();
    if (shadowColor_) gc->setShadow(shadowOffset_, 0, *shadowColor_);
    gc->setFillColor(color);
    // Laid out across the whole width, so that each line is aligned as the label aligns it
    // and breaks where the label's measurement broke it.
    std::vector<graphics::TextColorRun> colorRuns;
    for (const TextRun& run : runs_) {
        if (!run.color) continue;
        std::size_t start = utf16Prefix(text_, run.range.location).size();
        std::size_t end = utf16Prefix(text_, run.range.location + run.range.length).size();
        if (end <= start) continue;
        Color runColor = *run.color;
        if (!enabled_) runColor = runColor.withAlpha(runColor.alpha() * 0.5);
        colorRuns.push_back({start, end - start, runColor});
    }
    gc->drawText(text_, Rect(rect.minX(), textRect.minY(), rect.size.width, textRect.size.height),
                 font, mode, alignment_, colorRuns);
    gc->restoreState();
}

void UITextField::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    if (background_ && borderStyle_ != UITextBorderStyle::RoundedRect) {
        gc->drawImage(*background_, b);
    } else {
        switch (borderStyle_) {
            case UITextBorderStyle::RoundedRect:
                gc->setFillColor(Color::whiteColor());
                gc->beginPath();
                gc->addRoundedRect(b.insetBy(0.5, 0.5), 7);
                gc->fillPath();
                gc->setStrokeColor(Color(0.6, 0.6, 0.6));
                gc->beginPath();
                gc->addRoundedRect(b.insetBy(0.5, 0.5), 7);
                gc->strokePath();
                break;
            case UITextBorderStyle::Line:
                gc->setStrokeColor(Color(0.2, 0.2, 0.2));
                gc->strokeRect(b.insetBy(0.5, 0.5));
                break;
            case UITextBorderStyle::Bezel:
                gc->setStrokeColor(Color(0.55, 0.55, 0.55));
                gc->strokeRect(b.insetBy(0.5, 0.5));
                gc->setFillColor(Color(0.35, 0.35, 0.35));
                gc->fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
                break;
            case UITextBorderStyle::None:
                break;
        }
    }
    bool empty = text_.empty();
    std::string shown = empty ? placeholder_ : displayedText();
    Rect r = empty ? placeholderRectForBounds(b)
                   : (editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    if (r.isEmpty()) return;
    auto measurer = TextMeasurer::pango();
    double width = shown.empty() ? 0 : measurer->measureLine(shown, font_).width;
    double lh = measurer->lineHeight(font_);
    Rect line(r.minX(), r.midY() - lh / 2, r.size.width, lh);
    TextAlignment alignment = alignment_;
    LineBreakMode mode = LineBreakMode::TailTruncation;
    // While editing, text longer than the field shows its end, where the caret is: the line
    // runs on to the left and is cut at the field's edge, with no "…" in it (the text has none).
    bool scrolled = editing_ && width > r.size.width;
    if (scrolled) {
        alignment = TextAlignment::Right;
        line = Rect(r.maxX() - width - 2, line.minY(), width + 2, lh);
    }
    gc->saveState();
    gc->clipToRect(r.insetBy(-1, -2));
    if (!shown.empty()) {
        gc->setFillColor(empty ? Color::white(0.7) : textColor_);
        gc->drawText(shown, line, font_, mode, alignment);
    }
    gc->restoreState();
    if (editing_) {
        double textWidth = empty ? 0 : std::min(width, r.size.width);
        double x = r.minX();
        if (alignment == TextAlignment::Right) x = r.maxX() - (empty ? 0 : textWidth);
        if (alignment == TextAlignment::Center) x = r.midX() + (empty ? 0 : textWidth / 2);
        if (alignment == TextAlignment::Left || scrolled) x = r.minX() + textWidth;
        if (scrolled) x = r.maxX();
        detail::drawCaret(*gc, *this,
                          Rect(std::min(x, r.maxX()) + 1, line.minY() + 1, detail::kCaretWidth,
                               lh - 2));
    }
    if (detail::textFieldShowsClearButton(*this)) {
        // A white x in a grey circle.
        Rect c = detail::textFieldClearButtonRect(*this, b);
        gc->setFillColor(Color(0.7, 0.7, 0.7));
        gc->fillEllipseInRect(c);
        double arm = c.size.width * 0.2;
        gc->setStrokeColor(Color::whiteColor());
        gc->setLineWidth(std::max(1.0, c.size.width * 0.1));
        gc->setLineCap(graphics::LineCap::Round);
        Point mid = c.center();
        gc->strokeLine(Point{mid.x - arm, mid.y - arm}, Point{mid.x + arm, mid.y + arm});
        gc->strokeLine(Point{mid.x - arm, mid.y + arm}, Point{mid.x + arm, mid.y - arm});
    }
}

void UITextView::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    bool empty = text_.empty();
    const std::string& shown = empty ? placeholder_ : text_;
    // The content starts at the origin of the scrolled content, inset as the view measures it.
    double width = std::max(0.0, bounds().size.width - 16);
    if (!shown.empty()) {
        drawWrapped(*gc, shown, Rect(8, 8, width, 0), font_,
                    empty ? Color::white(0.7) : textColor_, alignment_);
    }
    // The caret stands at the insertion point while the view edits; a selection is drawn
    // instead of it.
    if (editable_ && isFirstResponder() && selection_.length == 0) {
        const std::size_t index = utf16Prefix(text_, selection_.location).size();
        const Rect at = TextMeasurer::caretRect(text_, font_, width, alignment_, index);
        detail::drawCaret(*gc, *this,
                          Rect(8 + at.minX() - detail::kCaretWidth / 2, 8 + at.minY(),
                               detail::kCaretWidth, at.size.height));
    }
}

// --- Images and buttons ---

namespace {

// How a button shows a picture that it has only for the normal state: darker while it is
// pressed (adjustsImageWhenHighlighted), lighter while it is disabled (adjustsImageWhenDisabled).
enum class PictureLook { AsIs, Pressed, Disabled };

PictureLook buttonPictureLook(const UIButton& button, const UIImagePtr& shown,
                              const UIImagePtr& normal) {
    if (!shown || shown != normal) return PictureLook::AsIs;
    if (!button.isEnabled()) {
        return button.adjustsImageWhenDisabled() ? PictureLook::Disabled : PictureLook::AsIs;
    }
    if (button.isHighlighted() && button.adjustsImageWhenHighlighted()) return PictureLook::Pressed;
    return PictureLook::AsIs;
}

template <class Draw>
void drawWithLook(GraphicsContext& gc, PictureLook look, const Rect& area, Draw&& draw) {
    if (look == PictureLook::AsIs) {
        draw();
        return;
    }
    cairo_t* cr = gc.cairoContext();
    gc.saveState();
    cairo_push_group(cr);
    draw();
    // A dark or a light veil over the picture's own pixels only.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    gc.setFillColor(look == PictureLook::Pressed ? Color(0, 0, 0, 0.45) : Color(1, 1, 1, 0.5));
    gc.fillRect(area);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    gc.restoreState();
}

}  // namespace

void UIImageView::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    UIImagePtr image = currentImage();
    if (!image && !animationImages_.empty()) image = animationImages_.front();
    if (!image) return;
    PictureLook look = PictureLook::AsIs;
    // A button's picture is drawn as the button's state asks.
    if (auto* button = dynamic_cast<UIButton*>(superview().get())) {
        UIImagePtr shown = button->currentImage();
        if (shown == image) {
            look = buttonPictureLook(*button, shown, button->imageForState(UIControlStateNormal));
        }
    }
    drawWithLook(*gc, look, bounds(), [&] { gc->drawImage(*image, bounds(), contentMode()); });
}

void UIButton::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect r = backgroundRectForBounds(bounds());
    if (auto background = currentBackgroundImage()) {
        PictureLook look =
            buttonPictureLook(*this, background, backgroundImageForState(UIControlStateNormal));
        drawWithLook(*gc, look, r, [&] { gc->drawImage(*background, r); });
    } else if (type_ == UIButtonType::RoundedRect) {
        detail::drawRoundedButton(*gc, r, isHighlighted());
    }
}

// --- Tables ---

void UITableView::drawRect(const Rect& rect) {
    auto* gc = GraphicsContext::current();
    if (!gc || backgroundColor() || backgroundView_) return;
    // A table without a colour of its own shows the platform's table background.
    gc->setFillColor(style_ == UITableViewStyle::Grouped ? kPinstripe : Color::whiteColor());
    gc->fillRect(rect);
}

void UITableViewCell::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    auto grouped = groupedShape(*this);
    auto shape = [&] {
        gc->beginPath();
        if (grouped) {
            detail::addRoundedRectPath(*gc, grouped->rect.insetBy(0.5, 0), grouped->top,
                                       grouped->bottom);
        } else {
            gc->addRect(b);
        }
    };
    if (!backgroundView_ && !backgroundColor()) {
        gc->setFillColor(Color::whiteColor());
        shape();
        gc->fillPath();
    }
    bool lit =
        (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
    if (lit) {
        if (selectedBackground_) {
            selectedBackground_->setFrame(b);
            UIViewRenderer::drawView(*selectedBackground_, *gc);
        } else {
            gc->saveState();
            shape();
            gc->clip();
            bool blue = selectionStyle_ == UITableViewCellSelectionStyle::Blue;
            detail::fillVerticalGradient(*gc, b, blue ? kSelectionBlueTop : kSelectionGrayTop,
                                         blue ? kSelectionBlueBottom : kSelectionGrayBottom);
            gc->restoreState();
        }
    }
    auto table = std::dynamic_pointer_cast<UITableView>(superview());
    if (grouped && !backgroundView_ && table &&
        table->separatorStyle() != UITableViewCellSeparatorStyle::None) {
        gc->setStrokeColor(table->separatorColor().value_or(kGroupBorder));
        shape();
        gc->strokePath();
    }
}

// --- Bars ---

namespace {
UINavigationBar::Drawing& navigationBarDrawing() {
    static UINavigationBar::Drawing drawing;
    return drawing;
}
}  // namespace

void UINavigationBar::setDrawing(Drawing drawing) { navigationBarDrawing() = std::move(drawing); }

void UINavigationBar::drawRect(const Rect& rect) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    if (const Drawing& drawing = navigationBarDrawing()) {
        gc->saveState();
        drawing(*this, rect);
        gc->restoreState();
    }
    if (auto image = backgroundImageForBarMetrics(UIBarMetrics::Default)) {
        gc->drawImage(*image, b);
        if (shadowImage_) {
            gc->drawImage(*shadowImage_,
                          Rect(b.minX(), b.maxY(), b.size.width, shadowImage_->size().height));
        }
        return;
    }
    if (navigationBarDrawing()) return;
    std::optional<Color> tint = barTint_;
    if (!tint) tint = tintColor();
    if (!tint) tint = appearanceTintColor();
    if (!translucent_ && barStyle_ != UIBarStyle::BlackTranslucent) {
        detail::fillBar(*gc, b, detail::barBaseColor(barStyle_, tint));
        return;
    }
    // A translucent bar lets what is under it show through its face.
    cairo_t* cr = gc->cairoContext();
    cairo_push_group(cr);
    detail::fillBar(*gc, b, detail::barBaseColor(barStyle_, tint));
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.75);
}

void UIToolbar::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    if (background_) {
        gc->drawImage(*background_, b);
        return;
    }
    detail::fillBar(*gc, b, detail::barBaseColor(barStyle_, tintColor()));
    gc->setFillColor(Color(0, 0, 0, 0.6));
    gc->fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
}

void UITabBar::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    if (background_) {
        gc->drawImage(*background_, b);
    } else {
        Rect upper(b.minX(), b.minY(), b.size.width, b.size.height / 2);
        detail::fillVerticalGradient(*gc, upper, Color(0.25, 0.25, 0.25), Color(0.13, 0.13, 0.13));
        gc->setFillColor(Color::black());
        gc->fillRect(Rect(b.minX(), upper.maxY(), b.size.width, b.size.height - upper.size.height));
        gc->setFillColor(Color(0.35, 0.35, 0.35));
        gc->fillRect(Rect(b.minX(), b.minY(), b.size.width, 1));
    }
    auto button = selected_ ? buttonForItem(selected_.get()) : nullptr;
    if (!button) return;
    Rect f = button->frame();
    if (indicator_) {
        gc->drawImage(*indicator_, f);
    } else if (!background_) {
        gc->setFillColor(Color(1, 1, 1, 0.14));
        gc->beginPath();
        gc->addRoundedRect(f.insetBy(2, 2), 4);
        gc->fillPath();
    }
}

// --- Controls ---

void UISwitch::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds().insetBy(0.5, 0.5);
    if (b.isNull()) return;
    UIImagePtr image = on_ ? onImage_ : offImage_;
    double radius = b.size.height / 2;
    if (image) {
        gc->drawImage(*image, b);
    } else {
        gc->beginPath();
        gc->addRoundedRect(b, radius);
        gc->setFillColor(on_ ? onTint_.value_or(Color(0.0, 0.5, 0.92)) : Color(0.93, 0.93, 0.93));
        gc->fillPath();
        gc->beginPath();
        gc->addRoundedRect(b, radius);
        // The outline takes the switch's tint, or one set on a view above it.
        gc->setStrokeColor(detail::inheritedTint(*this).value_or(Color(0.6, 0.6, 0.6)));
        gc->strokePath();
        graphics::Font font = graphics::Font::boldSystemFont(16);
        Rect textArea(on_ ? b.minX() : b.minX() + b.size.height, b.minY(),
                      b.size.width - b.size.height, b.size.height);
        drawLine(*gc, on_ ? "ON" : "OFF", textArea, font,
                 on_ ? Color::whiteColor() : Color(0.5, 0.5, 0.5), TextAlignment::Center);
    }
    double d = b.size.height;
    Rect thumb(on_ ? b.maxX() - d : b.minX(), b.minY(), d, d);
    gc->setFillColor(thumbTint_.value_or(Color(0.98, 0.98, 0.98)));
    gc->fillEllipseInRect(thumb);
    gc->setStrokeColor(Color(0.55, 0.55, 0.55));
    gc->beginPath();
    gc->addEllipseInRect(thumb);
    gc->strokePath();
}

void UISegmentedControl::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds().insetBy(0.5, 0.5);
    if (b.isNull()) return;
    gc->saveState();
    gc->beginPath();
    gc->addRoundedRect(b, 5);
    gc->clip();
    detail::fillVerticalGradient(*gc, b, Color::whiteColor(), Color(0.88, 0.88, 0.88));
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        if (i == selected_ && !momentary_) {
            detail::fillVerticalGradient(*gc, r, Color(0.45, 0.6, 0.9), Color(0.16, 0.36, 0.78));
        }
        if (auto image = imageForSegmentAtIndex(i)) {
            gc->drawImage(*image, r, ContentMode::Center);
        }
        if (i > 0) {
            gc->setFillColor(Color(0.55, 0.55, 0.55));
            gc->fillRect(Rect(r.minX(), b.minY(), 1, b.size.height));
        }
    }
    gc->restoreState();
    gc->setStrokeColor(Color(0.55, 0.55, 0.55));
    gc->beginPath();
    gc->addRoundedRect(b, 5);
    gc->strokePath();
}

void UIProgressView::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    double radius = b.size.height / 2;
    if (trackImage_) {
        gc->drawImage(*trackImage_, b);
    } else {
        gc->beginPath();
        gc->addRoundedRect(b, radius);
        gc->setFillColor(trackTint_.value_or(Color(0.85, 0.85, 0.85)));
        gc->fillPath();
    }
    double fraction = std::clamp(progress_, 0.0, 1.0);
    Rect done(b.minX(), b.minY(), b.size.width * fraction, b.size.height);
    if (done.size.width <= 0) return;
    if (progressImage_) {
        gc->drawImage(*progressImage_, done);
    } else {
        gc->beginPath();
        gc->addRoundedRect(done, radius);
        gc->setFillColor(progressTint_.value_or(kControlBlue));
        gc->fillPath();
    }
}

void UISlider::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Rect b = bounds();
    double thumb = thumb_ ? thumb_->size().width : std::min(23.0, b.size.height);
    double span = max_ - min_;
    double fraction = span > 0 ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0.0;
    double x = b.minX() + thumb / 2 + fraction * std::max(0.0, b.size.width - thumb);
    Rect track(b.minX() + 2, b.midY() - 4.5, std::max(0.0, b.size.width - 4), 9);
    gc->saveState();
    gc->beginPath();
    gc->addRoundedRect(track, 4.5);
    gc->clip();
    gc->setFillColor(minTint_.value_or(kControlBlue));
    gc->fillRect(Rect(track.minX(), track.minY(), x - track.minX(), track.size.height));
    gc->setFillColor(maxTint_.value_or(Color(0.9, 0.9, 0.9)));
    gc->fillRect(Rect(x, track.minY(), track.maxX() - x, track.size.height));
    gc->restoreState();
    if (thumb_) {
        // A thumb image of the owner's replaces the standard knob (a clear one hides it).
        Size size = thumb_->size();
        gc->drawImage(*thumb_, Rect(x - size.width / 2, b.midY() - size.height / 2, size.width,
                                    size.height));
        return;
    }
    Rect knob(x - thumb / 2, b.midY() - thumb / 2, thumb, thumb);
    gc->setFillColor(Color(0.98, 0.98, 0.98));
    gc->fillEllipseInRect(knob);
    gc->setStrokeColor(Color(0.55, 0.55, 0.55));
    gc->beginPath();
    gc->addEllipseInRect(knob.insetBy(0.5, 0.5));
    gc->strokePath();
}

void UIPageControl::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc || pages_ <= 0) return;
    if (hidesForSinglePage() && pages_ == 1) return;
    Rect b = bounds();
    double total = pages_ * kDotSpacing;
    double left = b.midX() - total / 2;
    for (int i = 0; i < pages_; ++i) {
        double cx = left + kDotSpacing * (i + 0.5);
        bool current = i == shown_;
        gc->setFillColor(current ? currentTint_.value_or(Color::whiteColor())
                                 : dotTint_.value_or(Color(1, 1, 1, 0.4)));
        gc->fillEllipseInRect(Rect(cx - 3.5, b.midY() - 3.5, 7, 7));
    }
}

void UIActivityIndicatorView::drawRect(const Rect&) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    Color base = color_.value_or(
        style_ == UIActivityIndicatorViewStyle::Gray ? Color::white(0.5) : Color::whiteColor());
    detail::drawSpinner(*gc, bounds(), base, animating_);
}

}  // namespace platform::ui
