/*
 * Puts one document on screen in a web view and leaves the loading to a ZipPackagePage.
 * viewDidLoad makes the package helper first, then addSubViews creates the web view and has the
 * helper prepare it, and only then does the helper open the address. The helper reaches back
 * through a weak pointer and a getter, so it asks for the web view when it needs one.
 */
#include "Application/Project/Controller/Business/BusinessItemCellDetailWebViewController.h"

#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIWebView.h"

namespace application {

using namespace platform::ui;
using training::ZipPackagePage;

BusinessItemCellDetailWebViewController::BusinessItemCellDetailWebViewController(
    std::optional<std::string> url, std::string title)
    : TpvRootViewController(nullptr), url_(std::move(url)), title_(std::move(title)) {}

// Clears the delegate because the web view can be held elsewhere and outlive the page. The pointer
// is still null when viewDidLoad has not run.
BusinessItemCellDetailWebViewController::~BusinessItemCellDetailWebViewController() {
    if (webview_) webview_->setDelegate({});
}

void BusinessItemCellDetailWebViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(title_);

    // Lent without keeping the page alive: a download that ends after the page went finds
    // nothing to touch.
    std::weak_ptr<BusinessItemCellDetailWebViewController> weak =
        sharedAs<BusinessItemCellDetailWebViewController>();
    package_ = std::make_shared<ZipPackagePage>(ZipPackagePage::screenHost(
        weak, [weak]() -> std::shared_ptr<UIWebView> {
            auto page = weak.lock();
            return page ? page->webview_ : nullptr;
        }));

    addSubViews();
    package_->open(ZipPackagePage::Form::SummaryOrDocument, url_);
}

void BusinessItemCellDetailWebViewController::addSubViews() {
    // In a 568 point view with a 20 point status bar the web view is 568 - 44 - 20 = 504 high;
    // when is7System() is false the bar counts as 0 and the height is 524.
    double statusBar = 0;
    if (CommonMethod::is7System())
        statusBar =
            static_cast<int>(UIApplication::sharedApplication().statusBarFrame().size.height);
    const Size v = view()->frame().size;
    webview_ = UIWebView::create(Rect(0, 0, v.width, v.height - 44 - statusBar));
    package_->prepareWebView(*webview_);
    webview_->setScalesPageToFit(true);
    webview_->setBackgroundColor(UIColor::clear());
    webview_->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview_);
}

}  // namespace application
