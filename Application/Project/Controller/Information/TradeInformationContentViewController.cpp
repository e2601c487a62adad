#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"

#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;

namespace {

std::optional<std::string> ftpOnly(const std::optional<std::string>& url) {
    if (url && url->rfind("ftp", 0) == 0) return url;
    return std::nullopt;
}

std::string counter(const char* label, std::int32_t n) { return label + std::to_string(n); }

}  // namespace

TradeInformationContentViewController::TradeInformationContentViewController(
    Context moc, std::optional<std::string> url, std::int32_t infoID, std::string title)
    : TpvRootViewController(std::move(moc)),
      infoID(infoID),
      url(ftpOnly(url)),
      shareTitle(std::move(title)) {}

std::shared_ptr<TradeInformationContentViewController>
TradeInformationContentViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&,
    const std::optional<std::string>& url,
    const std::shared_ptr<datastore::InformationList>& information) {
    return std::make_shared<TradeInformationContentViewController>(
        std::move(moc), url, information ? information->informationID() : 0, kTitle);
}

std::shared_ptr<TradeInformationContentViewController>
TradeInformationContentViewController::create(Context moc,
                                              const std::shared_ptr<tpvlib::TpvRootViewController>&,
                                              const std::optional<std::string>& url,
                                              std::int32_t informationID) {
    return std::make_shared<TradeInformationContentViewController>(std::move(moc), url,
                                                                   informationID, kTitle);
}

std::shared_ptr<TradeInformationContentViewController>
TradeInformationContentViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&,
    const std::optional<std::string>& url, const std::string& title,
    const std::shared_ptr<datastore::InformationList>& information) {
    return std::make_shared<TradeInformationContentViewController>(
        std::move(moc), url, information ? information->informationID() : 0, title);
}

std::shared_ptr<TradeInformationContentViewController>
TradeInformationContentViewController::create(Context moc,
                                              const std::shared_ptr<tpvlib::TpvRootViewController>&,
                                              const std::optional<std::string>& url,
                                              const std::string& title,
                                              std::int32_t informationID) {
    return std::make_shared<TradeInformationContentViewController>(std::move(moc), url,
                                                                   informationID, title);
}

void TradeInformationContentViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(kTitle);
    addSubViews();
    showPackage();
    fetchContentFromMOC();
    updateLabelTexts();
}

void TradeInformationContentViewController::configureMOCFetchConditions() {
    entityName = datastore::InformationList::kEntityName;
    predicate = platform::FetchRequest::equals("informationID", infoID);
    descriptors = {{"informationID", true}};
}

void TradeInformationContentViewController::addSubViews() {
    double statusBar = 0;
    if (CommonMethod::is7System())
        statusBar =
            static_cast<int>(UIApplication::sharedApplication().statusBarFrame().size.height);
    const Size v = view()->frame().size;
    webview = std::make_shared<UIWebView>(Rect(0, 0, v.width, v.height - 44 - 44 - statusBar));
    webview->setDelegate(sharedAs<TradeInformationContentViewController>());
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setAllowsInlineMediaPlayback(true);
    webview->setMediaPlaybackRequiresUserAction(false);
    webview->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview);

    std::weak_ptr<TradeInformationContentViewController> weak =
        sharedAs<TradeInformationContentViewController>();
    package = std::make_shared<training::ZipPackagePage>(training::ZipPackagePage::screenHost(
        weak, [weak]() -> std::shared_ptr<UIWebView> {
            auto self = weak.lock();
            return self ? self->webview : nullptr;
        }));
    package->prepareWebView(*webview);
    // The page hears the loads itself (each finished one asks for the reader count) and hands
    // the procedure what it decides.
    webview->setDelegate(weak);
    addBottomView();
}

void TradeInformationContentViewController::addBottomView() {
    const Size screen = GlobalInfo::getDeviceSize();
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    const double W = view()->frame().size.width;
    bottomView = UIView::create(Rect(0, screen.height - 44 - 44 - statusBar, W, 44));
    bottomView->setBackgroundColor(UIColor::pattern(imageNamed("bottomBg.png")));
    auto label = [&](const std::string& text, const Rect& frame) {
        auto l = UILabel::create(frame);
        l->setText(text);
        l->setBackgroundColor(UIColor::clear());
        l->setFont(UIFont::systemFont(15));
        l->setTextColor(UIColor::fromHex("0x666666"));
        bottomView->addSubview(l);
        return l;
    };
    auto icon = [&](const char* name, const Rect& frame) {
        auto v = std::make_shared<UIImageView>(imageNamed(name));
        v->setFrame(frame);
        bottomView->addSubview(v);
        return v;
    };
    std::weak_ptr<TradeInformationContentViewController> weak =
        sharedAs<TradeInformationContentViewController>();
    auto button = [&](const Rect& frame, void (TradeInformationContentViewController::*action)()) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(frame);
        b->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
        bottomView->addSubview(b);
    };
    auto readIcon = icon("information_read.png", Rect(13, 9.5, 29, 25));
    readLabel = label("阅读:0", Rect(readIcon->frame().maxX() + 8, 9.5, 90, 25));
    auto commentIcon = icon("information_comment.png", Rect(132, 9.5, 29, 25));
    commentLabel = label("评论:0", Rect(commentIcon->frame().maxX() + 8, 9.5, 90, 25));
    button(Rect(132 - 5, 0, 29 + 90 - 20, 44), &TradeInformationContentViewController::comment);
    const double textWidth = CommonMethod::sizeWithText("分享", UIFont::systemFont(15)).width;
    auto shareLabel = label("分享", Rect(W - 15 - textWidth, 8, textWidth, 25));
    auto shareIcon =
        icon("information_share.png", Rect(shareLabel->frame().origin.x - 28 - 8, 8, 28, 28));
    button(Rect(shareIcon->frame().origin.x, 0, textWidth + 28, 44),
           &TradeInformationContentViewController::share);
    view()->addSubview(bottomView);
}

