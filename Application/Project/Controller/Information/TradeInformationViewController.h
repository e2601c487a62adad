#pragma once
// TradeInformationViewController: every listed information item, newest first, under a
// search bar ("输入资讯标题或关键字") that starts scrolled out of sight. Pulling down asks for
// items newer than the newest stored, the footer for items older than the oldest; a search asks
// the server for the keyword and lists the items whose title holds it (case ignored). A list
// reply that says it starts from the top ("param1" "0") removes, from the screen and from the
// store, every item older than its last entry, as the server no longer lists them. A row opens
// the item's content page. Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "platform/uikit/UISearchBar.h"

namespace application {

class TradeInformationViewController : public BaseListViewController,
                                       public platform::ui::UISearchBarDelegate {
  public:
    static constexpr const char* kPlaceholder = "输入资讯标题或关键字";
    static constexpr std::int32_t kCachedItems = 200;

    TradeInformationViewController(Context moc);
    // initWithMOC:parentVC:
    static std::shared_ptr<TradeInformationViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadListData(std::int32_t triggerType, bool forNew,
                      const std::optional<std::string>& keyword);
    void initSearchBar();
    void configureMOCFetchConditions() override;

    bool searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) override;
    bool searchBarShouldEndEditing(platform::ui::UISearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 60.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;

    // The number of items the list shows (the footer row aside).
    std::size_t itemCount() const;

    bool isSearched = false;
    std::int32_t countBeforeSearch = 0;
    std::shared_ptr<platform::ui::UISearchBar> searchBar;
    std::string keywords;

  private:
    void purgeOlderThan(const std::string& marker);
};

}  // namespace application
