#include "Application/Project/Controller/AloneMarketing/MarketingLibraryPages.h"

#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"

namespace application {

using namespace platform::ui;
using training::ZipPackagePage;

namespace {

std::optional<std::string> textOf(const platform::Value& v) {
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// ---- Web policy of the plain pages ----

bool LibraryWebPolicy::isWebAddress(const std::string& address) {
    const std::string head = lower(address.substr(0, 8));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool LibraryWebPolicy::webViewShouldStartLoadWithRequest(UIWebView&,
                                                         const platform::URLRequest& request,
                                                         UIWebViewNavigationType) {
    return isWebAddress(request.url());
}

void LibraryWebPolicy::loadAddress(const std::optional<std::string>& address, UIWebView& webView) {
    if (!address || address->empty()) return;
    const std::string escaped = platform::strings::percentEscape(*address);
    if (!isWebAddress(escaped)) return;
    webView.loadRequest(platform::URLRequest(escaped));
}

// ---- Summary page ----

SummaryViewController::SummaryViewController(const datastore::ChildSubCategory& node, bool bottom)
    : TpvRootViewController(nullptr),
      url(textOf(node.param(8))),
      pageTitle(textOf(node.param(3)).value_or("")),
      showBottom(bottom) {}

SummaryViewController::~SummaryViewController() {
    if (webview) webview->setDelegate({});
}

void SummaryViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(pageTitle);

    // Lent without keeping the page alive: a download that ends after the page went finds
    // nothing to touch.
    std::weak_ptr<SummaryViewController> weak = sharedAs<SummaryViewController>();
    package = std::make_shared<ZipPackagePage>(ZipPackagePage::screenHost(
        weak, [weak]() -> std::shared_ptr<UIWebView> {
            auto page = weak.lock();
            return page ? page->webview : nullptr;
        }));

    addSubViews();
    package->open(ZipPackagePage::Form::Summary, url);
}

void SummaryViewController::addSubViews() {
    double statusBar = 0;
    if (CommonMethod::is7System())
        statusBar =
            static_cast<int>(UIApplication::sharedApplication().statusBarFrame().size.height);
    const Size v = view()->frame().size;
    const double height = v.height - 44 - statusBar - (showBottom ? 44 : 0);
    webview = UIWebView::create(Rect(0, 0, v.width, height));
    package->prepareWebView(*webview);
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview);
}

// ---- Plain pages ----

void LibraryPlainPage::addWebview(UIView& view, double reservedHeight) {
    webview = UIWebView::create(view.bounds());
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setContentMode(ContentMode::ScaleToFill);
    const auto screen = GlobalInfo::getDeviceSize();
    webview->setFrame(Rect(0, 0, screen.width, screen.height - reservedHeight));
    webview->setDelegate(policy_);
    view.addSubview(webview);
}

CaseDetailViewController::CaseDetailViewController(std::optional<std::string> address,
                                                   std::string title)
    : TpvRootViewController(nullptr), url(std::move(address)), navTitle(std::move(title)) {}

void CaseDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(navTitle);
    addWebview();
}

void CaseDetailViewController::addWebview() { LibraryPlainPage::addWebview(*view(), 20 + 44); }

void CaseDetailViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    if (webview) LibraryWebPolicy::loadAddress(url, *webview);
}

ExecuteContentViewController::ExecuteContentViewController(std::optional<std::string> address,
                                                           std::string title)
    : TpvRootViewController(nullptr), url(std::move(address)), pageTitle(std::move(title)) {}

void ExecuteContentViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    addWebview();
    setTitle(pageTitle);
}

void ExecuteContentViewController::addWebview() { LibraryPlainPage::addWebview(*view(), 20 + 44); }

void ExecuteContentViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    if (webview) LibraryWebPolicy::loadAddress(url, *webview);
}

GuideViewController::GuideViewController(std::shared_ptr<datastore::ChildSubCategory> node)
    : rootCate(std::move(node)) {}

void GuideViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    addWebview();
}

void GuideViewController::addWebview() { LibraryPlainPage::addWebview(*view(), 44 + 20 + 44); }

void GuideViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (webview && rootCate) LibraryWebPolicy::loadAddress(textOf(rootCate->param(8)), *webview);
}

}  // namespace application
