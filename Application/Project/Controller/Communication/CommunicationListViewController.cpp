/*
 * Runs the chat group list: requests the member's groups, holds them in the object context and an
 * offline copy, and shows them as ordered rows. Opening the screen, the timer, notifications,
 * messages for unlisted groups and searches lead to loadListData, which notes each request under
 * its address. connectDone matches the reply to that note, parses it into the context, refreshes
 * the table and writes the member's own list to the offline copy. isFirstLoad_ chooses between the
 * whole list and changes only; showsSearchResult_ tells whether the context holds found groups.
 */
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"

#include "Application/Project/Controller/Communication/CommunicationMessageListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/CommunicationUserSearchViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using datastore::ChatGroupDataModal;
using platform::Value;
using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

std::string userIdText() { return AppManager::instance().userId().value_or(""); }

std::shared_ptr<platform::ui::UIButton> barButton(double side, const char* image) {
    auto b = std::make_shared<platform::ui::UIButton>(Rect(0, 0, side, side));
    b->setBackgroundImage(platform::ui::imageNamed(image), platform::ui::UIControlStateNormal);
    return b;
}

}  // namespace

std::shared_ptr<CommunicationListViewController> CommunicationListViewController::create(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent) {
    auto screen = std::make_shared<CommunicationListViewController>(std::move(moc));
    screen->parentVC = std::move(parent);
    return screen;
}

// Only a factory is registered here: a screen is built when the factory is run, with the
// container's own context and the container as its parent.
void CommunicationListViewController::registerAsChatTab() {
    HomepageContainerViewController::registerContentScreen(
        HomepageContainerViewController::kCommunicationList,
        [](HomepageContainerViewController& container)
            -> std::shared_ptr<tpvlib::TpvRootViewController> {
            return create(container.MOC,
                          container.sharedAs<tpvlib::TpvRootViewController>());
        });
}

CommunicationListViewController::CommunicationListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true) {
    entityName = ChatGroupDataModal::kEntityName;
}

// The notification blocks capture this as a bare pointer, so the observers must be removed before
// the object is gone. The timer holds the screen only weakly, but would go on ticking for nothing
// if it were not invalidated.
CommunicationListViewController::~CommunicationListViewController() {
    if (timerRefreshGroupList_) timerRefreshGroupList_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CommunicationListViewController::configureMOCFetchConditions() {
    // The order's second key is the time of each group's newest stored message: brought up to
    // date before every fetch, so that the rows stand in their order from the moment they are
    // shown, and a row moves only when its group's messages change.
    updateLastMessageTimes();
    entityName = ChatGroupDataModal::kEntityName;
    // The keys apply in turn: lastMessageTime orders only groups of the same type, and
    // displayIndex decides only between equal times, such as groups without messages, which all
    // have 0.
    descriptors = {{"groupType", false}, {"lastMessageTime", false}, {"displayIndex", true}};
    // Without a predicate every group in the context is a row. That is why a search's result has
    // to replace the context's groups instead of filtering them.
    predicate.reset();
}

// ---- Life cycle ----

void CommunicationListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        Rect f = view()->frame();
        f.origin.y -= 20;
        view()->setFrame(f);
    }
    tableView->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    Rect t = tableView->frame();
    t.size.height -= 48;
    tableView->setFrame(t);

    // The offline copy fills the table before the first request is even sent, so the member need
    // not wait for the network to see the list.
    if (loadOfflineList()) {
        refreshTable();
        tableView->setAlpha(1);
    }

    // Must be set before loadListData below: it makes requestURL start from time 0, which asks for
    // the whole list.
    isFirstLoad_ = true;
    const double width = platform::ui::UIScreen::mainScreen().bounds().size.width;
    searchBar_ = platform::ui::UISearchBar::create(Rect(0, 0, width - 20, 40));
    searchBar_->setBarStyle(platform::ui::UIBarStyle::Default);
    searchBar_->setDelegate(sharedAs<CommunicationListViewController>());
    searchBar_->setPlaceholder(kSearchPlaceholder);
    searchBar_->setBackgroundImage(platform::ui::imageNamed("information_list_searchview_bg.png"));
    searchBar_->setSearchFieldBackgroundImage(
        platform::ui::imageNamed("information_list_searchbar_bg.png"));
    searchBar_->setImageForSearchBarIcon(platform::ui::imageNamed("information_list_search_logo"));
    if (CommonMethod::is7System())
        searchBar_->setTintColor(platform::ui::UIColor::fromHex("0xe64125"));
    searchBar_->sizeToFit();
    tableView->setTableHeaderView(searchBar_);
    loadListData(1, true);

    if (!timerRefreshGroupList_) {
        // A repeating timer needs a positive interval, so 120 seconds stand in for zero or less.
        // The fire() below runs the refresh once straight away instead of after the first
        // interval.
        std::int32_t interval = AppManager::instance().checkInterval();
        if (interval <= 0) interval = 120;
        std::weak_ptr<CommunicationListViewController> weak =
            sharedAs<CommunicationListViewController>();
        timerRefreshGroupList_ = platform::Timer::scheduled(interval, true, [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->timerRefreshGroupList();
        });
        timerRefreshGroupList_->fire();
    }

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kDeleteGroupNotification, nullptr,
                       [this](const platform::Notification& n) {
                           deleteSuccessfulGroupFromNewCreate(n.userInfo);
                       });
    center.addObserver(this, kQuitGroupNotification, nullptr,
                       [this](const platform::Notification& n) {
                           quiteSuccessfulGroupFromNewCreate(n.userInfo);
                       });
    center.addObserver(this, kRefreshGroupNotification, nullptr,
                       [this](const platform::Notification&) { notifierRefreshGroupList(); });
}

