/*
 * Shows a banner wall in table row 0 and a grid of category tiles in row 1, and opens the pages
 * behind them. One request for categories and one for banners go out through sendRequest;
 * connectDone tells the replies apart by type, has them parsed with the managed object context and
 * updates the views. Categories are read from fetchedRC at each use, while banners have a fetch
 * controller of their own, frc. A tapped tile finds its category by the id in its tag, a tapped
 * banner by position in the category list.
 */
#include "Application/Project/Controller/Training/TrainingViewController.h"

#include <algorithm>
#include <cmath>

#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Training/BookCommendViewController.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace training {

using namespace platform::ui;
using application::ProjectAPI;
using datastore::TrainingList;
using platform::Value;
using tpvlib::TpvCommonUtils;

// ---------------------------------------------------------------- the tile

SquareBlockView::SquareBlockView(const Rect& frame, std::int32_t tag, std::string bg,
                                 std::string name, std::string lb,
                                 std::function<void(SquareBlockView&)> action)
    : UIView(frame),
      bgColor(std::move(bg)),
      lbColor(std::move(lb)),
      title(std::move(name)),
      action_(std::move(action)) {
    // The tag carries the trainingCategoryID; clickedBlockView reads it back to find the category.
    setTag(tag);
}

// The constructor only stores its values and the labels come from build(), so tiles have to be
// made here. A tile constructed directly would have no labels, and updateNumber would do nothing
// on it.
std::shared_ptr<SquareBlockView> SquareBlockView::create(
    const Rect& frame, std::int32_t tag, std::string bg, std::string name, std::string lb,
    std::function<void(SquareBlockView&)> action) {
    auto tile = std::make_shared<SquareBlockView>(frame, tag, std::move(bg), std::move(name),
                                                  std::move(lb), std::move(action));
    tile->build();
    return tile;
}

// Each label is created with an empty frame, given its text, then measured and placed, because the
// frame depends on the text and font. courseLabel has to be placed before updateNumber runs, which
// positions the number from its frame.
void SquareBlockView::build() {
    setBackgroundColor(UIColor::fromHex(bgColor));
    const Size size = bounds().size;
    auto sized = [](const std::shared_ptr<tpvlib::TpvLabel>& label) {
        return TpvCommonUtils::sizeForText(label->text(), label->font());
    };
    titleLabel = tpvlib::TpvLabel::create(Rect(), UIColor::whiteColor(), UIColor::clear(),
                                          UIFont::systemFont(19));
    titleLabel->setText(title);
    const Size t = sized(titleLabel);
    titleLabel->setFrame(Rect(16, 20, t.width, t.height));
    addSubview(titleLabel);

    courseLabel = tpvlib::TpvLabel::create(Rect(), UIColor::fromHex(lbColor), UIColor::clear(),
                                           UIFont::systemFont(16));
    courseLabel->setText("课程");
    const Size c = sized(courseLabel);
    // Anchored to the bottom right corner: in a 145 x 117 tile the label's right edge is at 125
    // and its bottom at 102, whatever the text measures.
    courseLabel->setFrame(
        Rect(size.width - 20 - c.width, size.height - 15 - c.height, c.width, c.height));
    addSubview(courseLabel);

    numberLabel = tpvlib::TpvLabel::create(Rect(), UIColor::fromHex(lbColor), UIColor::clear(),
                                           UIFont::systemFont(36));
    addSubview(numberLabel);
    updateNumber(0);
}

// Keeps the number's right edge 2 points left of courseLabel and its bottom 6 points below that
// label's, so more digits grow to the left. The frame is measured anew for each number. Testing
// numberLabel alone is enough, since build() creates courseLabel first.
void SquareBlockView::updateNumber(std::int32_t number) {
    if (!numberLabel) return;
    numberLabel->setText(std::to_string(number));
    const Size n = TpvCommonUtils::sizeForText(numberLabel->text(), numberLabel->font());
    const Rect course = courseLabel->frame();
    const double right = course.origin.x - 2;
    const double bottom = course.origin.y + course.size.height + 6;
    numberLabel->setFrame(Rect(right - n.width, bottom - n.height, n.width, n.height));
}

void SquareBlockView::touchesEnded(const UITouchList&, const UIEvent&) {
    // Calling an empty std::function would throw, so a tile made without an action ignores the
    // touch.
    if (action_) action_(*this);
}

