#pragma once
// ContentView: a white box with rounded corners and a soft shadow that shows an HTML text in a
// web view filling it (2 points in from the left, 10 down).

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWebView.h"

namespace application {

class ContentView : public platform::ui::UIView, public platform::ui::UIWebViewDelegate {
  public:
    static constexpr double kCornerRadius = 4;
    static constexpr double kShadowOpacity = 0.7;
    static constexpr double kShadowRadius = 1;

    explicit ContentView(const platform::ui::Rect& frame);
    // initWithFrame:
    static std::shared_ptr<ContentView> create(const platform::ui::Rect& frame);
    // initWithFrame:andContent:
    static std::shared_ptr<ContentView> create(const platform::ui::Rect& frame,
                                               const std::string& html);

    const std::shared_ptr<platform::ui::UIWebView>& wv() const { return wv_; }
    // Kept for the owner; the view does not show it.
    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }

    void addTextViewWithContent(const std::string& html);
    void loadURL(const std::string& address, platform::ui::UIWebView& webView);
    void drawRadius();

    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;

  private:
    std::shared_ptr<platform::ui::UIWebView> wv_;
    std::string content_;
};

}  // namespace application
