#include "Application/Project/Controller/OA/OADetailViewController.h"

#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "Application/Project/Controller/OA/OfficeHost.h"
#include "Application/Project/Controller/OA/OfficeLogin.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

OADetailViewController::OADetailViewController(std::weak_ptr<OfficeHost> parentVC)
    : TpvRootViewController(nullptr), parentVC_(std::move(parentVC)) {}

OADetailViewController::~OADetailViewController() {
    UIUtils::closeActivityView();
    if (webView) {
        webView->setDelegate({});
        webView->stopLoading();
    }
}

void OADetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7.0) {
        Rect f = view()->frame();
        f.origin.y -= 20;
        view()->setFrame(f);
    }
}

void OADetailViewController::viewDidAppear(bool animated) {
    TpvRootViewController::viewDidAppear(animated);
    const AppManager& manager = AppManager::instance();
    startLogin(manager.OAUser(), manager.OAPswd());
}

bool OADetailViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

void OADetailViewController::goOAMenu() {
    const AppManager& manager = AppManager::instance();
    startLogin(manager.OAUser(), manager.OAPswd());
}

void OADetailViewController::startLogin(const std::optional<std::string>& user,
                                        const std::optional<std::string>& password) {
    OfficeLogin::send(*this, user.value_or(""), password.value_or(""));
}

void OADetailViewController::bringToFront() {
    strUrl = OfficeLogin::portalURL(sessionKey);
    setTitle(kTitle);
    needBackImag = false;

    std::weak_ptr<OADetailViewController> weak = sharedAs<OADetailViewController>();
    auto home = UIButton::buttonWithType(UIButtonType::Custom);
    home->setFrame(Rect(0, 0, 24, 24));
    home->setImage(imageNamed("oaHome.png"), UIControlStateNormal);
    home->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->goOAMenu();
        },
        UIControlEventTouchUpInside);
    if (auto parent = parentVC_.lock()) {
        if (auto item = parent->officeNavigationItem())
            item->setRightBarButtonItem(UIBarButtonItem::withCustomView(home));
    }

    auto& app = UIApplication::sharedApplication();
    Rect windowFrame = view()->bounds();
    if (auto window = app.keyWindow()) windowFrame = window->bounds();
    const double statusBar = app.statusBarFrame().size.height;
    auto page = UIWebView::create(
        Rect(0, 0, windowFrame.size.width, windowFrame.size.height - 48 - 44 - statusBar));
    page->setBackgroundColor(UIColor::whiteColor());
    page->setOpaque(false);
    page->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    page->setDelegate(weak);
    page->setScalesPageToFit(true);
    page->setUserInteractionEnabled(true);
    if (webView) {
        webView->setDelegate({});
        webView->stopLoading();
        webView->removeFromSuperview();
    }
    webView = page;
    webView->loadRequest(platform::URLRequest(strUrl));
    view()->addSubview(webView);
}

void OADetailViewController::webViewDidStartLoad(UIWebView&) {
    UIUtils::showActivityView(view(), TpvTextPool::textForKey("loadingTitle"));
}

void OADetailViewController::webViewDidFinishLoad(UIWebView&) { UIUtils::closeActivityView(); }

void OADetailViewController::webViewDidFailLoadWithError(UIWebView&, const platform::URLError&) {
    UIUtils::closeActivityView();
}

void OADetailViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t type) {
    if (type == datastore::OA_LOGIN_TY) {
        if (auto reply = OfficeLogin::jsonReply(data)) {
            sessionKey = OfficeLogin::sessionKey(*reply);
            bringToFront();
        } else {
            htmlView = showOfficePage(*view(), data);
        }
    }
    TpvRootViewController::connectDone(data, url, type);
}

void OADetailViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
