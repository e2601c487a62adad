#pragma once
// ContentWebView: a web view that shows its page's text at twice the size. As soon as it is
// made, and whenever it is told that a page has finished loading (it answers the web view
// delegate's call, for itself or for another web view), it hides the network activity
// indicator and sets the text size adjustment of that view's page to 200 %. No screen makes
// one yet.

#include <memory>

#include "platform/uikit/UIWebView.h"

namespace application {

class ContentWebView : public platform::ui::UIWebView, public platform::ui::UIWebViewDelegate {
  public:
    static constexpr double kTextSizePercent = 200.0;

    explicit ContentWebView(const platform::ui::Rect& frame);
    // initWithFrame: the view, which then runs webViewDidFinishLoad with itself.
    static std::shared_ptr<ContentWebView> create(const platform::ui::Rect& frame);

    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
};

}  // namespace application