void CommunicationListViewController::deleteSuccessfulGroupFromNewCreate(
    const platform::Value& userInfo) {
    // The mark is set first because reloadGroupList refills the context from what is stored
    // locally. No request is sent for a deletion.
    datastore::PelmarDBManager::instance().setGroupDeleted(userInfo["groupId"]);
    reloadGroupList();
}

void CommunicationListViewController::quiteSuccessfulGroupFromNewCreate(const platform::Value&) {
    // Unlike a deletion, quitting a group changes nothing locally here; the server is asked and
    // its reply updates the rows.
    refreshGroupList();
}

void CommunicationListViewController::notifierRefreshGroupList() {
    if (timerRefreshGroupList_) timerRefreshGroupList_->fire();
}

void CommunicationListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    auto& manager = AppManager::instance();
    // After a logout the whole list is asked for again, and with isFirstLoad_ set connectDone
    // empties the offline copy before storing the reply, so old rows do not linger in it.
    // Resetting the flag makes this happen once per logout.
    if (manager.isFromLogout()) {
        isFirstLoad_ = true;
        loadListData(1, true);
        manager.setIsFromLogout(false);
    }
    // Paired with the removal in viewWillDisappear, so chat events reach the list only while it is
    // on screen. The refreshTable below brings the rows up to date after the time away.
    iChatInstance::instance()->registerListener(sharedAs<CommunicationListViewController>());
    initNavButton();
    refreshTable();
}

void CommunicationListViewController::viewWillDisappear(bool animated) {
    BaseListViewController::viewWillDisappear(animated);
    iChatInstance::instance()->unRegisterListener(this);
    hiddenNavButton();
}

// ---- Navigation bar ----

void CommunicationListViewController::initNavButton() {
    std::weak_ptr<CommunicationListViewController> weak =
        sharedAs<CommunicationListViewController>();
    addButton_ = barButton(24, "communication_bar_add.png");
    addButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->rightNavButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    // Kept for the user search and the private letters; no bar shows them, unless the
    // deployment asks for the user search in the bar ("chatTabShowsUserSearch").
    searchButton_ = barButton(30, "communication_bar_search.png");
    searchButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->leftNavButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    privateButton_ = barButton(27, "communication_bar_message.png");
    privateButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->rightMessageNavButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    // The buttons sit on the parent's navigation item, so a screen without a living parent shows
    // none. The item stays when this screen goes, which is why hiddenNavButton has to take them
    // off again.
    if (auto parent = parentVC.lock()) {
        parent->navigationItem()->setRightBarButtonItems(
            {platform::ui::UIBarButtonItem::withCustomView(addButton_)});
        if (platform::Settings::instance().value("chatTabShowsUserSearch").boolValue())
            parent->navigationItem()->setLeftBarButtonItem(
                platform::ui::UIBarButtonItem::withCustomView(searchButton_));
    }
}

void CommunicationListViewController::hiddenNavButton() {
    if (auto parent = parentVC.lock()) {
        parent->navigationItem()->setLeftBarButtonItem(nullptr);
        parent->navigationItem()->setRightBarButtonItems({});
    }
}

