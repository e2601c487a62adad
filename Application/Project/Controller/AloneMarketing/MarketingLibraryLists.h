#pragma once
// The marketing library's list screens over one category node's children, each a plain table
// filled once when its view loads (no requests, no store):
//   CaseViewController           one row per child (title and date); a child with children
//                                opens a further case list (50-point rows), a leaf its summary
//                                page. Cell type 100: "CaseCell" rows with the date part of the
//                                date text; 101: 100-point "CaseDetailCell" rows dated "MM月dd日".
//   SectionViewController        one section per child (its title as header), one row per
//                                grandchild; a row opens a case list (type 101) or, for a leaf,
//                                the case detail page.
//   ExecuteViewController        the same sectioned shape; a row opens the execution detail list.
//   ExecuteDetailViewController  "<title>-执行详情": one row per child; a row opens the
//                                execution content page.
// A child without a title, date or address lists the empty text in its place. Screens are
// pushed through CommonMethod::pushViewController. Main thread only; create with make_shared.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChildSubCategory;
}

namespace application {

using LibraryNode = std::shared_ptr<datastore::ChildSubCategory>;

// The node value as the library shows it: its text, or the empty text when it has none.
std::string libraryText(const datastore::ChildSubCategory& node, int param);

class CaseViewController : public tpvlib::TpvRootViewController,
                           public platform::ui::UITableViewDataSource,
                           public platform::ui::UITableViewDelegate {
  public:
    static constexpr std::int32_t kCaseCell = 100;
    static constexpr std::int32_t kCaseDetailCell = 101;

    // initWithRootCategory:cellType:
    CaseViewController(LibraryNode rootCate, std::int32_t cellType);

    void viewDidLoad() override;
    void initData();
    void addMainTable();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& path) override;

    LibraryNode rootCate;
    std::int32_t cellType;
    std::vector<std::string> titles;
    std::vector<std::string> urls;
    std::vector<std::string> dates;
    std::shared_ptr<platform::ui::UITableView> mainTable;
};

class SectionViewController : public tpvlib::TpvRootViewController,
                              public platform::ui::UITableViewDataSource,
                              public platform::ui::UITableViewDelegate {
  public:
    // initWithRootCategory:
    explicit SectionViewController(LibraryNode rootCate);

    void viewDidLoad() override;
    void initData();
    void addMainTable();

    int numberOfSectionsInTableView(platform::ui::UITableView&) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 57.0;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 35.0;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& table, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& path) override;

    LibraryNode rootCate;
    std::vector<std::string> titles;
    std::vector<std::string> urls;
    std::shared_ptr<platform::ui::UITableView> mainTable;
};

class ExecuteViewController : public platform::ui::UIViewController,
                              public platform::ui::UITableViewDataSource,
                              public platform::ui::UITableViewDelegate {
  public:
    // initWithRootCategory:
    explicit ExecuteViewController(LibraryNode rootCate);

    void viewDidLoad() override;
    void initData();
    void addMainTable();

    int numberOfSectionsInTableView(platform::ui::UITableView&) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 57.0;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 35.0;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForHeaderInSection(
        platform::ui::UITableView& table, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& path) override;

    LibraryNode rootCate;
    std::vector<std::string> sectionTitles;
    // Key: the section index in decimal; only sections whose node has children have an entry.
    std::map<std::string, std::vector<LibraryNode>> rowDic;
    std::shared_ptr<platform::ui::UITableView> mainTable;

  private:
    const std::vector<LibraryNode>* rowsOf(int section) const;
};

class ExecuteDetailViewController : public tpvlib::TpvRootViewController,
                                    public platform::ui::UITableViewDataSource,
                                    public platform::ui::UITableViewDelegate {
  public:
    static constexpr const char* kTitlePattern = "%@-执行详情";

    // initWithChildSubCategory:andTitle:
    ExecuteDetailViewController(LibraryNode childCC, std::string navTitle);

    void viewDidLoad() override;
    void initData();
    void addMainTable();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 100.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& path) override;

    std::string navTitle;
    LibraryNode childCC;
    std::vector<std::string> titles;
    std::vector<std::string> dates;
    std::vector<std::string> urls;
    std::shared_ptr<platform::ui::UITableView> mainTable;
};

}  // namespace application
