/*
 * Runs a two-row page, a picture wall above tiles and a panel of information items, and a small
 * hub screen with three fixed rows. Building a row first fills it from the local cache; server
 * replies then go through the parser into MOC, are fetched back, handed to the wall or panel and
 * written to the database. Pictures and items share one fetch slot (entityName, predicate,
 * descriptors, fetchedRC), so isLoadImage has to be set to the wanted kind before each fetch that
 * goes through it. Replies are told apart by content type, not by the order of the requests.
 */
#include "Application/Project/Controller/Information/InformationViewController.h"

#include <algorithm>
#include <random>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/HomeCellView.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailViewController.h"
#include "Application/Project/Controller/Communication/UserListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Information/TradeInformationContentViewController.h"
#include "Application/Project/Controller/Information/TradeInformationViewController.h"
#include "Application/Project/Controller/Me/OmtMoreCell.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Web/UIWebViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

// The part shared by the three requests below. Each call returns a fresh dictionary, which the
// caller extends with its own parameters before the address is built.
Value requestBase() {
    return Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
}

// The condition is given twice, as text and as a function, and the two must be changed together.
// The same holds for the predicate in fetchInfoListContentFromMOC.
platform::FetchRequest::Predicate listedItems() {
    return {"isDelete == 0",
            [](const platform::ManagedObject& o) { return o.value("isDelete").intValue() == 0; }};
}

// The alert gets an empty delegate, so a tap on its button is not reported back to any screen.
void comingSoon() {
    auto alert = UIAlertView::create(TpvTextPool::textForKey("commonWarning"),
                                     std::string(InformationViewController::kComingSoon),
                                     std::weak_ptr<UIAlertViewDelegate>(),
                                     TpvTextPool::textForKey("sureTitle"));
    alert->show();
}

// Joins the two parts as they are, with no separator added, so the path has to begin with its own
// slash.
std::string pageOn(const char* setting, const char* path) {
    return platform::Settings::instance().string(setting) + path;
}

}  // namespace

// A viewHeight of 0 or less switches off the fitting to the container in viewDidLoad.
InformationViewController::InformationViewController(Context moc, double viewHeight)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), true, false, 0),
      viewHeight(viewHeight) {}

std::shared_ptr<InformationViewController> InformationViewController::create(
    Context moc, double viewHeight,
    const std::shared_ptr<tpvlib::TpvRootViewController>& homeContainer) {
    auto screen = std::make_shared<InformationViewController>(std::move(moc), viewHeight);
    // parentVC does not keep the container alive: it is locked at each use, and the users below
    // handle a container that has gone.
    screen->parentVC = homeContainer;
    return screen;
}

// Only stores a factory. The screen is made when the container calls it, so the height is the one
// the container's view has at that moment.
void InformationViewController::registerAsHomepage() {
    HomepageContainerViewController::registerContentScreen(
        HomepageContainerViewController::kInformation,
        [](HomepageContainerViewController& container) {
            auto screen = create(container.MOC,
                                 container.view()->frame().size.height -
                                     HomepageContainerViewController::kTabBarHeight,
                                 container.sharedAs<tpvlib::TpvRootViewController>());
            return std::static_pointer_cast<tpvlib::TpvRootViewController>(screen);
        });
}

