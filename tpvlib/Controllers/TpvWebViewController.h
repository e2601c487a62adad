#pragma once
// TpvWebViewController: the framework's in-app browser. It shows one remote page (or one local
// HTML file) in a web view, with an optional close button in the navigation bar and an
// optional bottom toolbar whose previous and next buttons follow the pages visited. The
// openers of TpvCommonUtils make it and present it modally inside a TpvNavigationController.
//
// Remote addresses: spaces are dropped, an address without "http://" or "https://" gets
// "http://" in front (an https address keeps its scheme), the rest is percent-escaped as a
// whole URL; the request ignores the local cache and gives up after 20 s. An empty address
// loads nothing.
//
// The history of the toolbar is the screen's own: every page that finished loading in this
// screen, with the previous and next buttons moving through it. Main thread only; create with
// std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIBarButtonItem;
class UINavigationController;
class UIToolbar;
}  // namespace platform::ui

namespace tpvlib {

class TpvWebViewController : public TpvRootViewController, public platform::ui::UIWebViewDelegate {
  public:
    static constexpr double kRequestTimeout = 20;

    // The home-button flag is accepted for the callers and not used.
    TpvWebViewController(bool needCloseButton, bool needNavigation, bool needHomeButton,
                         bool isLocal);
    TpvWebViewController(bool needCloseButton, bool needNavigation, bool blockViewWhenLoading,
                         bool needHomeButton, bool isLocal);
    ~TpvWebViewController() override;

    // The address a remote page is asked for, from what the caller gave (see above); empty
    // when there is nothing to load.
    static std::string remoteAddress(const std::string& urlStr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;

    // Close: stops loading, takes the page away and dismisses the modal screen.
    void back() override;
    void navigationBack();
    void navigationForward();
    void refresh();
    void stop();
    void hideToolbar();
    void showToolbar();

    void webViewDidStartLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView& webView,
                                     const platform::URLError& error) override;
    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&, const platform::URLRequest&,
                                           platform::ui::UIWebViewNavigationType) override {
        return true;
    }

    // Made on first use.
    const std::shared_ptr<platform::ui::UIWebView>& webView();

    std::string urlStr;
    std::shared_ptr<platform::ui::UIToolbar> toolbar;
    std::shared_ptr<platform::ui::UIBarButtonItem> preBtn;
    std::shared_ptr<platform::ui::UIBarButtonItem> nextBtn;
    bool needCloseButton = false;
    bool needNavigationButtons = false;
    bool blockViewWhenLoading = false;
    bool isLocal = false;

    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < history_.size(); }

  private:
    void loadFromHistory();

    std::shared_ptr<platform::ui::UIWebView> webView_;
    std::vector<platform::URLRequest> history_;
    std::size_t historyIndex_ = 0;
    bool movingInHistory_ = false;
};

}  // namespace tpvlib
