#pragma once
// BusinessViewController: the business project list: picture rows of the client's projects
// (the categories of category type 3, InformationService/Category, content type 48) with a
// search bar above that starts scrolled out of sight. The cached projects show at once; the
// request asks every project since the epoch (again on appearing while the cache holds none
// and no request is under way).
// A good reply replaces the list and the cache (an error reply, which brings no list, leaves
// both as they are). The search is local: the search button keeps
// the projects whose name contains the text (literally, case-sensitive), cancel shows them all
// again. A row opens the project's detail. Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UISearchBar.h"

namespace application {

class BusinessItemDetailViewController;

// A plain record of a project category; nothing creates or reads it.
class BusinessCategory {
  public:
    std::optional<std::string> param1, param2, param3, param4, param5, param6, param7, param8,
        param9, param10, param11, param12, param13, param14, param15, param16, param17, param18,
        param19, param20;
    double timestamp = 0;
    std::int32_t isDelete = 0;
    void updateDataByData(const platform::Value&) {}
};

class BusinessViewController : public BaseListViewController,
                               public platform::ui::UISearchBarDelegate {
  public:
    static constexpr double kRowHeight = 157;

    explicit BusinessViewController(Context moc);
    // initWithMOC:parentVC:
    static std::shared_ptr<BusinessViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;
    // Builds the search bar (once) and returns it.
    std::shared_ptr<platform::ui::UISearchBar> searchBar();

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
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& path) override;

    // Every project, in cache or reply order, and the rows on show.
    std::vector<platform::Value> categoryArray;
    std::vector<platform::Value> searchedCategoryArray;
    std::int32_t categoryCount = 0;
    // A detail screen kept at hand by initBusinessItemDetailViewController (no project chosen);
    // rows open screens of their own, so nothing shows it.
    std::shared_ptr<BusinessItemDetailViewController> businessItemDetailViewController;
    void initBusinessItemDetailViewController();

  private:
    void showAll();
    std::shared_ptr<platform::ui::UISearchBar> searchBar_;
};

}  // namespace application
