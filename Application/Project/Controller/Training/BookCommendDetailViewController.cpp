#include "Application/Project/Controller/Training/BookCommendDetailViewController.h"

#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIWebView.h"

namespace training {

using namespace platform::ui;

BookCommendDetailViewController::BookCommendDetailViewController(Context moc,
                                                                 std::optional<std::string> url)
    : TpvRootViewController(std::move(moc)), url_(std::move(url)) {}

BookCommendDetailViewController::~BookCommendDetailViewController() {
    if (webview_) webview_->setDelegate({});
}

void BookCommendDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(kTitle);

    // The page lends the procedure its loading bar, banner and web view, without keeping the
    // page alive: a download that ends after the page went still finds its way.
    std::weak_ptr<BookCommendDetailViewController> weak =
        std::static_pointer_cast<BookCommendDetailViewController>(shared_from_this());
    package_ = std::make_shared<ZipPackagePage>(ZipPackagePage::screenHost(
        weak, [weak]() -> std::shared_ptr<UIWebView> {
            auto page = weak.lock();
            return page ? page->webview_ : nullptr;
        }));

    Rect bounds = view()->bounds();
    webview_ = UIWebView::create(
        Rect(0, 0, bounds.size.width, bounds.size.height - 44 - UIApplication::kStatusBarHeight));
    package_->prepareWebView(*webview_);
    webview_->setScalesPageToFit(true);
    webview_->setBackgroundColor(UIColor::clear());
    webview_->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview_);
}

void BookCommendDetailViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    package_->openPackage(url_);
}

}  // namespace training
