#pragma once
// UserListViewController: the members near the member ("附近的人"). It lists the Alumni entries
// of its context by name, one UserListCell each, and asks the user service for the members
// nearby (GetUserNearby; pull for newer, the footer for older). The location keys are sent as
// the service's fixed "1": no device location is read. The reply's users (content.userList:
// userId, userName, companyName, imageUrl) become the listed entries, found again by their id.
// A failed request shows no banner. Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "platform/uikit/UISearchBar.h"

namespace application {

class InformationListCell;

class UserListViewController : public BaseListViewController,
                               public platform::ui::UISearchBarDelegate {
  public:
    static constexpr const char* kReuseIdentifier = "NearbyUserList";
    static constexpr std::int32_t kCachedItems = 200;

    // initWithMOC:parentVC:
    static std::shared_ptr<UserListViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent);
    explicit UserListViewController(Context moc);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void configureMOCFetchConditions() override;

    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadListData(std::int32_t triggerType, bool forNew,
                      const std::optional<std::string>& keyword);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 85.0;
    }
    // An information row, for the screens that list information items with this screen.
    std::shared_ptr<InformationListCell> drawInformationListCell(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath);

    bool searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) override;
    bool searchBarShouldEndEditing(platform::ui::UISearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) override;

    std::size_t entryCount() const;

    bool isSearched = false;
    std::int32_t countBeforeSearch = 0;

  private:
    void storeNearbyUsers(const platform::Bytes& data);
};

}  // namespace application
