#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Application/Block/FrameworkElements/Widgets/AlphabetIndexView.h"
#include "Application/Project/Controller/Communication/ChatGroupLookup.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/UserProfile.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using datastore::ChatGroupDataModal;
using datastore::UserBaseInfo;
using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

constexpr const char* kChatGroupService = "chatgroupService";

// "%@" placeholders filled in order.
std::string fill(const char* pattern, std::initializer_list<std::string> values) {
    return ProjectAPI::fillPattern(pattern, values);
}

std::string userIdList(const std::vector<UserBaseInfo>& users) {
    std::string out;
    for (const auto& u : users) {
        if (!out.empty()) out += ",";
        out += std::to_string(u.userID);
    }
    return out;
}

std::int32_t currentUserId() {
    const auto& id = AppManager::instance().userId();
    return id ? static_cast<std::int32_t>(Value(*id).intValue()) : 0;
}

Value replyOf(const platform::Bytes& data) {
    auto parsed =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return parsed && parsed->isDictionary() ? *parsed : Value::dictionary();
}

// Whether the server's status is "200".
bool accepted(const Value& reply) {
    const Value& code = reply["code"];
    return (code.isString() && code.stringValue() == "200") ||
           (code.isInteger() && code.intValue() == 200);
}

void banner(const std::string& text) {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(text, 1, true);
}

}  // namespace

// ---- Creation ----

CommunicatAddGroupViewController::CommunicatAddGroupViewController(Context moc, bool withFooter)
    : BaseListViewController(std::move(moc), false, withFooter) {}

std::shared_ptr<CommunicatAddGroupViewController> CommunicatAddGroupViewController::create(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
    std::shared_ptr<ChatGroupDataModal> group, std::int32_t type) {
    auto screen = std::make_shared<CommunicatAddGroupViewController>(std::move(moc), true);
    screen->parentVC = std::move(parent);
    screen->type = type;
    screen->groupId = group ? group->groupId() : 0;
    screen->dataModal = std::move(group);
    return screen;
}

std::shared_ptr<CommunicatAddGroupViewController> CommunicatAddGroupViewController::create(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
    std::vector<std::shared_ptr<datastore::UserProfile>> members,
    std::shared_ptr<ChatGroupDataModal> group, std::int32_t type) {
    auto screen = std::make_shared<CommunicatAddGroupViewController>(std::move(moc), false);
    screen->parentVC = std::move(parent);
    screen->type = type;
    screen->userList = std::move(members);
    screen->groupId = group ? group->groupId() : 0;
    screen->dataModal = std::move(group);
    return screen;
}

void CommunicatAddGroupViewController::configureMOCFetchConditions() {
    entityName = ChatGroupDataModal::kEntityName;
    descriptors = {{"displayIndex", true}};
    predicate.reset();
}

void CommunicatAddGroupViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle(kTitle);
    tableView->setAlpha(1);
    allKeys.clear();
    for (char c = 'A'; c <= 'Z'; ++c) allKeys.emplace_back(1, c);
    allKeys.emplace_back("#");
    addSelectedStrip();
    addTableView();
    addSearchView();
    if (auto stored = UserDataManager::defaultManager()->userProfiles()) memberList = *stored;

    // The member himself is in every group he makes or adds to: he starts selected, unless he
    // is among the members handed in (or the cache does not know him).
    const auto me = datastore::PelmarDBManager::instance().getUserInfoFromDB(currentUserId());
    bool meHandedIn = false;
    for (const auto& profile : userList) {
        if (!profile) continue;
        UserBaseInfo user = CommonMethod::userBaseInfoWithDictUserProfile(*profile);
        if (me && user.userID == me->userID) meHandedIn = true;
        selectedUserArray.push_back(std::move(user));
    }
    handedInCount_ = selectedUserArray.size();
    if (me && !meHandedIn) selectedUserArray.insert(selectedUserArray.begin(), *me);
    preselectedCount_ = selectedUserArray.size();

    reloadLists();
    setConfirmTitle();
    indexOfSearchPage = 1;
    countPerSearchPage = kPageSize;
}

