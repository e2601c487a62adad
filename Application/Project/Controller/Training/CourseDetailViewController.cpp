/*
 * Shows one course as a table: section 0 holds its title and introduction, section 1 its chapters.
 * Stored details are shown first, then each appearance asks the server again; a good answer is
 * parsed into the context, written to the local database and checked against the files on disk
 * before the rows are redrawn. Counting the rows of section 1 picks courseDetailList, which the
 * cells then read. A tap goes to the chapter's row, which handles the download and calls back
 * startStudy for a complete chapter.
 */
#include "Application/Project/Controller/Training/CourseDetailViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Application/Project/Controller/Training/ChapterDetailViewController.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Settings.h"
#include "platform/services/MPMoviePlayerController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Controllers/DirectionMPMoviePlayerViewController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace training {

using namespace platform::ui;
using application::CommonMethod;
using application::ProjectAPI;
using datastore::ChapterList;
using datastore::CourseDetailList;
using platform::Value;

// ---------------------------------------------------------------- rows of the screen

void ChapterTitleCell::didCreate() {
    ECImageConsumerCell::didCreate();
    titleLabel = initLabel(Rect(10, 0, bounds().size.width - 20, 36), UIColor::fromHex("#333333"),
                           UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(19));
    contentView()->addSubview(titleLabel);
    line_ = UIView::create();
    line_->setBackgroundColor(UIColor::fromHex("#999999"));
    contentView()->addSubview(line_);
}

// Centres the title in the row's current height and puts the line one point above the bottom. In a
// row of 62 with a label of 36, the title starts at (62 - 36) / 2 = 13 and the line at 61. The
// title's width stays as it was made.
void ChapterTitleCell::layoutSubviews() {
    ECImageConsumerCell::layoutSubviews();
    if (!titleLabel || !line_) return;  // laid out while its views are being made
    const Size size = bounds().size;
    Rect frame = titleLabel->frame();
    frame.origin = Point{10, (size.height - frame.size.height) / 2};
    titleLabel->setFrame(frame);
    line_->setFrame(Rect(13, size.height - 1, size.width - 26, 1));
}

void ChapterContentCell::didCreate() {
    BaseTextBoardCell::didCreate();
    courseInfoLabel = initLabel(Rect(), UIColor::fromHex("#333333"), UIColor::clear());
    courseInfoLabel->setFont(UIFont::systemFont(18));
    // This loading text stays until drawContentCell runs, which happens only once there is a
    // course detail to draw.
    courseInfoLabel->setText("加载中...");
    contentView()->addSubview(courseInfoLabel);
    introductionLabel = initLabel(Rect(), UIColor::fromHex("#B3B3B3"), UIColor::clear());
    introductionLabel->setFont(UIFont::systemFont(17));
    introductionLabel->setNumberOfLines(2);
    contentView()->addSubview(introductionLabel);
}

// Clears both texts so that a reused row does not show the previous course while it waits for its
// own.
void ChapterContentCell::prepareForReuse() {
    BaseTextBoardCell::prepareForReuse();
    courseInfoLabel->setText("");
    introductionLabel->setText("");
}

void ChapterContentCell::drawContentCell(const CourseDetailList* course, const std::string&) {
    const double width = bounds().size.width - 24;
    courseInfoLabel->setText("课程介绍");
    // With no limit on lines, sizeToFit may take the height the text needs. The check below brings
    // the width back if the fitted label came out wider than the row allows.
    courseInfoLabel->setNumberOfLines(0);
    courseInfoLabel->setFrame(Rect(12, 15, width, 0));
    courseInfoLabel->sizeToFit();
    const Rect heading = courseInfoLabel->frame();
    if (heading.size.width > width)
        courseInfoLabel->setFrame(Rect(12, 15, width, heading.size.height));
    // The introduction starts 5 points below the heading, rounded down to a whole point: a heading
    // at 15 with height 21.6 gives 41.6, so 41.
    const double y = std::floor(heading.origin.y + heading.size.height + 5);
    introductionLabel->setText(course ? course->trainingCourseIntroduction().value_or("") : "");
    // The height of 100 is only room to measure in; sizeToFit then shrinks the label to its text,
    // which is held to two lines.
    introductionLabel->setFrame(Rect(12, y, width, 100));
    introductionLabel->sizeToFit();
}

// ---------------------------------------------------------------- the screen

CourseDetailViewController::CourseDetailViewController(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
    std::shared_ptr<datastore::CourseList> course,
    std::shared_ptr<datastore::TrainingList> category)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), false, false, 0),
      cList(std::move(course)),
      trainingList(std::move(category)) {
    // parentVC belongs to a base class, so it cannot stand in the initialiser list.
    parentVC = std::move(parent);
}

