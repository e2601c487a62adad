/*
 * Shows a project as a table of three sections: a picture wall, the document rows, and a folding
 * block for the last two nodes. viewDidLoad fills the rows from the local store, then each
 * viewDidAppear sends one request for pictures and one for nodes. connectDone tells the replies
 * apart by content type, refreshes the wall or the rows and writes the new data to the store.
 * Pictures travel through the managed object context, nodes as plain Values in detailArray.
 * expandRowCount holds the folding state and is the row count of the last section.
 */
#include "Application/Project/Controller/Business/BusinessItemDetailViewController.h"

#include <algorithm>

#include "Application/Project/Controller/Business/BusinessItemDetailCells.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/GlobalInfo.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;

namespace {

// Has to equal BusinessItemDetailViewCell::kHeight, by which the row centres its title and places
// its separator.
constexpr double kSectionRowHeight = 50;
// The header's 10 point clear gap plus its 35 point white strip.
constexpr double kMoreBarHeight = 45;

// Copies the array's entries into a vector; a value that is not an array gives an empty vector,
// which callers treat as no nodes.
std::vector<Value> nodesOf(const Value& list) {
    std::vector<Value> nodes;
    if (list.isArray())
        for (std::size_t i = 0; i < list.size(); ++i) nodes.push_back(list[i]);
    return nodes;
}

// The screen's title is read from "param10" of a node, not from "param3", which titles the rows.
std::string titleOf(const Value& node) {
    const Value& v = node["param10"];
    return v.isString() ? v.stringValue() : std::string();
}

// A stored time in milliseconds as the request's start time.
std::string startTimeText(double milliseconds) {
    // The store counts in milliseconds and the converter is given seconds: 1500000000000 becomes
    // 1500000000.
    return CommonMethod::convertLongTimeToString(milliseconds / 1000);
}

// The two entries both requests share: the server address from the settings and the path pattern.
// Each request adds its own parameters to a fresh copy.
Value requestBase() {
    return Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
}

}  // namespace

BusinessItemDetailViewController::BusinessItemDetailViewController(Context moc,
                                                                   std::int32_t projectID)
    : TpvRootViewController(std::move(moc)), projectId(projectID) {}

BusinessItemDetailViewController::~BusinessItemDetailViewController() = default;

// The order matters: the table and the fold button must exist before anything reloads the table or
// builds its last header.
void BusinessItemDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    addItemTableView();
    expandRowCount = 2;
    initEclipseExpandButton(20);
    // connectDone hands the parser the context taken from this shared instance, so it has to be
    // set before the first reply arrives.
    CommonMethod::getInstance().setMOC(MOC);
    headerIsTapEvent();
    // Stored nodes go on screen before any request is sent, so the project can be read without a
    // network. When nothing is stored the title stays unset until showSections gets a reply.
    detailArray = datastore::OffLineDBCacheManager::handleBusinessDetailDB(projectId, MOC);
    if (!detailArray.empty()) {
        setTitle(titleOf(detailArray.front()));
        itemTable->reloadData();
    }
}

// Runs on every appearance, so coming back from a document page asks the server again. Both
// requests may be under way at the same time.
void BusinessItemDetailViewController::viewDidAppear(bool animated) {
    TpvRootViewController::viewDidAppear(animated);
    loadImage(1, true, projectId);
    loadContent(1, true, projectId);
}

// Limits the fetch to the pictures of this project, sorted by imageID; fetchedPictures depends on
// these conditions.
void BusinessItemDetailViewController::configureMOCFetchConditions() {
    entityName = datastore::BusinessImageList::kEntityName;
    predicate = platform::FetchRequest::equals("projectId", projectId);
    descriptors = {{"imageID", true}};
}

