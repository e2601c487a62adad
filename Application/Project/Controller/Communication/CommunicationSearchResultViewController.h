#pragma once
// CommunicationSearchResultViewController: the users of the last user search ("搜索结果"), one
// row each (SearchResultCell); a row opens the user's member page. The list is a copy of the
// user data manager's profiles taken when the screen loads, so a later search does not change
// a list already shown. Main thread only; create with std::make_shared.

#include <memory>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class UserProfile;
}

namespace application {

class CommunicationSearchResultViewController : public tpvlib::TpvRootViewController,
                                                public platform::ui::UITableViewDataSource,
                                                public platform::ui::UITableViewDelegate {
  public:
    static constexpr const char* kTitle = "搜索结果";
    static constexpr const char* kReuseIdentifier = "reuse_cell";

    // init (no data context).
    CommunicationSearchResultViewController();

    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 85.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    const std::shared_ptr<platform::ui::UITableView>& mainTable() const { return mainTable_; }
    void setMainTable(std::shared_ptr<platform::ui::UITableView> t) { mainTable_ = std::move(t); }

    std::vector<std::shared_ptr<datastore::UserProfile>> userList;

  private:
    std::shared_ptr<platform::ui::UITableView> mainTable_;
};

}  // namespace application