// ---------------------------------------------------------------- the screen

TrainingViewController::TrainingViewController(Context moc,
                                               std::weak_ptr<tpvlib::TpvRootViewController> parent)
    : BaseListViewController(std::move(moc), true, false, 0) {
    parentVC = std::move(parent);
}

void TrainingViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    noNeedDisplayEmptyMsg = true;
    // Before system version 7 the view is moved up by 20 points. Only the origin changes, so the
    // bounds read below, and the table height taken from them, stay the same.
    if (TpvCommonUtils::currentOSVersion() < 7) {
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    const Rect bounds = view()->bounds();
    tableView->setFrame(Rect(0, 0, bounds.size.width,
                             bounds.size.height - 48 - 44 - UIApplication::kStatusBarHeight));
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setOpaque(true);
    tableView->setAlpha(1);
    tableView->setHidden(false);
    // Tiles pick their colours with currentCount % 4, so both lists need at least four entries and
    // must be filled before row 1 is built.
    backgroundColors.assign(std::begin(kBackgroundColors), std::end(kBackgroundColors));
    numberLabelColors.assign(std::begin(kNumberLabelColors), std::end(kNumberLabelColors));
}

void TrainingViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // connectDone sets autoLoaded for a finished reply of either type, and from then on appearing
    // only refreshes the table. The connectFailed below leaves the flag alone, so after a failure
    // it does not stop the next appearance from loading again.
    if (!autoLoaded) {
        loadCategoryCourse(1, true);
        loadBookListData(1, true);
    }
    refreshTable();
    updateLastSelectedCell();
}

// No predicate is set, so the fetch covers every TrainingList record. The sort order matters
// beyond display: openBannerTarget turns a sub-module into a position in the category list, so
// another order would make banners open other categories.
void TrainingViewController::configureMOCFetchConditions() {
    entityName = TrainingList::kEntityName;
    descriptors = {{"trainingCategoryID", true}};
    predicate.reset();
}

void TrainingViewController::loadListData(std::int32_t triggerType, bool forNew) {
    reloading = false;
    loadCategoryCourse(triggerType, forNew);
    loadBookListData(triggerType, forNew);
}

// Reloads the categories without asking for the banners again. The outcome is announced through
// kRefreshNotification or kRefreshFailedNotification, posted by connectDone and connectFailed, so
// a course list can wait on it.
void TrainingViewController::reloadCourseList(std::int32_t triggerType, bool forNew) {
    reloading = false;
    loadCategoryCourse(triggerType, forNew);
}

// `special` must be a dictionary holding the request's own parameters. The server address and path
// prefix are added to it before getRequestURL reads it. `type` goes to the connector with the
// address and is what connectDone and connectFailed use to tell the two requests apart.
void TrainingViewController::sendRequest(const char* service, const char* method, std::int32_t type,
                                         Value special) {
    special.set(ProjectAPI::kApiURLKey,
                Value(platform::Settings::instance().string("appServerBaseURL")));
    special.set(ProjectAPI::kApiPrefixKey, Value(ProjectAPI::kReqContentPattern));
    const std::string url = ProjectAPI::getRequestURL(
        service, method, application::AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, type)->fetchGets(url);
}

void TrainingViewController::loadCategoryCourse(std::int32_t triggerType, bool forNew) {
    // The base class is named explicitly because a plain loadListData call would reach this
    // class's override, which calls this method again, without end.
    BaseListViewController::loadListData(triggerType, forNew);
    // When both loads start together, the banner load overwrites this value, so currentType names
    // only the request started last. Reply handling must go by its own `type` argument.
    currentType = datastore::LOAD_CATEGORY_COURSE_TY;
    if (!forNew) ++currentStartIndex;
    sendRequest("TrainingService", "CategoryCourse", datastore::LOAD_CATEGORY_COURSE_TY,
                Value::dictionary());
}

void TrainingViewController::loadBookListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_BOOK_IMAGE_TY;
    if (!forNew) ++currentStartIndex;
    sendRequest("InformationService", "SlideImage", datastore::LOAD_BOOK_IMAGE_TY,
                Value::dictionary({{"ImageType", Value(3)}}));
}

void TrainingViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, type);
}

