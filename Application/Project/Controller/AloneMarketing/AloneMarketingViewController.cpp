/*
 * Runs a tabbed screen over a category tree that comes from two sources, the offline store and a
 * network reply. Both fill categorys, from which sizeTabs() works out the width of one tab and
 * initTabInfo() builds tabBarItems and then the bar. Sizing has to come before building, because
 * the bar takes tabItemSize when it is created. The bar's callbacks carry an index into
 * tabBarItems, so that list and the bar's item count must stay in step. A touched tab swaps the
 * visible page, which is found again by its tag.
 */
#include "Application/Project/Controller/AloneMarketing/AloneMarketingViewController.h"

#include <algorithm>
#include <random>

#include "Application/Project/Controller/AloneMarketing/MarketingLibraryLists.h"
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryPages.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/HardwareInfo.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageNamed.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using datastore::ChildSubCategory;
using platform::Value;

namespace {

// A node whose parameter 5 is not text gets an empty key and so sorts ahead of those that have
// one. Keys compare character by character: "10" comes before "2".
std::string orderKey(const ChildSubCategory& node) { return libraryText(node, 5); }

}  // namespace

AloneMarketingViewController::AloneMarketingViewController(Context moc)
    : TpvRootViewController(std::move(moc)) {}

void AloneMarketingViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    categorys.clear();
    loadCategory();
    categorys = datastore::OffLineDBCacheManager::handleAloneMarketingDB(MOC);
    // With nothing stored there is no bar yet; connectDone() builds the first one when categories
    // arrive. Leaving here also keeps sizeTabs() from dividing by zero.
    if (categorys.empty()) return;
    sizeTabs();
    initTabInfo();
}

// Splits the screen width evenly over categorys: 320 points and 4 categories give tabs 80 wide. It
// must run again whenever the number of categories changes, and before initTabInfo().
void AloneMarketingViewController::sizeTabs() {
    const double width = HardwareInfo::getInstance().getScreenSize().width;
    tabItemSize = Size(width / static_cast<double>(categorys.size()), kTabHeight);
}

void AloneMarketingViewController::loadCategory() {
    // The stored time is divided by 1000 before it is written as text, so 1400000000000 is
    // formatted from 1400000000.
    const double latest = datastore::PelmarDBManager::instance().getLatestAloneMarketingTime();
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern},
         {"pageNo", 1},
         {"categoryType", 2},
         {"startTime", CommonMethod::convertLongTimeToString(latest / 1000)},
         {"endTime", ""},
         {"keyword", ""}});
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "Category", AppManager::instance().common(), &special);
    // connectDone() tests for this same content type before it reads a reply as a category tree.
    currentType = datastore::LOAD_ALONE_MARKETING_TY;
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

// Rebuilds the tab list from nothing, then the bar. Null categories are skipped, so a tab's index
// need not equal its category's index in categorys; look tabs up in tabBarItems.
void AloneMarketingViewController::initTabInfo() {
    tabBarItems.clear();
    for (const auto& c : categorys) {
        if (!c) continue;
        std::shared_ptr<UIViewController> page;
        // The first child alone decides the page. If it has no children but the second one does,
        // the category still gets a case list, and the second child's own children are reached by
        // selecting its row there.
        if (!c->list1.empty() && c->list1.front() && !c->list1.front()->list1.empty())
            page = std::make_shared<SectionViewController>(c);
        else if (!c->list1.empty())
            page = std::make_shared<CaseViewController>(c, CaseViewController::kCaseCell);
        else
            page = std::make_shared<SummaryViewController>(*c, true);
        tabBarItems.push_back(TabItem{"", "", libraryText(*c, 3), page});
    }
    initTabBar();
}

// Needs tabBarItems and tabItemSize to be ready: the first gives the item count, the second the
// size of each item. The first tab is selected only if there is one.
void AloneMarketingViewController::initTabBar() {
    // A rebuild puts a new bar at the same place, over the earlier one.
    tabBar = PmCustomTabBar::create(static_cast<unsigned>(tabBarItems.size()), tabItemSize,
                                    tabItemSize, 0, sharedAs<AloneMarketingViewController>());
    tabBar->setFrame(Rect(0, view()->frame().size.height - kTabHeight,
                          GlobalInfo::getDeviceSize().width, kTabHeight));
    view()->addSubview(tabBar);
    if (!tabBarItems.empty()) tabBar->selectItemAtIndex(0);
}

// Matches the title exactly. A category whose parameter 3 is not text is passed over, so searching
// for an empty string does not find it.
std::shared_ptr<ChildSubCategory> AloneMarketingViewController::rootCategrayOfString(
    const std::string& text) {
    for (const auto& c : categorys)
        if (c && c->param(3).isString() && c->param(3).stringValue() == text) return c;
    return nullptr;
}

std::string AloneMarketingViewController::nameFor(PmCustomTabBar&, unsigned index) {
    return index < tabBarItems.size() ? tabBarItems[index].name : std::string();
}

// Null means no image for this tab. Tabs made by initTabInfo() have an empty imageSelected, so
// they take that path.
UIImagePtr AloneMarketingViewController::imageForSelected(PmCustomTabBar&, unsigned index) {
    if (index >= tabBarItems.size() || tabBarItems[index].imageSelected.empty()) return nullptr;
    return imageNamed(tabBarItems[index].imageSelected);
}

