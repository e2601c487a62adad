#include "Application/Project/Controller/Me/MoreViewController.h"

#include "Application/Block/FrameworkElements/List/MoreCell.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Me/MeAreaActions.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Parser/ContentType.h"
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

MoreViewController::MoreViewController(Context moc,
                                       std::weak_ptr<tpvlib::TpvRootViewController> parent,
                                       std::int32_t height)
    : TpvRootViewController(std::move(moc)), viewHeight(height) {
    parentVC = std::move(parent);
}

void MoreViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    if (TpvCommonUtils::currentOSVersion() < 7) {
        Rect f = view()->frame();
        f.origin.y -= 20;
        view()->setFrame(f);
    }
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    initData();
    addMoreTable();
}

void MoreViewController::initData() {
    imageArr = {"personal_info.png", "download_manager.png", "release_cache.png",
                "feed.png",          "newVersion.png",       "contact_us.png"};
    titleArr = {"个人资料", "下载管理", "清空缓存", "问题反馈", "版本更新", "联系我们"};
}

void MoreViewController::addMoreTable() {
    const double e = TpvCommonUtils::currentOSVersion() >= 7 ? 10 : 0;
    const Rect b = view()->frame();
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    moreTable =
        UITableView::create(Rect(e, 0, b.size.width - 2 * e, b.size.height - 44 - 48 - statusBar),
                            UITableViewStyle::Grouped);
    moreTable->setBackgroundColor(UIColor::clear());
    moreTable->setBackgroundView(nullptr);
    moreTable->setShowsVerticalScrollIndicator(false);
    moreTable->setDataSource(sharedAs<MoreViewController>());
    moreTable->setDelegate(sharedAs<MoreViewController>());
    view()->addSubview(moreTable);
}

int MoreViewController::indexOfRow(const NSIndexPath& path) {
    return path.section == 0 ? path.row : path.row + 2;
}

int MoreViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    return section == 0 ? 2 : 3;
}

std::shared_ptr<UITableViewCell> MoreViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    const int i = indexOfRow(path);
    // Dots are only ever added, so a reused row would keep one: every row is made afresh.
    (void)table;
    auto cell = MoreCell::create(UITableViewCellStyle::Value1, "more_cell");
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->imageView()->setImage(imageNamed(imageArr[i]));
    cell->textLabel()->setText(titleArr[i]);
    const auto& link = AppManager::instance().updateURL();
    if (i == 4 && link && !link->empty()) cell->showRedDot(true);
    return cell;
}

std::shared_ptr<UIView> MoreViewController::tableViewViewForFooterInSection(UITableView& table,
                                                                            int section) {
    if (section != 1) return nullptr;
    auto footer = UIView::create(Rect(0, 0, 320, 100));
    std::weak_ptr<MoreViewController> weak = sharedAs<MoreViewController>();
    logoutButton = UIButton::buttonWithType(UIButtonType::Custom);
    const Rect f((table.frame().size.width - 305) / 2, 33, 305, 49);
    logoutButton->setFrame(f);
    logoutButton->setBackgroundImage(imageNamed("button_logout.png"), UIControlStateNormal);
    logoutButton->setTitle("退出登录", UIControlStateNormal);
    logoutButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    logoutButton->titleLabel()->setFont(UIFont::systemFont(19));
    logoutButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->logout();
        },
        UIControlEventTouchUpInside);
    footer->addSubview(logoutButton);
    auto version = tpvlib::TpvLabel::create(
        Rect(f.origin.x, f.origin.y + f.size.height, f.size.width, f.size.height),
        UIColor::fromHex("0x333333"), UIColor::clear(), UIFont::systemFont(15));
    version->setTextAlignment(TextAlignment::Center);
    version->setText(std::string("version:") + MeAreaActions::kVersionText);
    footer->addSubview(version);
    return footer;
}

void MoreViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                          const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    switch (indexOfRow(path)) {
        case 0:
            if (auto& make = MeAreaScreens::personalCard())
                CommonMethod::pushViewController(make(MOC, parentVC, viewHeight), true);
            break;
        case 1:
            if (auto& make = MeAreaScreens::downloadManager())
                CommonMethod::pushViewController(make(MOC), true);
            break;
        case 2:
            promptWindow = MeAreaActions::askClearCache(sharedAs<MoreViewController>());
            break;
        case 3:
            if (auto& make = MeAreaScreens::feedback())
                CommonMethod::pushViewController(make(), true);
            break;
        case 4:
            MeAreaActions::updateVersion(*this);
            break;
        default:
            break;
    }
}

void MoreViewController::clearCache() { MeAreaActions::clearCache(*this); }

void MoreViewController::loadVersion(std::int32_t, bool) { MeAreaActions::loadVersion(*this); }

void MoreViewController::logout() {
    auto& app = AppManager::instance();
    app.setPasswd(std::nullopt);
    app.saveUserInfoIntoLocal();
    if (auto delegate = std::dynamic_pointer_cast<BaseAppDelegate>(
            UIApplication::sharedApplication().delegate())) {
        delegate->logout();
    }
    if (auto host = std::dynamic_pointer_cast<MeAreaHost>(parentVC.lock())) host->selectHomepage();
    iChatInstance::instance()->dologout();
}

void MoreViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>&) {
    if (promptWindow == window) promptWindow.reset();
    MeAreaActions::onPromptAccepted(*this, *window);
}

void MoreViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>& window) {
    if (promptWindow == window) promptWindow.reset();
}

void MoreViewController::CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) {
    if (notice == alert) notice.reset();
}

void MoreViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, type);
}

void MoreViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                     std::int32_t type) {
    if (type == datastore::CHECK_VERSION_TY)
        if (auto shown = MeAreaActions::handleVersionReply(data, sharedAs<MoreViewController>()))
            promptWindow = std::move(shown);
    TpvRootViewController::connectDone(data, url, type);
}

void MoreViewController::connectFailed(const std::optional<platform::URLError>& error,
                                       const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
