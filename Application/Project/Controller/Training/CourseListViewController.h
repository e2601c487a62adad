#pragma once
// CourseListViewController: the courses of one training category in two tabs, "我的课程" (the
// courses of this category the member made their own, from the local store) and "所有课程"
// (all the category's courses, in the chosen sort order). A row opens its course's detail; a
// pull to refresh asks the training home to reload the categories, and the home's
// "TrainingViewControllerRefreshCourseList" ends the refresh while the screen is shown. A reload
// that fails (no answer, or an answer the home refuses) ends it too, through the home's
// "TrainingViewControllerRefreshCourseListFailed": the header leaves its loading state and the
// next pull asks again; the rows stay as they were.
//
// The category's courses are written into the local course store when the view loads (marks
// already set stay), so that marking a course as the member's has a row to mark. The my-courses
// list is read from the store when the table is reloaded, into a context of its own, not on
// every table callback. Main thread only; create with std::make_shared.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Block/FrameworkElements/Widgets/TapSwitchDelegate.h"

namespace datastore {
class CourseList;
class TrainingList;
}  // namespace datastore
namespace platform::ui {
class UIBarButtonItem;
class UIButton;
class UIImageView;
}  // namespace platform::ui
namespace application {
class PlainTabView;
}

namespace training {

class CourseListViewControllerDelegate {
  public:
    virtual ~CourseListViewControllerDelegate() = default;
    virtual void reloadCourseList(std::int32_t triggerType, bool forNew) = 0;
};

class CourseListCell : public application::ECImageConsumerCell {
  public:
    using ECImageConsumerCell::ECImageConsumerCell;
    void resetView();
    void drawCourseCell(const datastore::CourseList& course);

    std::shared_ptr<platform::ui::UIImageView> typeIcon, chapterBG;
    LabelPtr titleLabel, chapterLabel;
    std::string typeIconName;

  protected:
    void didCreate() override;
};

class CourseListViewController : public application::BaseListViewController,
                                 public application::TapSwitchDelegate {
  public:
    static constexpr const char* kRefreshNotification = "TrainingViewControllerRefreshCourseList";
    static constexpr const char* kRefreshFailedNotification =
        "TrainingViewControllerRefreshCourseListFailed";

    // initWithMOC:parentVC:trainingList:
    CourseListViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                             std::shared_ptr<datastore::TrainingList> category);
    ~CourseListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override {}

    void selectTapByIndex(int index) override;
    void filterButtonClicked(platform::ui::UIButton& button);
    void sortCourseList(int type);
    void rightBarButtonClicked();
    void updateDB(bool isMyCourse);
    void trainingViewControllerRefreshCourseList();
    // The category reload asked for did not succeed: the refresh ends, the rows stay.
    void trainingViewControllerRefreshCourseListFailed();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView& tableView, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 62.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    std::shared_ptr<datastore::TrainingList> trainList;
    std::weak_ptr<CourseListViewControllerDelegate> delegate;
    int currentIndex = 1;
    int sortType = 0;
    std::vector<std::shared_ptr<datastore::CourseList>> courseLists;
    std::vector<std::shared_ptr<datastore::CourseList>> myCourses;
    std::shared_ptr<application::PlainTabView> switchTabView;
    std::array<std::string, 4> filterTitleArr;
    std::shared_ptr<platform::ui::UIImageView> filterView;
    std::shared_ptr<platform::ui::UIButton> currentButton;
    std::shared_ptr<platform::ui::UIBarButtonItem> rightBarButton;

  private:
    void reloadLists();
    const std::vector<std::shared_ptr<datastore::CourseList>>& shownCourses() const;
    Context myCoursesContext_;
};

}  // namespace training
