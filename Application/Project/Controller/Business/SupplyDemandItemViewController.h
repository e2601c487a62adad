#pragma once
// SupplyDemandItemViewController: the page of one supply/demand post: a row with the author's
// photo and name (tapping it opens the author's member page), a row with the post (kind flag,
// text with tappable web addresses, tappable tags, picture, age and origin), and a bar along the
// bottom: follow or stop following, share, and delete (own post) or direct message.
//
// Requests go to the post service (its base URL is a setting); only each reply's status is read:
//   34/35 submitPostAttention (follow / stop; no loading bar): on 200 the post's isAttention
//         flips and its follower count moves by one, in the context and on the bar;
//   40    deletePost (after the member confirms): on 200 every Post with that postId is deleted,
//         "POST_DELETED_NOTIFY" is posted and the page pops itself;
//   38    GetPostComments: a page of 30 comments, newest first; run after a comment was sent (28)
//         or deleted (29) to keep the post's comment count in step.
// The tags are shown by id from the Tag objects of the context; when some are not there, the
// page asks for the composer's tag list (32, no loading bar, no banner) and shows them again.
// A tapped web address opens the in-app browser, and only for http and https addresses: post
// text is written by any member. The page is made by create(); the opener (not owned) gets
// `triggerRefreshAction` when the member taps follow. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/TagSelectionDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "platform/services/WXApiObject.h"
#include "platform/uikit/UIActionSheet.h"

namespace datastore {
class Alumni;
class Comment;
class Post;
}  // namespace datastore

namespace application {

class SupplyDemandItemToolbar;

class SupplyDemandItemViewController : public BaseListViewController,
                                       public TagSelectionDelegate,
                                       public RichTextViewDelegate,
                                       public ECClickableElementDelegate,
                                       public platform::WXApiDelegate,
                                       public platform::ui::UIActionSheetDelegate,
                                       public CommunicationPersonalInfoViewControllerDelegate {
  public:
    static constexpr const char* kPostDeletedNotify = "POST_DELETED_NOTIFY";
    static constexpr double kToolbarHeight = 44;
    static constexpr double kAuthorRowHeight = 71;
    // Content types of the replies about comments that the page keeps the count for.
    static constexpr std::int32_t kCommentSentType = 28;

    SupplyDemandItemViewController(Context moc, std::shared_ptr<datastore::Post> item);
    ~SupplyDemandItemViewController() override;
    // initMOC:item:target:triggerRrefreshAction: (the target is not owned; the action is run on
    // it when the member taps follow)
    static std::shared_ptr<SupplyDemandItemViewController> create(
        Context moc, const std::shared_ptr<datastore::Post>& item,
        std::weak_ptr<const void> target, std::function<void()> triggerRefreshAction);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- Toolbar ----
    void favoriteItem();
    void deleteItem();
    // Neither is offered yet: the bar shows them, tapping does nothing.
    void sendDM() {}
    void shareItem() {}

    // ---- Comments ----
    void loadComments(std::int32_t triggerType, bool forNewComment);
    // The page's comments, newest first.
    std::vector<std::shared_ptr<datastore::Comment>> comments() const;

    // ---- What the rows report ----
    void openImageUrl(const std::string& url) override;
    void textViewLinkTapped(RichTextView& view, const RichTextLink& link) override;
    void selectTagWithName(const std::shared_ptr<datastore::Tag>&) override {}
    // A member's chat list from this page: nothing opens.
    void openChatListForAlumni(const std::shared_ptr<datastore::Alumni>&) {}
    void saveDisplayedImage(const platform::graphics::ImagePtr& image) override {
        postImage = image;
    }
    void onResp(const platform::BaseResp& resp) override;
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    // Where the full-screen image browser is made for a picture address; null: none to show.
    virtual std::shared_ptr<platform::ui::UIViewController> makeImageBrowser(
        const std::string& url);

    // ---- Table ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override { return 2; }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;
    std::shared_ptr<platform::ui::UITableViewCell> drawAuthorCell(platform::ui::UITableView& table);
    std::shared_ptr<platform::ui::UITableViewCell> drawContentCell(
        platform::ui::UITableView& table);
    double contentHeight();

    // ---- Connector reports ----
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<datastore::Post> item;
    platform::graphics::ImagePtr postImage;
    std::shared_ptr<SupplyDemandItemToolbar> toolbar;
    std::weak_ptr<const void> target;
    std::function<void()> triggerRefreshAction;
    std::int32_t attentionOffset = 0;
    bool isNew = false;
    bool loadingComments = false;
    std::shared_ptr<platform::ui::UIActionSheet> deleteSheet;

  private:
    void addToolbar();
    void handleAttentionReply(const platform::Bytes& data, const std::string& url,
                              std::int32_t contentType);
    void handleDeleteReply(const platform::Bytes& data, const std::string& url,
                           std::int32_t contentType);
    void handleCommentsReply(const platform::Bytes& data, const std::string& url,
                             std::int32_t contentType);
    void handleCommentCountReply(const platform::Bytes& data, const std::string& url,
                                 std::int32_t contentType);
    void storeComments(const platform::Value& reply);
    std::string errorTextFor(const std::string& url) const;
    bool tagsMissing() const;
    void loadTagsIfNeeded();
    bool firstAppearanceDone_ = false;
};

}  // namespace application
