#pragma once
// RichTextView: read-only text that finds the web addresses in itself, shows them in the link
// colour and reports a tap on one to its delegate. The text is laid out by this class alone
// (word wrap at the view's width, lines one font line height apart), so that the height it
// measures, what it draws and where a tap lands all agree, whatever text measurer is in use.
// A tap that lands on no address passes on like any other touch. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace application {

class RichTextView;

// One web address of the text: its byte range and the address a browser is given.
struct RichTextLink {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string url;
};

class RichTextViewDelegate {
  public:
    virtual ~RichTextViewDelegate() = default;
    virtual void textViewLinkTapped(RichTextView& view, const RichTextLink& link) = 0;
};

class RichTextView : public platform::ui::UIView {
  public:
    explicit RichTextView(const platform::ui::Rect& frame);

    const std::string& text() const { return text_; }
    // Finds the addresses of the new text.
    void setText(std::string text);
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string name) { fontName_ = std::move(name); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    platform::ui::UIFont font() const;
    const platform::ui::UIColor& textColor() const { return textColor_; }
    void setTextColor(platform::ui::UIColor c) { textColor_ = std::move(c); }
    const platform::ui::UIColor& linkColor() const { return linkColor_; }
    void setLinkColor(platform::ui::UIColor c) { linkColor_ = std::move(c); }
    // The colour behind an address while it is pressed.
    const platform::ui::UIColor& highlightColor() const { return highlightColor_; }
    void setHighlightColor(platform::ui::UIColor c) { highlightColor_ = std::move(c); }
    std::shared_ptr<RichTextViewDelegate> linkDelegate() const { return linkDelegate_.lock(); }
    void setLinkDelegate(std::weak_ptr<RichTextViewDelegate> d) { linkDelegate_ = std::move(d); }

    const std::vector<RichTextLink>& links() const { return links_; }
    // The byte ranges of the laid-out lines (line breaks of the text not included).
    struct Line {
        std::size_t start = 0;
        std::size_t end = 0;
    };
    static std::vector<Line> layoutLines(const std::string& text, const platform::ui::UIFont& font,
                                         double width);
    // The height of the text laid out at the width less the left inset, plus the top inset.
    static double measureFrameHeightForText(const std::string& text, const std::string& fontName,
                                            double fontSize, double width, double topInset,
                                            double leftInset);
    // The address under the point (view coordinates), if any.
    std::optional<RichTextLink> linkAtPoint(platform::ui::Point point) const;

    std::string displayedText() const override { return text_; }
    void drawRect(const platform::ui::Rect& rect) override;
    void touchesBegan(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    void touchesCancelled(const platform::ui::UITouchList& touches,
                          const platform::ui::UIEvent& event) override;

  private:
    std::string text_;
    std::string fontName_ = platform::ui::UIFont::kSystemFontName;
    double fontSize_ = 15;
    platform::ui::UIColor textColor_ = platform::ui::UIColor::black();
    platform::ui::UIColor linkColor_ = platform::ui::UIColor::fromRGB8(0x7D, 0x9E, 0xC0);
    platform::ui::UIColor highlightColor_ = platform::ui::UIColor::fromRGB8(204, 204, 204);
    std::vector<RichTextLink> links_;
    std::optional<RichTextLink> pressed_;
    std::weak_ptr<RichTextViewDelegate> linkDelegate_;
};

}  // namespace application
