#pragma once
// CourseDetailViewController: one course: its name, its introduction and its chapters, each row
// with its own download control. It shows what the local store holds of the course first, then
// asks the server for what changed since the newest stored copy (every time it is shown).
//
// A tap on a chapter that is downloading is refused with a notice; otherwise the row's own
// action runs (start, pause, continue, or open the downloaded chapter) and the course becomes
// one of the member's. A downloaded zip chapter opens the study page only, a downloaded video
// the player only. The screen lets its rows go from the download manager when it goes (the
// manager records the downloads itself). Main thread only; create with std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"
#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Project/Controller/Training/ChapterCell.h"

namespace datastore {
class CourseDetailList;
class CourseList;
class TrainingList;
}  // namespace datastore

namespace training {

class ChapterTitleCell : public application::ECImageConsumerCell {
  public:
    using ECImageConsumerCell::ECImageConsumerCell;
    void layoutSubviews() override;
    LabelPtr titleLabel;

  protected:
    void didCreate() override;

  private:
    std::shared_ptr<platform::ui::UIView> line_;
};

class ChapterContentCell : public application::BaseTextBoardCell {
  public:
    using BaseTextBoardCell::BaseTextBoardCell;
    // The category name is not shown.
    void drawContentCell(const datastore::CourseDetailList* course, const std::string& category);
    void prepareForReuse() override;
    LabelPtr courseInfoLabel;
    LabelPtr introductionLabel;

  protected:
    void didCreate() override;
};

class CourseDetailViewController : public application::BaseListViewController,
                                   public ChapterCellDelegate {
  public:
    static constexpr const char* kTitle = "课程详情";
    static constexpr const char* kWaitText = "请等待下载完成再继续！！";

    // initWithMOC:parentVC:courseList:trainingList:
    CourseDetailViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                               std::shared_ptr<datastore::CourseList> course,
                               std::shared_ptr<datastore::TrainingList> category);
    ~CourseDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configureMOCFetchConditions() override;

    void loadCourseChapterData(std::int32_t triggerType, bool forNew);
    void startStudy(ChapterCell& cell, const std::shared_ptr<datastore::ChapterList>& chapter,
                    const std::string& fileName) override;
    void playMovieAtURL(const std::string& fileURL);
    // Whether the chapter is a zip package (its address's last extension is "zip").
    static bool isZipChapter(const datastore::ChapterList& chapter);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView& tableView, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int section) override;
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView&,
                                                            int section) override;
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& tableView, int section) override;
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView& tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    std::shared_ptr<datastore::CourseList> cList;
    std::shared_ptr<datastore::TrainingList> trainingList;
    std::shared_ptr<datastore::CourseDetailList> courseDetailList;

  private:
    std::vector<std::shared_ptr<datastore::ChapterList>> sortedChapters() const;
    std::vector<std::weak_ptr<ChapterCell>> rows_;
};

}  // namespace training