// Rows are registered with the download manager and may have a blink timer running, so those still
// alive are told to stop before the screen goes. Rows already freed fail the lock and are skipped.
CourseDetailViewController::~CourseDetailViewController() {
    for (const auto& weak : rows_)
        if (auto row = weak.lock()) row->stopListening();
}

// Decides by the ending of the last path part of the normalised address, so dots in folder names
// do not count: "v1.2/c12.zip" is a zip chapter, "v1.zip/c12" is not. The comparison is exact, so
// an address still ending in "ZIP" after normalising is not one either.
bool CourseDetailViewController::isZipChapter(const ChapterList& chapter) {
    std::string address =
        FTPDownloaderManager::normalizeChapterAddress(chapter.chapterFileURL().value_or(""));
    if (auto slash = address.rfind('/'); slash != std::string::npos)
        address = address.substr(slash + 1);
    const auto dot = address.rfind('.');
    return dot != std::string::npos && address.substr(dot + 1) == "zip";
}

void CourseDetailViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle(kTitle);
    noNeedDisplayEmptyMsg = true;
    tableView->setBackgroundColor(UIColor::fromHex("#E5E5E5"));
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setOpaque(true);
    tableView->setAlpha(1);
    // The fetch has no predicate and the screen takes its first object, so details left from
    // another course have to go before this course's stored ones are read in.
    tpvlib::TpvCoreDataUtils::unLoadObject(MOC, std::nullopt, CourseDetailList::kEntityName);
    // The stored chapters are shown at once when they can be read, without waiting for the server.
    if (cList &&
        datastore::OffLineDBCacheManager::handleCoureseChapterDB(cList->courseID(), MOC) == 200)
        refreshTable();
    view()->setBackgroundColor(UIColor::whiteColor());
}

// Asks the server on every appearance, so also when the reader comes back from the study page or
// the player.
void CourseDetailViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    loadCourseChapterData(1, true);
}

// Without a predicate the fetch takes every CourseDetailList in the context, ordered by rising
// trainingCourseID; the row count uses the first one.
void CourseDetailViewController::configureMOCFetchConditions() {
    entityName = CourseDetailList::kEntityName;
    descriptors = {{"trainingCourseID", true}};
    predicate.reset();
}

void CourseDetailViewController::loadCourseChapterData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_COURSE_CHAPTER_TY;
    // Only a request for more moves the start index on; a fresh load leaves it as it is.
    if (!forNew) ++currentStartIndex;
    if (!cList) return;
    // The time of the newest stored course information goes out as startTime. It is divided by
    // 1000 before it is turned into text, so 1400000000000 is formatted from 1400000000.
    const double latest =
        datastore::PelmarDBManager::instance().getLatestCourseInfoTime(cList->courseID());
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, Value(platform::Settings::instance().string("appServerBaseURL"))},
         {ProjectAPI::kApiPrefixKey, Value(ProjectAPI::kReqContentPattern)},
         {"courseID", Value(cList->courseID())},
         {"startTime", Value(CommonMethod::convertLongTimeToString(latest / 1000))},
         {"endTime", Value("")}});
    const std::string url = ProjectAPI::getRequestURL(
        "TrainingService", "CourseChapter", application::AppManager::instance().common(), &special);
    // The content type given here comes back in connectDone, which uses it to recognise this
    // answer.
    setupAsyncConnectorForUrl(url, datastore::LOAD_COURSE_CHAPTER_TY)->fetchGets(url);
}

void CourseDetailViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, type);
}

void CourseDetailViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                             std::int32_t type) {
    // The type is tested first, so other answers are not parsed here. Anything but a 200 from the
    // parser leaves the database and the rows untouched, and the base class is still told below.
    if (type == datastore::LOAD_COURSE_CHAPTER_TY &&
        datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url, 0) == 200) {
        // The table's fetch is renewed first, so that the objects just parsed are among those
        // collected below.
        refreshTable();
        std::vector<std::shared_ptr<CourseDetailList>> details;
        if (fetchedRC)
            for (const auto& object : fetchedRC->fetchedObjects())
                if (auto detail = std::dynamic_pointer_cast<CourseDetailList>(object))
                    details.push_back(detail);
        auto& db = datastore::PelmarDBManager::instance();
        // The new details are stored before the download check, because isDownloaded has to answer
        // from the updated records.
        db.upinsertCourseDetail(details, 0);
        // A chapter stored as downloaded whose file has gone is offered for download again,
        // its finished transfer too. The rows then show what is stored now (a chapter whose
        // package changed starts over).
        const auto transfers = FTPDownloaderManager::instance()->transferListDict();
        // Chapters that are missing or not stored as downloaded are skipped. For the rest, an
        // empty path, a folder in the file's place or a failed check all count as a lost file, and
        // the stored download is reset.
        for (const auto& detail : details)
            for (const auto& chapter : detail->chapterLists()) {
                if (!chapter || !db.isDownloaded(chapter->courseID(), chapter->chapterID()))
                    continue;
                const std::string path = ChapterCell::localFilePathForChapter(*chapter);
                std::error_code ec;
                if (!path.empty() && std::filesystem::is_regular_file(path, ec)) continue;
                db.resetDownloadInfo(chapter->courseID(), chapter->chapterID());
                // Transfers are found by the local file path they are keyed with. Only a finished
                // one is changed; a transfer that is running or paused for the same file keeps its
                // state.
                if (auto it = transfers.find(path);
                    it != transfers.end() && it->second->transferItem() &&
                    it->second->transferItem()->transferState() == TzFTPTransferStateFinished)
                    it->second->transferItem()->setTransferState(-1);
            }
        // Rows drawn by the earlier refresh may show a download that has just been reset, so they
        // are loaded once more.
        if (tableView) tableView->reloadData();
    }
    BaseListViewController::connectDone(data, url, type);
}

