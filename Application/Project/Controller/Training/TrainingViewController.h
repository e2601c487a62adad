#pragma once
// TrainingViewController: the training home: a banner of book pictures on top and a grid of
// coloured tiles below, one per training category with its name and number of courses. A tile
// opens the category's course list; a banner picture opens the recommended books for one book
// (sub-module 1) or the detail of one course of a category (sub-module 2 or more).
//
// Categories and banner records are loaded once (until a reply has been handled); then only a
// pull to refresh, here or in the course list, loads again. A category reply that is taken in
// tells the course list to reload ("TrainingViewControllerRefreshCourseList"); one that fails or
// is refused tells it to end its refresh ("TrainingViewControllerRefreshCourseListFailed"). A
// tile or a banner finds its category by the category's id, bounds-checked: when there is none,
// nothing happens.
//
// The banner is the image wall (row 0) over the book picture records (frc, bannerRecords); a
// tapped picture names its sub-module and target id, and clickedImage opens what they name.
// Main thread only; create with std::make_shared.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/Project/Controller/Training/CourseListViewController.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class BookImageList;
class TrainingList;
}  // namespace datastore
namespace tpvlib {
class TpvLabel;
}
namespace platform {
class FetchedResultsController;
}
namespace application {
class ImageWallScrollView;
}

namespace training {

class SquareBlockView : public platform::ui::UIView {
  public:
    SquareBlockView(const platform::ui::Rect& frame, std::int32_t tag, std::string bgColor,
                    std::string title, std::string lbColor,
                    std::function<void(SquareBlockView&)> action);
    // initWithFrame:viewTag:backgroundColor:title:numberLabelColor:target:action: — the tile
    // with its labels.
    static std::shared_ptr<SquareBlockView> create(const platform::ui::Rect& frame,
                                                   std::int32_t tag, std::string bgColor,
                                                   std::string title, std::string lbColor,
                                                   std::function<void(SquareBlockView&)> action);
    void updateNumber(std::int32_t number);
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    std::string bgColor, lbColor, title;
    std::shared_ptr<tpvlib::TpvLabel> titleLabel, courseLabel, numberLabel;

  private:
    void build();
    std::function<void(SquareBlockView&)> action_;
};

class TrainingViewController : public application::BaseListViewController,
                               public CourseListViewControllerDelegate,
                               public application::ImageWallDelegate {
  public:
    static constexpr const char* kBackgroundColors[4] = {"0xF17545", "0xEA5123", "0xDCA65E",
                                                         "0xB0936D"};
    static constexpr const char* kNumberLabelColors[4] = {"0xF9C8B5", "0xF7B9A7", "0xF1DBBF",
                                                          "0xDFD4C5"};

    // initWithMOC:parentVC:
    TrainingViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configureMOCFetchConditions() override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void reloadCourseList(std::int32_t triggerType, bool forNew) override;
    void loadCategoryCourse(std::int32_t triggerType, bool forNew);
    void loadBookListData(std::int32_t triggerType, bool forNew);

    // The banner's tap: the picture on show names its sub-module and target id.
    bool implementsClickedImage() const override { return true; }
    void clickedImage() override;
    // Sub-module 1: the books screen for book targetID; 2 or more: course targetID of the
    // category at position (sub-module - 2) of the list; anything else, a position past the
    // list's end, or no such course: nothing opens.
    void openBannerTarget(std::int32_t subModule, std::int32_t targetID);
    // stopPlay, openVideos: — nothing to do on this screen.
    void stopPlay() {}
    void openVideos() {}
    void clickedBlockView(SquareBlockView& tile);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 2; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;

    // Tile colours, one pair per row of four ("0x" and six hexadecimal digits).
    std::vector<std::string> backgroundColors;
    std::vector<std::string> numberLabelColors;
    std::shared_ptr<application::ImageWallScrollView> imageWallScrollView;
    // The banner's records: every book picture, by bookID, under the cache "BookImageListCache".
    std::shared_ptr<platform::FetchedResultsController> frc;
    std::vector<std::shared_ptr<datastore::BookImageList>> bannerRecords;
    std::vector<std::shared_ptr<SquareBlockView>> tiles;
    // The running number (0-based) of the tile being built; 0 at the start of every build.
    std::int32_t currentCount = 0;

  private:
    std::vector<std::shared_ptr<datastore::TrainingList>> categories() const;
    std::shared_ptr<datastore::TrainingList> categoryWithId(std::int32_t id) const;
    void fetchBannerRecords();
    void sendRequest(const char* service, const char* method, std::int32_t type,
                     platform::Value special);
};

}  // namespace training