void CommunicationListViewController::rightMessageNavButtonClicked() {
    auto letters = CommunicationMessageListViewController::create(MOC, parentVC);
    if (CommonMethod::getInstance().navigationRootViewController()) {
        CommonMethod::pushViewController(letters, true);
    } else if (auto nav = navigationController()) {
        nav->pushViewController(letters, true);
    }
}

void CommunicationListViewController::rightNavButtonClicked() {
    auto picker = CommunicatAddGroupViewController::create(
        MOC, sharedAs<tpvlib::TpvRootViewController>(), nullptr,
        CommunicatAddGroupViewController::kCreateGroup);
    picker->delegate = sharedAs<CommunicationListViewController>();
    CommonMethod::pushViewController(picker, true);
}

void CommunicationListViewController::leftNavButtonClicked() {
    CommonMethod::pushViewController(std::make_shared<CommunicationUserSearchViewController>(),
                                     true);
}

// ---- Requests ----

void CommunicationListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    loadListData(triggerType, forNew, std::nullopt);
}

void CommunicationListViewController::loadListData(std::int32_t triggerType, bool forNew,
                                                   const std::optional<std::string>& keyword) {
    // searchResult_ tells whether the latest call was a search, showsSearchResult_ whether the
    // rows on screen come from one. The two differ while a reply is awaited.
    searchResult_ = keyword.has_value();
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_CHAT_GROUP_TY;
    reloading = false;
    if (!forNew) return;  // the list has a single page
    // After a search the context holds the found groups only: the whole list is asked for.
    if (!searchResult_ && showsSearchResult_) isFirstLoad_ = true;
    // The address is built after isFirstLoad_ is settled, because its startTime depends on that
    // flag and changesOnly below records the same choice.
    const std::string url = requestURL(keyword);
    // Noted before the fetch starts, so that the reply finds its entry. The address is the key
    // because it is what connectDone gets back; a repeat with an identical address overwrites the
    // entry with the newer serial.
    sentRequests_[url] = SentRequest{++nextRequestSerial_, keyword.has_value(), !isFirstLoad_};
    setupAsyncConnectorForUrl(url, datastore::LOAD_CHAT_GROUP_TY)->fetchGets(url);
}

std::string CommunicationListViewController::requestURL(
    const std::optional<std::string>& keyword) const {
    Value special = Value::dictionary();
    special.set("pageNo", 1);
    special.set("groupType", "2");
    if (keyword) special.set("keyword", *keyword);
    // On a first load the start is 0, so the time excludes no group. Later it is the stored list's
    // time divided by 1000, for example 1700000000000 becomes 1700000000, and the server is asked
    // for what changed since then.
    const double since =
        isFirstLoad_
            ? 0
            : datastore::PelmarDBManager::instance().getLatestCommunicateGroupListTime() / 1000;
    special.set("startTime", CommonMethod::convertLongTimeToString(since));
    special.set("endTime", "");
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    // The JSON travels as one query parameter, so it is percent-escaped whole; a raw & or # in a
    // keyword would otherwise cut the parameter short.
    return platform::Settings::instance().string("chatGroupServiceBaseURL") +
           "/chatgroupService/GetChatGroup?ReqContent=" +
           platform::strings::percentEscapeComponent(body.toJSON());
}

// No keyword is passed, so a refresh also brings the member's own list back when a search's result
// is on screen.
void CommunicationListViewController::refreshGroupList() { loadListData(1, true); }

void CommunicationListViewController::userListChanged(bool) {}

void CommunicationListViewController::timerRefreshGroupList() { loadListData(1, true); }

// Touches the object context only. The offline copy stays, and loadOfflineList can fill the
// context from it again.
void CommunicationListViewController::deleteContextGroups() {
    if (!MOC) return;
    if (auto groups = MOC->execute(platform::FetchRequest(ChatGroupDataModal::kEntityName))) {
        for (const auto& g : *groups) MOC->deleteObject(g);
    }
    // Saved at once, so that the reply's groups are inserted anew rather than found deleted.
    MOC->save();
}

void CommunicationListViewController::updateLastMessageTimes() {
    if (!MOC) return;
    auto groups = MOC->execute(platform::FetchRequest(ChatGroupDataModal::kEntityName));
    if (!groups) return;
    auto& db = datastore::PelmarDBManager::instance();
    for (const auto& object : *groups) {
        // A group without a stored message gets 0. Equal values are not written, because in Core
        // Data setting a property marks the object as changed even when the value is the same.
        auto group = std::dynamic_pointer_cast<ChatGroupDataModal>(object);
        if (!group) continue;
        const double time =
            db.getGroupLastMessage(std::to_string(group->groupId())).date.value_or(0);
        // Set also where it equals the unset value's reading: an unset time sorts apart.
        if (group->lastMessageTime() != time || group->value("lastMessageTime").isNil())
            group->setLastMessageTime(time);
    }
}