void CourseDetailViewController::connectFailed(const std::optional<platform::URLError>& error,
                                               const std::string& url, std::int32_t type) {
    // A message that came with the error is kept; the general text is used only when there is
    // none.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, type);
}

// Sorts a copy by rising chapterID, so the entity's own list keeps its order, and chapters with
// equal ids keep their relative order. The row count and the cells both use this function, so a
// row number means the same chapter in both.
std::vector<std::shared_ptr<ChapterList>> CourseDetailViewController::sortedChapters() const {
    if (!courseDetailList) return {};
    auto chapters = courseDetailList->chapterLists();
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const auto& a, const auto& b) { return a->chapterID() < b->chapterID(); });
    return chapters;
}

int CourseDetailViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    // The title and introduction rows are there even before any detail has arrived.
    if (section == 0) return 2;
    // The count also renews courseDetailList, which the cells, the sorting and the introduction
    // read. It is cleared first, so an empty fetch gives no chapter rows instead of those of an
    // older result.
    courseDetailList.reset();
    if (fetchedRC) {
        auto objects = fetchedRC->fetchedObjects();
        if (!objects.empty())
            courseDetailList = std::dynamic_pointer_cast<CourseDetailList>(objects.front());
    }
    return static_cast<int>(sortedChapters().size());
}

std::optional<double> CourseDetailViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    // The heights are fixed and not measured from the text: 62 for the title, 100 for the
    // introduction and 50 for each chapter.
    if (indexPath.section == 0) return indexPath.row == 0 ? 62.0 : 100.0;
    return 50.0;
}

std::optional<double> CourseDetailViewController::tableViewHeightForHeaderInSection(UITableView&,
                                                                                    int section) {
    return section == 0 ? 1.0 : 45.0;
}

std::optional<double> CourseDetailViewController::tableViewHeightForFooterInSection(UITableView&,
                                                                                    int section) {
    return section == 0 ? 15.0 : 5.0;
}

std::shared_ptr<UIView> CourseDetailViewController::tableViewViewForHeaderInSection(
    UITableView& table, int section) {
    // The first section's header is an empty gap one point high; only the chapter list has a
    // heading.
    if (section == 0) return nullptr;
    const double width = table.bounds().size.width;
    auto header = UIView::create(Rect(0, 0, width, 45));
    header->setBackgroundColor(UIColor::whiteColor());
    auto label = UILabel::create(Rect(10, 10, width - 20, 25));
    label->setText("课程学习");
    label->setFont(UIFont::systemFont(18));
    label->setBackgroundColor(UIColor::clear());
    header->addSubview(label);
    // The half point line lies at 44 in a header of 45, just above the first chapter.
    auto line = UIView::create(Rect(13, 44, width - 26, 0.5));
    line->setBackgroundColor(UIColor::fromHex("#999999"));
    header->addSubview(line);
    return header;
}

// Both sections share this footer. The picture is 10 high in a view of 5, so it reaches below the
// view's own frame.
std::shared_ptr<UIView> CourseDetailViewController::tableViewViewForFooterInSection(UITableView&,
                                                                                    int) {
    const double width = UIScreen::mainScreen().bounds().size.width;
    auto footer = UIView::create(Rect(0, 0, width, 5));
    auto image = UIImageView::create(imageNamed("training_cell_bottom.png"));
    image->setFrame(Rect(0, 0, width, 10));
    footer->addSubview(image);
    return footer;
}

