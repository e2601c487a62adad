#pragma once
// CommunicatGroupMemberListViewController: the information page of one chat group. Top down: a
// grid of member tiles (with an add tile for those who may invite and a remove tile for the
// administrator), a table of the group's properties whose rows open the editors, and one wide
// button to quit or join. The member list is asked for each time the page appears; join, quit,
// member removal, update and delete go to the chat-group service. A quit or a removal is told
// to the group as an ordinary text sent through the chat screen on the navigation stack (none
// there: no notice).
//
// Deleting a group: DeleteChatGroup goes out once; only when the server accepted it does the
// chat bridge send the group-deleted marker into the group, so a refused delete leaves every
// client's group as it was.
//
// Screens built elsewhere are reached through hooks the app sets: the member picker (the add
// tile) and the group header editor (the icon row). Without a hook the tap only logs.
//
// Main thread only; create with create().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicatAddGroupViewControllerDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/ToggleViewDelegate.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListPropertyViewCell.h"
#include "Application/Project/Controller/Communication/CommunicatGroupPropertyInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicatMemberHeaderBriefView.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChatGroupDataModal;
class UserProfile;
}  // namespace datastore
namespace platform::ui {
class UIButton;
class UIScrollView;
class UISwitch;
}  // namespace platform::ui

namespace application {

class ToggleView;

// What the page tells its opener. Each operation is sent only when the delegate answers it.
class CommunicatGroupMemberListViewControllerDelegate {
  public:
    virtual ~CommunicatGroupMemberListViewControllerDelegate() = default;
    // The user left the group, or the group was deleted.
    virtual bool answersDeleteSuccessfulGroup() const { return false; }
    virtual void deleteSuccessfulGroup(std::int32_t groupId) { (void)groupId; }
    // The group list must be loaded from the server again.
    virtual bool answersRefreshGroupList() const { return false; }
    virtual void refreshGroupList() {}
    // Declared for the list; the page does not send it.
    virtual bool answersRemoveUserFromGroup() const { return false; }
    virtual void removeUserFromGroup(std::int32_t userId) { (void)userId; }
};

class CommunicatGroupMemberListViewController
    : public tpvlib::TpvRootViewController,
      public platform::ui::UITableViewDataSource,
      public platform::ui::UITableViewDelegate,
      public CommunicatMemberHeaderBriefViewDelegate,
      public ToggleViewDelegate,
      public CommunicatGroupPropertyInfoViewControllerDelegate,
      public CommunicatAddGroupViewControllerDelegate,
      public CommunicationPersonalInfoViewControllerDelegate {
  public:
    using ProfileList = std::vector<std::shared_ptr<datastore::UserProfile>>;
    using GroupPtr = std::shared_ptr<datastore::ChatGroupDataModal>;

    static constexpr const char* kReuseIdentifier = "CommunicatGroupMemberListPropertyViewCell";
    static constexpr const char* kQuitNotice = "%@已退出此群";
    static constexpr const char* kRemoveNotice = "%@被%@从此群中移除";
    static constexpr double kTileWidth = 60;
    static constexpr double kTileHeight = 80;

    // initWithMOC:parentVC:withDataModal: (the parent is not kept).
    static std::shared_ptr<CommunicatGroupMemberListViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const GroupPtr& dataModal,
        std::weak_ptr<CommunicatGroupMemberListViewControllerDelegate> delegate = {});
    CommunicatGroupMemberListViewController(Context moc, const GroupPtr& dataModal);
    ~CommunicatGroupMemberListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Layout ----
    void initTableView() override;
    void initData();
    void initScrollView();
    std::shared_ptr<platform::ui::UIScrollView> initScrollView(const platform::ui::Rect& frame,
                                                               platform::ui::Size contentSize);
    std::shared_ptr<platform::ui::UIView> initMemberList(const ProfileList& members,
                                                         std::size_t count);
    std::shared_ptr<platform::ui::UIView> initInfos(int y);
    std::shared_ptr<platform::ui::UITableView> initTableView(platform::ui::UIView& parent,
                                                             int startY);
    std::shared_ptr<platform::ui::UIButton> initSubmitButton(int y);
    std::shared_ptr<platform::ui::UIView> initAdminAddView(int y);
    void updateCellBkColor(const std::vector<GroupPropertyRow>& rows, int row,
                           platform::ui::UITableViewCell& cell);

    // ---- Actions ----
    void groupNameClicked();
    void groupIconClicked();
    void groupBriefClicked();
    void phoneClicked();
    void emailClicked();
    void websiteClicked();
    void joinButtonClicked();
    void quitButtonClicked();
    void deleteButtonClicked();
    void adminSwitchToggled();
    void memberListViewTapped();
    void cellShowDeleteButton(bool show);

