/*
 * Shows the people the member has private letters with as a table. Each appearance deletes the
 * stored entries and asks the group service for the list again; the reply is parsed into the
 * managed object context, and the table reads it back through the fetched results controller.
 * entries() is the single view of that data, so row numbers, cells and message handling all index
 * into the same list. Deleting a person goes to the service first: lastUserId_ carries the id from
 * the row's request to the reply, and a reply of 200 removes the stored entry. While the screen is
 * registered with the chat bridge, an incoming message either redraws the table or adds its sender
 * to the stored list.
 */
#include "Application/Project/Controller/Communication/CommunicationMessageListViewController.h"

#include "Application/Project/Controller/Communication/CommunicationFriendListViewController.h"
#include "Application/Project/Controller/Communication/UserListNavigation.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using datastore::PrivateUserListDataModal;
using platform::Value;
using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

// Gives an empty text when there is no user id, so the message count lookup can be called without
// a check.
std::string userIdText() { return AppManager::instance().userId().value_or(""); }

}  // namespace

// The screen has to be owned by a shared_ptr, because its methods hand out shared and weak
// references to itself through sharedAs.
std::shared_ptr<CommunicationMessageListViewController>
CommunicationMessageListViewController::create(Context moc,
                                               std::weak_ptr<tpvlib::TpvRootViewController> parent) {
    auto screen = std::make_shared<CommunicationMessageListViewController>(std::move(moc));
    screen->parentVC = std::move(parent);
    return screen;
}

CommunicationMessageListViewController::CommunicationMessageListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, false) {
    entityName = PrivateUserListDataModal::kEntityName;
}

CommunicationMessageListViewController::~CommunicationMessageListViewController() = default;

void CommunicationMessageListViewController::configureMOCFetchConditions() {
    entityName = PrivateUserListDataModal::kEntityName;
    descriptors = {{"displayIndex", true}};
    // With no predicate, all stored entries of the entity are listed, whether a service reply or
    // an incoming message put them there.
    predicate.reset();
}

// ---- Life cycle ----

void CommunicationMessageListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    tableView->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    // The recogniser belongs to the view and the view to this screen, so a strong reference in the
    // handler would form a cycle and the screen would never be released.
    std::weak_ptr<CommunicationMessageListViewController> weak =
        sharedAs<CommunicationMessageListViewController>();
    auto tap = std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->viewTapped();
        });
    // Taps still reach the rows and their own recognisers.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    initNavButton();
    tableView->setAlpha(1);
}

void CommunicationMessageListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // The deletion has to come before the request: the reply is stored in the same context, and
    // clearing it later would throw away the new entries. It also runs when the member comes back
    // from a pushed screen, so the list is loaded afresh then too.
    datastore::PelmarDBManager::instance().deleteEntity({PrivateUserListDataModal::kEntityName},
                                                        MOC);
    // The rows on screen showed the entries just deleted: the table is emptied at once.
    refreshTable();
    loadListData(1, true);
    iChatInstance::instance()->registerListener(
        sharedAs<CommunicationMessageListViewController>());
}

void CommunicationMessageListViewController::viewDidDisappear(bool animated) {
    BaseListViewController::viewDidDisappear(animated);
    // Balances the registration in viewWillAppear. As this waits until the screen has gone, the
    // screen stays registered during the transition away.
    iChatInstance::instance()->unRegisterListener(this);
}

void CommunicationMessageListViewController::initNavButton() {
    rightButton_ = std::make_shared<platform::ui::UIButton>(Rect(0, 0, 25, 25));
    rightButton_->setBackgroundImage(
        platform::ui::imageNamed("communication_messageList_rightBarButton.png"),
        platform::ui::UIControlStateNormal);
    // The button is held by this screen, so its action captures the screen weakly for the same
    // reason as the tap handler.
    std::weak_ptr<CommunicationMessageListViewController> weak =
        sharedAs<CommunicationMessageListViewController>();
    rightButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->rightNavButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(
        platform::ui::UIBarButtonItem::withCustomView(rightButton_));
}

void CommunicationMessageListViewController::rightNavButtonClicked() {
    userlist::push(*this, CommunicationFriendListViewController::create(MOC, parentVC));
}

// ---- Requests ----

std::string CommunicationMessageListViewController::serviceURL(const std::string& method) const {
    // The base address is read from the settings at each call, so a changed setting applies to the
    // next request. It must not end in a slash, as one is added here.
    return platform::Settings::instance().string("chatGroupServiceBaseURL") +
           "/chatgroupService/" + method;
}

void CommunicationMessageListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_PRIVATE_LETTER_USER_TY;
    if (!forNew) ++currentStartIndex;
    Value special = Value::dictionary(
        {{"pageNo", 1},
         {"type", 0},
         {ProjectAPI::kApiURLKey,
          platform::Settings::instance().string("chatGroupServiceBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    const std::string url = ProjectAPI::getRequestURL("chatgroupService", "GetPrivateLetterUserList",
                                                      AppManager::instance().common(), &special);
    // The content type given to the connector is what connectDone later tests to tell a list reply
    // from a submit reply.
    setupAsyncConnectorForUrl(url, datastore::LOAD_PRIVATE_LETTER_USER_TY)->fetchGets(url);
}

void CommunicationMessageListViewController::loadSubmitPrivateLetter(std::int32_t type,
                                                                     std::int32_t userId) {
    // Posts a JSON body; for type 3 and user 42 its "special" part is {"userId": 42, "type": 3}.
    // Set lastUserId_ before calling this, because connectDone takes the entry to remove from
    // there and not from the reply.
    currentType = datastore::SUBMIT_PRIVATE_LETTER_TY;
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    // Without common parameters the key is left out of the body rather than sent as null.
    if (!common.isNull()) body.set("common", common);
    body.set("special", Value::dictionary({{"userId", userId}, {"type", type}}));
    const std::string json = body.toJSON();
    const std::string url = serviceURL("SubmitPrivateLetter");
    setupAsyncConnectorForUrl(url, datastore::SUBMIT_PRIVATE_LETTER_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void CommunicationMessageListViewController::connectStarted(const std::string& url,
                                                            std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void CommunicationMessageListViewController::connectDone(const platform::Bytes& data,
                                                         const std::string& url,
                                                         std::int32_t contentType) {
    // The parser stores the list in MOC, so refreshing the table is enough to show it. With a
    // result other than 200 the table is not refreshed here. The base handler runs last in either
    // case, and also for content types not handled here.
    if (contentType == datastore::LOAD_PRIVATE_LETTER_USER_TY) {
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        if (result == 200) refreshTable();
    } else if (contentType == datastore::SUBMIT_PRIVATE_LETTER_TY) {
        // This reply is parsed with the shared context from CommonMethod, while the entry itself
        // is removed from this screen's MOC below.
        const std::int32_t result = datastore::JSONParser::parserResponseJsonData(
            data, contentType, CommonMethod::getInstance().MOC(), this, url);
        if (result == 200) {
            // The order matters: the removal needs lastUserId_ before it is reset, and the empty
            // check must count the entries after the removal. If the only entry is deleted,
            // entries() is then empty and the empty message appears. A result other than 200
            // leaves the row in place.
            removePrivateUserFromEntityWithUserId(lastUserId_);
            isShowEmptyBackground();
            lastUserId_ = 0;
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(kDeletedText, 1, true);
        }
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CommunicationMessageListViewController::connectCancelled(const std::string& url,
                                                              std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
}

void CommunicationMessageListViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // A failure that brings no message of its own gets a general text, set before the base handler
    // runs.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

void CommunicationMessageListViewController::removePrivateUserFromEntityWithUserId(
    std::int32_t userId) {
    // Works on the local store alone; the service has already accepted the deletion by now. An id
    // that matches nothing just leads to a refresh.
    tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(
        MOC, PrivateUserListDataModal::kEntityName,
        platform::FetchRequest::equals("userId", Value(userId)));
    refreshTable();
}

void CommunicationMessageListViewController::isShowEmptyBackground() {
    // This can show the empty message but not take it away; onReceiveMessage does that when a
    // sender joins the list.
    if (entries().empty()) displayEmptyMessage();
}

// ---- Table ----

std::vector<UserListEntry> CommunicationMessageListViewController::entries() const {
    std::vector<UserListEntry> out;
    // Without a results controller the list counts as empty, which leaves the table with its
    // footer row.
    if (!fetchedRC) return out;
    for (const auto& object : fetchedRC->fetchedObjects()) {
        auto entry = std::dynamic_pointer_cast<PrivateUserListDataModal>(object);
        // Objects marked deleted may still be among the fetched ones. Leaving them out here keeps
        // the row count and the row lookups in step: three fetched objects with one deleted give
        // two entries, at rows 0 and 1.
        if (entry && !entry->isDeleted()) out.push_back(entry);
    }
    return out;
}

int CommunicationMessageListViewController::tableViewNumberOfRowsInSection(
    platform::ui::UITableView&, int) {
    // The entries and the list base's (empty) footer row.
    return static_cast<int>(entries().size()) + 1;
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicationMessageListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    // With three entries, rows 0 to 2 show entries and row 3 is the footer; with none, row 0 is
    // the footer.
    if (indexPath.row >= static_cast<int>(entries().size())) return drawFooterCell();
    return drawEventCell(table, indexPath);
}

std::shared_ptr<MessageListCell> CommunicationMessageListViewController::drawEventCell(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MessageListCell>(
        table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    // Covers both an empty reuse queue and a queued cell of another type, since the cast yields
    // null for either.
    if (!cell)
        cell = MessageListCell::create(kReuseIdentifier,
                                       sharedAs<CommunicationMessageListViewController>(), MOC,
                                       table.bounds().size.width);
    cell->setDelegate(sharedAs<CommunicationMessageListViewController>());
    // A reused cell may still show the delete button from the row it served before.
    cell->setDeleteButtonHidden(true);
    const auto list = entries();
    // The caller's check lets negative rows through, so the range is tested again before indexing;
    // such a row gets a cell with no entry filled in.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(list.size())) return cell;
    const auto& entry = list[static_cast<std::size_t>(indexPath.row)];
    cell->updateItemInfo(entry);
    // The count is looked up each time a cell is drawn, which is why reloading the table is enough
    // to update it after a message.
    cell->updateMessageCount(datastore::PelmarDBManager::instance().getPrivateNewMessageCount(
        std::to_string(entry->userId()), userIdText()));
    return cell;
}

std::vector<std::shared_ptr<MessageListCell>>
CommunicationMessageListViewController::entryRowsOnScreen() const {
    std::vector<std::shared_ptr<MessageListCell>> rows;
    if (!tableView) return rows;
    const int count = static_cast<int>(entries().size());
    for (const auto& path : tableView->indexPathsForVisibleRows()) {
        // Skips the footer, whose row number equals the number of entries.
        if (path.row >= count) continue;
        if (auto cell = std::dynamic_pointer_cast<MessageListCell>(
                tableView->cellForRowAtIndexPath(path)))
            rows.push_back(cell);
    }
    return rows;
}

// ---- Rows ----

void CommunicationMessageListViewController::getMemberInfo(const UserListEntry& entry) {
    userlist::openMemberPage(*this, entry, sharedAs<CommunicationMessageListViewController>());
}

void CommunicationMessageListViewController::startToChat(MessageListCell& cell,
                                                         const UserListEntry& entry,
                                                         std::int32_t newMessageCount) {
    userlist::startPrivateChat(*this, cell, entry, newMessageCount,
                               sharedAs<CommunicationMessageListViewController>());
}

void CommunicationMessageListViewController::deleteUserInfo(const UserListEntry& entry) {
    if (!entry) return;
    // The row stays on screen until the service confirms. The id is kept before the request goes
    // out so that the reply can find it.
    lastUserId_ = entry->userId();
    loadSubmitPrivateLetter(3, lastUserId_);
}

void CommunicationMessageListViewController::hiddenOtherCellDeleteButton() {
    // This includes the row that asked, so a cell that wants to show its own button must do so
    // after this call. Rows off screen need nothing, as drawEventCell hides the button when they
    // are drawn.
    for (const auto& row : entryRowsOnScreen()) row->setDeleteButtonHidden(true);
}

// ---- Chat bridge ----

void CommunicationMessageListViewController::onReceiveMessage(const ChatMessagePtr& message) {
    if (!message) return;
    const std::string sender = message->senderID().value_or("");
    // The sender id arrives as text and is compared with userId() as a number; the text form is
    // what goes to the store below.
    const std::int64_t senderId = Value(sender).intValue();
    const auto list = entries();
    // Just the visible rows are searched, so a sender who is listed but scrolled out of view also
    // takes the path below the loop. Without a table the loop has nothing to visit.
    for (const auto& path : tableView ? tableView->indexPathsForVisibleRows()
                                      : std::vector<platform::ui::NSIndexPath>{}) {
        // Passes over the footer, and over rows the table still shows although the list has become
        // shorter.
        if (path.row < 0 || path.row >= static_cast<int>(list.size())) continue;
        if (list[static_cast<std::size_t>(path.row)]->userId() == senderId) {
            // One reload redraws all visible rows with fresh counts, so the search can stop, and
            // the stored list is left as it is.
            tableView->reloadData();
            return;
        }
    }
    // A sender not on screen joins the list, whatever chat the message came in.
    datastore::OffLineDBCacheManager::handlePrivateUserListDataModal(sender, MOC);
    // Set ahead of the refresh, so the flag is already in place when the table is rebuilt. An
    // empty message left from earlier, for example after the last entry was deleted, is taken down
    // at the end.
    noNeedDisplayEmptyMsg = true;
    refreshTable();
    if (tableView) tableView->setAlpha(1);
    removeEmptyMessageIfNeeded();
}

}  // namespace application