void BusinessItemDetailViewController::addItemTableView() {
    const double statusBar = CommonMethod::statusBarHeightFrom7();
    const Size v = view()->frame().size;
    // A view 568 high with a 20 point status bar leaves 568 - 44 - 20 = 504 for the table.
    itemTable = UITableView::create(Rect(0, 0, v.width, v.height - 44 - statusBar));
    auto self = sharedAs<BusinessItemDetailViewController>();
    itemTable->setDataSource(self);
    itemTable->setDelegate(self);
    itemTable->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    itemTable->setShowsVerticalScrollIndicator(false);
    itemTable->setShowsHorizontalScrollIndicator(false);
    itemTable->setBackgroundColor(UIColor::clear());
    view()->addSubview(itemTable);
}

// Only creates the button; the header of section 2 adds it to its bar. On a 320 wide screen it
// spans x = 299 to 311, which leaves 9 points at the right edge.
void BusinessItemDetailViewController::initEclipseExpandButton(double top) {
    const double W = GlobalInfo::getDeviceSize().width;
    expandButton = UIButton::buttonWithType(UIButtonType::Custom);
    expandButton->setFrame(Rect(W - 21, top, 12, 12));
    expandButton->setBackgroundImage(imageNamed("business_more_eclapse.png"), UIControlStateNormal);
    expandButton->setBackgroundImage(imageNamed("business_more_expand.png"),
                                     UIControlStateSelected);
    // The screen owns the button and the button keeps the handler, so a strong capture would keep
    // the screen alive for good.
    std::weak_ptr<BusinessItemDetailViewController> weak =
        sharedAs<BusinessItemDetailViewController>();
    expandButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->expandButtonClicked();
        },
        UIControlEventTouchUpInside);
}

// Switches between 2 rows and 0, and flips the button's selected state along with it so that the
// arrow picture changes too.
void BusinessItemDetailViewController::expandButtonClicked() {
    expandRowCount = expandRowCount == 2 ? 0 : 2;
    itemTable->reloadData();
    expandButton->setSelected(!expandButton->isSelected());
    // Row 1 of section 2 exists only while the block is unfolded, so the scroll is made for a
    // count of 2 and after the reload. Scrolling to a row the table does not have would raise an
    // exception.
    if (expandRowCount == 2)
        itemTable->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 2),
                                          UITableViewScrollPosition::Top, true);
}

// Needs the table, so it may be called only after viewDidLoad. It replaces the nodes but leaves
// the title alone, unlike showSections.
void BusinessItemDetailViewController::updateInfo(const Value& node) {
    detailDict = node;
    detailArray = nodesOf(node["list1"]);
    itemTable->reloadData();
}

void BusinessItemDetailViewController::showSections(const std::vector<Value>& nodes) {
    detailArray = nodes;
    itemTable->reloadData();
    // The first node supplies the title; an empty list keeps the title that is already there.
    if (!detailArray.empty()) setTitle(titleOf(detailArray.front()));
}

// ---- Requests ----

void BusinessItemDetailViewController::loadImage(std::int32_t, bool, std::int32_t infoId) {
    Value special = requestBase();
    special.set("ImageType", kImageType);
    special.set("objectID", infoId);
    special.set(
        "startTime",
        startTimeText(
            datastore::PelmarDBManager::instance().getLatestBusinessDetailImageTime(infoId)));
    special.set("endTime", "");
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "SlideImage", AppManager::instance().common(), &special);
    // The loadContent call that follows in viewDidAppear overwrites currentType, so a reply must
    // be told by the content type handed to connectDone and not by this member.
    currentType = datastore::LOAD_BUSINESS_IMAGE_TY;
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

// Works like loadImage but for the node tree: the start time comes from the stored details, and
// the project goes out as "specifiedCategoryID" rather than "objectID".
void BusinessItemDetailViewController::loadContent(std::int32_t, bool, std::int32_t infoId) {
    Value special = requestBase();
    special.set(
        "startTime",
        startTimeText(
            datastore::PelmarDBManager::instance().getLatestBusinessDetailInfoTime(infoId)));
    special.set("endTime", "");
    special.set("specifiedCategoryID", infoId);
    special.set("level", kCategoryLevel);
    special.set("pageNo", 1);
    special.set("keyword", "");
    special.set("categoryType", kCategoryType);
    const std::string address = ProjectAPI::getRequestURL(
        "InformationService", "Category", AppManager::instance().common(), &special);
    currentType = datastore::LOAD_BUSINESS_DETAIL_TY;
    setupAsyncConnectorForUrl(address, currentType)->fetchGets(address);
}

