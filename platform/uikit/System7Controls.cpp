// System 7's flat face of grouped tables, alerts, action sheets and the small controls:
// full-width sections on a light grey ground, light rounded boxes of blue texts divided by
// hairlines, a green switch with a white knob, thin tracks.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/System7Style.h"

namespace platform::ui::detail {

namespace {

const Color kSystemBlue(0.0, 0.478, 1.0);
const Color kDestructiveRed(1.0, 0.231, 0.188);
const Color kGroupedGround = Color::fromHex(0xEFEFF4);
const Color kHairline = Color::fromHex(0xC8C7CC);
const Color kPopupFace(0.97, 0.97, 0.97, 0.98);
const Color kTrackGrey(0.72, 0.72, 0.72);
const Color kSwitchGreen = Color::fromHex(0x4CD964);
const Color kSwitchOutline = Color::fromHex(0xE5E5E5);
const Color kCellSelection(0.85, 0.85, 0.85);
// The separators' inset from a grouped cell's left edge.
const double kSeparatorLeft = 15;

bool isGrouped(const UITableViewCell& cell, std::shared_ptr<UITableView>* tableOut = nullptr) {
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (tableOut) *tableOut = table;
    return table && table->style() == UITableViewStyle::Grouped;
}

// A hairline: one pixel at the phone's scale 2.
void fillHairline(GraphicsContext& gc, const Rect& r, const Color& color) {
    gc.setFillColor(color);
    gc.fillRect(r);
}

void fillRounded(GraphicsContext& gc, const Rect& r, double radius, const Color& color) {
    gc.setFillColor(color);
    gc.beginPath();
    gc.addRoundedRect(r, radius);
    gc.fillPath();
}

}  // namespace

Color system7Tint(const UIView& view) { return inheritedTint(view).value_or(kSystemBlue); }

namespace {
// A round white knob with its soft shadow and a faint outline (switch and slider).
void drawKnob(GraphicsContext& gc, const Rect& knob, const Color& fill, double outline) {
    gc.saveState();
    gc.setShadow(Size{0, 2}, 3, Color(0, 0, 0, 0.25));
    gc.setFillColor(fill);
    gc.fillEllipseInRect(knob);
    gc.restoreState();
    gc.saveState();
    gc.setLineWidth(0.5);
    gc.setStrokeColor(Color(0, 0, 0, outline));
    gc.beginPath();
    gc.addEllipseInRect(knob.insetBy(0.25, 0.25));
    gc.strokePath();
    gc.restoreState();
}
}  // namespace

// --- Tables ---

void System7Style::drawTableBackground(GraphicsContext& gc, UITableView& table,
                                       const Rect& rect) const {
    gc.setFillColor(table.style() == UITableViewStyle::Grouped ? kGroupedGround
                                                               : Color::whiteColor());
    gc.fillRect(rect);
}

double System7Style::groupedCellInset() const { return 0; }

void System7Style::drawTableCell(GraphicsContext& gc, UITableViewCell& cell) const {
    if (!isGrouped(cell)) {
        OlderStyle::drawTableCell(gc, cell);
        return;
    }
    // A grouped cell is a full-width white row; its selection fills the row.
    const Rect b = cell.bounds();
    if (!cell.backgroundView() && !cell.backgroundColor()) {
        gc.setFillColor(Color::whiteColor());
        gc.fillRect(b);
    }
    const bool lit = (cell.isSelected() || cell.isHighlighted()) &&
                     cell.selectionStyle() != UITableViewCellSelectionStyle::None;
    if (!lit) return;
    if (const auto& selectedBackground = cell.selectedBackgroundView()) {
        selectedBackground->setFrame(b);
        UIViewRenderer::drawView(*selectedBackground, gc);
    } else {
        gc.setFillColor(kCellSelection);
        gc.fillRect(b);
    }
}

void System7Style::drawTableCellOverlay(GraphicsContext& gc, UITableViewCell& cell) const {
    std::shared_ptr<UITableView> table;
    if (!isGrouped(cell, &table)) {
        OlderStyle::drawTableCellOverlay(gc, cell);
        return;
    }
    const Rect b = cell.bounds();
    if (table->separatorStyle() != UITableViewCellSeparatorStyle::None && !cell.backgroundView()) {
        // The section's first row has a full-width line above it, its last one below; rows
        // between are divided by lines inset from the left.
        const Color line = table->separatorColor().value_or(kHairline);
        bool first = false, last = false;
        if (auto ip = table->indexPathForCell(&cell)) {
            first = ip->row == 0;
            last = ip->row == table->numberOfRowsInSection(ip->section) - 1;
        }
        const double inset = table->separatorInset().left > 0 ? table->separatorInset().left
                                                              : kSeparatorLeft;
        if (first) fillHairline(gc, Rect(b.minX(), b.minY(), b.size.width, 0.5), line);
        const double left = last ? b.minX() : b.minX() + inset;
        fillHairline(gc, Rect(left, b.maxY() - 0.5, std::max(0.0, b.maxX() - left), 0.5), line);
    }
    drawAccessory(gc, cell, b.maxX());
}

// A grouped section's header title: regular grey text inset as the rows' separators, on as
// many lines as it takes, standing on the section's first row. Its top stands some 32 points
// under the section before it, as on the phone: 22 in the header under that section's
// 10-point footer.
namespace {
const Color kSectionTitleGrey = Color::fromHex(0x6D6D72);
const double kSectionTitleTop = 22, kSectionTitleBottom = 7;
graphics::Font sectionTitleFont() { return graphics::Font::systemFont(14); }
bool groupedHeader(const UITableView& table, bool header) {
    return header && table.style() == UITableViewStyle::Grouped;
}
double sectionTitleWidth(double tableWidth) {
    return std::max(0.0, tableWidth - 2 * kSeparatorLeft);
}
}  // namespace

void System7Style::styleSectionTitle(const UITableView& table, UILabel& label, bool header) const {
    if (!groupedHeader(table, header)) {
        OlderStyle::styleSectionTitle(table, label, header);
        return;
    }
    label.setFont(sectionTitleFont());
    label.setTextColor(kSectionTitleGrey);
    label.setNumberOfLines(0);
    label.setLineBreakMode(LineBreakMode::WordWrap);
}

double System7Style::sectionTitleHeight(const UITableView& table, const std::string& title,
                                        bool header, double standard) const {
    if (!groupedHeader(table, header) || title.empty())
        return OlderStyle::sectionTitleHeight(table, title, header, standard);
    const double text =
        wrappedHeight(title, sectionTitleFont(), sectionTitleWidth(table.bounds().size.width));
    return std::max(standard, std::ceil(kSectionTitleTop + text + kSectionTitleBottom));
}

Rect System7Style::sectionTitleFrame(const UITableView& table, const UILabel& label, bool header,
                                     const Rect& bounds) const {
    if (!groupedHeader(table, header))
        return OlderStyle::sectionTitleFrame(table, label, header, bounds);
    const double width = sectionTitleWidth(bounds.size.width);
    const double text = wrappedHeight(label.text(), label.font(), width);
    const double top = std::max(bounds.minY(), bounds.maxY() - kSectionTitleBottom - text);
    return Rect(bounds.minX() + kSeparatorLeft, top, width, bounds.maxY() - top);
}

// --- Alerts ---

namespace {
const double kAlertWidth = 270, kAlertPad = 16, kAlertTop = 20, kAlertButtonHeight = 44,
             kAlertFieldHeight = 24;
graphics::Font alertTitleFont() { return graphics::Font::boldSystemFont(17); }
graphics::Font alertMessageFont() { return graphics::Font::systemFont(13); }
}  // namespace

AlertLayout System7Style::alertLayout(UIAlertView& alert, const Rect& screen) const {
    const double inner = kAlertWidth - 2 * kAlertPad;
    const std::string title = alert.title().value_or("");
    const std::string message = alert.message().value_or("");
    int fields = 0;
    while (fields < 2 && alert.textFieldAtIndex(fields)) ++fields;
    const int buttons = alert.numberOfButtons();
    const bool sideBySide = buttons == 2;
    const int buttonRows = sideBySide ? 1 : buttons;
    const double titleHeight = title.empty() ? 0 : wrappedHeight(title, alertTitleFont(), inner);
    const double messageHeight =
        message.empty() ? 0 : wrappedHeight(message, alertMessageFont(), inner);
    const double textHeight = titleHeight + (titleHeight > 0 && messageHeight > 0 ? 4 : 0) +
                              messageHeight;
    const double fieldsHeight = fields ? fields * kAlertFieldHeight + 12 : 0;
    const double height = kAlertTop + textHeight + fieldsHeight + 19 +
                          buttonRows * kAlertButtonHeight;
    AlertLayout layout;
    layout.box = Rect(screen.midX() - kAlertWidth / 2,
                      std::max(screen.minY() + 20, screen.midY() - height / 2), kAlertWidth,
                      height);
    const Rect& box = layout.box;
    layout.textTop = box.minY() + kAlertTop;
    double y = layout.textTop + textHeight + (fields ? 12 : 0);
    for (int i = 0; i < fields; ++i) {
        layout.fields.push_back(Rect(box.minX() + kAlertPad, y, inner, kAlertFieldHeight));
        y += kAlertFieldHeight;
    }
    y = box.maxY() - buttonRows * kAlertButtonHeight;
    const double bw = sideBySide ? kAlertWidth / 2 : kAlertWidth;
    // Stacked buttons keep their order, except the cancel button, which comes last.
    const int cancel = alert.cancelButtonIndex();
    const bool cancelLast = !sideBySide && cancel >= 0 && cancel < buttons;
    for (int i = 0; i < buttons; ++i) {
        const int row = !cancelLast ? i : i == cancel ? buttons - 1 : i - (i > cancel ? 1 : 0);
        const double bx = box.minX() + (sideBySide ? i * bw : 0);
        const double by = y + (sideBySide ? 0 : row * kAlertButtonHeight);
        layout.buttons.push_back(Rect(bx, by, bw, kAlertButtonHeight));
    }
    return layout;
}

void System7Style::drawAlert(GraphicsContext& gc, UIAlertView& alert, const Rect& screen) const {
    const double inner = kAlertWidth - 2 * kAlertPad;
    const AlertLayout layout = alertLayout(alert, screen);
    const Rect& box = layout.box;
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(box, 7);
    gc.clip();
    gc.setFillColor(kPopupFace);
    gc.fillRect(box);
    double y = layout.textTop;
    const std::string title = alert.title().value_or("");
    if (!title.empty()) {
        y += drawWrapped(gc, title, Rect(box.minX() + kAlertPad, y, inner, 0), alertTitleFont(),
                         Color::black(), TextAlignment::Center);
        y += 4;
    }
    drawWrapped(gc, alert.message().value_or(""), Rect(box.minX() + kAlertPad, y, inner, 0),
                alertMessageFont(), Color::black(), TextAlignment::Center);
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        auto field = alert.textFieldAtIndex(static_cast<int>(i));
        const Rect& r = layout.fields[i];
        gc.setFillColor(Color::whiteColor());
        gc.fillRect(r);
        gc.setStrokeColor(kHairline);
        gc.setLineWidth(0.5);
        gc.strokeRect(r.insetBy(0.25, 0.25));
        drawLine(gc, field->displayedText(), r.insetBy(5, 0), field->font(),
                 field->text().empty() ? Color::white(0.7) : field->textColor(),
                 TextAlignment::Left);
    }
    const graphics::Font plain = graphics::Font::systemFont(17);
    const graphics::Font bold = graphics::Font::boldSystemFont(17);
    for (std::size_t b = 0; b < layout.buttons.size(); ++b) {
        const int i = static_cast<int>(b);
        const Rect& r = layout.buttons[b];
        fillHairline(gc, Rect(r.minX(), r.minY(), r.size.width, 0.5), kHairline);
        if (b > 0 && layout.buttons[b - 1].minY() == r.minY())
            fillHairline(gc, Rect(r.minX(), r.minY(), 0.5, r.size.height), kHairline);
        drawLine(gc, alert.buttonTitleAtIndex(i), r.insetBy(8, 0),
                 i == alert.cancelButtonIndex() ? bold : plain, kSystemBlue,
                 TextAlignment::Center);
    }
    gc.restoreState();
}

