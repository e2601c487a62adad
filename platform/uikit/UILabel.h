#pragma once
// UILabel: read-only text. Its size for a given width comes from the drawing layer's
// TextMeasurer (real font metrics, or the deterministic measurer a test installs).
// Labels take no touches by default.

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

enum class UIBaselineAdjustment { AlignBaselines = 0, AlignCenters = 1, None = 2 };

class UILabel : public UIView {
  public:
    // A coloured (or re-fonted) run of the text, in UTF-16 units as the platform counts.
    struct TextRun {
        NSRange range;
        std::optional<UIColor> color;
        std::optional<UIFont> font;
    };

    UILabel();
    explicit UILabel(const Rect& frame);
    static std::shared_ptr<UILabel> create(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Text with runs of other colours or fonts; setText() clears the runs.
    const std::vector<TextRun>& attributedRuns() const { return runs_; }
    void setAttributedText(std::string text, std::vector<TextRun> runs);
    // The colour the run covering UTF-16 unit `index` gives (the first run wins), or the
    // label's text colour.
    UIColor colorAtIndex(std::size_t index) const;
    const UIFont& font() const { return font_; }
    void setFont(UIFont font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(UIColor color) { textColor_ = std::move(color); }
    const std::optional<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<UIColor> c) { highlightedTextColor_ = std::move(c); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<UIColor> c) { shadowColor_ = std::move(c); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double s) { minimumFontSize_ = s; }
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double s) { minimumScale_ = s; }
    UIBaselineAdjustment baselineAdjustment() const { return baseline_; }
    void setBaselineAdjustment(UIBaselineAdjustment b) { baseline_ = b; }
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    void setPreferredMaxLayoutWidth(double w) { preferredMaxWidth_ = w; }

    // The text's size: one line at any width when numberOfLines is 1, otherwise wrapped at
    // size.width and cut to numberOfLines.
    Size sizeThatFits(const Size& size) const override;
    // Where the text sits in the bounds: its measured size, centred vertically.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    // Draws the text as the label lays it out in `rect` (vertically centred) into
    // graphics::GraphicsContext::current(); subclasses may draw it elsewhere by calling this
    // with another rectangle. drawRect calls it with the bounds.
    virtual void drawTextInRect(const Rect& rect);
    void drawRect(const Rect& rect) override;

    std::string displayedText() const override { return text_; }

  private:
    std::string text_;
    std::vector<TextRun> runs_;
    UIFont font_ = UIFont::systemFont(17);
    UIColor textColor_ = UIColor::black();
    std::optional<UIColor> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    std::optional<UIColor> shadowColor_;
    Size shadowOffset_{0, -1};
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TailTruncation;
    bool adjustsFont_ = false;
    double minimumFontSize_ = 0;
    double minimumScale_ = 0;
    UIBaselineAdjustment baseline_ = UIBaselineAdjustment::AlignBaselines;
    double preferredMaxWidth_ = 0;
};

}  // namespace platform::ui