void CommunicatAddGroupViewController::addSelectedStrip() {
    // At the foot of the screen's view: the screen height less the status and navigation
    // bars and the strip itself.
    const double W = UIScreen::mainScreen().bounds().size.width;
    selectedBar = std::make_shared<UIView>(
        Rect(0, view()->bounds().size.height - kStripHeight, W, kStripHeight));
    selectedBar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    selectedBar->setBackgroundColor(UIColor::fromHex("0xdbdbdb"));
    view()->addSubview(selectedBar);

    // A table turned a quarter left: its rows run from left to right.
    selectedUserTableView = UITableView::create(Rect(0, 0, kStripHeight, W - 80));
    selectedUserTableView->setTransform(AffineTransform::rotation(-std::numbers::pi / 2));
    selectedUserTableView->setCenter(Point((W - 65) / 2, 20));
    selectedUserTableView->setBackgroundColor(UIColor::clear());
    selectedUserTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    selectedUserTableView->setShowsVerticalScrollIndicator(false);
    auto self = sharedAs<CommunicatAddGroupViewController>();
    selectedUserTableView->setDataSource(self);
    selectedUserTableView->setDelegate(self);
    selectedBar->addSubview(selectedUserTableView);

    const double right = selectedUserTableView->frame().maxX();
    selectedButton = UIButton::buttonWithType(UIButtonType::Custom);
    selectedButton->setFrame(Rect(std::floor(right + 5), 5, 60, 30));
    selectedButton->titleLabel()->setFont(platform::graphics::Font::systemFont(13));
    selectedButton->setTitleColor(UIColor::fromHex("0x585149"), UIControlStateNormal);
    selectedButton->setBackgroundImage(
        CommonMethod::drawImageToRect(imageNamed("communication_group_add_ok_button.png"),
                                      Rect(0, 0, 60, 25)),
        UIControlStateNormal);
    std::weak_ptr<CommunicatAddGroupViewController> weak = self;
    selectedButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto s = weak.lock()) s->submitJoinChatGroupButtonClicked();
        },
        UIControlEventTouchUpInside);
    selectedBar->addSubview(selectedButton);
}

void CommunicatAddGroupViewController::addTableView() {
    // Between the search bar and the strip.
    tableView->setFrame(
        Rect(0, 40, view()->frame().size.width, view()->bounds().size.height - 80));
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setShowsVerticalScrollIndicator(false);
}

void CommunicatAddGroupViewController::addSearchView() {
    const double W = UIScreen::mainScreen().bounds().size.width;
    searchBar = UISearchBar::create(Rect(0, 0, W - 20, 40));
    searchBar->setDelegate(sharedAs<CommunicatAddGroupViewController>());
    searchBar->setPlaceholder(kSearchPlaceholder);
    searchBar->setBackgroundImage(imageNamed("information_list_searchview_bg.png"));
    searchBar->setSearchFieldBackgroundImage(imageNamed("information_list_searchbar_bg.png"));
    searchBar->setImageForSearchBarIcon(imageNamed("information_list_search_logo"));
    if (CommonMethod::is7System())
        searchBar->setTintColor(platform::ui::UIColor::fromHex("0xe64125"));
    searchBar->sizeToFit();
    view()->addSubview(searchBar);
    // The list starts scrolled down by the bar's height.
    tableView->setContentOffset(Point(0, searchBar->frame().size.height));
}

void CommunicatAddGroupViewController::setConfirmTitle() {
    selectedButton->setTitle(fill("%@(%@)", {TpvTextPool::textForKey("sureTitle"),
                                            std::to_string(selectedUserArray.size())}),
                             UIControlStateNormal);
}

