#pragma once
// BusinessItemDetailViewController: one business project. A strip of its pictures, its
// document sections as rows that open a document page, and a folding "更多" section (folded at
// every load) with the project's last two sections, which open their sub-entries or their
// document page. The cached sections and pictures show at once; each appearance asks the
// application server for both again, from the times of what is stored, and stores what comes.
// Everything is keyed by the project id the screen was opened with. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/UI/ImageViewer.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class EntityObject;
}
namespace platform::ui {
class UIButton;
}

namespace application {

class ImageWallScrollView;

class BusinessItemDetailViewController : public tpvlib::TpvRootViewController,
                                         public platform::ui::UITableViewDataSource,
                                         public platform::ui::UITableViewDelegate,
                                         public ImageWallDelegate,
                                         public ImageViewerDataSource {
  public:
    static constexpr std::int32_t kImageType = 5;
    static constexpr std::int32_t kCategoryLevel = 2;
    static constexpr std::int32_t kCategoryType = 3;
    static constexpr const char* kMoreTitle = "更多";

    // initWithMOC:projectID:
    BusinessItemDetailViewController(Context moc, std::int32_t projectID);
    ~BusinessItemDetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void configureMOCFetchConditions() override;

    void loadImage(std::int32_t triggerType, bool forNew, std::int32_t infoId);
    void loadContent(std::int32_t triggerType, bool forNew, std::int32_t infoId);
    void addItemTableView();
    void initEclipseExpandButton(double top);
    void expandButtonClicked();
    void headerIsTapEvent() { expandButtonClicked(); }
    void updateInfo(const platform::Value& node);
    // A panel at (10, 0, view width - 20, 80) on the "business_detail_cell_bg.png" pattern;
    // the screen does not place it.
    std::shared_ptr<platform::ui::UIView> bottomView();

    // The picture strip and the full-screen viewer's data source.
    bool implementsClickedImageWithImage() const override { return true; }
    void clickedImageWithImage(platform::ui::UIImageView* image) override;
    // The viewer's pictures are the ones the strip shows (it keeps the first list it was
    // given, while the fetch may hold more by now), so it opens on the tapped one; no
    // stand-in picture while one loads.
    std::size_t numberImagesForImageViewer() const override;
    std::string imageURLAtIndex(std::size_t index) const override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int section) override;
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& table, int section) override;

    // The picture row's height: 240 on a screen taller than 480 points, else 150.
    double pictureRowHeight() const;

    std::int32_t projectId = 0;
    std::vector<platform::Value> detailArray;
    platform::Value detailDict;
    std::int32_t expandRowCount = 2;
    std::shared_ptr<ImageWallScrollView> imageWallScrollView;
    std::shared_ptr<platform::ui::UITableView> itemTable;
    std::shared_ptr<platform::ui::UIButton> expandButton;

  private:
    void showSections(const std::vector<platform::Value>& nodes);
    std::vector<std::shared_ptr<datastore::EntityObject>> fetchedPictures();
    std::vector<std::shared_ptr<datastore::EntityObject>> viewerPictures() const;
};

}  // namespace application