// --- Action sheets ---

namespace {
const double kSheetMargin = 8, kSheetRow = 44, kSheetRadius = 4;
graphics::Font sheetTitleFont() { return graphics::Font::systemFont(13); }
double sheetTitleHeight(const std::string& title, double inner) {
    return title.empty() ? 0 : wrappedHeight(title, sheetTitleFont(), inner - 2 * kSheetMargin) + 28;
}
}  // namespace

namespace {

// Three passes of a box blur over one channel of `count` values `step` apart, the edge values
// standing in for what lies beyond them, so the picture does not darken towards its edges.
void blurChannel(std::uint8_t* first, int count, int step, int radius,
                 std::vector<std::uint8_t>& line) {
    const int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < count; ++i) line[std::size_t(i)] = first[std::size_t(i) * step];
        auto at = [&](int i) { return int(line[std::size_t(std::clamp(i, 0, count - 1))]); };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int i = 0; i < count; ++i) {
            first[std::size_t(i) * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

// Frosted glass over `rect` (rounded by `radius`): what has been drawn under it, blurred so
// far that no text behind can be read through the translucent face laid over it next.
void frostBehind(GraphicsContext& gc, const Rect& rect, double radius) {
    cairo_t* cr = gc.cairoContext();
    cairo_surface_t* target = cr ? cairo_get_group_target(cr) : nullptr;
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_surface_flush(target);
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    unsigned char* data = cairo_image_surface_get_data(target);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (!data) return;
    // The rectangle in the surface's pixels (the transform only moves and scales).
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    const int left = std::clamp(static_cast<int>(std::floor(std::min(x0, x1) + ox)), 0, width);
    const int top = std::clamp(static_cast<int>(std::floor(std::min(y0, y1) + oy)), 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(std::max(x0, x1) + ox)), 0, width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(std::max(y0, y1) + oy)), 0, height);
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    const double pixelsPerPoint = std::abs(x1 - x0) / std::max(1e-9, rect.size.width);
    const int blur = std::max(1, static_cast<int>(std::lround(10 * pixelsPerPoint)));
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + std::size_t(top + y) * stride) + left;
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * w + x] =
                format == CAIRO_FORMAT_RGB24 ? (row[x] | 0xff000000u) : row[x];
    }
    std::vector<std::uint8_t> plane(pixels.size()), line(std::size_t(std::max(w, h)));
    for (int shift = 0; shift < 32; shift += 8) {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            plane[i] = static_cast<std::uint8_t>(pixels[i] >> shift);
        for (int y = 0; y < h; ++y) blurChannel(plane.data() + std::size_t(y) * w, w, 1, blur, line);
        for (int x = 0; x < w; ++x) blurChannel(plane.data() + x, h, w, blur, line);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (pixels[i] & ~(0xffu << shift)) | (std::uint32_t(plane[i]) << shift);
    }
    auto frosted = graphics::Image::create(w, h, std::move(pixels), pixelsPerPoint);
    if (!frosted) return;
    // Back from the surface's pixels to the drawing's points.
    double ux0 = left - ox, uy0 = top - oy, ux1 = right - ox, uy1 = bottom - oy;
    cairo_device_to_user(cr, &ux0, &uy0);
    cairo_device_to_user(cr, &ux1, &uy1);
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(rect, radius);
    gc.clip();
    gc.drawImage(*frosted, Rect(std::min(ux0, ux1), std::min(uy0, uy1), std::abs(ux1 - ux0),
                                std::abs(uy1 - uy0)));
    gc.restoreState();
}

}  // namespace

