#pragma once
// CommunicatAddGroupViewController: the member picker ("人员列表"). The member searches the user
// directory (twenty users a page; the footer asks for the next page), ticks users, sees them in
// the strip at the bottom and confirms. Type 1 makes a new group of the selection and opens its
// chat, announcing "<me>创建了此群" there when the group has others in it; type 2 adds the
// selection to the group and announces "<names>被<me>邀请加入此群" through the chat screen on the
// navigation stack, then closes. The selection starts with the members handed in and the
// member himself. The group list hears "CommunicationViewControllerRefreshGroup" at each
// confirm and again after a group was made.
//
// A new search (page 1) returns the footer to idle, so a search after an exhausted one pages
// again. Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Controller/Communication/AddGroupSelectedFriendListCell.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewControllerDelegate.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UISearchBar.h"

namespace datastore {
class ChatGroupDataModal;
class UserProfile;
}  // namespace datastore
namespace platform::ui {
class UIButton;
class UITextField;
}  // namespace platform::ui

namespace application {

class AlphabetIndexView;

class CommunicatAddGroupViewController : public BaseListViewController,
                                         public AddGroupFriendListCellDelegate,
                                         public AddGroupSelectedFriendListCellDelegate,
                                         public CustomeAlertViewDelegate,
                                         public platform::ui::UISearchBarDelegate {
  public:
    static constexpr const char* kTitle = "人员列表";
    static constexpr const char* kSearchPlaceholder = "请输入姓名、部门或职位查找人";
    static constexpr const char* kCreatedNotice = "%@创建了此群";
    static constexpr const char* kInvitedNotice = "%@被%@邀请加入此群";
    static constexpr const char* kRefreshGroupNotification =
        "CommunicationViewControllerRefreshGroup";
    static constexpr std::int32_t kCreateGroup = 1;
    static constexpr std::int32_t kAddMembers = 2;
    static constexpr std::int32_t kPageSize = 20;
    static constexpr std::size_t kGroupNameLimit = 20;
    static constexpr double kStripHeight = 40;
    static constexpr double kTileSide = 35;

    // initWithMOC:parentVC:groupInfo:type: (with the load-older footer).
    static std::shared_ptr<CommunicatAddGroupViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
        std::shared_ptr<datastore::ChatGroupDataModal> group, std::int32_t type);
    // initWithMOC:parentVC:userList:groupInfo:type: (no footer).
    static std::shared_ptr<CommunicatAddGroupViewController> create(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
        std::vector<std::shared_ptr<datastore::UserProfile>> userList,
        std::shared_ptr<datastore::ChatGroupDataModal> group, std::int32_t type);

    CommunicatAddGroupViewController(Context moc, bool withFooter);

    void viewDidLoad() override;
    void configureMOCFetchConditions() override;
    // The picker's tiles keep no image registry.
    void registerImageUrl(const std::string&) override {}

    // ---- Search ----
    void loadDataUserProfileWithCriteria(const std::optional<std::string>& text);
    void loadListData(std::int32_t triggerType, bool forNew) override;
    void loadDataUserProfile(double timeInMs);
    bool searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) override;
    bool searchBarShouldEndEditing(platform::ui::UISearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) override;

    // ---- Selection ----
    void addGroupFriendListCell(AddGroupFriendListCell& cell,
                                const datastore::UserBaseInfo& user) override;
    void deleteGroupFriendListCell(AddGroupFriendListCell& cell,
                                   const datastore::UserBaseInfo& user) override;
    void avataTapped(AddGroupSelectedFriendListCell& tile,
                     const std::optional<datastore::UserBaseInfo>& user) override;

    // ---- Confirm ----
    void submitJoinChatGroupButtonClicked();
    void getGroupInfo(std::int32_t groupId);
    static std::int32_t getChatGroupId(const platform::Value& reply);
    // The names joined by ",", cut to their first 20 characters (never inside one).
    static std::string groupNameOf(const std::vector<datastore::UserBaseInfo>& users);

    // ---- Kept for pickers that list the cached directory by letter (nothing calls them) ----
    struct LetterSection {
        std::string indexChar;
        std::vector<datastore::UserBaseInfo> valueList;
    };
    // The cached users that are not deleted, grouped by their index letter (parserUserData).
    void initUsers();
    void parserUserData(const std::vector<datastore::UserBaseInfo>& users);
    // The members become the selection: every listed user that is one of them.
    void updateSelectedUserList(std::vector<std::shared_ptr<datastore::UserProfile>> members);
    // Asks the group service for a group's members; the reply only reaches the parser.
    void loadGroupFrieldList(std::int32_t triggerType, bool forNew);
    bool textFieldShouldReturn(platform::ui::UITextField& field);
    // Styles the index bar of a picker that has one (indexView; the picker makes none).
    void configureIndexView();
    // The notice's OK: the picker closes.
    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override;

    // ---- Replies ----
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // ---- Tables (the result list and the strip) ----
    int tableViewNumberOfRowsInSection(platform::ui::UITableView& table, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;

    // ---- State ----
    std::int32_t type = kCreateGroup;
    std::vector<std::shared_ptr<datastore::UserProfile>> userList;
    std::shared_ptr<datastore::ChatGroupDataModal> dataModal;
    std::int32_t groupId = 0;
    std::vector<datastore::UserBaseInfo> selectedUserArray;
    std::vector<std::weak_ptr<AddGroupFriendListCell>> selectedUserCellArray;
    std::vector<datastore::UserBaseInfo> arraySearchResult;
    std::int32_t indexOfSearchPage = 1;
    std::int32_t countPerSearchPage = kPageSize;
    std::weak_ptr<CommunicatAddGroupViewControllerDelegate> delegate;
    // The 27 index letters, the users grouped (allUsers) and their sections in letter order.
    std::vector<std::string> allKeys;
    std::vector<datastore::UserBaseInfo> allUsers;
    std::vector<LetterSection> keys;
    std::vector<std::string> indexKeys;
    // An alphabet index bar beside the list, when one is given (the picker creates none).
    std::shared_ptr<AlphabetIndexView> indexView;
    // The user data manager's profiles as they stood when the view loaded.
    std::vector<std::shared_ptr<datastore::UserProfile>> memberList;

    std::shared_ptr<platform::ui::UISearchBar> searchBar;
    std::shared_ptr<platform::ui::UITableView> selectedUserTableView;
    std::shared_ptr<platform::ui::UIView> selectedBar;
    std::shared_ptr<platform::ui::UIButton> selectedButton;

  private:
    void addSelectedStrip();
    void addTableView();
    void addSearchView();
    void setConfirmTitle();
    void reloadLists();
    void deleteUser(std::int32_t userID);
    bool isSelected(std::int32_t userID) const;
    std::optional<std::string> currentUserName() const;
    void handleSearchReply(const platform::Bytes& data, const std::string& url);
    void handleCreateReply(const platform::Bytes& data, const std::string& url);
    void handleJoinReply(const platform::Bytes& data, const std::string& url);
    void restoreTitle();

    std::size_t handedInCount_ = 0;
    // How many users the selection started with (the members handed in and the member).
    std::size_t preselectedCount_ = 0;
};

}  // namespace application