void CommunicatAddGroupViewController::reloadLists() {
    selectedUserTableView->reloadData();
    tableView->reloadData();
}

void CommunicatAddGroupViewController::restoreTitle() { resetTitle(kTitle); }

// ---- Search ----

bool CommunicatAddGroupViewController::searchBarShouldBeginEditing(UISearchBar& bar) {
    bar.setShowsScopeBar(true);
    bar.setShowsCancelButton(true, true);
    return true;
}

bool CommunicatAddGroupViewController::searchBarShouldEndEditing(UISearchBar& bar) {
    bar.setShowsScopeBar(false);
    bar.setShowsCancelButton(false, true);
    return true;
}

void CommunicatAddGroupViewController::searchBarSearchButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    const std::string text = bar.text();
    if (text.empty() || !CommonUtils::searchTextCanBeSent(text)) return;
    indexOfSearchPage = 1;
    loadDataUserProfileWithCriteria(text);
}

void CommunicatAddGroupViewController::searchBarCancelButtonClicked(UISearchBar& bar) {
    bar.resignFirstResponder();
    bar.setText("");
}

void CommunicatAddGroupViewController::loadListData(std::int32_t triggerType, bool forNew) {
    // The next page of what the bar holds, unless no request can carry it.
    if (searchBar && !CommonUtils::searchTextCanBeSent(searchBar->text())) {
        if (forNew)
            resetHeaderRefreshViewStatus();
        else
            resetFooterRefreshViewStatus();
        return;
    }
    BaseListViewController::loadListData(triggerType, forNew);
    ++indexOfSearchPage;
    loadDataUserProfileWithCriteria(searchBar ? std::optional(searchBar->text()) : std::nullopt);
}

void CommunicatAddGroupViewController::loadDataUserProfileWithCriteria(
    const std::optional<std::string>& text) {
    // A first page starts a new search: whatever ended the last one, it may page again.
    if (indexOfSearchPage == 1 && footerRefreshView && getFooterRefreshViewStatus() == 3)
        setFooterRefreshViewStatus(1);
    Value special = Value::dictionary(
        {{"invokeType", 5},
         {"startTime", CommonMethod::convertLongTimeToString(978307.2)},
         {"endTime", ""}});
    if (text && !text->empty()) {
        special.set("keyword", *text);
        special.set("pageSize", countPerSearchPage);
        special.set("pageNo", indexOfSearchPage);
    }
    special.set(ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL"));
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    const std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                      AppManager::instance().common(), &special);
    currentType = datastore::LOAD_USER_PROFILE_TY;
    setupAsyncConnectorForUrl(url, datastore::LOAD_USER_PROFILE_TY)->fetchGets(url);
}