// The order matters: the view's frame is moved and fitted first, then the table is sized from it,
// and only then are the requests sent.
void InformationViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        // Shifts the view up by 20 points without changing its size, so an origin at y 20 ends at
        // 0.
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    // The view is as tall as the home container that shows it (the height the screen was made
    // with is the container's less its tab bar), not as the frame it was loaded with (the
    // screen's from 7 on, the application frame below): so the table, 48 points shorter, ends
    // where the tab bar begins and the foot of the page can be scrolled into sight above it.
    if (viewHeight > 0) {
        Rect fitted = view()->frame();
        // Adding the tab bar back undoes the subtraction made in registerAsHomepage. With a
        // container 460 high and a loaded frame of 480, the view becomes 460 and the table 460 -
        // 48 = 412. A frame that is already shorter is left as it is.
        fitted.size.height = std::min(fitted.size.height,
                                      viewHeight + HomepageContainerViewController::kTabBarHeight);
        view()->setFrame(fitted);
    }
    // Read only now, so that it holds the fitted height.
    const Size v = view()->frame().size;
    tableView->setFrame(Rect(0, 0, v.width, v.height - 48));
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    isLoadImage = false;
    // connectDone sets autoLoaded, so the requests are not repeated if the view loads again after
    // a reply has arrived.
    if (!autoLoaded) {
        loadListData(1, true);
        loadImage(1, true);
    }
    std::random_device random;
    // The remainder is 0 to 14, which makes the delay 15 to 29 seconds: a random value of 44 gives
    // 14 + 15 = 29.
    const double delay = static_cast<double>(random() % 15 + 15);
    // The timer's block holds the screen weakly. A strong pointer would form a cycle, since the
    // screen owns the timer, and a screen that is gone by then is simply skipped.
    std::weak_ptr<InformationViewController> weak = sharedAs<InformationViewController>();
    newVersionTimer = platform::Timer::scheduled(delay, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->showNewVersion();
    });
}

// Runs at each appearance, so items changed in the context while another screen was in front are
// picked up without a request.
void InformationViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    fetchInfoListContentFromMOC();
    refreshTable();
    updateLastSelectedCell();
}

// Fills the shared fetch slot according to isLoadImage. A caller that forgets to set the flag
// first gets the kind of record that was fetched last.
void InformationViewController::configureMOCFetchConditions() {
    if (isLoadImage) {
        // The pictures keep whatever predicate the slot had last.
        entityName = datastore::ImageList::kEntityName;
        descriptors = {{"imageID", true}};
    } else {
        entityName = datastore::InformationList::kEntityName;
        predicate = listedItems();
        descriptors = {{"informationID", true}};
    }
}

// Returns the current results under the base type, because the same slot serves pictures and
// items; callers cast further where they need one kind. Without a fetch controller the result is
// empty, and objects that are not entity records are dropped.
std::vector<std::shared_ptr<datastore::EntityObject>> InformationViewController::fetchedRecords()
    const {
    std::vector<std::shared_ptr<datastore::EntityObject>> out;
    if (!fetchedRC) return out;
    for (const auto& o : fetchedRC->fetchedObjects())
        if (auto record = std::dynamic_pointer_cast<datastore::EntityObject>(o))
            out.push_back(record);
    return out;
}

// Fetches items straight into fetchedRC with conditions of its own, leaving isLoadImage,
// entityName and predicate untouched. Unlike listedItems, it also leaves out records whose
// informationID is 0.
void InformationViewController::fetchInfoListContentFromMOC() {
    fetchContentFromMOCForFetchedRC(
        fetchedRC, datastore::InformationList::kEntityName, std::string(),
        {{"informationID", true}},
        platform::FetchRequest::Predicate{"isDelete == 0 and informationID != 0",
                                          [](const platform::ManagedObject& o) {
                                              return o.value("isDelete").intValue() == 0 &&
                                                     o.value("informationID").intValue() != 0;
                                          }});
    // The panel is created along with the second row, so it is still null when the view appears
    // before that row has been built.
    if (tradeInformation) tradeInformation->loadInformation();
}

// ---- Requests ----

void InformationViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    reloading = false;
    // Two separate requests go out and their replies may come in either order. Each sets
    // currentType before its connector is made, so the picture type is what remains afterwards.
    loadInfoList(triggerType, forNew);
    loadImage(triggerType, forNew);
}