void BusinessItemDetailViewController::connectStarted(const std::string& url,
                                                      std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), false);
    TpvRootViewController::connectStarted(url, contentType);
}

std::vector<std::shared_ptr<datastore::EntityObject>>
BusinessItemDetailViewController::fetchedPictures() {
    // Fetches again on each call, so pictures the parser has just put into the context are
    // included. Without a results controller the list is empty, and objects of another class are
    // left out.
    fetchContentFromMOC();
    std::vector<std::shared_ptr<datastore::EntityObject>> pictures;
    if (!fetchedRC) return pictures;
    for (const auto& object : fetchedRC->fetchedObjects())
        if (auto picture = std::dynamic_pointer_cast<datastore::BusinessImageList>(object))
            pictures.push_back(picture);
    return pictures;
}

void BusinessItemDetailViewController::connectDone(const platform::Bytes& data,
                                                   const std::string& url,
                                                   std::int32_t contentType) {
    if (contentType == datastore::LOAD_BUSINESS_IMAGE_TY ||
        contentType == datastore::LOAD_BUSINESS_DETAIL_TY) {
        // The parser returns only a status, so the body is parsed a second time below for the
        // timestamp and the nodes.
        const auto status = datastore::JSONParser::parserResponseJsonData(
            data, contentType, CommonMethod::getInstance().MOC(), this, url, projectId);
        // A body that is not valid JSON becomes a null Value instead of stopping the method.
        const Value reply =
            Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value());
        const Value timestamp = CommonUtils::validateResult(reply, "timestamp");
        if (status == 200 && contentType == datastore::LOAD_BUSINESS_IMAGE_TY) {
            const auto pictures = fetchedPictures();
            // The wall is made with the first picture cell, so it can still be missing when a
            // reply arrives; that cell then fetches the pictures itself when it is built.
            if (imageWallScrollView) imageWallScrollView->updateImageListArray(pictures);
            if (!pictures.empty()) {
                std::vector<std::shared_ptr<datastore::BusinessImageList>> images;
                // The static cast is sound because fetchedPictures keeps nothing but
                // BusinessImageList objects.
                for (const auto& p : pictures)
                    images.push_back(std::static_pointer_cast<datastore::BusinessImageList>(p));
                datastore::PelmarDBManager::instance().upinsertBusinessDetailImages(images,
                                                                                    timestamp, MOC);
            }
        } else if (status == 200) {
            const Value& content = reply["content"];
            // An empty node list changes neither the screen nor the store, so a reply with nothing
            // new leaves the present rows in place.
            const auto nodes = nodesOf(content["list1"]);
            // The project's sections are stored under the project this screen asked about; the
            // request's own address is not read back (its query is encoded and may carry
            // anything a common parameter holds).
            if (!nodes.empty()) {
                showSections(nodes);
                datastore::PelmarDBManager::instance().upinsertBusinessDetails(content, timestamp,
                                                                               projectId, MOC);
            }
        }
    }
    // The base class gets every reply, handled above or not and whatever its status, after the
    // screen has been updated.
    TpvRootViewController::connectDone(data, url, contentType);
}

void BusinessItemDetailViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                     const std::string& url,
                                                     std::int32_t contentType) {
    // The default text is filled in only when the error brings no message, and before the base
    // class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

std::shared_ptr<UIView> BusinessItemDetailViewController::bottomView() {
    auto panel = std::make_shared<UIView>(Rect(10, 0, view()->frame().size.width - 20, 80));
    panel->setBackgroundColor(UIColor::pattern(imageNamed("business_detail_cell_bg.png")));
    return panel;
}

// ---- Pictures ----

void BusinessItemDetailViewController::clickedImageWithImage(UIImageView*) {
    // Nothing opens before the wall exists or while there are no pictures. The max() below turns a
    // negative page index into 0, since -1 cast to size_t would become a huge index.
    if (!imageWallScrollView || numberImagesForImageViewer() == 0) return;
    // Every picture, full screen over this screen, from the one on show.
    ImageViewer::presentOver(*this, sharedAs<BusinessItemDetailViewController>(),
                             static_cast<std::size_t>(
                                 std::max<std::int32_t>(0, imageWallScrollView->currentPageIndex)));
}

// The wall's own list comes first, so that an index taken from its current page means the same
// picture in the viewer. Otherwise the last fetched results are used, without a new fetch.
std::vector<std::shared_ptr<datastore::EntityObject>>
BusinessItemDetailViewController::viewerPictures() const {
    if (imageWallScrollView && !imageWallScrollView->imageListArray.empty())
        return imageWallScrollView->imageListArray;
    std::vector<std::shared_ptr<datastore::EntityObject>> pictures;
    if (!fetchedRC) return pictures;
    for (const auto& object : fetchedRC->fetchedObjects())
        if (auto picture = std::dynamic_pointer_cast<datastore::BusinessImageList>(object))
            pictures.push_back(picture);
    return pictures;
}

std::size_t BusinessItemDetailViewController::numberImagesForImageViewer() const {
    return viewerPictures().size();
}

// An index past the end gives an empty address. The stored address is percent-escaped, and a
// picture without one is treated as having an empty address.
std::string BusinessItemDetailViewController::imageURLAtIndex(std::size_t index) const {
    const auto pictures = viewerPictures();
    if (index >= pictures.size()) return {};
    auto picture = std::dynamic_pointer_cast<datastore::BusinessImageList>(pictures[index]);
    return picture ? platform::strings::percentEscape(picture->imageURL().value_or("")) : "";
}

// ---- Table ----

double BusinessItemDetailViewController::pictureRowHeight() const {
    // A screen of 568 points gets a 240 point row and one of 480 gets 150. The picture wall is
    // built with one of the same two heights.
    return GlobalInfo::getDeviceSize().height > 480 ? 240 : 150;
}

// The last two nodes are held back for the folding block. With 5 nodes, section 1 shows nodes 0 to
// 2 and section 2 shows nodes 3 and 4 when unfolded; with 2 or fewer, section 1 is empty.
int BusinessItemDetailViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    switch (section) {
        case 0:
            return 1;
        case 1:
            return detailArray.size() > 2 ? static_cast<int>(detailArray.size() - 2) : 0;
        default:
            return expandRowCount;
    }
}

std::optional<double> BusinessItemDetailViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    switch (indexPath.section) {
        case 0:
            return pictureRowHeight();
        case 1:
            return kSectionRowHeight;
        default:
            return BusinessItemDetailMoreViewCell::kMoreRowHeight;
    }
}

std::optional<double> BusinessItemDetailViewController::tableViewHeightForHeaderInSection(
    UITableView&, int section) {
    return section == 2 ? kMoreBarHeight : 0;
}

std::shared_ptr<UIView> BusinessItemDetailViewController::tableViewViewForHeaderInSection(
    UITableView& table, int section) {
    // The other sections have a header height of 0, so this clear view takes no room.
    if (section != 2) {
        auto clear = UIView::create(Rect(0, 0, table.frame().size.width, 1));
        clear->setBackgroundColor(UIColor::clear());
        return clear;
    }
    const double W = GlobalInfo::getDeviceSize().width;
    auto bar = UIButton::buttonWithType(UIButtonType::Custom);
    const Rect barFrame(0, 0, table.frame().size.width, 35);
    bar->setFrame(barFrame);
    bar->setBackgroundColor(
        UIColor::pattern(CommonMethod::createImageWithColor(UIColor::clear(), barFrame)));
    // The white strip starts 10 points down and ends at 45, the header height; the clear 10 points
    // above it set the block apart from the rows before it.
    auto back = UILabel::create(Rect(0, 10, W, 35));
    back->setBackgroundColor(UIColor::whiteColor());
    bar->addSubview(back);
    auto title = UILabel::create(Rect(10, 10, 300, 35));
    title->setBackgroundColor(UIColor::whiteColor());
    title->setFont(UIFont::systemFont(17));
    title->setText(kMoreTitle);
    bar->addSubview(title);
    // The one button is used again for every new bar. addSubview moves it out of the old bar, so
    // its selected state survives a reload.
    bar->addSubview(expandButton);
    std::weak_ptr<BusinessItemDetailViewController> weak =
        sharedAs<BusinessItemDetailViewController>();
    // The bar answers taps beside the small button, which has its own handler. The weak capture
    // keeps the bar from holding on to the screen.
    bar->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->headerIsTapEvent();
        },
        UIControlEventTouchUpInside);
    return bar;
}

