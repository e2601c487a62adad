#pragma once
// ECTextView: a multi-line text view that shows a grey placeholder while it holds no text. The
// placeholder is a label (tag 999) made on the first drawing with a placeholder; any text
// view's change notification makes every ECTextView look at its own text again, so a view
// filled by another editor's change still hides its placeholder.
//
// Main thread only; create with std::make_shared.

#include <optional>
#include <string>

#include "platform/uikit/UITextView.h"

namespace platform::ui {
class UILabel;
}

namespace application {

class ECTextView : public platform::ui::UITextView {
  public:
    static constexpr std::int64_t kPlaceholderTag = 999;

    ECTextView();
    explicit ECTextView(const platform::ui::Rect& frame);
    ~ECTextView() override;

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string text) { placeholder_ = std::move(text); }
    const platform::ui::UIColor& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(platform::ui::UIColor color) { placeholderColor_ = std::move(color); }

    // The placeholder label once drawn (null before).
    const std::shared_ptr<platform::ui::UILabel>& label() const { return label_; }

    void textChanged();
    void drawRect(const platform::ui::Rect& rect) override;
    // Scrolls with the content insets put back to zero first.
    void setContentOffset(platform::ui::Point offset, bool animated = false);

  private:
    void observe();

    std::string placeholder_;
    platform::ui::UIColor placeholderColor_;
    std::shared_ptr<platform::ui::UILabel> label_;
};

}  // namespace application