void CommunicatAddGroupViewController::loadDataUserProfile(double timeInMs) {
    Value special = Value::dictionary(
        {{"invokeType", 5},
         {"startTime", CommonMethod::convertLongTimeToString(timeInMs / 1000)},
         {"endTime", ""},
         {ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    const std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::LOAD_USER_PROFILE_TY)->fetchGets(url);
}

void CommunicatAddGroupViewController::handleSearchReply(const platform::Bytes& data,
                                                         const std::string& url) {
    if (datastore::JSONParser::parserResponseJsonData(data, datastore::LOAD_USER_PROFILE_TY, MOC,
                                                      this, url) != 200)
        return;
    const Value reply = replyOf(data);
    const Value& content = reply["content"];
    if (!content.isNil() && indexOfSearchPage == 1) arraySearchResult.clear();
    const platform::Array* entries = content["userList"].arrayItems();
    // A new search's first page shows from its first user: the offset the list started with
    // would hide the top of that row.
    if (indexOfSearchPage == 1 && entries && !entries->empty())
        tableView->setContentOffset(Point(0, 0));
    if (!entries || entries->empty()) {
        if (!arraySearchResult.empty())
            setFooterRefreshViewStatus(3);
        else
            displayEmptyMessage();
    } else {
        removeEmptyMessageIfNeeded();
        auto stored = UserDataManager::defaultManager()->userProfiles();
        for (const Value& entry : *entries) {
            auto profile = std::make_shared<datastore::UserProfile>(
                CommonMethod::formatUserProfileWithParam(entry));
            if (stored) stored->push_back(profile);
            arraySearchResult.push_back(CommonMethod::userBaseInfoWithDictUserProfile(*profile));
        }
    }
    reloadLists();
}

// ---- Tables ----

int CommunicatAddGroupViewController::tableViewNumberOfRowsInSection(UITableView& table, int) {
    if (&table == selectedUserTableView.get()) return static_cast<int>(selectedUserArray.size()) + 1;
    return arraySearchResult.empty() ? 0 : static_cast<int>(arraySearchResult.size()) + 1;
}

std::optional<double> CommunicatAddGroupViewController::tableViewHeightForRowAtIndexPath(
    UITableView& table, const NSIndexPath&) {
    if (&table == selectedUserTableView.get()) return kTileSide;
    return AddGroupFriendListCell::kHeight;
}

bool CommunicatAddGroupViewController::isSelected(std::int32_t userID) const {
    for (const auto& u : selectedUserArray)
        if (u.userID == userID) return true;
    return false;
}

std::shared_ptr<UITableViewCell> CommunicatAddGroupViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (&table == selectedUserTableView.get()) {
        auto tile = AddGroupSelectedFriendListCell::create(
            "AddGroupSelectedFriendListCell", Rect(0, 0, kTileSide, kTileSide),
            sharedAs<CommunicatAddGroupViewController>(), MOC);
        tile->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
        tile->setSelectionStyle(UITableViewCellSelectionStyle::None);
        tile->setBackgroundColor(UIColor::clear());
        tile->contentView()->setBackgroundColor(UIColor::clear());
        tile->delegate = sharedAs<CommunicatAddGroupViewController>();
        tile->updateUserProfile(nullptr,
                                row < selectedUserArray.size()
                                    ? std::optional<UserBaseInfo>(selectedUserArray[row])
                                    : std::nullopt,
                                true);
        return tile;
    }
    if (row >= arraySearchResult.size()) return drawFooterCell();
    const UserBaseInfo& user = arraySearchResult[row];
    const std::string identifier = "AddGroupFriendListCell_" + std::to_string(indexPath.row) +
                                   "_" + std::to_string(indexPath.section);
    // Rows are made anew each time, so a row always shows the selection as it stands.
    (void)table.dequeueReusableCellWithIdentifier(identifier);
    auto cell = AddGroupFriendListCell::create(identifier, user,
                                               row + 1 == arraySearchResult.size(),
                                               isSelected(user.userID), true, MOC);
    cell->delegate = sharedAs<CommunicatAddGroupViewController>();
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return cell;
}

// ---- Selection ----

void CommunicatAddGroupViewController::addGroupFriendListCell(AddGroupFriendListCell& cell,
                                                              const UserBaseInfo& user) {
    selectedUserArray.push_back(user);
    selectedUserCellArray.push_back(
        std::static_pointer_cast<AddGroupFriendListCell>(cell.shared_from_this()));
    selectedUserTableView->reloadData();
    setConfirmTitle();
}

void CommunicatAddGroupViewController::deleteGroupFriendListCell(AddGroupFriendListCell& cell,
                                                                 const UserBaseInfo& user) {
    for (auto it = selectedUserArray.begin(); it != selectedUserArray.end(); ++it) {
        if (it->userID != user.userID) continue;
        cell.setChecked(false);
        selectedUserArray.erase(it);
        break;
    }
    setConfirmTitle();
    selectedUserTableView->reloadData();
    if (indexView) indexView->refreshIndexItems();
}

void CommunicatAddGroupViewController::avataTapped(AddGroupSelectedFriendListCell& tile,
                                                   const std::optional<UserBaseInfo>& user) {
    auto row = tile.friendListCell.lock();
    if (!row || !user) return;
    row->setChecked(false);
    deleteGroupFriendListCell(*row, *user);
}

// ---- Confirm ----

std::string CommunicatAddGroupViewController::groupNameOf(const std::vector<UserBaseInfo>& users) {
    std::string names;
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (i) names += ",";
        names += users[i].chName.value_or("");
    }
    // Twenty characters as the server counts them (UTF-16 units), never ending inside one.
    std::size_t units = 0, at = 0;
    while (at < names.size()) {
        const unsigned char lead = static_cast<unsigned char>(names[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = length == 4 ? 2 : 1;
        if (units + width > kGroupNameLimit) break;
        units += width;
        at += length;
    }
    return names.substr(0, at);
}

void CommunicatAddGroupViewController::getGroupInfo(std::int32_t id) {
    if (!MOC) return;
    if (auto group = storedChatGroup(*MOC, id)) dataModal = group;
}

std::int32_t CommunicatAddGroupViewController::getChatGroupId(const Value& reply) {
    const platform::Array* groups = reply["content"]["groupList"].arrayItems();
    if (!groups || groups->empty()) return -1;
    return static_cast<std::int32_t>((*groups)[0]["groupId"].intValue());
}

void CommunicatAddGroupViewController::submitJoinChatGroupButtonClicked() {
    getGroupInfo(groupId);
    Value special;
    std::string method;
    std::int32_t contentType = 0;
    if (type == kCreateGroup) {
        special = Value::dictionary(
            {{"groupName", groupNameOf(selectedUserArray)}, {"userIDList", userIdList(selectedUserArray)}});
        method = "CreateChatGroup";
        contentType = datastore::CREATE_CHAT_GROUP_TY;
    } else if (type == kAddMembers) {
        special = Value::dictionary({{"groupId", dataModal ? dataModal->groupId() : groupId},
                                     {"userIDList", userIdList(selectedUserArray)}});
        method = "JoinChatGroup";
        contentType = datastore::JOIN_CHAT_GROUP_TY;
    }
    if (!method.empty()) {
        Value body = Value::dictionary();
        body.set("common", AppManager::instance().common());
        body.set("special", special);
        const std::string json = body.toJSON();
        const std::string url = platform::Settings::instance().string("chatGroupServiceBaseURL") +
                                "/" + kChatGroupService + "/" + method;
        currentType = contentType;
        setupAsyncConnectorForUrl(url, contentType)
            ->post(url, platform::Bytes(json.begin(), json.end()));
    }
    platform::NotificationCenter::defaultCenter().post(kRefreshGroupNotification);
}

std::optional<std::string> CommunicatAddGroupViewController::currentUserName() const {
    const auto me = datastore::PelmarDBManager::instance().getUserInfoFromDB(currentUserId());
    return me ? me->chName : std::nullopt;
}

void CommunicatAddGroupViewController::handleCreateReply(const platform::Bytes& data,
                                                         const std::string& url) {
    std::int32_t stored = datastore::JSONParser::parserResponseJsonData(
        data, datastore::CREATE_CHAT_GROUP_TY, MOC, this, url);
    // The group-list handler answers for the store, not for the server: a refusal must not
    // pass for a group made.
    if (stored == 200 && !accepted(replyOf(data))) stored = -1;
    if (stored != 200) {
        banner(TpvTextPool::textForKey("ICcreateGroupFailedMsg") + std::to_string(stored));
        return;
    }
    if (datastore::JSONParser::parserResponseJsonData(data, datastore::LOAD_CHAT_GROUP_TY, MOC,
                                                      this, url) != 200)
        return;
    fetchContentFromMOC();
    const std::int32_t newId = getChatGroupId(replyOf(data));
    if (auto d = delegate.lock()) d->refreshGroupList();
    std::shared_ptr<ChatGroupDataModal> group;
    if (MOC) {
        platform::FetchRequest request(ChatGroupDataModal::kEntityName);
        request.sortDescriptors = {{"displayIndex", true}};
        if (auto found = MOC->execute(request))
            for (const auto& o : *found)
                if (auto g = std::dynamic_pointer_cast<ChatGroupDataModal>(o);
                    g && g->groupId() == newId) {
                    group = g;
                    break;
                }
    }
    if (!group) return;
    auto chat = CommunicatChatViewController::createForGroup(group, 1, MOC, true);
    if (auto nav = navigationController()) nav->pushViewController(chat, true);
    if (selectedUserArray.size() > 1)
        chat->sendTextMsg(fill(kCreatedNotice, {currentUserName().value_or("")}));
    platform::NotificationCenter::defaultCenter().post(kRefreshGroupNotification);
}

void CommunicatAddGroupViewController::handleJoinReply(const platform::Bytes& data,
                                                       const std::string& url) {
    const std::int32_t result = datastore::JSONParser::parserResponseJsonData(
        data, datastore::JOIN_CHAT_GROUP_TY, MOC, this, url);
    if (result == 200) {
        banner(TpvTextPool::textForKey("ICchatJoinGroupStep0Msg"));
        if (auto d = delegate.lock()) d->refreshGroupList();
        // The users picked here (after those the picker started with), announced through the
        // first chat screen on the stack.
        std::string names;
        for (std::size_t i = preselectedCount_; i < selectedUserArray.size(); ++i)
            names += selectedUserArray[i].chName.value_or("") + ", ";
        if (!names.empty()) {
            if (auto nav = navigationController()) {
                for (const auto& screen : nav->viewControllers()) {
                    if (auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(screen)) {
                        chat->sendTextMsg(
                            fill(kInvitedNotice, {names, currentUserName().value_or("")}));
                        break;
                    }
                }
            }
        }
    } else if (result == 308) {
        banner(TpvTextPool::textForKey("ICchatJoinGroupStep1Msg"));
    } else if (result == 309) {
        banner(TpvTextPool::textForKey("ICchatJoinGroupStep2Msg"));
    }
    if (auto d = delegate.lock()) d->userListChanged(true);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- Letter grouping ----

void CommunicatAddGroupViewController::initUsers() {
    std::vector<UserBaseInfo> users;
    for (auto& u : datastore::PelmarDBManager::instance().getAllUserInfoFromDB())
        if (u.isDelete == 0) users.push_back(std::move(u));
    allUsers = users;
    parserUserData(users);
}

void CommunicatAddGroupViewController::parserUserData(const std::vector<UserBaseInfo>& users) {
    keys.clear();
    const std::int32_t me = currentUserId();
    for (const UserBaseInfo& user : users) {
        if (!user.firstChar) continue;
        const std::string& letter = *user.firstChar;
        auto section = std::find_if(keys.begin(), keys.end(),
                                    [&](const LetterSection& s) { return s.indexChar == letter; });
        if (section != keys.end()) {
            if (user.userID == me) continue;
            // The section moves to the end with the user added, as the grouping always did;
            // the sort below puts it back in place.
            LetterSection grown = *section;
            grown.valueList.push_back(user);
            keys.erase(section);
            keys.push_back(std::move(grown));
        } else if (user.userID != me) {
            keys.push_back({letter, {user}});
        }
    }
    std::stable_sort(keys.begin(), keys.end(), [](const LetterSection& a, const LetterSection& b) {
        return a.indexChar < b.indexChar;
    });
    indexKeys.clear();
    for (const auto& section : keys) indexKeys.push_back(section.indexChar);
}

void CommunicatAddGroupViewController::updateSelectedUserList(
    std::vector<std::shared_ptr<datastore::UserProfile>> members) {
    userList = std::move(members);
    selectedUserArray.clear();
    handedInCount_ = userList.size();
    for (const auto& section : keys)
        for (const UserBaseInfo& user : section.valueList)
            for (const auto& member : userList)
                if (member && member->userID() == user.userID) {
                    selectedUserArray.push_back(user);
                    break;
                }
}

void CommunicatAddGroupViewController::loadGroupFrieldList(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    Value special = Value::dictionary({{"groupId", "2"}, {"pageNo", "1"}});
    special.set(ProjectAPI::kApiURLKey,
                platform::Settings::instance().string("chatGroupServiceBaseURL"));
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    const std::string url = ProjectAPI::getRequestURL(kChatGroupService, "GetChatGroupUser",
                                                      AppManager::instance().common(), &special);
    currentType = datastore::LOAD_GROUP_USER_TY;
    setupAsyncConnectorForUrl(url, datastore::LOAD_GROUP_USER_TY)->fetchGets(url);
}

bool CommunicatAddGroupViewController::textFieldShouldReturn(platform::ui::UITextField& field) {
    field.resignFirstResponder();
    return false;
}

void CommunicatAddGroupViewController::configureIndexView() {
    if (!indexView) return;
    indexView->getSelectedItemsAfterPanGestureIsFinished = true;
    indexView->font = UIFont("HelveticaNeue-Bold", 14);
    indexView->selectedItemFont = UIFont("HelveticaNeue-Bold", 30);
    indexView->setBackgroundColor(UIColor::clear());
    indexView->curtainColor.reset();
    indexView->curtainFade = false;
    indexView->curtainStays = false;
    indexView->curtainMoves = true;
    indexView->curtainMargins = false;
    indexView->ergonomicHeight = false;
    indexView->upperMargin = 12;
    indexView->lowerMargin = 12;
    indexView->rightMargin = 8;
    indexView->itemsAligment = platform::graphics::TextAlignment::Center;
    indexView->maxItemDeflection = 0;
    indexView->rangeOfDeflection = 3;
    indexView->fontColor = UIColor(0.3, 0.3, 0.3, 1);
    indexView->selectedItemFontColor = UIColor::black();
    indexView->darkening = false;
    indexView->fading = true;
}

void CommunicatAddGroupViewController::CustomeAlertViewDismiss(
    const std::shared_ptr<CustomeAlertView>&) {
    // The notice lets go of itself; the picker keeps no hold on it.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- Replies ----

void CommunicatAddGroupViewController::connectStarted(const std::string& url,
                                                      std::int32_t contentType) {
    startLoadingTitle();
    BaseListViewController::connectStarted(url, contentType);
}

void CommunicatAddGroupViewController::connectDone(const platform::Bytes& data,
                                                   const std::string& url,
                                                   std::int32_t contentType) {
    if (contentType == datastore::LOAD_USER_PROFILE_TY) {
        handleSearchReply(data, url);
    } else if (contentType == datastore::CREATE_CHAT_GROUP_TY) {
        handleCreateReply(data, url);
    } else if (contentType == datastore::JOIN_CHAT_GROUP_TY) {
        handleJoinReply(data, url);
    } else if (contentType == datastore::LOAD_GROUP_USER_TY) {
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
    }
    noNeedDisplayEmptyMsg = true;
    restoreTitle();
    // An exhausted search keeps its footer: the base would put it back to idle.
    if (getFooterRefreshViewStatus() != 3) {
        BaseListViewController::connectDone(data, url, contentType);
    } else {
        TpvRootViewController::connectDone(data, url, contentType);
    }
}

void CommunicatAddGroupViewController::connectCancelled(const std::string& url,
                                                        std::int32_t contentType) {
    restoreTitle();
    BaseListViewController::connectCancelled(url, contentType);
}

void CommunicatAddGroupViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                     const std::string& url,
                                                     std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    restoreTitle();
    BaseListViewController::connectFailed(error, url, contentType);
}

}  // namespace application