std::shared_ptr<UITableViewCell> BusinessItemDetailViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    if (indexPath.section == 0) {
        // A picture cell that comes back from the queue is returned as it is: its wall still has
        // its pictures, and connectDone updates them through imageWallScrollView.
        auto cell = table.dequeueReusableCellWithIdentifier("videoCell");
        if (cell) return cell;
        cell = UITableViewCell::create(UITableViewCellStyle::Default, "videoCell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
        cell->setBackgroundColor(UIColor::clear());
        cell->contentView()->setBackgroundColor(UIColor::clear());
        const bool tall = CommonUtils::screenHeightIs4Inch();
        imageWallScrollView = ImageWallScrollView::create(
            Rect(0, 0, view()->frame().size.width, tall ? 240 : 150),
            tall ? "defaultLoadingImage_heigh.png" : "defaultLoadingImage.png");
        // With the screen as the wall's delegate, a tapped picture can reach
        // clickedImageWithImage.
        imageWallScrollView->setDelegate(sharedAs<BusinessItemDetailViewController>());
        cell->contentView()->addSubview(imageWallScrollView);
        // The order counts: picture objects are unloaded from the context, the stored ones of this
        // project are read in, and the fetch comes last because it reads that same context.
        tpvlib::TpvCoreDataUtils::unLoadObject(MOC, std::nullopt,
                                               datastore::BusinessImageList::kEntityName);
        datastore::OffLineDBCacheManager::handleBusinessDetailImageDB(projectId, MOC);
        const auto pictures = fetchedPictures();
        // With no stored pictures the wall keeps its placeholder image until a reply brings some.
        if (!pictures.empty()) imageWallScrollView->updateImageListArray(pictures);
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = std::dynamic_pointer_cast<BusinessItemDetailViewCell>(
            table.dequeueReusableCellWithIdentifier(BusinessItemDetailViewCell::kReuseIdentifier));
        if (!cell) {
            cell = std::make_shared<BusinessItemDetailViewCell>(
                UITableViewCellStyle::Default, BusinessItemDetailViewCell::kReuseIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        }
        const auto row = static_cast<std::size_t>(indexPath.row);
        // The row number is the node's index here, since section 1 begins at the front of
        // detailArray.
        if (row < detailArray.size()) cell->updateInfo(detailArray[row]);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<BusinessItemDetailMoreViewCell>(
        table.dequeueReusableCellWithIdentifier(BusinessItemDetailMoreViewCell::kReuseIdentifier));
    if (!cell) {
        // Type 1 gives the grey box layout made for the 43 point row.
        cell = std::make_shared<BusinessItemDetailMoreViewCell>(
            UITableViewCellStyle::Default, BusinessItemDetailMoreViewCell::kReuseIdentifier, 1);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // Rows 0 and 1 map to the last two nodes: with 5 nodes, 5 - 2 + 0 = 3 and 5 - 2 + 1 = 4. The
    // size is unsigned, so without the check a list of 0 or 1 nodes would wrap round to a huge
    // index.
    if (detailArray.size() > 2)
        cell->updateInfo(detailArray[detailArray.size() - 2 + indexPath.row]);
    return cell;
}

}  // namespace application
