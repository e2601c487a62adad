#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvWebViewController.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

namespace {

std::shared_ptr<TpvWebViewController> open(const TpvCommonUtils::ParentNav& parent,
                                           const std::string& title, const std::string& url,
                                           std::shared_ptr<TpvWebViewController> screen) {
    screen->urlStr = url;
    screen->setTitle(title);
    TpvCommonUtils::presentWebViewController(screen, parent);
    return screen;
}

}  // namespace

std::shared_ptr<TpvWebViewController> TpvCommonUtils::openWebView(const ParentNav& parent,
                                                                  const std::string& title,
                                                                  const std::string& url,
                                                                  bool close, bool navigation,
                                                                  bool home) {
    return open(parent, title, url,
                std::make_shared<TpvWebViewController>(close, navigation, home, false));
}

std::shared_ptr<TpvWebViewController> TpvCommonUtils::openWebView(const ParentNav& parent,
                                                                  const std::string& title,
                                                                  const std::string& url,
                                                                  bool close, bool navigation,
                                                                  bool block, bool home) {
    return open(parent, title, url,
                std::make_shared<TpvWebViewController>(close, navigation, block, home, false));
}

std::shared_ptr<TpvWebViewController> TpvCommonUtils::openLocalWebView(const ParentNav& parent,
                                                                       const std::string& title,
                                                                       const std::string& path,
                                                                       bool close, bool navigation,
                                                                       bool home) {
    return open(parent, title, path,
                std::make_shared<TpvWebViewController>(close, navigation, home, true));
}

std::shared_ptr<TpvWebViewController> TpvCommonUtils::openLocalWebView(const ParentNav& parent,
                                                                       const std::string& title,
                                                                       const std::string& path,
                                                                       bool close, bool navigation,
                                                                       bool block, bool home) {
    return open(parent, title, path,
                std::make_shared<TpvWebViewController>(close, navigation, block, home, true));
}

void TpvCommonUtils::presentWebViewController(const std::shared_ptr<TpvWebViewController>& screen,
                                              const ParentNav& parent) {
    if (!parent) return;
    auto nav = TpvNavigationController::initWithRootViewController(screen);
    parent->presentViewController(nav, true);
}

void TpvCommonUtils::clearWebViewCookies() { platform::ui::UIWebView::clearCookies(); }

}  // namespace tpvlib