// Refills bannerRecords from the store. The list is cleared first, so a failed fetch leaves it
// empty rather than stale. The controller is created on the first call and reused later, when
// performFetch runs the same request again, sorted by bookID.
void TrainingViewController::fetchBannerRecords() {
    bannerRecords.clear();
    if (!frc) {
        platform::FetchRequest request(datastore::BookImageList::kEntityName);
        request.sortDescriptors = {{"bookID", true}};
        frc = std::make_shared<platform::FetchedResultsController>(
            MOC, std::move(request), "",
            std::string(datastore::BookImageList::kEntityName) + "Cache");
    }
    platform::ManagedObjectContext::Error error;
    if (!frc->performFetch(&error)) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
        return;
    }
    for (const auto& object : frc->fetchedObjects())
        if (auto record = std::dynamic_pointer_cast<datastore::BookImageList>(object))
            bannerRecords.push_back(record);
}

// Only a parse result of 200 updates the views; after any other result the tiles and banners stay
// as they were. For categories the table is refreshed before the notification is posted, so
// listeners hear of it after this screen is up to date. A category reply that does not parse to
// 200 still posts the failed notification, which ends the wait of a course list.
void TrainingViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                         std::int32_t type) {
    if (type == datastore::LOAD_CATEGORY_COURSE_TY) {
        if (datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url, 0) == 200) {
            autoLoaded = true;
            refreshTable();
            platform::NotificationCenter::defaultCenter().post(
                CourseListViewController::kRefreshNotification);
        } else {
            platform::NotificationCenter::defaultCenter().post(
                CourseListViewController::kRefreshFailedNotification);
        }
    } else if (type == datastore::LOAD_BOOK_IMAGE_TY &&
               datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url, 0) ==
                   200) {
        autoLoaded = true;
        fetchBannerRecords();
        tableView->reloadData();
        // The wall is created with the cell of row 0, so it is still null if a reply comes before
        // that cell was first built.
        if (imageWallScrollView) {
            // A vector of BookImageList pointers does not convert to a vector of EntityObject
            // pointers, so the elements are copied into a new one.
            std::vector<std::shared_ptr<datastore::EntityObject>> records(bannerRecords.begin(),
                                                                         bannerRecords.end());
            imageWallScrollView->updateImageListArray(records);
        }
    }
    autoLoaded = true;
    BaseListViewController::connectDone(data, url, type);
}

void TrainingViewController::connectFailed(const std::optional<platform::URLError>& error,
                                           const std::string& url, std::int32_t type) {
    // Fills in the general failure text only when the error brings none, and does so before the
    // base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, type);
    // A course list waiting on this reload ends its refresh as every list does on a failure.
    if (type == datastore::LOAD_CATEGORY_COURSE_TY)
        platform::NotificationCenter::defaultCenter().post(
            CourseListViewController::kRefreshFailedNotification);
}

// Gives the categories in fetched order, or an empty list while fetchedRC does not exist yet. The
// list is built anew on each call, so callers that need a steady view, such as the tile loop, keep
// their own copy.
std::vector<std::shared_ptr<TrainingList>> TrainingViewController::categories() const {
    std::vector<std::shared_ptr<TrainingList>> list;
    if (!fetchedRC) return list;
    for (const auto& object : fetchedRC->fetchedObjects())
        if (auto category = std::dynamic_pointer_cast<TrainingList>(object))
            list.push_back(category);
    return list;
}

// Returns null when no category has the id, which can happen if the records changed after a tile
// was built; callers must check.
std::shared_ptr<TrainingList> TrainingViewController::categoryWithId(std::int32_t id) const {
    for (const auto& category : categories())
        if (category->trainingCategoryID() == id) return category;
    return nullptr;
}

std::optional<double> TrainingViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    // The wall starts at y 10 and is 150 high, which fills the 160 points exactly.
    if (indexPath.row == 0) return 160.0;
    if (indexPath.row == 1)
        return 127 * std::ceil(static_cast<double>(categories().size()) / 2) + 20;
    return 0.0;
}