bool CommunicationListViewController::loadOfflineList() {
    return datastore::OffLineDBCacheManager::handleCommunicateGroupListDB(userIdText(), MOC) == 200;
}

// Rebuilds the rows from the offline copy alone, without a request. The context is emptied first
// so that groups no longer in the copy vanish, and the search flag is dropped because the member's
// own list is shown from here on.
void CommunicationListViewController::reloadGroupList() {
    deleteContextGroups();
    showsSearchResult_ = false;
    if (loadOfflineList()) {
        refreshTable();
        tableView->setAlpha(1);
    } else {
        refreshTable();
    }
}

void CommunicationListViewController::deleteSuccessfulGroup(std::int32_t groupId) {
    // The group leaves the database before the reload, which could otherwise bring it back. If no
    // group is left, the reload may not have touched the table's alpha, so it is set below
    // together with the empty message.
    datastore::PelmarDBManager::instance().deleteGroup(groupId);
    reloadGroupList();
    if (groupCount() == 0) {
        displayEmptyMessage();
        tableView->setAlpha(1);
    }
}

void CommunicationListViewController::postNetworkStatus(std::int32_t status) {
    // The manager gets the status before the notification goes out, so an observer that asks the
    // manager already sees the new value. This class sends 4 at a start, 1 after a usable list
    // reply and 0 after a cancel or a failure.
    AppManager::instance().setConnectionStatus(status);
    platform::NotificationCenter::defaultCenter().post(
        iChatInstance::kNetworkStatusNotification, nullptr,
        Value::dictionary({{"status", status}}));
}

void CommunicationListViewController::connectStarted(const std::string& url,
                                                     std::int32_t contentType) {
    BaseListViewController::connectStarted(url, contentType);
    postNetworkStatus(4);
}

