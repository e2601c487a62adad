#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"

#include <cmath>

#include "Application/Project/Controller/Communication/CommunicationSearchResultViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "Application/UI/UIViewControllerSharedObject.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Model/UserProfile.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/ProgressOverlay.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

CommunicationUserSearchViewController::CommunicationUserSearchViewController()
    : TpvRootViewController(nullptr) {}

CommunicationUserSearchViewController::CommunicationUserSearchViewController(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent)
    : TpvRootViewController(std::move(moc)) {
    parentVC = std::move(parent);
}

void CommunicationUserSearchViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    // No URL cache stands between the app and its pages here, so a fresh form page is all the
    // screen needs: it is loaded anew each time the screen opens.
    setTitle(kTitle);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    reqContentDic = Value::dictionary({{"common", AppManager::instance().common()},
                                       {"special", AppManager::specialWithInvokeType(kFormInvokeType)}});
    showWebView();
}

void CommunicationUserSearchViewController::showWebView() {
    const Rect bounds = view()->bounds();
    const double statusBar = CommonMethod::statusBarHeightFrom7();
    webview = UIWebView::create(Rect(0, 0, bounds.size.width, bounds.size.height - 44 - statusBar));
    webview->setBackgroundColor(UIColor::clear());
    webview->setScalesPageToFit(true);
    webview->setContentMode(ContentMode::ScaleToFill);
    webview->scrollView()->setShowsVerticalScrollIndicator(false);
    webview->setDelegate(sharedAs<CommunicationUserSearchViewController>());
    view()->addSubview(webview);
    loadURL(ProjectAPI::loadUserSearchHTML5ViewWithParam(reqContentDic), *webview);
}

void CommunicationUserSearchViewController::loadURL(const std::string& url, UIWebView& webView) {
    webView.loadRequest(platform::URLRequest(url));
}

// ---- The form page ----

std::string CommunicationUserSearchViewController::commandPrefix() {
    return "http://" + platform::Settings::instance().string("formPageCommandWord") + "/?data=";
}

std::optional<Value> CommunicationUserSearchViewController::searchEnvelopeFromLink(
    const std::string& address) {
    const std::string prefix = commandPrefix();
    if (address.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const auto json = CommonMethod::decodeURLWithURL(CommonMethod::JSONStringFromURL(address));
    if (!json) return std::nullopt;
    const Value page = CommonMethod::dictionaryFromJSONString(*json);
    if (!page.isDictionary()) return std::nullopt;
    const Value& reqContent = page["ReqContent"];
    if (!reqContent.isDictionary() || !reqContent["special"].isDictionary()) return std::nullopt;
    if (!reqContent["special"]["invokeType"].isInteger()) return std::nullopt;
    if (page["data"].isNil()) return std::nullopt;
    Value envelope = CommonMethod::encapsulationReqContentWithParam(page);
    // Who searches is the app's own session, whatever the page sent back.
    envelope.set("common", AppManager::instance().common());
    return envelope;
}

bool CommunicationUserSearchViewController::webViewShouldStartLoadWithRequest(
    UIWebView&, const platform::URLRequest& request, UIWebViewNavigationType) {
    const std::string& address = request.url();
    if (address.compare(0, commandPrefix().size(), commandPrefix()) != 0) return true;
    if (auto envelope = searchEnvelopeFromLink(address)) {
        startSearch(*envelope);
    } else {
        TPV_LOG("user search: a malformed page command was ignored");
    }
    return false;
}

void CommunicationUserSearchViewController::webViewDidStartLoad(UIWebView&) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
}

void CommunicationUserSearchViewController::webViewDidFinishLoad(UIWebView&) {
    closeAsyncLoadingView();
}

void CommunicationUserSearchViewController::webViewDidFailLoadWithError(UIWebView& webView,
                                                                        const platform::URLError&) {
    webView.setHidden(true);
    showEmptyBackground();
    closeAsyncLoadingView();
}

void CommunicationUserSearchViewController::showEmptyBackground() {
    const Rect bounds = view()->bounds();
    const double w = bounds.size.width, h = bounds.size.height;
    const double H = UIScreen::mainScreen().bounds().size.height;
    const double s = std::floor(w * 0.5);
    const double d = H > 480 ? (h - s) / 2 - 80 : (h - s) / 2 - s / 4;
    if (!emptyImageView) {
        emptyImageView = std::make_shared<UIImageView>(imageNamed("pelmar_empty_background.png"));
        view()->addSubview(emptyImageView);
        emptyLabel = std::make_shared<UILabel>();
        emptyLabel->setFont(platform::graphics::Font::systemFont(16));
        emptyLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
        emptyLabel->setTextColor(UIColor::fromHex("0x676767"));
        emptyLabel->setBackgroundColor(UIColor::clear());
        emptyLabel->setText(kCannotConnect);
        view()->addSubview(emptyLabel);
    }
    emptyImageView->setFrame(Rect((w - s) / 2, std::floor(d), s, s));
    emptyLabel->setFrame(Rect(0, std::floor(d) + std::floor(s / 2) + 20, w, 30));
}

// ---- The search ----

void CommunicationUserSearchViewController::startSearch(const Value& envelope) {
    Value special = envelope["special"].isDictionary() ? envelope["special"] : Value::dictionary();
    // Everything the form gives is the member's: all of it together keeps the search bound.
    if (!CommonUtils::searchTextCanBeSent(special.toJSON())) return;
    currentType = datastore::SEARCH_USER_TY;
    special.set(ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL"));
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    const std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::SEARCH_USER_TY)->fetchGets(url);
}

void CommunicationUserSearchViewController::showSearchResult() {
    auto list = std::make_shared<CommunicationSearchResultViewController>();
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}

void CommunicationUserSearchViewController::connectStarted(const std::string& url,
                                                           std::int32_t contentType) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CommunicationUserSearchViewController::connectDone(const platform::Bytes& data,
                                                        const std::string& url,
                                                        std::int32_t contentType) {
    if (contentType == datastore::SEARCH_USER_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        const std::optional<Value> reply = Value::fromJSON(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (reply && (*reply)["content"].isDictionary()) {
            auto profiles = std::make_shared<UserDataManager::ProfileList>();
            for (auto& p : CommonMethod::userProfilesFromUserList((*reply)["content"]["userList"]))
                profiles->push_back(std::make_shared<datastore::UserProfile>(std::move(p)));
            UserDataManager::defaultManager()->setUserProfiles(profiles);
            showSearchResult();
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void CommunicationUserSearchViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

// ---- Search under a progress overlay ----

void CommunicationUserSearchViewController::doSearchWithDescribe(const std::string& label,
                                                                 const Value& param) {
    std::weak_ptr<CommunicationUserSearchViewController> weak =
        sharedAs<CommunicationUserSearchViewController>();
    showProgressWithLabel(
        label,
        [weak, param] {
            auto self = weak.lock();
            return self && self->searchWithParam(param);
        },
        [weak](bool found) {
            if (auto self = weak.lock(); self && found) self->showSearchResult();
        });
}

void CommunicationUserSearchViewController::showProgressWithLabel(
    const std::string& label, std::function<bool()> task, std::function<void(bool)> completion) {
    if (!task) return;
    SharedObject::showProgressWithLabel(
        sharedAs<CommunicationUserSearchViewController>(), label,
        [task](ProgressOverlay&) { return Value(task()); },
        [completion](const Value& result) {
            if (completion) completion(result.boolValue());
        });
}

}  // namespace application
