#include "Application/Project/Utils/ContentWebView.h"

#include <cstdio>
#include <string>

#include "platform/uikit/UIApplication.h"

namespace application {

ContentWebView::ContentWebView(const platform::ui::Rect& frame) : UIWebView(frame) {}

std::shared_ptr<ContentWebView> ContentWebView::create(const platform::ui::Rect& frame) {
    auto view = std::make_shared<ContentWebView>(frame);
    view->build();
    view->webViewDidFinishLoad(*view);
    return view;
}

void ContentWebView::webViewDidFinishLoad(platform::ui::UIWebView& webView) {
    platform::ui::UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(false);
    char script[128];
    std::snprintf(script, sizeof script,
                  "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '%f%%'",
                  kTextSizePercent);
    webView.stringByEvaluatingJavaScriptFromString(script);
}

}  // namespace application