SheetLayout System7Style::actionSheetLayout(UIActionSheet& sheet, const Rect& screen) const {
    const double inner = screen.size.width - 2 * kSheetMargin;
    const int buttons = sheet.numberOfButtons();
    const int cancel = sheet.cancelButtonIndex();
    const bool hasCancel = cancel >= 0 && cancel < buttons;
    const int rows = buttons - (hasCancel ? 1 : 0);
    const double titleHeight = sheetTitleHeight(sheet.title().value_or(""), inner);
    const double group = titleHeight + rows * kSheetRow;
    const double height = kSheetMargin + (group > 0 ? group + kSheetMargin : 0) +
                          (hasCancel ? kSheetRow + kSheetMargin : 0);
    SheetLayout layout;
    layout.panel = Rect(screen.minX(), screen.maxY() - height, screen.size.width, height);
    double y = layout.panel.minY() + kSheetMargin + titleHeight;
    const double left = screen.minX() + kSheetMargin;
    const double cancelTop = screen.maxY() - kSheetMargin - kSheetRow;
    for (int i = 0; i < buttons; ++i) {
        if (hasCancel && i == cancel) {
            layout.buttons.push_back(Rect(left, cancelTop, inner, kSheetRow));
            continue;
        }
        layout.buttons.push_back(Rect(left, y, inner, kSheetRow));
        y += kSheetRow;
    }
    return layout;
}

