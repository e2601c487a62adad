#pragma once
// CirleMarketingVoteViewController: the votes of one marketing event, each with the member's
// state ("已投票" / "未投票"). A vote not yet voted opens the vote form; the list asks the server
// again on every appearance, so a vote cast in the form shows as voted once the server says so.
// Main thread only; create with std::make_shared.

#include <cstdint>
#include <memory>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteViewCell.h"

namespace application {

class CirleMarketingVoteViewController : public BaseListViewController,
                                         public CircleMarketingVoteViewCellDelegate {
  public:
    // initWithMOC:parentVC:eventID:
    CirleMarketingVoteViewController(Context moc,
                                     const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
                                     std::int32_t eventID);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    // A "vote_cell" row showing the fetched vote at the index.
    std::shared_ptr<platform::ui::UITableViewCell> drawCircleMarketingVoteViewCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath);
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;

    void selecteVoteCell(const std::shared_ptr<datastore::EventVoteList>& vote) override;

    std::int32_t eventID = 0;
};

}  // namespace application
