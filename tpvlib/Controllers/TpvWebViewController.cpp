/*
 * Shows a page in a web view and keeps its own list of finished pages for the previous and next
 * buttons. viewDidLoad builds the buttons, and viewWillAppear turns urlStr into a request and
 * loads it. From there the web view's callbacks drive the loading panel, the network indicator and
 * the history. history_, historyIndex_ and movingInHistory_ work together: moving through the list
 * sets the flag before loading, and the finish or failure callback clears it.
 */
#include "tpvlib/Controllers/TpvWebViewController.h"

#include <algorithm>

#include "platform/foundation/Strings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIToolbar.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace tpvlib {

using namespace platform::ui;

namespace {

constexpr std::int64_t kWebViewTag = 1;
constexpr std::int64_t kToolbarTag = 100;
constexpr double kToolbarSpace = 41;

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
        return p == std::tolower(static_cast<unsigned char>(t));
    });
}

void setNetworkIndicator(bool visible) {
    UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(visible);
}

}  // namespace

// This form leaves blockViewWhenLoading at false; the longer one lets the caller set it.
TpvWebViewController::TpvWebViewController(bool close, bool navigation, bool, bool local)
    : TpvRootViewController(nullptr),
      needCloseButton(close),
      needNavigationButtons(navigation),
      isLocal(local) {}

TpvWebViewController::TpvWebViewController(bool close, bool navigation, bool block, bool,
                                           bool local)
    : TpvRootViewController(nullptr),
      needCloseButton(close),
      needNavigationButtons(navigation),
      blockViewWhenLoading(block),
      isLocal(local) {}

TpvWebViewController::~TpvWebViewController() {
    if (webView_) {
        // The delegate goes first, so that stopping the load cannot call back into an object being
        // destroyed.
        webView_->setDelegate({});
        webView_->stopLoading();
    }
}

std::string TpvWebViewController::remoteAddress(const std::string& given) {
    std::string address;
    std::copy_if(given.begin(), given.end(), std::back_inserter(address),
                 [](char c) { return c != ' '; });
    if (address.empty()) return address;
    // Only an address without a web scheme gets one: "https://" must stay as it is.
    if (!startsWithNoCase(address, "http://") && !startsWithNoCase(address, "https://")) {
        address = "http://" + address;
    }
    return platform::strings::percentEscape(address);
}

const std::shared_ptr<UIWebView>& TpvWebViewController::webView() {
    if (!webView_) {
        const Rect b = view()->bounds();
        // Leaves a strip free for the toolbar: of 460 points the page gets 419.
        const double height = needNavigationButtons ? b.size.height - kToolbarSpace : b.size.height;
        webView_ = UIWebView::create(Rect(0, 0, b.size.width, height));
        webView_->setTag(kWebViewTag);
        webView_->setUserInteractionEnabled(true);
        webView_->setBackgroundColor(UIColor::whiteColor());
        webView_->setOpaque(false);
        webView_->setDelegate(sharedAs<TpvWebViewController>());
    }
    return webView_;
}

void TpvWebViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    std::weak_ptr<TpvWebViewController> weak = sharedAs<TpvWebViewController>();
    if (needCloseButton) {
        // The closure holds the screen weakly, since the button it belongs to is part of the
        // screen.
        addRightBarButtonWithTitle(TpvTextPool::textForKey("closeTitle"), weak, [weak] {
            if (auto self = weak.lock()) self->back();
        });
    }
    if (!needNavigationButtons) return;

    toolbar = std::make_shared<UIToolbar>(Rect(0, 375, view()->frame().size.width, 20));
    toolbar->setTag(kToolbarTag);
    toolbar->setBarStyle(UIBarStyle::Default);
    toolbar->setTintColor(UIColor::fromRGB8(54, 120, 181));
    toolbar->sizeToFit();

    // Both buttons differ only in text key and action, so the action is passed as a member pointer
    // and called on the screen if it still exists.
    auto makeButton = [&](const char* key, void (TpvWebViewController::*action)()) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(TpvTextPool::textForKey(key), UIControlStateNormal);
        button->titleLabel()->setFont(TpvCommonUtils::boldFontWithSize(15));
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::white(2.0 / 3.0), UIControlStateDisabled);
        button->setShowsTouchWhenHighlighted(true);
        button->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
        button->sizeToFit();
        auto item = UIBarButtonItem::withCustomView(button);
        // Nothing has been visited yet; webViewDidFinishLoad enables the buttons once the history
        // allows it.
        item->setEnabled(false);
        return item;
    };
    preBtn = makeButton("prePageTitle", &TpvWebViewController::navigationBack);
    nextBtn = makeButton("nextPageTitle", &TpvWebViewController::navigationForward);
    auto space = [] {
        return UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FlexibleSpace, {}, {});
    };
    toolbar->setItems({preBtn, space(), space(), nextBtn});
    toolbar->setHidden(false);
    view()->addSubview(toolbar);
}

void TpvWebViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    std::optional<platform::URLRequest> request;
    // A local path is escaped but keeps its spaces, which may be part of the file name. Each
    // appearance loads urlStr again, whichever page was showing before.
    if (isLocal) {
        request = platform::URLRequest("file://" + platform::strings::percentEscape(urlStr));
    } else if (!urlStr.empty()) {
        urlStr.erase(std::remove(urlStr.begin(), urlStr.end(), ' '), urlStr.end());
        request = platform::URLRequest(remoteAddress(urlStr), kRequestTimeout);
        // The page as the server has it now, never a copy kept from an earlier visit.
        request->setCachePolicy(platform::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    }
    auto& page = webView();
    view()->addSubview(page);
    // With an empty remote address the blank web view is still put up, but nothing is loaded.
    if (request) page->loadRequest(*request);
}

bool TpvWebViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

void TpvWebViewController::back() {
    // Switched off here as well, because closing may cut a load short before a callback does it.
    setNetworkIndicator(false);
    if (webView_) {
        webView_->stopLoading();
        webView_->removeFromSuperview();
    }
    dismissViewControllerAnimated(true);
    closeAsyncLoadingView();
}

void TpvWebViewController::loadFromHistory() {
    // Tells webViewDidFinishLoad that this page is already in the list. The caller has moved
    // historyIndex_ to a valid entry beforehand.
    movingInHistory_ = true;
    webView()->loadRequest(history_[historyIndex_]);
}

void TpvWebViewController::navigationBack() {
    // The index is unsigned, so stepping back from 0 would wrap round to a huge value.
    if (!canGoBack()) return;
    --historyIndex_;
    loadFromHistory();
}

void TpvWebViewController::navigationForward() {
    if (!canGoForward()) return;
    ++historyIndex_;
    loadFromHistory();
}

void TpvWebViewController::refresh() {
    if (webView_) webView_->reload();
}

void TpvWebViewController::stop() {
    if (webView_) webView_->stopLoading();
}

void TpvWebViewController::hideToolbar() {
    if (toolbar) toolbar->setHidden(true);
    webView()->setFrame(Rect(0, 0, 320, 420));
}

void TpvWebViewController::showToolbar() {
    if (toolbar) toolbar->setHidden(false);
    webView()->setFrame(Rect(0, 0, 320, 380));
}

void TpvWebViewController::webViewDidStartLoad(UIWebView&) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), blockViewWhenLoading);
    setNetworkIndicator(true);
}

// Records the page unless it came from the history or has the same address as the current entry,
// as after a reload. With pages A, B, C and the index on B, finishing D leaves A, B, D and the
// index at 2.
void TpvWebViewController::webViewDidFinishLoad(UIWebView& page) {
    if (page.request()) {
        if (movingInHistory_) {
            movingInHistory_ = false;
        } else if (history_.empty() || history_[historyIndex_].url() != page.request()->url()) {
            // A new page: whatever lay ahead of the current one is gone.
            if (!history_.empty()) history_.resize(historyIndex_ + 1);
            history_.push_back(*page.request());
            historyIndex_ = history_.size() - 1;
        }
    }
    // Updated after the history, whose index and size decide both states. The buttons are missing
    // when no toolbar was asked for.
    if (preBtn) preBtn->setEnabled(canGoBack());
    if (nextBtn) nextBtn->setEnabled(canGoForward());
    closeAsyncLoadingView();
    setNetworkIndicator(false);
}

void TpvWebViewController::webViewDidFailLoadWithError(UIWebView&, const platform::URLError&) {
    // Left set, the flag would make the next page that loads count as a history move and go
    // unrecorded.
    movingInHistory_ = false;
    closeAsyncLoadingView();
    setNetworkIndicator(false);
}

}  // namespace tpvlib
