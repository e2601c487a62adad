#pragma once
// DownloadManageViewController: the member's chapter downloads grouped by course, in two tabs:
// "下载中" (unfinished, each with a progress bar and a start/pause control) and "已下载"
// (finished; a tap opens the chapter: a zip package on the study page, a video in the player).
// An edit mode selects chapters and deletes their local files (a running transfer is stopped
// first), which also resets their stored download state.
//
// The lists are rebuilt from the local store into a scratch object context of their own, so
// rebuilding (on showing, after a deletion, when a download finishes and on every fifth
// progress report) adds nothing to the screen's context. The rows follow their chapter's
// transfer by its identity and only display; the download manager records progress. The
// screen listens to the manager while it is shown. Main thread only; create with
// std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"
#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace datastore {
class ChapterList;
class CourseDetailList;
}  // namespace datastore
namespace platform::ui {
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UIProgressView;
}  // namespace platform::ui

namespace training {

class DownloadingCell;
class DownloadedCell;

class DownloadingCellDelegate {
  public:
    virtual ~DownloadingCellDelegate() = default;
    virtual void downloadingCellCheckButtonTapped(
        DownloadingCell& cell, platform::ui::UIButton& button,
        const std::shared_ptr<datastore::ChapterList>& chapter) = 0;
    virtual void downloaded() = 0;
};

class DownloadedCellDelegate {
  public:
    virtual ~DownloadedCellDelegate() = default;
    virtual void studyCourse(DownloadedCell& cell,
                             const std::shared_ptr<datastore::ChapterList>& chapter) = 0;
    virtual void downloadedCellCheckButtonTapped(
        DownloadedCell& cell, platform::ui::UIButton& button,
        const std::shared_ptr<datastore::ChapterList>& chapter) = 0;
};

class DownloadingCell : public application::BaseTextBoardCell, public TzFTPTransferDelegate {
  public:
    using BaseTextBoardCell::BaseTextBoardCell;
    ~DownloadingCell() override;

    void drawDownloadingCell(const std::shared_ptr<datastore::ChapterList>& chapter,
                             const std::shared_ptr<datastore::CourseDetailList>& course);
    void updateMode(int mode);
    void changeStatus();
    void updateStauts(const TzFTPTransferItem& item);
    void checkButtonTapped();
    void stopListening();

    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

    const std::shared_ptr<datastore::ChapterList>& chapter() const { return chapter_; }
    const std::shared_ptr<TzFTPTransfer>& transfer() const { return transfer_; }
    const std::string& localFileName() const { return localFileName_; }
    const std::string& iconName() const { return iconName_; }
    void setDelegate(std::weak_ptr<DownloadingCellDelegate> d) { delegate_ = std::move(d); }

    LabelPtr titleLabel;
    std::shared_ptr<platform::ui::UIButton> checkButton, statButton;
    std::shared_ptr<platform::ui::UIImageView> iconStatus;
    std::shared_ptr<platform::ui::UIProgressView> progressView;

  protected:
    void didCreate() override;

  private:
    void setIcon(const char* name);
    std::shared_ptr<datastore::ChapterList> chapter_;
    std::shared_ptr<datastore::CourseDetailList> course_;
    std::string localFileName_;
    std::shared_ptr<TzFTPTransfer> transfer_;
    std::weak_ptr<DownloadingCellDelegate> delegate_;
    std::string iconName_;
};

class DownloadedCell : public application::BaseTextBoardCell {
  public:
    using BaseTextBoardCell::BaseTextBoardCell;

    void drawDownloadedCell(const std::shared_ptr<datastore::ChapterList>& chapter);
    void updateMode(int mode);
    void viewTapped();
    void checkButtonTapped();
    void layoutSubviews() override;
    void setDelegate(std::weak_ptr<DownloadedCellDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<datastore::ChapterList>& chapter() const { return chapter_; }

    LabelPtr titleLabel;
    std::shared_ptr<platform::ui::UIButton> checkButton;
    std::shared_ptr<platform::ui::UIImageView> accessoryImage;

  protected:
    void didCreate() override;

  private:
    std::shared_ptr<datastore::ChapterList> chapter_;
    std::weak_ptr<DownloadedCellDelegate> delegate_;
    int mode_ = 1;
};

class DownloadManageViewController : public application::BaseListViewController,
                                     public application::SwitchTabBarDelegate,
                                     public DownloadingCellDelegate,
                                     public DownloadedCellDelegate,
                                     public TzFTPTransferDelegate {
  public:
    static constexpr const char* kTitle = "下载管理";
    static constexpr int kNormal = 1;
    static constexpr int kEditing = 2;

    explicit DownloadManageViewController(Context moc);
    // initWithMOC:parentVC:viewHeight: — only the context is used; both tabs start in normal
    // mode.
    DownloadManageViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                                 double viewHeight);
    ~DownloadManageViewController() override;

    // The screen may turn every way and asks the older rotation question for landscape only;
    // the app's navigation controller decides in the end.
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loadData();
    void tabBarSelectedAtIndex(int index) override;
    void rightBarButtonClicked();
    void cancelButtonTapped();
    void deleteButtonTapped();
    void deleteChapter(const std::vector<std::shared_ptr<datastore::ChapterList>>& chapters);
    void showDeleteView();
    void hideDeleteView();
    void playMovieAtURL(const std::string& fileURL);

    // Rows.
    void downloadingCellCheckButtonTapped(
        DownloadingCell& cell, platform::ui::UIButton& button,
        const std::shared_ptr<datastore::ChapterList>& chapter) override;
    void downloaded() override;
    void studyCourse(DownloadedCell& cell,
                     const std::shared_ptr<datastore::ChapterList>& chapter) override;
    void downloadedCellCheckButtonTapped(
        DownloadedCell& cell, platform::ui::UIButton& button,
        const std::shared_ptr<datastore::ChapterList>& chapter) override;

    // The download manager.
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

    int numberOfSectionsInTableView(platform::ui::UITableView&) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView& tableView, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 35.0;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& tableView, int section) override;

    int currentIdex = 0;
    int downloadingEditStauts = kNormal;
    int downloadedEditStatus = kNormal;
    std::vector<std::shared_ptr<datastore::CourseDetailList>> downloadingInfos;
    std::vector<std::shared_ptr<datastore::CourseDetailList>> downloadedInfos;
    std::vector<std::shared_ptr<datastore::ChapterList>> chapters;
    std::shared_ptr<platform::ui::UIView> deleteView;
    std::shared_ptr<platform::ui::UIBarButtonItem> rightBarButton;
    std::shared_ptr<application::SwitchTabBar> tabBar;

  private:
    const std::vector<std::shared_ptr<datastore::CourseDetailList>>& shownInfos() const;
    std::vector<std::shared_ptr<datastore::ChapterList>> chaptersOf(int section) const;
    void select(bool selected, const std::shared_ptr<datastore::ChapterList>& chapter);
    int& shownEditState();
    double deleteBarHiddenY();
    double deleteBarShownY();
    // The lists' own context, replaced on each rebuild.
    Context scratch_;
    std::vector<std::weak_ptr<DownloadingCell>> rows_;
    std::shared_ptr<TzFTPTransferDelegate> listener_;
};

}  // namespace training
