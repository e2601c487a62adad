#include "platform/uikit/UIWebView.h"

#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

namespace platform::ui {

namespace {
UIWebView::EngineFactory& engineFactory() {
    static UIWebView::EngineFactory factory;
    return factory;
}
UIWebView::CookieClearer& cookieClearer() {
    static UIWebView::CookieClearer clearer;
    return clearer;
}
UIWebView::ResponseCacheClearer& responseCacheClearer() {
    static UIWebView::ResponseCacheClearer clearer;
    return clearer;
}
}  // namespace

void UIWebView::setEngineFactory(EngineFactory factory) { engineFactory() = std::move(factory); }

void UIWebView::setCookieClearer(CookieClearer clearer) { cookieClearer() = std::move(clearer); }

void UIWebView::clearCookies() {
    if (cookieClearer()) cookieClearer()();
}

void UIWebView::setResponseCacheClearer(ResponseCacheClearer clearer) {
    responseCacheClearer() = std::move(clearer);
}

void UIWebView::removeAllCachedResponses() {
    if (responseCacheClearer()) responseCacheClearer()();
}

UIWebView::UIWebView() : UIWebView(Rect()) {}

UIWebView::UIWebView(const Rect& frame) : UIView(frame) {
    scrollView_ = std::make_shared<UIScrollView>(Rect(Point{0, 0}, frame.size));
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
}

UIWebView::~UIWebView() {
    if (isFirstResponder()) UIKeyboard::textInputResignedFirstResponder();
    // The engine may still report into this view while it is taken down.
    if (engine_) engine_->stop();
    engine_.reset();
}

std::shared_ptr<UIWebView> UIWebView::create(const Rect& frame) {
    auto view = std::make_shared<UIWebView>(frame);
    view->build();
    return view;
}

void UIWebView::build() {
    if (built_) return;
    // The scroll view can only join the tree once this view is owned by a shared pointer.
    if (weak_from_this().expired()) return;
    built_ = true;
    addSubview(scrollView_);
    if (engineFactory()) engine_ = engineFactory()(*this);
}

void UIWebView::didMoveToWindow() {
    // A page that leaves the screen takes no more keys.
    if (!window() && isFirstResponder()) resignFirstResponder();
}

void UIWebView::pageEditingBegan(UIReturnKeyType returnKey) {
    returnKey_ = returnKey;
    editingPage_ = true;
    if (!becomeFirstResponder()) editingPage_ = isFirstResponder();
}

void UIWebView::pageEditingEnded() {
    editingPage_ = false;
    if (!isFirstResponder()) return;
    pageEnded_ = true;
    resignFirstResponder();
    pageEnded_ = false;
}

void UIWebView::didBecomeFirstResponder() {
    if (editingPage_) UIKeyboard::textInputBecameFirstResponder();
}

bool UIWebView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!UIResponder::resignFirstResponder()) return false;
    // The focus went elsewhere: the page's field loses it too, and its keyboard goes (unless
    // another input takes it over).
    if (editingPage_ && !pageEnded_ && engine_) engine_->endEditing();
    editingPage_ = false;
    UIKeyboard::textInputResignedFirstResponder();
    return true;
}

void UIWebView::insertText(const std::string& text) {
    if (editingPage_ && engine_) engine_->insertText(text);
}

void UIWebView::deleteBackward() {
    if (editingPage_ && engine_) engine_->deleteBackward();
}

void UIWebView::pressReturnKey() {
    if (editingPage_ && engine_) engine_->pressReturnKey();
}

std::shared_ptr<UIScrollView> UIWebView::scrollView() {
    build();
    return scrollView_;
}

bool UIWebView::start(Load load, bool toEngine) {
    build();
    // The delegate may be the screen that is being closed; hold it for the call only.
    if (auto d = delegate()) {
        if (!d->webViewShouldStartLoadWithRequest(*this, load.request, load.navigationType))
            return false;
    }
    request_ = load.request;
    current_ = load;
    loading_ = true;
    loads_.push_back(load);
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (toEngine && engine_ && loading_) engine_->load(load.request, load.html, load.baseURL);
    return true;
}

void UIWebView::loadRequest(const URLRequest& request) {
    start(Load{request, std::nullopt, std::nullopt, UIWebViewNavigationType::Other});
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    URLRequest request(baseURL && !baseURL->empty() ? *baseURL : std::string("about:blank"));
    start(Load{request, html, baseURL, UIWebViewNavigationType::Other});
}

void UIWebView::reload() {
    if (!current_) return;
    Load again = *current_;
    again.navigationType = UIWebViewNavigationType::Reload;
    start(std::move(again));
}

void UIWebView::stopLoading() {
    loading_ = false;
    if (engine_) engine_->stop();
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    if (engine_) return engine_->evaluate(script);
    return scriptResponder_ ? scriptResponder_(script) : std::string();
}

void UIWebView::finishLoad() {
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::failLoad(const URLError& error) {
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

bool UIWebView::followLink(const URLRequest& request, UIWebViewNavigationType type) {
    return start(Load{request, std::nullopt, std::nullopt, type});
}

}  // namespace platform::ui

namespace platform::ui {

bool UIWebView::engineShouldNavigate(const URLRequest& request, UIWebViewNavigationType type) {
    return start(Load{request, std::nullopt, std::nullopt, type}, false);
}

}  // namespace platform::ui