// The two kinds of row use different identifiers, so a reused cell never brings the wall into the
// tile row or tiles into the wall row. The wall is added only when its cell is created and stays
// in it on reuse, while the tiles are rebuilt on every call and so follow the current categories.
std::shared_ptr<UITableViewCell> TrainingViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    const char* identifier = indexPath.row == 0 ? "traning_cell_id" : "otherInfoCell";
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clear());
        cell->contentView()->setBackgroundColor(UIColor::clear());
        if (indexPath.row == 0) {
            imageWallScrollView = application::ImageWallScrollView::create(
                Rect(10, 10, view()->frame().size.width - 20, 150), "");
            imageWallScrollView->setDelegate(sharedAs<TrainingViewController>());
            cell->contentView()->addSubview(imageWallScrollView);
        }
    }
    if (indexPath.row != 1) return cell;

    // A reused cell still holds the tiles of the last call; without their removal the new ones
    // would pile up on top of them.
    for (const auto& tile : tiles) tile->removeFromSuperview();
    tiles.clear();
    // The screen holds the tiles and each tile holds its action, so a strong pointer in the action
    // would form a cycle and keep the screen alive.
    std::weak_ptr<TrainingViewController> weak = sharedAs<TrainingViewController>();
    const auto list = categories();
    // The counter is a member, so after the loop it holds the number of tiles built.
    for (currentCount = 0; static_cast<std::size_t>(currentCount) < list.size(); ++currentCount) {
        const auto& category = list[static_cast<std::size_t>(currentCount)];
        // The remainder picks the column and the integer quotient the line: tile 3 goes to x 10 +
        // 155 = 165 and y 10 + 127 = 137. The line step of 127 must match the one in
        // tableViewHeightForRowAtIndexPath, or tiles would overrun the row.
        const Rect frame(10 + 155 * static_cast<double>(currentCount % 2),
                         10 + 127 * static_cast<double>(currentCount / 2), 145, 117);
        auto tile = SquareBlockView::create(
            frame, category->trainingCategoryID(), backgroundColors[currentCount % 4],
            category->trainingCategoryName().value_or(""), numberLabelColors[currentCount % 4],
            [weak](SquareBlockView& tapped) {
                if (auto self = weak.lock()) self->clickedBlockView(tapped);
            });
        tile->updateNumber(category->courseNumber());
        cell->contentView()->addSubview(tile);
        tiles.push_back(tile);
    }
    return cell;
}

// Looks the category up again by id instead of relying on one captured when the tile was built,
// and ignores the tap if it is gone. This screen is passed to the course list both as parent and
// as delegate.
void TrainingViewController::clickedBlockView(SquareBlockView& tile) {
    auto category = categoryWithId(static_cast<std::int32_t>(tile.tag()));
    if (!category) return;
    auto list = std::make_shared<CourseListViewController>(MOC, sharedAs<TrainingViewController>(),
                                                           category);
    list->delegate = sharedAs<TrainingViewController>();
    application::CommonMethod::pushViewController(list, true);
}

void TrainingViewController::clickedImage() {
    // Without a current record there is no sub-module or target to read, so a tap on a wall that
    // has no banner does nothing.
    if (!imageWallScrollView || !imageWallScrollView->currentRecord()) return;
    openBannerTarget(imageWallScrollView->subModule(), imageWallScrollView->targetID());
}

// Sub-module 1 opens the book page for targetID; from 2 upwards targetID is a course id within the
// category the sub-module selects. Values below 1, positions past the end of the list and unknown
// course ids open nothing.
void TrainingViewController::openBannerTarget(std::int32_t subModule, std::int32_t targetID) {
    if (subModule == 1) {
        application::CommonMethod::pushViewController(
            std::make_shared<BookCommendViewController>(MOC, sharedAs<TrainingViewController>(),
                                                        targetID),
            true);
        return;
    }
    if (subModule < 2) return;
    // Sub-module 2 names the first category of the list, 3 the second, and so on.
    const auto list = categories();
    // With two categories, sub-module 3 gives position 1, the second one, while 4 gives position 2
    // and is turned away by the size check. The test above keeps negative differences from
    // reaching this unsigned cast.
    const auto position = static_cast<std::size_t>(subModule - 2);
    if (position >= list.size()) return;
    const auto& category = list[position];
    // Only the selected category's courses are searched, so a course with that id under another
    // category is not found.
    for (const auto& course : category->courseLists()) {
        if (course->courseID() != targetID) continue;
        application::CommonMethod::pushViewController(
            std::make_shared<CourseDetailViewController>(MOC, sharedAs<TrainingViewController>(),
                                                         course, category),
            true);
        return;
    }
}

}  // namespace training
