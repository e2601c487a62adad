#include "Application/Block/FrameworkElements/Widgets/ContentView.h"

#include "platform/foundation/URLRequest.h"
#include "platform/uikit/CALayer.h"

using namespace platform::ui;

namespace application {

ContentView::ContentView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    drawRadius();
}

std::shared_ptr<ContentView> ContentView::create(const Rect& frame) {
    return std::make_shared<ContentView>(frame);
}

std::shared_ptr<ContentView> ContentView::create(const Rect& frame, const std::string& html) {
    auto view = create(frame);
    view->addTextViewWithContent(html);
    return view;
}

void ContentView::addTextViewWithContent(const std::string& html) {
    Size size = bounds().size;
    wv_ = UIWebView::create(Rect(2, 10, size.width - 2, size.height));
    wv_->setBackgroundColor(UIColor::clear());
    wv_->setScalesPageToFit(true);
    wv_->setContentMode(ContentMode::ScaleToFill);
    wv_->setDelegate(std::static_pointer_cast<ContentView>(shared_from_this()));
    addSubview(wv_);
    wv_->loadHTMLString(html, std::nullopt);
}

void ContentView::loadURL(const std::string& address, UIWebView& webView) {
    webView.loadRequest(platform::URLRequest(address));
}

void ContentView::drawRadius() {
    layer().setCornerRadius(kCornerRadius);
    layer().setShadowColor(UIColor::white(1.0 / 3.0));
    layer().setShadowOpacity(kShadowOpacity);
    layer().setShadowOffset(Size{0, 0});
    layer().setShadowRadius(kShadowRadius);
}

void ContentView::webViewDidFinishLoad(UIWebView&) {}

}  // namespace application
