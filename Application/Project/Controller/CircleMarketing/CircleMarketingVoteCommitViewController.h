#pragma once
// CircleMarketingVoteCommitViewController: the form of one vote: the question, its options in
// optionId order (single choice) and "提交". Submitting posts the chosen option (0 when none was
// chosen) to EventService/SubmitEventVoteOption; the outcome shows as a top banner, after which
// the form goes back to the vote list (also when the banner could not show). Main thread only;
// create with std::make_shared.

#include <cstdint>
#include <memory>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteCommitCell.h"

namespace datastore {
class EventOptionList;
class EventVoteList;
}  // namespace datastore

namespace application {

class CircleMarketingVoteCommitViewController : public BaseListViewController,
                                                public CircleMarketingVoteCommitCellDelegate {
  public:
    // initWithMOC:parentVC:eventVoteList:
    CircleMarketingVoteCommitViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::shared_ptr<datastore::EventVoteList> vote);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void initData();
    void commit();

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 2; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView&,
                                                            int) override {
        return 94;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView&, int) override;

    void circleMarketingVoewCommiteCell(CircleMarketingVoteCommitCell& cell,
                                        std::int32_t optionID) override;

    std::shared_ptr<datastore::EventVoteList> voteList;
    std::vector<std::shared_ptr<datastore::EventOptionList>> optionLists;
    std::int32_t optID = 0;

  private:
    std::string questionText() const;
    std::shared_ptr<platform::ui::UIView> footer_;
};

}  // namespace application