void CommunicationListViewController::connectDone(const platform::Bytes& data,
                                                  const std::string& url,
                                                  std::int32_t contentType) {
    // Only group list replies are worked on here. The base class is still told of every reply, a
    // dropped one included.
    if (contentType == datastore::LOAD_CHAT_GROUP_TY) {
        SentRequest sent;
        if (auto found = sentRequests_.find(url); found != sentRequests_.end()) {
            sent = found->second;
            sentRequests_.erase(found);
        }
        // Example: requests 4 and 5 are under way and 5 is answered first, so shownRequestSerial_
        // is 5. When 4 comes in, 4 < 5 and it is dropped; otherwise an older list or an abandoned
        // search would take the place of the newer rows.
        if (sent.serial < shownRequestSerial_) {
            // Overtaken: a newer request's reply is already shown.
            TPV_LOG("group list: a reply older than the shown one is dropped");
            BaseListViewController::connectDone(data, url, contentType);
            return;
        }
        shownRequestSerial_ = sent.serial;
        auto& db = datastore::PelmarDBManager::instance();
        const bool wasSearch = sent.search;
        // A search's result, or the whole list after one, takes the shown list's place. The
        // member's list after a search is the offline copy with the reply's changes on top,
        // when the reply holds only what changed (it was asked for before the search's result
        // came in).
        const bool replaces = wasSearch || showsSearchResult_;
        // The order matters: the context is emptied, then filled from the offline copy if the
        // reply holds changes only, and parsed into last, so that the reply's values go on top of
        // the stored ones.
        if (replaces) deleteContextGroups();
        if (replaces && !wasSearch && sent.changesOnly) loadOfflineList();
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        // An unusable reply leaves the member's list shown, from the offline copy.
        if (result != 200 && replaces) reloadGroupList();
        if (result == 200) {
            showsSearchResult_ = wasSearch;
            const std::string text(data.begin(), data.end());
            Value timestamp;
            if (auto reply = Value::fromJSON(text)) {
                timestamp = CommonUtils::validateResult(*reply, "timestamp");
            }
            // Runs before the groups are collected below, because groupAt reads the fetched rows
            // and these have to include what the parser just put into the context.
            refreshTable();
            // A search's result is not the member's list: the offline copy keeps the list.
            if (!wasSearch) {
                // A first load's reply is the whole list, so the old copy is thrown away and
                // groups missing from the reply go with it. Later replies are merged into the copy
                // instead.
                if (isFirstLoad_) db.deleteAllGroupListData();
                std::vector<std::shared_ptr<ChatGroupDataModal>> groups;
                for (std::size_t i = 0; i < groupCount(); ++i) groups.push_back(groupAt(i));
                db.upinsertCommunicateGroupList(AppManager::instance().userId(), groups,
                                                timestamp, MOC);
                // Cleared only after a usable reply, so a first load that fails is asked for in
                // full again.
                isFirstLoad_ = false;
            }
            std::weak_ptr<CommunicationListViewController> weak =
                sharedAs<CommunicationListViewController>();
            // The screen may be closed within this tenth of a second; the weak pointer then turns
            // the second refresh into nothing.
            platform::dispatch::afterOnMain(0.1, [weak] {
                if (auto self = weak.lock()) self->delayRefreshTableView();
            });
            postNetworkStatus(1);
        }
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CommunicationListViewController::connectCancelled(const std::string& url,
                                                       std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
    postNetworkStatus(0);
}

void CommunicationListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                    const std::string& url,
                                                    std::int32_t contentType) {
    AppManager::instance().setConnectionStatus(0);
    platform::NotificationCenter::defaultCenter().post(iChatInstance::kNetworkStatusNotification,
                                                       nullptr,
                                                       Value::dictionary({{"status", 0}}));
    // An error with a message of its own keeps it. The general text fills in only when there is
    // none, and it is set before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

void CommunicationListViewController::delayRefreshTableView() {
    refreshTable();
    TPV_LOG("create message");
    // The placeholder takes the same path as a real message. Unless a listed group carries its
    // number, no row matches, and onReceiveMessage merely refreshes the table without sending a
    // request.
    auto placeholder = std::make_shared<vocen::VocenMessage>();
    placeholder->setReceiverID(kPlaceholderReceiver);
    onReceiveMessage(placeholder);
    if (tableView) tableView->setAlpha(1);
}

// ---- Table ----

std::size_t CommunicationListViewController::groupCount() const {
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

std::vector<std::shared_ptr<ChatGroupDataModal>> CommunicationListViewController::groups() const {
    std::vector<std::shared_ptr<ChatGroupDataModal>> out;
    for (std::size_t i = 0; i < groupCount(); ++i) out.push_back(groupAt(i));
    return out;
}

std::shared_ptr<ChatGroupDataModal> CommunicationListViewController::groupAt(std::size_t row) const {
    if (!fetchedRC) return nullptr;
    const auto objects = fetchedRC->fetchedObjects();
    // A row past the end or an object of another type gives null; drawChatListCell and
    // onReceiveMessage check for it.
    return row < objects.size() ? std::dynamic_pointer_cast<ChatGroupDataModal>(objects[row])
                                : nullptr;
}

int CommunicationListViewController::tableViewNumberOfRowsInSection(platform::ui::UITableView&,
                                                                    int) {
    return static_cast<int>(groupCount());
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicationListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    // The table is told of groupCount() rows, so the footer answers for a row asked for after the
    // list has become shorter.
    if (static_cast<std::size_t>(indexPath.row) >= groupCount()) return drawFooterCell();
    return drawChatListCell(table, indexPath);
}

std::shared_ptr<CommunicationListViewCell> CommunicationListViewController::drawChatListCell(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    // A new row is made each time instead of taking one from the reuse queue, so no badge, icon or
    // running download of another group can be left in it.
    auto cell =
        CommunicationListViewCell::create("CommunicationListViewCell", table.bounds().size.width);
    cell->setDelegate(sharedAs<CommunicationListViewController>());
    cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::Gray);
    auto group = groupAt(static_cast<std::size_t>(indexPath.row));
    if (!group) return cell;
    auto& db = datastore::PelmarDBManager::instance();
    cell->updateGroupName(group->groupName().value_or(""));
    const std::string id = std::to_string(group->groupId());
    cell->updateMessageCount(db.getGroupNewMessageCount(id, userIdText()));
    const datastore::ChatModel last = db.getGroupLastMessage(id);
    // The sort key is taken from the same message the row is about to show, so the row's place and
    // its displayed time agree.
    group->setLastMessageTime(last.date.value_or(0));
    cell->updateCellInfo(group, last);
    return cell;
}

// ---- Rows ----

void CommunicationListViewController::startToChat(CommunicationListViewCell& cell,
                                                  const std::shared_ptr<ChatGroupDataModal>& group,
                                                  std::int32_t newMessageCount) {
    if (!group) return;
    auto chat = CommunicatChatViewController::createForGroup(group, ChatTypeGroup, MOC);
    chat->delegate = sharedAs<CommunicationListViewController>();
    chat->setNewMessageCount(newMessageCount);
    // The chat already has the unread count by now. The badge goes from the visible row, and the
    // stored messages are marked as read as well, because drawChatListCell reads the count from
    // the database again.
    cell.updateMessageCount(0);
    datastore::PelmarDBManager::instance().setGroupMessageReaded(std::to_string(group->groupId()));
    // Inside the home container the app's navigation controller takes it; a list pushed on
    // its own navigation controller pushes there.
    if (CommonMethod::getInstance().navigationRootViewController()) {
        CommonMethod::pushViewController(chat, true);
    } else if (auto nav = navigationController()) {
        nav->pushViewController(chat, true);
    }
}

void CommunicationListViewController::getMemberList(
    const std::shared_ptr<ChatGroupDataModal>& group) {
    if (!group) return;
    auto page = CommunicatGroupMemberListViewController::create(
        MOC, sharedAs<CommunicationListViewController>(), group,
        sharedAs<CommunicationListViewController>());
    if (CommonMethod::getInstance().navigationRootViewController()) {
        CommonMethod::pushViewController(page, true);
    } else if (auto nav = navigationController()) {
        nav->pushViewController(page, true);
    }
}

// ---- Chat bridge ----

void CommunicationListViewController::onReceiveMessage(const ChatMessagePtr& message) {
    if (!message) return;
    auto& db = datastore::PelmarDBManager::instance();
    const std::string receiver = message->receiverID().value_or("");
    // The receiver of a group message is the group's number in text form: a receiver of 57 finds
    // the row whose groupId is 57.
    const std::int64_t receiverNumber = Value(receiver).intValue();
    const std::size_t count = groupCount();
    for (std::size_t i = 0; i < count; ++i) {
        auto group = groupAt(i);
        if (!group || group->groupId() != receiverNumber) continue;
        const std::string id = std::to_string(group->groupId());
        // The time comes from the database, not from the message, so a message has to be stored
        // before this call if its row is to move up.
        const datastore::ChatModel last = db.getGroupLastMessage(id);
        group->setLastMessageTime(last.date.value_or(0));
        refreshTable();
        return;
    }
    // A message for a group that is not listed asks the server for the list, which may hold a new
    // group. The placeholder is left out because it follows each usable reply: a request for it
    // would bring another reply and another placeholder, without end.
    if (receiver != kPlaceholderReceiver) refreshGroupList();
    refreshTable();
}

// A deleted message may have been the group's newest. The shared path reads the newest one from
// the database again, so the row can also move down.
void CommunicationListViewController::onDeleteGroupMesssage(const ChatMessagePtr& message) {
    onReceiveMessage(message);
}

// ---- Search ----

bool CommunicationListViewController::searchBarShouldBeginEditing(platform::ui::UISearchBar& bar) {
    bar.setShowsScopeBar(true);
    bar.setShowsCancelButton(true, true);
    // Showing or hiding the scope bar changes the height the bar needs, so it is sized again after
    // the switch.
    bar.sizeToFit();
    return true;
}

bool CommunicationListViewController::searchBarShouldEndEditing(platform::ui::UISearchBar& bar) {
    bar.setShowsScopeBar(false);
    bar.setShowsCancelButton(false, true);
    bar.sizeToFit();
    return true;
}

void CommunicationListViewController::searchBarSearchButtonClicked(platform::ui::UISearchBar& bar) {
    bar.resignFirstResponder();
    const std::string text = bar.text();
    // A text no request can carry is refused at once: nothing is sent, nothing changes.
    if (!text.empty() && CommonUtils::searchTextCanBeSent(text)) loadListData(1, true, text);
}

void CommunicationListViewController::searchBarCancelButtonClicked(platform::ui::UISearchBar& bar) {
    bar.resignFirstResponder();
    bar.setText("");
    // searchResult_ covers a search whose reply is still awaited. If that search is request 7,
    // this sends 8: when 8 is answered first, 7 is dropped, and when 7 comes first, its groups are
    // shown until 8 replaces them. With no search shown or awaited, nothing is sent.
    if (showsSearchResult_ || searchResult_) loadListData(1, true);
}

}  // namespace application