    // ---- Requests ----
    void loadGetGroupUserList();
    void loadJoinChatGroup(const std::vector<std::int32_t>& userList);
    void loadExitChatGroup(const std::vector<std::int32_t>& userList);
    void loadQuiteChatGroup(const std::vector<std::int32_t>& userList);
    void loadDeleteGroupUserList();
    void loadUpdateChatGroup();
    void getGroupInfo(std::int32_t groupId);

    // ---- Callbacks ----
    void memberHeaderBriefViewClicked(CommunicatMemberHeaderBriefView& view, std::int32_t userID,
                                      std::int32_t headerType) override;
    // From the member picker.
    // The member picker's reports.
    void userListChanged(bool changed) override;
    void refreshGroupList() override;
    void contentChanged(bool changed) override { changed_ = changed; }
    // The chat bridge reports that the group-deleted marker went out.
    void deleteSuccessfulGroupFromOrlan();
    void selectLeftButton() override;
    void selectRightButton() override;

    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return CommunicatGroupMemberListPropertyViewCell::kRowHeight;
    }
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 0.0;
    }
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView&,
                                                            int section) override {
        return section == 0 ? 20.0 : 0.0;
    }
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView& tableView, int section) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- State ----
    int marginX = 11;
    int lastY = 0;
    bool changed() const { return changed_; }
    bool userListChangedFlag() const { return userListChanged_; }
    bool showCellDeleteButtonFlag() const { return showCellDeleteButton_; }
    bool submited() const { return submited_; }
    bool isDeleteGroup() const { return isDeleteGroup_; }
    std::int32_t groupId() const { return groupId_; }
    std::int32_t deleteUserId() const { return deleteUserId_; }
    std::weak_ptr<CommunicatGroupMemberListViewControllerDelegate> delegate;
    GroupPtr dataModal;
    ProfileList groupMemberList;
    std::shared_ptr<ToggleView> toggleViewButtonChange;
    std::shared_ptr<platform::ui::UIScrollView> itemBaseScrollView;
    std::shared_ptr<platform::ui::UIView> topInfoScrollView;
    std::shared_ptr<platform::ui::UISwitch> adminSwitch;

    const std::shared_ptr<platform::ui::UITableView>& propertyTableView() const {
        return propertyTableView_;
    }
    const std::shared_ptr<platform::ui::UIView>& infoView() const { return infoView_; }
    const std::shared_ptr<platform::ui::UIView>& memberListView() const { return memberListView_; }
    const std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>>& memberHeaderBriefArray()
        const {
        return memberHeaderBriefArray_;
    }
    // Every tile of the grid, the add and remove tiles included, in slot order.
    std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>> gridTiles() const;
    const std::shared_ptr<platform::ui::UIButton>& submitButton() const { return submitButton_; }
    const std::vector<GroupPropertyRow>& propertyArray() const { return propertyArray_; }
    const std::vector<GroupPropertyRow>& propertyStaticArray() const {
        return propertyStaticArray_;
    }

  private:
    std::int32_t ownUserId() const;
    void postChatGroup(const std::string& method, std::int32_t contentType,
                       const platform::Value& special);
    void openPropertyEditor(const std::string& title, int type, bool asDelegate);
    void pushScreen(const std::shared_ptr<platform::ui::UIViewController>& screen);
    void handleMemberList(const platform::Bytes& data);
    void handleQuitResult(std::int32_t result);
    void handleDeleteResult(std::int32_t result);
    std::string chNameOf(std::int32_t userId) const;
    std::optional<std::string> valueForTitle(const std::string& title) const;

    std::shared_ptr<platform::ui::UITableView> propertyTableView_;
    std::shared_ptr<platform::ui::UIView> infoView_;
    std::shared_ptr<platform::ui::UIView> memberListView_;
    std::shared_ptr<platform::ui::UIButton> submitButton_;
    std::vector<GroupPropertyRow> propertyArray_;
    std::vector<GroupPropertyRow> propertyStaticArray_;
    std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>> memberHeaderBriefArray_;
    bool changed_ = false;
    bool userListChanged_ = false;
    bool showCellDeleteButton_ = false;
    bool submited_ = false;
    bool isDeleteGroup_ = false;
    // A DeleteChatGroup is on its way; a second delete is not sent.
    bool deleteRequested_ = false;
    std::int32_t groupId_ = 0;
    std::int32_t deleteUserId_ = 0;
};

}  // namespace application
