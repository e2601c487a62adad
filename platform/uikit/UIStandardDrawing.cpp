// The look of the platform's standard views: each drawRect below is what the platform draws
// for that class, so a subclass that overrides drawRect replaces it (and one that calls the
// base keeps it). The standard controls' faces are drawn by the device's style (UIStyle.h);
// pieces the styles share are in detail/Chrome.h.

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
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIStyle.h"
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
#include "platform/uikit/detail/BarButton.h"
#include "platform/uikit/detail/Caret.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/FieldLine.h"
#include "platform/uikit/detail/Spinner.h"

namespace platform::ui {

using graphics::Color;

namespace {

using graphics::GraphicsContext;
using graphics::TextMeasurer;

LineBreakMode multiLineMode(LineBreakMode m) {
    if (m == LineBreakMode::HeadTruncation || m == LineBreakMode::MiddleTruncation) {
        return LineBreakMode::TailTruncation;
    }
    return m;
}

}  // namespace

// --- Shared pieces ---

namespace detail {

// Text on one line in a rectangle, centred vertically.
void drawLine(GraphicsContext& gc, const std::string& text, const Rect& rect,
              const graphics::Font& font, const Color& color, TextAlignment alignment,
              LineBreakMode mode) {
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
    const UIReturnKeyType type = UIKeyboard::returnKeyType();
    const bool chinese = Device::readsSimplifiedChinese();
    struct Titles {
        const char* chinese;
        const char* english;
    };
    static const Titles titles[] = {
        {"换行", "return"},
        {"前往", "Go"},
        {"Google", "Google"},
        {"加入", "Join"},
        {"下一项", "Next"},
        {"路线", "Route"},
        {"搜索", "Search"},
        {"发送", "Send"},
        {"Yahoo", "Yahoo"},
        {"完成", "Done"},
        {"紧急呼叫", "Emergency Call"},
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

void drawOverSubviews(UIView& view, GraphicsContext& gc) {
    if (auto* button = dynamic_cast<UIButton*>(&view)) {
        UIStyle::current().drawButtonOverlay(gc, *button);
        return;
    }
    if (auto* cell = dynamic_cast<UITableViewCell*>(&view)) {
        UIStyle::current().drawTableCellOverlay(gc, *cell);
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

std::vector<KeyboardKey> keyboardLayout(const Rect& frame) {
    return UIStyle::current().keyboardLayout(frame);
}

AlertLayout alertLayout(UIAlertView& alert, const Rect& screen) {
    return UIStyle::current().alertLayout(alert, screen);
}

SheetLayout actionSheetLayout(UIActionSheet& sheet, const Rect& screen) {
    return UIStyle::current().actionSheetLayout(sheet, screen);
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
    // In a face that tints titles (system 7's) a button's own tint is the colour of its title
    // in the states that show the normal state's colour; a bar item's button without a tint
    // or a colour of its own takes the colour the face gives bar items.
    if (auto* button = dynamic_cast<UIButton*>(superview().get());
        button && button->titleLabel().get() == this &&
        button->titleColorForState(button->state()) ==
            button->titleColorForState(UIControlStateNormal)) {
        const UIStyle& style = UIStyle::current();
        if (button->tintColor() && style.tintColoursTitles()) {
            color = *button->tintColor();
        } else if (auto* item = dynamic_cast<detail::BarButton*>(button);
                   item && !button->tintColor() &&
                   !button->titleColorForState(UIControlStateNormal)) {
            if (auto ink = style.barButtonTitleColour(*item)) color = *ink;
        }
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
    UIStyle::current().drawTextFieldBorder(*gc, *this, b);
    bool empty = text_.empty();
    Rect r = empty ? placeholderRectForBounds(b)
                   : (editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    if (r.isEmpty()) return;
    // One line, laid out only as far as it shows (see detail/FieldLine.h).
    const detail::FieldLine shown = detail::fieldLine(*this);
    const double width = shown.width;
    const double lh = shown.line.size.height;
    Rect line = shown.line;
    TextAlignment alignment = alignment_;
    LineBreakMode mode = LineBreakMode::TailTruncation;
    // While editing, text longer than the field shows its end, where the caret is: the line
    // runs on to the left and is cut at the field's edge, with no "…" in it (the text has none).
    bool scrolled = shown.endShown;
    if (scrolled) {
        alignment = TextAlignment::Right;
        line = Rect(r.maxX() - width - 2, line.minY(), width + 2, lh);
    }
    gc->saveState();
    gc->clipToRect(r.insetBy(-1, -2));
    if (!shown.shown.empty()) {
        gc->setFillColor(empty ? Color::white(0.7) : textColor_);
        gc->drawText(shown.shown, line, font_, mode, alignment);
    }
    gc->restoreState();
    if (editing_) {
        double textWidth = empty ? 0 : std::min(width, r.size.width);
        double x = r.minX();
        if (alignment == TextAlignment::Right) x = r.maxX() - (empty ? 0 : textWidth);
        if (alignment == TextAlignment::Center) x = r.midX() + (empty ? 0 : textWidth / 2);
        if (alignment == TextAlignment::Left || scrolled) x = r.minX() + textWidth;
        if (scrolled) x = r.maxX();
        detail::drawCaret(
            *gc, *this,
            Rect(std::min(x, r.maxX()) + 1, line.minY() + 1, detail::kCaretWidth, lh - 2));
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

void UITextView::drawRect(const Rect& rect) {
    auto* gc = GraphicsContext::current();
    if (!gc) return;
    // The content starts at the origin of the scrolled content, inset as the view measures it;
    // only the lines in the rectangle drawn are drawn.
    double width = std::max(0.0, bounds().size.width - 16);
    if (!text_.empty()) {
        wrap();
        const double height = wrapped_.height();
        gc->saveState();
        gc->setFillColor(textColor_);
        wrapped_.draw(*gc, Point{8, 8}, rect.minY() - 8, rect.maxY() - 8);
        gc->restoreState();
        // Lines laid out only now, taller or shorter than guessed, size the content anew.
        if (wrapped_.height() != height) {
            shownTextResized_ = true;
            setNeedsLayout();
        }
    } else if (!placeholder_.empty()) {
        detail::drawWrapped(*gc, placeholder_, Rect(8, 8, width, 0), font_, Color::white(0.7),
                            alignment_);
    }
    // The caret stands at the insertion point while the view edits; a selection is drawn
    // instead of it.
    if (editable_ && isFirstResponder() && selection_.length == 0) {
        const Rect at = caretRectForPosition(selection_.location);
        detail::drawCaret(*gc, *this,
                          Rect(at.minX() - detail::kCaretWidth / 2, at.minY(), detail::kCaretWidth,
                               at.size.height));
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
        UIStyle::current().drawRoundedRectButton(*gc, r, isHighlighted());
    }
}

// --- Tables ---

void UITableView::drawRect(const Rect& rect) {
    auto* gc = GraphicsContext::current();
    if (!gc || backgroundColor() || backgroundView_) return;
    // A table without a colour of its own shows the platform's table background.
    UIStyle::current().drawTableBackground(*gc, *this, rect);
}

void UITableViewCell::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawTableCell(*gc, *this);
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
    const Drawing& drawing = navigationBarDrawing();
    if (drawing) {
        gc->saveState();
        drawing(*this, rect);
        gc->restoreState();
    }
    const UIStyle& style = UIStyle::current();
    style.drawNavigationBar(*gc, *this, rect, static_cast<bool>(drawing));
    // The title the bar made, where no attributes give it a colour, in the face's ink.
    auto top = topItem();
    auto title = std::dynamic_pointer_cast<UILabel>(titleView_);
    if (top && !top->titleView() && title && !(attributes_ && attributes_->textColor) &&
        !appearanceTitleTextAttributes().textColor) {
        title->setTextColor(style.navigationBarTitleColour(*this));
    }
}

void UIToolbar::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawToolbar(*gc, *this);
}

void UITabBar::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawTabBar(*gc, *this);
}

// --- Controls ---

void UISwitch::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawSwitch(*gc, *this);
}

void UISegmentedControl::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawSegmentedControl(*gc, *this);
}

void UIProgressView::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawProgressView(*gc, *this);
}

void UISlider::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawSlider(*gc, *this);
}

void UIPageControl::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawPageControl(*gc, *this);
}

void UIActivityIndicatorView::drawRect(const Rect&) {
    if (auto* gc = GraphicsContext::current()) UIStyle::current().drawActivityIndicator(*gc, *this);
}

}  // namespace platform::ui