std::shared_ptr<UITableViewCell> CourseDetailViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // Each kind of row has its own identifier. A new cell is made when none can be reused, and its
    // fixed look is set only then; the text is set on every call.
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto cell = std::dynamic_pointer_cast<ChapterTitleCell>(
            table.dequeueReusableCellWithIdentifier("title_cell_id"));
        if (!cell) {
            cell = application::BaseTextBoardCell::make<ChapterTitleCell>(
                UITableViewCellStyle::Default, "title_cell_id",
                sharedAs<CourseDetailViewController>(), MOC);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            cell->setBackgroundColor(UIColor::whiteColor());
        }
        // The title comes from the course this screen was opened with, so it does not wait for the
        // chapter data.
        cell->titleLabel->setText(cList ? cList->courseName().value_or("") : "");
        return cell;
    }
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<ChapterContentCell>(
            table.dequeueReusableCellWithIdentifier("content_cell_id"));
        if (!cell) {
            cell = application::BaseTextBoardCell::make<ChapterContentCell>(
                UITableViewCellStyle::Default, "content_cell_id");
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            cell->setBackgroundColor(UIColor::whiteColor());
        }
        // Without a detail the row is returned as it is, which for a new one means the loading
        // text.
        if (courseDetailList)
            cell->drawContentCell(
                courseDetailList.get(),
                trainingList ? trainingList->trainingCategoryName().value_or("") : "");
        return cell;
    }
    const auto chapters = sortedChapters();
    auto cell = std::dynamic_pointer_cast<ChapterCell>(
        table.dequeueReusableCellWithIdentifier("chapter_cell"));
    if (!cell) {
        cell = application::BaseTextBoardCell::make<ChapterCell>(UITableViewCellStyle::Default,
                                                                 "chapter_cell", true, 0);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        // The delegate is set once, at creation; a reused row still belongs to this screen.
        cell->setDelegate(sharedAs<CourseDetailViewController>());
        // Only newly made rows are added, so a reused row is not listed twice. The list does not
        // keep them alive; the destructor uses it to stop the rows that still exist.
        rows_.push_back(cell);
    }
    // A row number past the end of the current chapters gets a cell that is not drawn, rather than
    // a read outside the list.
    if (static_cast<std::size_t>(indexPath.row) < chapters.size()) {
        cell->drawChapter(chapters[static_cast<std::size_t>(indexPath.row)], courseDetailList,
                          cList ? cList->courseType() : 0, indexPath.row);
        // The white strip belongs to the last row only: with 5 chapters that is row 4, since 4 + 1
        // = 5. It is added after drawChapter has set the row up for its chapter.
        if (static_cast<std::size_t>(indexPath.row) + 1 == chapters.size()) cell->drawBottom();
    }
    return cell;
}

void CourseDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ChapterCell>(table.cellForRowAtIndexPath(indexPath));
    // Only chapter rows react to a tap, and only when the table can hand over the cell.
    if (indexPath.section != 1 || !cell) return;
    const auto transfers = FTPDownloaderManager::instance()->transferListDict();
    // The row's local file name is the key of its transfer. While that transfer is downloading,
    // the tap only shows a notice to wait; the download goes on and the course record below is not
    // updated.
    if (auto it = transfers.find(cell->localFileName());
        it != transfers.end() && it->second->transferItem() &&
        it->second->transferItem()->transferState() == TzFTPTransferStateDownloading) {
        UIAlertView::create("温馨提示", kWaitText, {}, "确定")->show();
        return;
    }
    // In every other state a tap on the row does the same as a tap on its status button.
    cell->checkButtonClicked();
    // The course is recorded under its category only when both are known.
    if (cList && trainingList)
        datastore::PelmarDBManager::instance().updateCourse(cList->courseID(),
                                                            trainingList->trainingCategoryID());
}

// Called by a row whose chapter is complete. A null chapter cannot be tested for a zip address and
// goes to the player.
void CourseDetailViewController::startStudy(ChapterCell& cell,
                                            const std::shared_ptr<ChapterList>& chapter,
                                            const std::string& fileName) {
    // A zip chapter is read on the study page, a video played; never both.
    if (chapter && isZipChapter(*chapter)) {
        // The study page gets the row as well, so that it can set the row back if the package
        // proves unusable. It holds the row weakly and does not keep it alive.
        CommonMethod::pushViewController(
            std::make_shared<ChapterDetailViewController>(
                MOC, chapter, fileName,
                std::static_pointer_cast<ChapterCell>(cell.shared_from_this())),
            true);
    } else {
        // The row hands over a plain path, while the player is opened with a file URL, so the path
        // is converted first.
        playMovieAtURL(TzFTPTransferItem::fileURLWithPath(fileName));
    }
}

// The player takes this view's frame and fills it, which may cut off the edges of a film of
// another shape. Playback is started before the player is presented.
void CourseDetailViewController::playMovieAtURL(const std::string& fileURL) {
    auto player = std::make_shared<tpvlib::DirectionMPMoviePlayerViewController>(fileURL);
    player->view()->setFrame(view()->frame());
    player->moviePlayer()->setScalingMode(platform::ui::MPMovieScalingMode::AspectFill);
    player->moviePlayer()->play();
    tpvlib::presentMoviePlayerViewControllerAnimated(*this, player);
}

}  // namespace training