void System7Style::drawActionSheet(GraphicsContext& gc, UIActionSheet& sheet,
                                   const Rect& screen) const {
    const SheetLayout layout = actionSheetLayout(sheet, screen);
    const double inner = screen.size.width - 2 * kSheetMargin;
    const std::string title = sheet.title().value_or("");
    const double titleHeight = sheetTitleHeight(title, inner);
    const int cancel = sheet.cancelButtonIndex();
    // The group of the title and the choices.
    double groupTop = layout.panel.minY() + kSheetMargin, groupBottom = groupTop + titleHeight;
    for (std::size_t b = 0; b < layout.buttons.size(); ++b)
        if (static_cast<int>(b) != cancel) groupBottom = std::max(groupBottom, layout.buttons[b].maxY());
    const double left = screen.minX() + kSheetMargin;
    if (groupBottom > groupTop) {
        const Rect group(left, groupTop, inner, groupBottom - groupTop);
        frostBehind(gc, group, kSheetRadius);
        fillRounded(gc, group, kSheetRadius, kPopupFace);
    }
    if (!title.empty()) {
        drawWrapped(gc, title, Rect(left + kSheetMargin, groupTop + 14, inner - 2 * kSheetMargin, 0),
                    sheetTitleFont(), Color(0.56, 0.56, 0.58), TextAlignment::Center);
    }
    const graphics::Font plain = graphics::Font::systemFont(21);
    const graphics::Font bold = graphics::Font::boldSystemFont(21);
    for (std::size_t b = 0; b < layout.buttons.size(); ++b) {
        const int i = static_cast<int>(b);
        const Rect& r = layout.buttons[b];
        if (i == cancel) {
            frostBehind(gc, r, kSheetRadius);
            fillRounded(gc, r, kSheetRadius, kPopupFace);
        } else if (r.minY() > groupTop + 0.5) {
            fillHairline(gc, Rect(r.minX(), r.minY(), r.size.width, 0.5), kHairline);
        }
        drawLine(gc, sheet.buttonTitleAtIndex(i), r.insetBy(8, 0), i == cancel ? bold : plain,
                 i == sheet.destructiveButtonIndex() ? kDestructiveRed : kSystemBlue,
                 TextAlignment::Center);
    }
}

