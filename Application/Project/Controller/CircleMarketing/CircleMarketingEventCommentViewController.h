#pragma once
// CircleMarketingEventCommentViewController: the comments on one item, newest first, and the
// bar to write one. Comment type 1 is an information item, 2 a marketing event; both send the
// item's id as "eventId". Every load (appearance, pull, footer) asks for the whole list, and
// the reply replaces the stored comments.
//
// Writing: the shared popup's comment box; its OK marks the comment as to be sent
// (`submited`) and the next load posts it instead of fetching the list. A reply clears the
// mark; a transport failure keeps it, so that the next load (the next appearance, a pull)
// sends the comment again rather than losing it. After a comment is taken in, the opener hears
// the new count at once and the list is fetched again when the success banner is gone (at once
// when the banner could not show). Main thread only; create with std::make_shared.

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewControllerDelegate.h"

namespace application {

class CircleMarkegingApplyWindow;

class CircleMarketingEventCommentViewController : public BaseListViewController,
                                                  public CircleMarkegingApplyWindowDelegate {
  public:
    static constexpr int kInformationComment = 1;
    static constexpr int kEventComment = 2;

    // initWithMOC:parentVC:commentType:paramId:
    CircleMarketingEventCommentViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::int32_t commentType, std::int32_t paramId);

    void setDelegate(std::weak_ptr<CircleMarketingEventCommentViewControllerDelegate> d) {
        delegate = std::move(d);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;
    void addCommentView();
    void submitComment();

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;

    // The popup.
    bool implementsDidEndEditing() const override { return true; }
    void circleMarketingApplyWindowDidEndEditing(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::optional<std::string>& text) override;
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& applyList) override;
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& window) override;

    std::int32_t commentType = 0;
    std::int32_t paramId = 0;
    bool submited = false;
    std::string content;
    std::weak_ptr<CircleMarketingEventCommentViewControllerDelegate> delegate;
    std::shared_ptr<CircleMarkegingApplyWindow> applyWindow;
    std::shared_ptr<platform::ui::UIView> commentView;
};

}  // namespace application
