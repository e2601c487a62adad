#pragma once
// InformationViewController: the home container's content page: a wall of the application
// server's banner pictures, five tiles (contacts, nearby, follow us on WeChat, resources,
// notices) and the panel of the three newest information items. The cached pictures and items
// show as the rows are first built; the server is asked once when the view first loads and
// again on each pull. A wall picture leads to an information item (module 1, asked for by id
// first), a business project (3) or a marketing event (20). Some seconds after the view first
// loads, the screen offers the server's update link once, when the login gave one. Main thread
// only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Project/Controller/Information/TradeInformationView.h"
#include "Application/Project/Controller/Media/ImageWallDelegate.h"

namespace datastore {
class EntityObject;
}
namespace platform {
class Timer;
}

namespace application {

class CircleMarkegingApplyWindow;
class ImageWallScrollView;

class InformationViewController : public BaseListViewController,
                                  public TradeInformationViewDelegate,
                                  public ImageWallDelegate,
                                  public CircleMarkegingApplyWindowDelegate {
  public:
    static constexpr const char* kShareLinkKey = "informationShareWeixinKey";
    static constexpr const char* kDeletedKey = "内容已删除";
    static constexpr const char* kUpdateMessage = "有新版本发布， 需要更新吗？";
    static constexpr const char* kUpdateTitle = "温馨提示";
    static constexpr const char* kComingSoon = "制作中，敬请期待";
    static constexpr double kWallRowHeight = 160;
    // The tiles end at 227 and the newest-items panel stands below them at 233, 140 high: the
    // row holds the panel and keeps the 10 points above its tiles below it too.
    static constexpr double kPanelTop = 233;
    static constexpr double kPanelHeight = 140;
    static constexpr double kTilesRowHeight = kPanelTop + kPanelHeight + 10;

    InformationViewController(Context moc, double viewHeight);
    // initWithMOC:viewHeight:homeContainerVC:
    static std::shared_ptr<InformationViewController> create(
        Context moc, double viewHeight,
        const std::shared_ptr<tpvlib::TpvRootViewController>& homeContainer);
    // Makes this screen the home container's information page ("InformationViewController"):
    // made with the container's context, its view height less the tab bar, and the container
    // as parent.
    static void registerAsHomepage();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configureMOCFetchConditions() override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadInfoList(std::int32_t triggerType, bool forNew);
    void loadImage(std::int32_t triggerType, bool forNew);
    void loadSpecifieldIDInfo(std::int32_t triggerType, bool forNew);
    void fetchInfoListContentFromMOC();

    bool implementsClickedImage() const override { return true; }
    void clickedImage() override;

    void openSearchUser() {}
    void openNearby();
    void openWeChat();
    void openBiz();
    void openNotify();
    // Sent by no control of the app: the property-fee page, and the found hub's bar.
    void openPay();
    void openFound();
    // Nothing behind these yet.
    void openVideos() {}
    void openEdu() {}
    void openProperty() {}
    void openHousekeeping() {}
    void openCarsPets() {}
    void openCallService() {}
    void openHealth() {}
    void stopPlay() {}

    void tradeInformationViewDidTapped() override;
    void tradeInformationViewTappedWithInformationList(
        const std::shared_ptr<datastore::InformationList>& item) override;

    void showNewVersion();
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;
    bool implementsDidEndEditing() const override { return true; }
    void circleMarketingApplyWindowDidEndEditing(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::optional<std::string>& text) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 2; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;

    double viewHeight = 0;
    bool isLoadImage = false;
    bool isReloadWithSepcifiedID = false;
    std::shared_ptr<TradeInformationView> tradeInformation;
    std::shared_ptr<ImageWallScrollView> imageWallScrollView;
    bool isShowNewVersion = false;
    std::shared_ptr<CircleMarkegingApplyWindow> updateWindow;
    std::shared_ptr<platform::Timer> newVersionTimer;

  private:
    std::shared_ptr<platform::ui::UITableViewCell> drawVideoCell(platform::ui::UITableView& table);
    std::shared_ptr<platform::ui::UITableViewCell> drawOtherInfoCell(
        platform::ui::UITableView& table);
    std::vector<std::shared_ptr<datastore::EntityObject>> fetchedRecords() const;
    void pushFromParent(const std::shared_ptr<platform::ui::UIViewController>& screen);
    std::shared_ptr<platform::ui::UIView> otherInfoContent_;
};

// FoundViewController: the "发现" hub: nearby people, business cooperation (the supply and
// demand posts) and the alumni corner (not ready yet).
class FoundViewController : public BaseListViewController {
  public:
    static constexpr const char* kTitle = "发现";
    explicit FoundViewController(Context moc);
    // initWithMOC:parentVC:
    static std::shared_ptr<FoundViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 3; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 48.0;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 0.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;
};

}  // namespace application
