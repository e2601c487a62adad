/*
 * Shows the courses of one training category as a table with two tabs, a sort panel and a row type
 * that draws one course. Loading the view writes the category's courses to the local store and
 * then applies a first sort, which fills the list behind the all-courses tab. Every change of tab
 * or sort ends in reloadLists, which reads the member's courses again and redraws the table. The
 * row count, the cells and the taps all take their list from shownCourses, so they agree on what a
 * row index means. Refresh results arrive as notifications, observed between viewWillAppear and
 * viewWillDisappear.
 */
#include "Application/Project/Controller/Training/CourseListViewController.h"

#include <algorithm>

#include "Application/Block/FrameworkElements/Widgets/PlainTabView.h"
#include "Application/Project/Controller/Training/CourseDetailViewController.h"
#include "Application/Project/Controller/Training/SortPanel.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/TrainingList.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace training {

using namespace platform::ui;
using datastore::CourseList;
using tpvlib::TpvCommonUtils;

// ---------------------------------------------------------------- the row

void CourseListCell::didCreate() {
    // The title gets no frame here because its height depends on the text; drawCourseCell sets it
    // for each course.
    ECImageConsumerCell::didCreate();
    setBackgroundColor(UIColor::clear());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    typeIcon = UIImageView::create();
    typeIcon->setFrame(Rect(10, 13, 32, 36));
    contentView()->addSubview(typeIcon);
    titleLabel = initLabel(Rect(), UIColor::black(), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(16));
    contentView()->addSubview(titleLabel);
    // The badge is placed from the right edge with the width the cell has at creation: at 320 it
    // starts at 239 and ends at 310, leaving a margin of 10.
    const double width = bounds().size.width;
    chapterBG = UIImageView::create(imageNamed("training_chapter_bg.png"));
    chapterBG->setFrame(Rect(width - 81, 15.5, 71, 31));
    contentView()->addSubview(chapterBG);
    // Same frame as the badge image and added after it, so the text is drawn on top.
    chapterLabel =
        initLabel(Rect(width - 81, 15.5, 71, 31), UIColor::whiteColor(), UIColor::clear());
    chapterLabel->setFont(UIFont::systemFont(16));
    chapterLabel->setTextAlignment(TextAlignment::Center);
    contentView()->addSubview(chapterLabel);
}

void CourseListCell::resetView() {
    titleLabel->setText("");
    chapterLabel->setText("");
}

// Fills a new or reused row. Everything that differs between courses is set on each call, so
// nothing of the previous course stays visible.
void CourseListCell::drawCourseCell(const CourseList& course) {
    resetView();
    const std::string title = course.courseName().value_or("");
    titleLabel->setText(title);
    // Measures the title wrapped at 160 wide with no height limit, so a long name takes several
    // lines instead of being cut.
    const double h =
        TpvCommonUtils::sizeForText(title, titleLabel->font(),
                                    platform::graphics::Size{160, platform::graphics::kUnlimited},
                                    platform::graphics::LineBreakMode::CharWrap)
            .height;
    const Rect icon = typeIcon->frame();
    // The title starts 10 to the right of the icon, at 10 + 32 + 10 = 52, and is centred in the
    // row height of 62: a text 20 high gets y = 21. The 62 must match
    // tableViewHeightForRowAtIndexPath.
    titleLabel->setFrame(Rect(icon.origin.x + icon.size.width + 10, (62 - h) / 2, 160, h));
    // Type 1 gets the html icon; any other value gets the video icon.
    typeIconName = course.courseType() == 1 ? "icon_html.png" : "icon_video.png";
    typeIcon->setImage(imageNamed(typeIconName));
    chapterLabel->setText("章节:" + std::to_string(course.chapterNumber()));
    // A course with a missing or empty name leaves the row blank. The flags are set both ways, so
    // a reused row shows its icon and badge again.
    typeIcon->setHidden(title.empty());
    chapterBG->setHidden(title.empty());
    chapterLabel->setHidden(title.empty());
}

// ---------------------------------------------------------------- the screen

CourseListViewController::CourseListViewController(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
    std::shared_ptr<datastore::TrainingList> category)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), true, false, 0),
      trainList(std::move(category)) {
    parentVC = std::move(parent);
}

CourseListViewController::~CourseListViewController() {
    // The observers hold a plain this pointer, so none may outlive the object, even if it goes
    // without viewWillDisappear having run.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CourseListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    // The button handlers capture a weak pointer: the controller owns the buttons, and a strong
    // capture would keep both alive for good.
    std::weak_ptr<CourseListViewController> weak = sharedAs<CourseListViewController>();

    auto filter = UIButton::buttonWithType(UIButtonType::Custom);
    filter->setFrame(Rect(0, 0, 25, 25));
    filter->setBackgroundImage(imageNamed("training_bar_button_filter.png"), UIControlStateNormal);
    filter->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->rightBarButtonClicked();
        },
        UIControlEventTouchUpInside);
    rightBarButton = UIBarButtonItem::withCustomView(filter);
    rightBarButton->setStyle(UIBarButtonItemStyle::Bordered);
    navigationItem()->setRightBarButtonItem(rightBarButton);

    filterTitleArr = {"默认排序", "章节排序", "视频优先", "文档优先"};
    auto sort = SortPanel::build(*view(), {filterTitleArr.begin(), filterTitleArr.end()}, weak,
                                 [weak](UIButton& button) {
                                     if (auto self = weak.lock()) self->filterButtonClicked(button);
                                 });
    filterView = sort.panel;
    currentButton = sort.buttons.front();
    currentButton->setSelected(true);

    tableView->setBackgroundColor(UIColor::whiteColor());
    tableView->setOpaque(true);
    tableView->setAlpha(1);
    tableView->setHidden(false);

    // The store is written before the first sort, because that sort ends in reloadLists, which
    // reads the member's courses from the store.
    updateDB(false);
    // Runs the first button's sort as if it had been tapped; this fills courseLists and leaves the
    // panel hidden.
    filterButtonClicked(*currentButton);
}

void CourseListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // The tab view is built once and kept for later appearances.
    if (!switchTabView)
        switchTabView = application::PlainTabView::create(
            Rect(0, 0, 135, 26), {"我的课程", "所有课程"}, sharedAs<CourseListViewController>());
    navigationItem()->setTitleView(switchTabView);
    // Index 1 is the all-courses tab, as in currentIndex's initial value. It is selected at each
    // appearance, so coming back from a course also returns to this tab.
    switchTabView->selectButtonWithIndex(1);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kRefreshNotification, nullptr,
        [this](const platform::Notification&) { trainingViewControllerRefreshCourseList(); });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kRefreshFailedNotification, nullptr,
        [this](const platform::Notification&) { trainingViewControllerRefreshCourseListFailed(); });
}

void CourseListViewController::viewWillDisappear(bool animated) {
    BaseListViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Only passes the request on to the delegate, if it still exists; the outcome comes back through
// the two notifications.
void CourseListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    if (auto home = delegate.lock()) home->reloadCourseList(triggerType, forNew);
}

void CourseListViewController::trainingViewControllerRefreshCourseList() {
    resetUIElementsForConnectDoneOrFailed();
    reloadLists();
}

void CourseListViewController::trainingViewControllerRefreshCourseListFailed() {
    resetUIElementsForConnectDoneOrFailed();
}

void CourseListViewController::updateDB(bool isMyCourse) {
    if (!trainList) return;
    datastore::PelmarDBManager::instance().upinsertCourses(
        trainList->courseLists(), isMyCourse ? 1 : 0, trainList->trainingCategoryID());
}

void CourseListViewController::reloadLists() {
    // The member's courses as the store has them now, read once per reload.
    myCourses.clear();
    if (trainList) {
        // The old rows are cleared before their context is replaced, and the new context is kept
        // in a member for as long as the rows read from it.
        myCoursesContext_ = platform::ManagedObjectContext::create();
        myCourses = datastore::PelmarDBManager::instance().getMyCourseListInMOC(
            myCoursesContext_, trainList->trainingCategoryID());
    }
    // A reload asked for before the table exists only updates the list.
    if (tableView) tableView->reloadData();
}

void CourseListViewController::selectTapByIndex(int index) {
    currentIndex = index;
    reloadLists();
}

void CourseListViewController::rightBarButtonClicked() {
    filterView->setHidden(!filterView->isHidden());
}

// The button's tag is the sort type, so the panel's tags have to stay in step with the cases in
// sortCourseList.
void CourseListViewController::filterButtonClicked(UIButton& button) {
    currentButton = SortPanel::choose(button, currentButton);
    filterView->setHidden(true);
    sortType = static_cast<int>(button.tag());
    sortCourseList(sortType);
}

void CourseListViewController::sortCourseList(int type) {
    // With another type or no category, courseLists keeps its content and order, and the table is
    // still reloaded.
    if (type >= 0 && type <= 3 && trainList) {
        // Each sort starts again from the category's own order, so the result doesn't depend on
        // the sort chosen before.
        courseLists = trainList->courseLists();
        auto by = [type](const std::shared_ptr<CourseList>& a,
                         const std::shared_ptr<CourseList>& b) {
            switch (type) {
                case 0:
                    return a->courseID() < b->courseID();
                case 1:
                    return a->chapterNumber() < b->chapterNumber();
                case 2:
                    // Higher types come first: types 1, 2, 1 become 2, 1, 1, which puts the html
                    // courses last. Type 3 reverses this and gives 1, 1, 2.
                    return a->courseType() > b->courseType();
                default:
                    return a->courseType() < b->courseType();
            }
        };
        // The stable sort keeps equal courses in the category's order: of chapter counts 5, 3, 3,
        // the two courses with 3 move ahead of the 5 without changing places.
        std::stable_sort(courseLists.begin(), courseLists.end(), by);
    }
    reloadLists();
}

// Index 0 is the member's courses; any other index gives all courses. The result is a reference to
// a member list, so it must not be kept across a reload or a sort.
const std::vector<std::shared_ptr<CourseList>>& CourseListViewController::shownCourses() const {
    return currentIndex == 0 ? myCourses : courseLists;
}

int CourseListViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(shownCourses().size());
}

std::shared_ptr<UITableViewCell> CourseListViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // The cast gives null both when no cell is waiting for reuse and when the cell is of another
    // type; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<CourseListCell>(
        table.dequeueReusableCellWithIdentifier("course_cell_id"));
    if (!cell)
        cell = application::BaseTextBoardCell::make<CourseListCell>(
            UITableViewCellStyle::Default, "course_cell_id", sharedAs<CourseListViewController>(),
            MOC);
    const auto& courses = shownCourses();
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < courses.size())
        cell->drawCourseCell(*courses[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

void CourseListViewController::tableViewDidSelectRowAtIndexPath(UITableView&,
                                                                const NSIndexPath& indexPath) {
    // While the sort panel is open, a tap on a row only closes it; a second tap is needed to open
    // the course.
    if (!filterView->isHidden()) {
        filterView->setHidden(true);
        return;
    }
    const auto& courses = shownCourses();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= courses.size()) return;
    application::CommonMethod::pushViewController(
        std::make_shared<CourseDetailViewController>(
            MOC, sharedAs<CourseListViewController>(),
            courses[static_cast<std::size_t>(indexPath.row)], trainList),
        true);
}

}  // namespace training
