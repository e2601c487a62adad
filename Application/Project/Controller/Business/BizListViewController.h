#pragma once
// BizListViewController: the supply and demand posts of the post service, newest first, under
// a search bar, with a filter in the navigation bar (all, demand, supply, mine) and a publish
// bar along the bottom that opens the post composer. Pulling down asks for the newest page, the
// footer for the page older than the last row. A filter choice or a search empties the stored
// posts first, so their rows come from the new request only. Main thread only; create with
// create().
//
// The GetPosts reply: "content"."list1" holds the posts, each a dictionary whose keys name the
// post's fields ("postId", "postType", "authorId", "authorName", "authorSchoolInfo",
// "content", "tagNames", "createdTime", "plat", "version", "timestamp", "order"); a post is
// found again by its postId.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/uikit/UISearchBar.h"

namespace application {

class BizListViewController : public BaseListViewController,
                              public platform::ui::UISearchBarDelegate,
                              public ECItemUploaderDelegate {
  public:
    static constexpr const char* kPostDeletedNotify = "POST_DELETED_NOTIFY";
    static constexpr const char* kPlaceholder = "输入商机与合作标题或关键字";
    static constexpr double kRowHeight = 102;
    static constexpr double kToolbarHeight = 45;

    explicit BizListViewController(Context moc);
    ~BizListViewController() override;
    // initWithMOC:parentVC:
    static std::shared_ptr<BizListViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;
    // The predicate of the current filter over Post objects of the supply/demand group: 0
    // "(groupId == g)", 1 and 2 "(groupId == g) && (postType == t)", 3 "(groupId == g) &&
    // (userId == u)" with the member's id; nothing for any other filter. The list's own fetch
    // does not use it.
    std::optional<platform::FetchRequest::Predicate> getPredicatePredicate() const;

    void doFilter();
    void selectFilter(const platform::Value& row);
    void clearSupplyDemandItems();
    void searchWithKeywords();
    void resetKeywordSearchElements();
    void disableSearchStatus();
    void sendSupplyDemand();
    void afterUploadFinishAction(std::int32_t contentType) override;
    void selectedFeedBeDeleted() { selectedFeedDeleted = true; }
    void setRefreshFlag() { needRefresh = true; }

    bool searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) override;
    void searchBarTextDidBeginEditing(platform::ui::UISearchBar& bar) override;
    void searchBarTextDidChange(platform::ui::UISearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) override;
    bool searchBarShouldEndEditing(platform::ui::UISearchBar& bar) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;

    std::size_t postCount() const;
    // Stores the posts of a GetPosts reply in the context (new or found by postId).
    void storePosts(const platform::Value& reply);

    std::int32_t filterType = 0;
    std::optional<std::string> keywords;
    std::shared_ptr<platform::ui::UISearchBar> searchBar;
    std::shared_ptr<platform::ui::UIView> searchbackgroundView;
    std::shared_ptr<platform::ui::UIView> bottomToolbar;
    bool autoLoadAfterSent = false;
    bool needRefresh = false;
    bool selectedFeedDeleted = false;
    std::shared_ptr<class PopupView> popupView;

  private:
    void initSearchBar();
    void initBottomToolbar();
};

}  // namespace application
