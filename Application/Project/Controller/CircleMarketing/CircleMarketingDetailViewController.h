#pragma once
// CircleMarketingDetailViewController: one marketing event: its pictures, title with the
// sign-up button, five detail rows, the link to the full description, and the bottom bar
// (vote, discussion, share). Opened by id (the detail reply fills everything) or with an event
// list entry (shown at once; for detail type 0 the detail reply's object takes its place).
//
// The detail is asked for at creation and again on every appearance until one reply has been
// handled. The sign-up button opens the shared popup's form; a confirmed form is posted to
// EventService/SubmitEventApplyInfo, thanked with a coloured notice and followed by a fresh
// detail. An event whose end time has passed shows no sign-up button. Main thread only; create
// with create().

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailTitleCell.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewControllerDelegate.h"
#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/UI/ImageViewer.h"
#include "platform/uikit/UIImage.h"

namespace datastore {
class EntityObject;
class EventDetailList;
class EventList;
}  // namespace datastore
namespace platform::ui {
class UILabel;
}

namespace application {

class CircleMarkegingApplyWindow;
class CustomeAlertView;
class ImageWallScrollView;

class CircleMarketingDetailViewController
    : public BaseListViewController,
      public CircleMarketingDetailTitleCellDelegate,
      public CircleMarkegingApplyWindowDelegate,
      public CustomeAlertViewDelegate,
      public ImageWallDelegate,
      public ImageViewerDataSource,
      public CircleMarketingEventCommentViewControllerDelegate {
  public:
    CircleMarketingDetailViewController(Context moc, std::int32_t eventId, std::int32_t type);
    // initWithMOC:parentVC:withEventId:detailType: — the detail request goes out at once.
    static std::shared_ptr<CircleMarketingDetailViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::int32_t eventId, std::int32_t detailType);
    // initWithMOC:parentVC:withEventList:detailType:
    static std::shared_ptr<CircleMarketingDetailViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::shared_ptr<datastore::EventList>& eventList, std::int32_t detailType);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void reloadViewData();
    void configureMOCFetchConditions() override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 8; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    // Row 0 the picture strip, row 1 the title, rows 2 to 6 the details, row 7 "more".
    std::shared_ptr<platform::ui::UITableViewCell> drawVideoCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    std::shared_ptr<platform::ui::UITableViewCell> drawCircleMarketingDetailTitleCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    std::shared_ptr<platform::ui::UITableViewCell> drawCirleMarketingDetailCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    std::shared_ptr<platform::ui::UITableViewCell> drawMoreCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    double calculateCellHeight(const platform::ui::NSIndexPath& indexPath) const;

    void vote();
    void comment();
    void share();
    void lookMore();
    void addBottomView();

    // The rows' values of the shown event; a missing value reads as the empty text.
    std::string eventText(const char* field) const;
    std::int32_t eventNumber(const char* field) const;
    // Row 3: the start and end dates ("d" or "d1~d2"); empty unless both times are there.
    std::string eventDates() const;
    // The end time lies before now ("yyyy-MM-dd HH:mm"; one that does not parse is not past).
    bool eventHasEnded() const;

    // The title row, the sign-up form and its outcome.
    void circleMarketingDetailTitleCellLeftButtonClicked(CircleMarketingDetailTitleCell& cell,
                                                         platform::ui::UIButton& button) override;
    void circleMarketingDetailTitleCellRightButtonClicked(CircleMarketingDetailTitleCell& cell,
                                                          platform::ui::UIButton& button) override;
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;
    void loadSubmitApplyData(std::int32_t triggerType, bool forNew,
                             const std::vector<std::shared_ptr<datastore::EventApplyList>>& list);
    void popupSuccessAlertView();
    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override;

    // The picture strip.
    bool implementsClickedImageWithImage() const override { return true; }
    void clickedImageWithImage(platform::ui::UIImageView* image) override;
    // The full-screen viewer's data source: the pictures the strip shows (the list entry's when
    // it came with pictures, even after the detail reply refilled imageArray), so the viewer
    // opens on the tapped one; no stand-in picture while one loads.
    std::size_t numberImagesForImageViewer() const override { return viewerPictures().size(); }
    std::string imageURLAtIndex(std::size_t index) const override;

    void updateCommentCount(std::int32_t) override {}

    std::int32_t eventId = 0;
    std::int32_t type = 0;
    std::shared_ptr<ImageWallScrollView> imageWallScrollView;
    std::shared_ptr<datastore::EventDetailList> eventDetailList;
    std::shared_ptr<datastore::EntityObject> eventList;
    std::array<std::string, 5> eventImages;
    std::array<std::string, 5> eventTitles;
    std::shared_ptr<platform::ui::UILabel> commentLabel;
    std::vector<std::shared_ptr<datastore::EntityObject>> imageArray;
    std::shared_ptr<CircleMarkegingApplyWindow> applyWindow;
    std::shared_ptr<CustomeAlertView> successAlert;

  private:
    const std::vector<std::shared_ptr<datastore::EntityObject>>& viewerPictures() const;

  public:
    std::shared_ptr<platform::ui::UIView> bottomView;
};

}  // namespace application