// --- The keyboard ---

void System7Style::drawKeyboard(GraphicsContext& gc, const Rect& frame) const {
    drawFlatKeyboard(gc, frame);
}

// --- Small controls ---

Size System7Style::switchSize() const { return {51, 31}; }

void System7Style::drawSwitch(GraphicsContext& gc, UISwitch& control) const {
    const Rect b = control.bounds();
    if (b.isNull() || b.isEmpty()) return;
    const bool on = control.isOn();
    const double radius = b.size.height / 2;
    if (on) {
        fillRounded(gc, b, radius, control.onTintColor().value_or(kSwitchGreen));
    } else {
        // Off: a white track whose outline takes the tint (the switch's own or one above it).
        fillRounded(gc, b, radius, Color::whiteColor());
        gc.saveState();
        gc.setLineWidth(1.5);
        gc.setStrokeColor(inheritedTint(control).value_or(kSwitchOutline));
        gc.beginPath();
        gc.addRoundedRect(b.insetBy(0.75, 0.75), radius - 0.75);
        gc.strokePath();
        gc.restoreState();
    }
    const double d = b.size.height - 3;
    const Rect knob(on ? b.maxX() - 1.5 - d : b.minX() + 1.5, b.minY() + 1.5, d, d);
    drawKnob(gc, knob, control.thumbTintColor().value_or(Color::whiteColor()), 0.1);
}

