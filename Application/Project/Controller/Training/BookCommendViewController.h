#pragma once
// BookCommendViewController: the recommended books ("书目推荐"), a list screen with two tabs.
// "最新推荐" shows one book's own page (its zip package from the FTP server, or its web
// address), "更多推荐" lists every recommended book with cover, title, category and reason;
// a row opens that book's page. The books come from the information list with information
// type 4 (always page 1 from time 0) and are kept in the local store.
//
// The sort panel only moves its highlight: the list stays ordered by book id, as a book carries
// nothing that tells chapters, videos or PDF files apart. Main thread only; create with
// std::make_shared.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"
#include "Application/Block/FrameworkElements/Widgets/SwitchTabBar.h"

namespace datastore {
class BookList;
}
namespace platform::ui {
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UIWebView;
}  // namespace platform::ui
namespace application {
class ContentView;
}

namespace training {

class ZipPackagePage;

class BookCommendViewCell : public application::ECImageConsumerCell {
  public:
    static constexpr double kTextWidth = 183;
    using ECImageConsumerCell::ECImageConsumerCell;

    void drawBookCommendCell(const datastore::BookList& book);
    void layoutSubviews() override;

    // Pictures for the cover, when they are the cell's own.
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    void imageFetchStarted(const std::string& url) override;

    std::shared_ptr<application::ContentView> bgView;
    std::shared_ptr<platform::ui::UIImageView> headImageView;
    LabelPtr titleLabel, lineLabel, categoryLabel, reasonLabel;

  protected:
    void didCreate() override;

  private:
    void resetViews();
    void drawAvatar(const std::optional<std::string>& url);
    // Colours the value's part of the label's text, when there is a value.
    static void resetTextColor(platform::ui::UILabel& label, std::size_t prefixLength,
                               const std::optional<std::string>& value);
};

class BookCommendViewController : public application::BaseListViewController,
                                  public application::SwitchTabBarDelegate {
  public:
    static constexpr const char* kTitle = "书目推荐";
    static constexpr const char* kCellIdentifier = "book_cell";
    static constexpr double kFooterHeight = 147.5;

    // initWithMOC:parentVC:bookID:
    BookCommendViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                              std::int32_t bookID);
    ~BookCommendViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void tabBarSelectedAtIndex(int index) override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView& tableView, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;

    void loadWebView();
    void loadWebViewIsFTP(bool isFTP);
    void rightBarButtonClicked();
    void filterButtonClicked(platform::ui::UIButton& button);
    double calculateCellHeight(const datastore::BookList& book) const;

    std::int32_t bookId = 0;
    int currentIndex = 0;
    bool isFTPFile = false;
    std::optional<std::string> url;
    std::array<std::string, 4> filterTitleArr;
    std::shared_ptr<application::SwitchTabBar> tabBar;
    std::shared_ptr<platform::ui::UIWebView> webview;
    std::shared_ptr<platform::ui::UIImageView> filterView;
    std::shared_ptr<platform::ui::UIButton> currentButton;
    std::shared_ptr<platform::ui::UIBarButtonItem> rightBarButton;
    std::shared_ptr<ZipPackagePage> package;

  private:
    std::shared_ptr<datastore::BookList> bookAt(const platform::ui::NSIndexPath& indexPath) const;
    std::shared_ptr<datastore::BookList> firstTabBook();
    void addWebView();
    void removeWebView();
    void addTopTabBar();
    void addFilterView();
    void initNavButton();
    void removeNavButton();
};

}  // namespace training