UIImagePtr AloneMarketingViewController::backgroundImage(const Rect& rect) {
    return CommonMethod::drawImageToRect(imageNamed("aloneMarketing_tabBar_bg"),
                                         Rect(0, 0, rect.size.width, rect.size.height));
}

// Draws a new random opaque colour on each call. A component is a whole number from 0 to 254
// divided by 255, so 51 gives 0.2 and 1.0 is not reached. The generator is static and therefore
// seeded once.
UIImagePtr AloneMarketingViewController::selectedItemBackgroundImage() {
    static std::mt19937 random{std::random_device{}()};
    auto component = [] { return static_cast<double>(random() % 255) / 255.0; };
    const double r = component(), g = component(), b = component();
    return CommonMethod::createImageWithColor(UIColor(r, g, b, 1),
                                              Rect(0, 0, tabItemSize.width, tabItemSize.height));
}

// A white image 4 points lower than the tab: 40 high for a tab height of 44.
UIImagePtr AloneMarketingViewController::glowImage() {
    return CommonMethod::createImageWithColor(
        UIColor::fromHex("0xffffff"), Rect(0, 0, tabItemSize.width, tabItemSize.height - 4));
}

UIImagePtr AloneMarketingViewController::selectedItemImage(int) {
    auto image = imageNamed("information_aloneMarketing_content_bg.png");
    if (!image) return nullptr;
    return CommonMethod::drawImageToRect(image->withCapInsets(EdgeInsets{0, 0, 0, 0}),
                                         Rect(0, 0, tabItemSize.width, tabItemSize.height));
}

// The old page is removed before the index is checked, so an index without a page leaves the area
// above the bar empty. The new page gets the tag by which the next call finds and removes it.
void AloneMarketingViewController::touchDownAtItemAtIndex(unsigned index) {
    if (auto shown = view()->viewWithTag(kPageTag)) shown->removeFromSuperview();
    if (index >= tabBarItems.size() || !tabBarItems[index].viewController) return;
    auto page = tabBarItems[index].viewController->view();
    const auto screen = GlobalInfo::getDeviceSize();
    page->setFrame(Rect(0, 0, screen.width, screen.height - kTabHeight));
    page->setTag(kPageTag);
    // The page goes below the bar in the view order, so it cannot cover the tabs.
    if (tabBar)
        view()->insertSubviewBelow(page, tabBar);
    else
        view()->addSubview(page);
    // The timer holds only a weak reference, so a controller that is gone by the time it fires is
    // left alone.
    std::weak_ptr<AloneMarketingViewController> weak = sharedAs<AloneMarketingViewController>();
    const int glowing = static_cast<int>(index);
    platform::Timer::scheduled(0.0001, false, [weak, glowing](platform::Timer& timer) {
        if (auto self = weak.lock()) self->addGlowTimerFireMethod(timer, glowing);
    });
}

// Clears the glow from each tab first, so that only the given one ends up glowing.
void AloneMarketingViewController::addGlowTimerFireMethod(platform::Timer&, int index) {
    if (!tabBar) return;
    for (int i = 0; i < static_cast<int>(tabBarItems.size()); ++i) tabBar->removeGlowAtIndex(i);
    tabBar->glowItemAtIndex(index);
}

void AloneMarketingViewController::connectStarted(const std::string& url,
                                                  std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

// Takes over whole nodes, children included. With ids 1 and 2 kept and 2 and 3 fresh, the result
// is the old 1, the fresh 2 and the fresh 3. The search does not stop at the first match, so each
// kept entry with that id is replaced.
void AloneMarketingViewController::mergeCategories(
    const std::vector<std::shared_ptr<ChildSubCategory>>& fresh) {
    for (const auto& n : fresh) {
        if (!n) continue;
        bool replaced = false;
        for (auto& kept : categorys) {
            if (kept && kept->param(1) == n->param(1)) {
                kept = n;
                replaced = true;
            }
        }
        if (!replaced) categorys.push_back(n);
    }
    // The stable sort keeps categories with equal order keys in the order they had, so tabs do not
    // change places at random between merges.
    std::stable_sort(categorys.begin(), categorys.end(),
                     [](const auto& a, const auto& b) { return orderKey(*a) < orderKey(*b); });
}

// The content type is tested first, so a reply of another type is not parsed here. The base class
// handles the reply last, whichever way the test goes.
void AloneMarketingViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                               std::int32_t contentType) {
    if (contentType == datastore::LOAD_ALONE_MARKETING_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url, 0) ==
            200) {
        // Text that is not valid JSON becomes an empty Value instead of ending the method.
        const Value reply =
            Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
        const Value content = CommonUtils::validateResult(reply, "content");
        const Value timestamp = CommonUtils::validateResult(reply, "timestamp");
        const auto tree = ChildSubCategory::parseTree(content, Value("-1"));
        datastore::PelmarDBManager::instance().upinsertAloneMarketing(tree,
                                                                      timestamp.doubleValue());
        // The tabs come from the children of the first root, not from the roots themselves.
        // Merging may change the count, hence the new tab size before the rebuild.
        if (!tree.empty() && !tree.front()->list1.empty()) {
            mergeCategories(tree.front()->list1);
            sizeTabs();
            initTabInfo();
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void AloneMarketingViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                 const std::string& url, std::int32_t contentType) {
    // The general failure text is filled in only when the error brings no message, and before the
    // base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