// Asks for items from the newest stored time onwards. The trigger type plays no part in the
// request; forNew only decides whether currentStartIndex moves on.
void InformationViewController::loadInfoList(std::int32_t, bool forNew) {
    currentType = datastore::LOAD_INFORMATION_TY;
    if (!forNew) ++currentStartIndex;
    const double latest = datastore::PelmarDBManager::instance().getLatestInfomationTimestamp();
    Value special = requestBase();
    special.set("pageNo", 1);
    special.set("informationType", 1);
    // A latest time of 0 means nothing is stored yet and is sent as an empty start, not as a
    // converted date. Other values are divided by 1000 first: 1400000000000 is converted as
    // 1400000000.
    special.set("startTime",
                latest == 0 ? std::string() : CommonMethod::convertLongTimeToString(latest / 1000));
    special.set("endTime", "");
    const std::string url = ProjectAPI::getRequestURL("InformationService", "List",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

void InformationViewController::loadImage(std::int32_t triggerType, bool forNew) {
    // Calls the base class by name on purpose. This class's own loadListData calls loadImage, so
    // going through the override would never end.
    BaseListViewController::loadListData(triggerType, forNew);
    isLoadImage = true;
    if (!forNew) ++currentStartIndex;
    const double latest = datastore::PelmarDBManager::instance().getLatestInfoImageWallTime();
    Value special = requestBase();
    special.set("ImageType", 1);
    special.set("startTime", CommonMethod::convertLongTimeToString(latest / 1000));
    special.set("endTime", "");
    const std::string url = ProjectAPI::getRequestURL("InformationService", "SlideImage",
                                                      AppManager::instance().common(), &special);
    currentType = datastore::LOAD_INFO_IMAGE_TY;
    // The first load asks for the pictures twice in a row, under one address: the second
    // connector takes the first's place in connDic and both replies are handled (the pictures
    // are stored by id, so the later answer is what the store holds).
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

// Asks for the one item behind a wall picture. It does nothing unless isReloadWithSepcifiedID was
// set beforehand, which clickedImage does; a successful reply clears the flag again.
void InformationViewController::loadSpecifieldIDInfo(std::int32_t, bool forNew) {
    if (!isReloadWithSepcifiedID) return;
    currentType = datastore::LOAD_SPECIFIED_INFORMATION_TY;
    if (!forNew) ++currentStartIndex;
    Value special = requestBase();
    special.set("pageNo", 1);
    special.set("informationType", 1);
    // Left empty, unlike in loadInfoList: the item wanted may be older than the newest stored
    // time.
    special.set("startTime", "");
    special.set("endTime", "");
    special.set("specifiedID", imageWallScrollView ? imageWallScrollView->targetID() : 0);
    const std::string url = ProjectAPI::getRequestURL("InformationService", "List",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

void InformationViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

// The parser puts the records into MOC, and the branches below then work from there. The reply is
// also read as plain JSON, for the values taken directly from it: the timestamp, the share link
// and the list of the item asked for by id.
void InformationViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                            std::int32_t contentType) {
    const bool ours = contentType == datastore::LOAD_INFO_IMAGE_TY ||
                      contentType == datastore::LOAD_INFORMATION_TY ||
                      contentType == datastore::LOAD_SPECIFIED_INFORMATION_TY;
    // The type is tested first, so replies of other types never reach this parser call. They go on
    // to the base class, as does a reply whose result is not 200.
    if (ours && datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url,
                                                              0) == 200) {
        const Value reply =
            Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
        const double timestamp = CommonUtils::validateResult(reply, "timestamp").doubleValue();
        auto& db = datastore::PelmarDBManager::instance();
        if (contentType == datastore::LOAD_INFO_IMAGE_TY) {
            // The other request's reply may have switched the flag meanwhile, so it is set again
            // right before the fetch.
            isLoadImage = true;
            autoLoaded = true;
            fetchContentFromMOC();
            const auto pictures = fetchedRecords();
            if (imageWallScrollView) imageWallScrollView->updateImageListArray(pictures);
            // The wall takes the base records, but the database wants ImageList objects, hence the
            // second pass with a cast. The whole fetched set is stored, not just the pictures in
            // this reply.
            std::vector<std::shared_ptr<datastore::ImageList>> images;
            for (const auto& p : pictures)
                if (auto image = std::dynamic_pointer_cast<datastore::ImageList>(p))
                    images.push_back(image);
            db.upinsertInfomationImageWall(images, timestamp);
        } else if (contentType == datastore::LOAD_INFORMATION_TY) {
            // A reference into reply, so it must not be used beyond this block.
            const Value& shareLink = reply["content"]["param2"];
            isLoadImage = false;
            autoLoaded = true;
            // The flag has to be false before the refresh, and fetchedRecords is read after it, so
            // that the loop below finds items and not pictures.
            refreshTable();
            std::vector<std::shared_ptr<datastore::InformationList>> items;
            for (const auto& p : fetchedRecords())
                if (auto item = std::dynamic_pointer_cast<datastore::InformationList>(p))
                    items.push_back(item);
            db.upinsertInfomationInfo(items, timestamp);
            // A reply with no share link, or a null one, leaves the link stored earlier in place.
            if (!shareLink.isNull() && !shareLink.isAbsent())
                db.upinsertCommonTable(kShareLinkKey, shareLink.stringValue());
            if (tradeInformation) tradeInformation->loadInformation();
            tableView->reloadData();
        } else {
            // Cleared before the outcome is looked at, so a further request by id needs a new tap
            // on a picture.
            isReloadWithSepcifiedID = false;
            const Value& list = reply["content"]["list1"];
            // No array or an empty one is taken to mean that the item no longer exists: the user
            // gets a short notice and no screen is opened.
            if (!list.isArray() || list.size() == 0) {
                tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
                    TpvTextPool::textForKey(kDeletedKey), 1, true);
            } else {
                // The last entry is the one opened: for a list of 3 that is index 2. The test
                // above guarantees at least one entry, so the index cannot go below 0.
                const Value& last = list[list.size() - 1];
                const Value& address = last["param8"];
                auto page = TradeInformationContentViewController::create(
                    MOC, sharedAs<tpvlib::TpvRootViewController>(),
                    address.isString() ? std::optional<std::string>(address.stringValue())
                                       : std::nullopt,
                    static_cast<std::int32_t>(last["param1"].intValue()));
                CommonMethod::pushViewController(page, true);
            }
        }
    }
    // Set for any reply that gets here, including one the parser did not accept.
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void InformationViewController::connectFailed(const std::optional<platform::URLError>& error,
                                              const std::string& url, std::int32_t contentType) {
    // An error that brings its own message keeps it; the general text is filled in only when there
    // is none, and before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

// ---- Rows ----

std::optional<double> InformationViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    // Row 0 is 160 high, the other one 233 + 140 + 10 = 383.
    return indexPath.row == 0 ? kWallRowHeight : kTilesRowHeight;
}

std::shared_ptr<UITableViewCell> InformationViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    if (indexPath.row == 0) return drawVideoCell(table);
    if (indexPath.row == 1) return drawOtherInfoCell(table);
    // Not reached while the section has two rows; a third row would need a branch here and a
    // height above.
    return nullptr;
}

// A dequeued cell still contains its wall and is returned untouched. Creation, cache loading and
// the first fill therefore happen only when a new cell is made; later pictures arrive through
// connectDone.
std::shared_ptr<UITableViewCell> InformationViewController::drawVideoCell(UITableView& table) {
    if (auto cell = table.dequeueReusableCellWithIdentifier("image_cell")) return cell;
    auto cell = UITableViewCell::create(UITableViewCellStyle::Default, "image_cell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setBackgroundColor(UIColor::clear());
    cell->contentView()->setBackgroundColor(UIColor::clear());
    // With a 320 wide view the wall is 300 wide. Its 10 point offset and 150 height add up to the
    // row's 160.
    imageWallScrollView =
        ImageWallScrollView::create(Rect(10, 10, view()->frame().size.width - 20, 150), "");
    imageWallScrollView->setDelegate(sharedAs<InformationViewController>());
    cell->contentView()->addSubview(imageWallScrollView);
    // This has to stay ahead of the cache load: run afterwards, it would act on the very pictures
    // just brought into MOC.
    tpvlib::TpvCoreDataUtils::unLoadObject(MOC, std::nullopt, datastore::ImageList::kEntityName);
    datastore::OffLineDBCacheManager::handleInformationImageWallDB(MOC);
    isLoadImage = true;
    fetchContentFromMOC();
    const auto pictures = fetchedRecords();
    // With nothing cached the wall is left alone until a reply comes; connectDone passes its
    // result on even when it is empty.
    if (!pictures.empty()) imageWallScrollView->updateImageListArray(pictures);
    return cell;
}

// Built once like the wall's cell. tradeInformation is set here, so before this row exists the
// other methods have to skip the panel.
std::shared_ptr<UITableViewCell> InformationViewController::drawOtherInfoCell(UITableView& table) {
    if (auto cell = table.dequeueReusableCellWithIdentifier("otherInfoCell")) return cell;
    auto cell = UITableViewCell::create(UITableViewCellStyle::Default, "otherInfoCell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setBackgroundColor(UIColor::clear());
    cell->contentView()->setBackgroundColor(UIColor::clear());
    // The tiles live in a cell under this screen's own table, so a strong pointer in their actions
    // would keep the screen alive through itself.
    std::weak_ptr<InformationViewController> weak = sharedAs<InformationViewController>();
    struct Tile {
        Rect frame;
        void (InformationViewController::*action)();
        const char* colour;
        Rect logoFrame;
        const char* logo;
        const char* label;
    };
    // Frames are in the cell's content, logo frames inside their tile. Gaps are 5 points and both
    // columns end at the same height: 121 + 106 = 227 on the left, 158 + 69 = 227 on the right. A
    // change to one tile's height has to be balanced within its column, and kPanelTop has to stay
    // below the result.
    const Tile tiles[] = {
        {Rect(10, 10, 175, 106), &InformationViewController::openSearchUser, "0x368ff5",
         Rect(51, 35, 73, 67), "contactsCell.png", "通讯录"},
        {Rect(190, 10, 119, 69), &InformationViewController::openNearby, "0x9656f3",
         Rect(23, 33, 73, 33), "nearbyCell.png", "附近"},
        {Rect(190, 84, 119, 69), &InformationViewController::openWeChat, "0x747ae8",
         Rect(23, 33, 73, 33), "followChatCell.png", "关注微信"},
        {Rect(190, 158, 119, 69), &InformationViewController::openBiz, "0x0fc4d9",
         Rect(23, 33, 73, 33), "bizCell.png", "资源整合"},
        {Rect(10, 121, 175, 106), &InformationViewController::openNotify, "0xff6779",
         Rect(51, 35, 73, 67), "notifyCell.png", "通知"},
    };
    for (const auto& t : tiles) {
        // Copied out because the lambda outlives both the loop and the local array; capturing the
        // tile by reference would leave it dangling.
        auto action = t.action;
        cell->contentView()->addSubview(HomeCellView::create(
            t.frame, weak,
            [weak, action] {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            t.colour, t.logoFrame, t.logo, Rect(0, 5, 146, 32), EdgeInsets{0, 15, 0, 0}, t.label,
            "0xffffff"));
    }
    tradeInformation =
        TradeInformationView::create(Rect(10, kPanelTop, 300, kPanelHeight), MOC);
    tradeInformation->delegate = sharedAs<InformationViewController>();
    cell->contentView()->addSubview(tradeInformation);
    // The order is load, fetch, show: the cached items enter MOC first, the flag then points the
    // fetch at items, and the panel reads last.
    datastore::OffLineDBCacheManager::handleInformationListDB(0, 3, MOC);
    isLoadImage = false;
    fetchContentFromMOC();
    tradeInformation->loadInformation();
    return cell;
}

// ---- Wall, tiles and panel ----

void InformationViewController::clickedImage() {
    if (!imageWallScrollView) return;
    const std::int32_t target = imageWallScrollView->targetID();
    switch (imageWallScrollView->rootModule()) {
        case 1:
            // Must come before the call, which returns at once while the flag is false. The screen
            // itself is opened later, in connectDone, once the item has arrived.
            isReloadWithSepcifiedID = true;
            loadSpecifieldIDInfo(1, true);
            break;
        case 3:
            CommonMethod::pushViewController(
                std::make_shared<BusinessItemDetailViewController>(MOC, target), true);
            break;
        case 20:
            CommonMethod::pushViewController(
                CircleMarketingDetailViewController::create(
                    MOC, sharedAs<tpvlib::TpvRootViewController>(), target, 0),
                true);
            break;
        default:
            break;
    }
}

void InformationViewController::openNearby() {
    CommonMethod::pushViewController(
        UserListViewController::create(MOC, sharedAs<tpvlib::TpvRootViewController>()), true);
}

void InformationViewController::openBiz() {
    CommonMethod::pushViewController(
        BizListViewController::create(MOC, sharedAs<tpvlib::TpvRootViewController>()), true);
}

void InformationViewController::openWeChat() {
    auto browser = std::make_shared<UIWebViewController>();
    // The browser is wrapped in a navigation controller of its own because it is presented modally
    // and not pushed, so it would have no bar otherwise.
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
    wrapper->navigationBar()->setTintColor(UIColor::fromRGB8(180, 18, 21));
    browser->strUrl = pageOn("followUsPageBaseURL", "/mobile/reg/followus.html");
    browser->strTitle = "关注微信";
    // The container presents the page when it is still there; otherwise this screen does it
    // itself.
    if (auto parent = parentVC.lock())
        parent->presentModalViewController(wrapper, true);
    else
        presentModalViewController(wrapper, true);
}

// Goes through the same steps as openWeChat, with another base address setting, path and title.
void InformationViewController::openPay() {
    auto browser = std::make_shared<UIWebViewController>();
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
    wrapper->navigationBar()->setTintColor(UIColor::fromRGB8(180, 18, 21));
    browser->strUrl = pageOn("propertyFeePageBaseURL", "/Module/Property/propertyfee.html");
    browser->strTitle = "便利付";
    if (auto parent = parentVC.lock())
        parent->presentModalViewController(wrapper, true);
    else
        presentModalViewController(wrapper, true);
}

void InformationViewController::openNotify() { comingSoon(); }

void InformationViewController::openFound() {
    // Changes nothing but the bar's visibility, and that on system 7 only; no screen is opened
    // here.
    if (!CommonMethod::is7System()) return;
    if (auto parent = parentVC.lock())
        if (auto navigation = parent->navigationController())
            navigation->setNavigationBarHidden(false);
}

// Pushes on the container's navigation controller, not on this screen's own. If the container is
// gone or has no navigation controller, the call ends quietly and the screen passed in is not
// shown.
void InformationViewController::pushFromParent(const std::shared_ptr<UIViewController>& screen) {
    auto parent = parentVC.lock();
    if (!parent) return;
    if (auto navigation = parent->navigationController()) {
        navigation->pushViewController(screen, true);
        // On system 7 the bar is made visible after the push, so that the opened screen has its
        // title and way back even if the container had hidden it.
        if (CommonMethod::is7System()) navigation->setNavigationBarHidden(false);
    }
}

void InformationViewController::tradeInformationViewDidTapped() {
    pushFromParent(
        TradeInformationViewController::create(MOC, sharedAs<tpvlib::TpvRootViewController>()));
}

void InformationViewController::tradeInformationViewTappedWithInformationList(
    const std::shared_ptr<datastore::InformationList>& item) {
    // Needed because the item is dereferenced for its address just below.
    if (!item) return;
    pushFromParent(TradeInformationContentViewController::create(
        MOC, sharedAs<tpvlib::TpvRootViewController>(), item->zipURL(), item));
}

// ---- Update prompt ----

void InformationViewController::showNewVersion() {
    // Makes the offer a one-time matter for this screen, even if the method is called again.
    if (isShowNewVersion) return;
    const auto& link = AppManager::instance().updateURL();
    if (link && !link->empty()) {
        // The member keeps the window alive while it is shown; the delegate methods below let it
        // go.
        updateWindow = CircleMarkegingApplyWindow::create(8);
        updateWindow->setMessage(kUpdateMessage, kUpdateTitle);
        updateWindow->setApplyDelegate(sharedAs<InformationViewController>());
        updateWindow->show();
    }
    // Set whether or not there was a link, so a link that turns up later is not offered by this
    // screen.
    isShowNewVersion = true;
}

// The accepting answer to the update prompt. The text argument is unused, since the link is read
// again from AppManager.
void InformationViewController::circleMarketingApplyWindowDidEndEditing(
    const std::shared_ptr<CircleMarkegingApplyWindow>&, const std::optional<std::string>&) {
    updateWindow.reset();
    // Only the server's own link is shown to the system: a web address is handed to the
    // browser, an over-the-air install link to the update opener; nothing else is done with it.
    const std::string link = AppManager::instance().updateURL().value_or("");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "https" passes, a link with "http" further in does not. The opener runs only for a
    // matching link, and the log line is written only if it refuses.
    if (link.rfind("http", 0) == 0 && !UIApplication::sharedApplication().openURL(link))
        platform::log("Failed to open url:" + link);
    // Reached for every link, whatever the test above gave, and with an empty string when there is
    // none.
    CommonMethod::update(link);
}

void InformationViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>&) {}

void InformationViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&) {
    // isShowNewVersion stays true, so declining is final for this screen.
    updateWindow.reset();
}

// ---- Found hub ----

FoundViewController::FoundViewController(Context moc)
    : BaseListViewController(std::move(moc), false, false) {}

std::shared_ptr<FoundViewController> FoundViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto screen = std::make_shared<FoundViewController>(std::move(moc));
    screen->parentVC = parent;
    return screen;
}

void FoundViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle(kTitle);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The rows are fixed and need no request, so the table is made visible right away.
    tableView->setAlpha(1);
    tableView->setHidden(false);
}

std::shared_ptr<UITableViewCell> FoundViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; a new one is made in either case.
    auto cell = std::dynamic_pointer_cast<OmtMoreCell>(
        table.dequeueReusableCellWithIdentifier("OmtMoreCell"));
    if (!cell) {
        cell = OmtMoreCell::create(UITableViewCellStyle::Value1, "OmtMoreCell");
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    }
    static const std::pair<const char*, const char*> rows[] = {
        {"附近的人", "biz.png"}, {"商机合作", "nearby.png"}, {"校友专享", "group.png"}};
    // Rows beyond the table are held at its last entry: row 5 would show entry 2.
    const auto& [text, image] = rows[std::min(indexPath.row, 2)];
    // Set on every call, also for a reused cell, which may still show another row's picture and
    // text.
    cell->imageView()->setImage(imageNamed(image));
    cell->textLabel()->setText(text);
    return cell;
}

void FoundViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) {
    // The case numbers follow the order of the rows table in tableViewCellForRowAtIndexPath.
    // Moving or adding an entry there means changing the cases here and the row count in the
    // header.
    switch (indexPath.row) {
        case 0:
            CommonMethod::pushViewController(
                UserListViewController::create(MOC, sharedAs<tpvlib::TpvRootViewController>()),
                true);
            break;
        case 1:
            CommonMethod::pushViewController(
                BizListViewController::create(MOC, sharedAs<tpvlib::TpvRootViewController>()),
                true);
            break;
        case 2:
            comingSoon();
            break;
        default:
            break;
    }
    // The base class is told last, after the new screen or the alert has been requested, and also
    // for a row without a case.
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

}  // namespace application
