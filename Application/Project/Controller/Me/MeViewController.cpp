#include "Application/Project/Controller/Me/MeViewController.h"

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Me/MeAreaActions.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/Me/OmtMoreCell.h"
#include "Application/Project/Controller/Me/OmtPersonalInfoCell.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

constexpr const char* kInfoCellId = "OmtPersonalInfoCell";
constexpr const char* kMoreCellId = "OmtMoreCell";
// The width the platform leaves right of a cell's content view for a disclosure indicator.
constexpr double kAccessoryWidth = 30;

}  // namespace

MeViewController::MeViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), false, false, 0) {
    parentVC = std::move(parent);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kChangeUserNotify, nullptr,
        [this](const platform::Notification&) { loadDataUserProfile(); });
}

MeViewController::~MeViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MeViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setAlpha(1);
    addLogout();
}

void MeViewController::addLogout() {
    std::weak_ptr<MeViewController> weak = sharedAs<MeViewController>();
    logoutButton = UIButton::buttonWithType(UIButtonType::Custom);
    logoutButton->setFrame(Rect(10, 240, 300, 41));
    logoutButton->setBackgroundImage(imageNamed("oa_login.png"), UIControlStateNormal);
    logoutButton->setTitle("退出登录", UIControlStateNormal);
    logoutButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    logoutButton->titleLabel()->setFont(platform::ui::UIFont::systemFont(19));
    logoutButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->logout();
        },
        UIControlEventTouchUpInside);
    tableView->addSubview(logoutButton);

    versionLabel =
        tpvlib::TpvLabel::create(Rect(10, 290, 300, 41), UIColor::fromRGB8(128, 128, 128),
                                 UIColor::clear(), TpvCommonUtils::fontWithSize(12));
    versionLabel->setTextAlignment(TextAlignment::Center);
    versionLabel->setText(std::string("版本 V") + MeAreaActions::kVersionText);
    tableView->addSubview(versionLabel);
}

void MeViewController::viewWillAppear(bool animated) {
    // Not the screens' base step: this tab is not reported as a page view of its own.
    UIViewController::viewWillAppear(animated);
    platform::log("###### viewWillAppear #####");
    if (needReLoad && tableView) tableView->reloadData();
}

void MeViewController::loadDataUserProfile() {
    platform::log("###### loadDataUserProfile #####");
    needReLoad = true;
}

int MeViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    return section == 0 ? 1 : 2;
}

std::optional<double> MeViewController::tableViewHeightForRowAtIndexPath(UITableView&,
                                                                         const NSIndexPath& path) {
    return path.section == 0 ? 110.0 : 48.0;
}

std::shared_ptr<UITableViewCell> MeViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    if (path.section == 0) {
        auto cell = std::dynamic_pointer_cast<OmtPersonalInfoCell>(
            table.dequeueReusableCellWithIdentifier(kInfoCellId));
        if (cell && !needReLoad) return cell;
        const auto& id = AppManager::instance().userId();
        const std::int32_t userId = id ? static_cast<std::int32_t>(std::atol(id->c_str())) : 0;
        const auto member = datastore::PelmarDBManager::instance().getUserInfoFromDB(userId);
        cell = OmtPersonalInfoCell::create(kInfoCellId, table.bounds().size.width);
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        // The disclosure indicator stands on blue: the strip right of the content view.
        auto accessoryBackground = UIView::create(
            Rect(320 - kAccessoryWidth, 0, kAccessoryWidth, cell->bounds().size.height));
        accessoryBackground->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                                 UIViewAutoresizingFlexibleHeight);
        accessoryBackground->setBackgroundColor(UIColor::fromRGB8(54, 120, 181));
        accessoryBackground->setUserInteractionEnabled(false);
        cell->addSubview(accessoryBackground);
        // The header has no title line: only the portrait, the name and the company show.
        const platform::Value portrait = member && member->portraitName
                                             ? platform::Value(*member->portraitName)
                                             : platform::Value();
        cell->headerImage()->updateImage(portrait, id.value_or(""));
        cell->nameLabel()->setText(member ? member->chName.value_or("") : "");
        if (auto title = cell->titleLabel()) title->setText("");
        if (auto subtitle = cell->subTitLabel())
            subtitle->setText(member ? member->company.value_or("") : "");
        needReLoad = false;
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<OmtMoreCell>(
        table.dequeueReusableCellWithIdentifier(kMoreCellId));
    if (!cell) cell = OmtMoreCell::create(UITableViewCellStyle::Value1, kMoreCellId);
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->imageView()->setImage(
        imageNamed(path.row == 0 ? "release_cache.png" : "download_manager.png"));
    cell->textLabel()->setText(path.row == 0 ? "清空缓存" : "版本更新");
    return cell;
}

void MeViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& path) {
    if (path.section == 0) {
        if (auto& make = MeAreaScreens::personalCard())
            CommonMethod::pushViewController(make(MOC, {}, 0), true);
    } else if (path.row == 0) {
        promptWindow = MeAreaActions::askClearCache(sharedAs<MeViewController>());
    } else {
        MeAreaActions::updateVersion(*this);
    }
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, path);
}

void MeViewController::clearCache() { MeAreaActions::clearCache(*this); }

void MeViewController::loadVersion(std::int32_t, bool) { MeAreaActions::loadVersion(*this); }

void MeViewController::logout() {
    auto& app = AppManager::instance();
    app.setPasswd(std::nullopt);
    app.saveUserInfoIntoLocal();
    app.setOAUser(std::string());
    app.setOAPswd(std::string());
    app.saveOAUserInfoIntoLocal();
    if (auto delegate = std::dynamic_pointer_cast<BaseAppDelegate>(
            UIApplication::sharedApplication().delegate())) {
        delegate->logout();
    }
    if (auto host = std::dynamic_pointer_cast<MeAreaHost>(parentVC.lock())) {
        host->showHomeView();
        host->clearAllViewController();
    }
}

void MeViewController::shareAndInvite() {
    auto sheet = UIActionSheet::create(std::nullopt, sharedAs<MeViewController>(),
                                       TpvTextPool::textForKey("cancelTitle"), std::nullopt,
                                       {TpvTextPool::textForKey("shareBySMSTitle"),
                                        TpvTextPool::textForKey("shareByWeixinTitle")});
    sheet->showInView(view());
    asOwnerType = 0;
}

void MeViewController::shareBySMS() {
    // There is no message composer on this platform: the device cannot send text messages.
    auto alert = UIAlertView::create(TpvTextPool::textForKey("noteTitle"),
                                     TpvTextPool::textForKey("noSupportTitle"), {},
                                     TpvTextPool::textForKey("okTitle"));
    alert->show();
}

void MeViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, int index) {
    if (asOwnerType != 0) return;
    if (index == 0) {
        shareBySMS();
    } else if (index == 1) {
        if (platform::WXApi::isWXAppInstalled() && platform::WXApi::isWXAppSupportApi()) {
            // The app offers no icon for the shared card: the link goes without a thumbnail.
            CommonUtils::shareByWeChat(0, TpvTextPool::textForKey("appRecommendTitle"),
                                       CommonMethod::getAppIcon().value_or(""),
                                       AppManager::instance().recommend(),
                                       platform::Settings::instance().string("sharePageURL"));
        } else {
            auto alert =
                UIAlertView::create("",
                                    "你的iPhone上还没有安装微信,"
                                    "无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。",
                                    {}, "取消", {"免费下载微信"});
            alert->show();
        }
    }
}

void MeViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>&) {
    if (promptWindow == window) promptWindow.reset();
    MeAreaActions::onPromptAccepted(*this, *window);
}

void MeViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window) {
    if (promptWindow == window) promptWindow.reset();
}

void MeViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, type);
}

void MeViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                   std::int32_t type) {
    if (type == datastore::CHECK_VERSION_TY)
        if (auto shown = MeAreaActions::handleVersionReply(data, sharedAs<MeViewController>()))
            promptWindow = std::move(shown);
    BaseListViewController::connectDone(data, url, type);
}

void MeViewController::connectFailed(const std::optional<platform::URLError>& error,
                                     const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, type);
}

}  // namespace application