void System7Style::drawSegmentedControl(GraphicsContext& gc, UISegmentedControl& control) const {
    const Rect b = control.bounds().insetBy(0.5, 0.5);
    if (b.isNull() || b.isEmpty()) return;
    const Color tint = system7Tint(control);
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(b, 4);
    gc.clip();
    for (int i = 0; i < control.numberOfSegments(); ++i) {
        const Rect r = control.rectForSegment(i);
        if (i == control.selectedSegmentIndex() && !control.isMomentary()) {
            gc.setFillColor(tint);
            gc.fillRect(r);
        }
        if (auto image = control.imageForSegmentAtIndex(i)) {
            gc.drawImage(*image, r, ContentMode::Center);
        }
        if (i > 0) {
            gc.setFillColor(tint);
            gc.fillRect(Rect(r.minX() - 0.5, b.minY(), 1, b.size.height));
        }
    }
    gc.restoreState();
    gc.saveState();
    gc.setStrokeColor(tint);
    gc.beginPath();
    gc.addRoundedRect(b, 4);
    gc.strokePath();
    gc.restoreState();
}

void System7Style::drawProgressView(GraphicsContext& gc, UIProgressView& view) const {
    // A two-point line across the middle of the view.
    const Rect b = view.bounds();
    const Rect line(b.minX(), b.midY() - 1, b.size.width, 2);
    if (view.trackImage()) {
        gc.drawImage(*view.trackImage(), line);
    } else {
        gc.setFillColor(view.trackTintColor().value_or(kTrackGrey));
        gc.fillRect(line);
    }
    const double fraction = std::clamp(view.progress(), 0.0, 1.0);
    const Rect done(line.minX(), line.minY(), line.size.width * fraction, line.size.height);
    if (done.size.width <= 0) return;
    if (view.progressImage()) {
        gc.drawImage(*view.progressImage(), done);
    } else {
        gc.setFillColor(view.progressTintColor().value_or(system7Tint(view)));
        gc.fillRect(done);
    }
}

void System7Style::drawSlider(GraphicsContext& gc, UISlider& slider) const {
    const Rect b = slider.bounds();
    const double thumb = slider.thumbImage() ? slider.thumbImage()->size().width
                                             : std::min(28.0, b.size.height);
    const double span = slider.maximumValue() - slider.minimumValue();
    const double fraction =
        span > 0 ? std::clamp((slider.value() - slider.minimumValue()) / span, 0.0, 1.0) : 0.0;
    const double x = b.minX() + thumb / 2 + fraction * std::max(0.0, b.size.width - thumb);
    const Rect track(b.minX(), b.midY() - 1, b.size.width, 2);
    gc.saveState();
    gc.beginPath();
    gc.addRoundedRect(track, 1);
    gc.clip();
    gc.setFillColor(slider.minimumTrackTintColor().value_or(system7Tint(slider)));
    gc.fillRect(Rect(track.minX(), track.minY(), x - track.minX(), track.size.height));
    gc.setFillColor(slider.maximumTrackTintColor().value_or(kTrackGrey));
    gc.fillRect(Rect(x, track.minY(), track.maxX() - x, track.size.height));
    gc.restoreState();
    if (slider.thumbImage()) {
        const Size size = slider.thumbImage()->size();
        gc.drawImage(*slider.thumbImage(),
                     Rect(x - size.width / 2, b.midY() - size.height / 2, size.width, size.height));
        return;
    }
    const Rect knob(x - thumb / 2, b.midY() - thumb / 2, thumb, thumb);
    drawKnob(gc, knob, Color::whiteColor(), 0.12);
}

}  // namespace platform::ui::detail