void TradeInformationContentViewController::showPackage() {
    package->open(training::ZipPackagePage::Form::InformationContent, url);
}

void TradeInformationContentViewController::updateLabelTexts() {
    auto& db = datastore::PelmarDBManager::instance();
    readLabel->setText(counter("阅读:", db.getInformationCommentReader(infoID)));
    commentLabel->setText(counter("评论:", db.getInformationCommentCount(infoID)));
}

void TradeInformationContentViewController::comment() {
    auto screen = std::make_shared<CircleMarketingEventCommentViewController>(
        MOC, sharedAs<tpvlib::TpvRootViewController>(),
        CircleMarketingEventCommentViewController::kInformationComment, infoID);
    screen->setDelegate(sharedAs<TradeInformationContentViewController>());
    CommonMethod::pushViewController(screen, true);
}

void TradeInformationContentViewController::updateCommentCount(std::int32_t count) {
    commentLabel->setText(counter("评论:", count));
    datastore::PelmarDBManager::instance().updateInformationCommentCount(infoID, count);
}

std::string TradeInformationContentViewController::shareLink() const {
    return datastore::PelmarDBManager::instance().getCommon(kShareLinkKey).value_or("") +
           std::to_string(infoID);
}

void TradeInformationContentViewController::share() {
    shareSheet_ =
        UIActionSheet::create("分享到:", sharedAs<TradeInformationContentViewController>(), "取消",
                              std::nullopt, {"微信"});
    shareSheet_->showFromRect(view()->bounds(), view(), true);
}

void TradeInformationContentViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet,
                                                                            int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex()) return;
    if (platform::WXApi::isWXAppInstalled() && platform::WXApi::isWXAppSupportApi()) {
        CommonUtils::shareByWeChat(buttonIndex - sheet.firstOtherButtonIndex(), shareTitle, "", "",
                                   shareLink());
        return;
    }
    installAlert_ = UIAlertView::create(
        "",
        "你的iPhone上还没有安装微信,无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。",
        sharedAs<TradeInformationContentViewController>(), "取消", {"免费下载微信"});
    installAlert_->show();
}

void TradeInformationContentViewController::alertViewClickedButtonAtIndex(UIAlertView& alert,
                                                                          int buttonIndex) {
    if (&alert == installAlert_.get() && buttonIndex != alert.cancelButtonIndex())
        UIApplication::sharedApplication().openURL(
            platform::Settings::instance().string("weChatStoreURL"));
}

void TradeInformationContentViewController::onResp(int errCode) {
    auto alert = UIAlertView::create("发送媒体消息结果", "errcode:" + std::to_string(errCode),
                                     std::weak_ptr<UIAlertViewDelegate>(), "OK");
    alert->show();
}

bool TradeInformationContentViewController::webViewShouldStartLoadWithRequest(
    UIWebView& webView, const platform::URLRequest& request, UIWebViewNavigationType type) {
    return package->webViewShouldStartLoadWithRequest(webView, request, type);
}

void TradeInformationContentViewController::webViewDidFinishLoad(UIWebView& webView) {
    package->webViewDidFinishLoad(webView);
    updateReader();
}

void TradeInformationContentViewController::webViewDidFailLoadWithError(
    UIWebView& webView, const platform::URLError& error) {
    package->webViewDidFailLoadWithError(webView, error);
}

void TradeInformationContentViewController::updateReader() {
    currentType = datastore::UPDATE_READER_TY;
    platform::Value special = platform::Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern},
         {"informationID", infoID}});
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "Reader", AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

void TradeInformationContentViewController::connectStarted(const std::string& address,
                                                           std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(address, contentType);
}

void TradeInformationContentViewController::connectDone(const platform::Bytes& data,
                                                        const std::string& address,
                                                        std::int32_t contentType) {
    if (contentType == datastore::UPDATE_READER_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, address) ==
            200) {
        const auto reply = platform::Value::fromJSON(std::string(data.begin(), data.end()));
        const auto reader = static_cast<std::int32_t>(
            reply ? CommonUtils::validateResult(*reply, "reader").intValue() : 0);
        datastore::PelmarDBManager::instance().updateInformationCommentReader(infoID, reader);
        readLabel->setText(counter("阅读:", reader));
    }
    TpvRootViewController::connectDone(data, address, contentType);
}

void TradeInformationContentViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& address,
    std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, address, contentType);
}

}  // namespace application
