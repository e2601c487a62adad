/*
 * Shows the user's friends in sections by the first letter of the name's pinyin, with an index bar
 * that jumps between sections. A reply is parsed into the object store, fetched back through
 * fetchedRC, and grouped by initUsers() into keys_, which the table methods read. The groups hold
 * contact records, while the cells need list entries, so each row is matched back to its entry by
 * user id. Whoever changes the stored entries must fetch, regroup and reload, in that order, or
 * the rows no longer match the store.
 */
#include "Application/Project/Controller/Communication/CommunicationFriendListViewController.h"

#include <algorithm>

#include "Application/Project/Controller/Communication/UserListNavigation.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/PYMethod.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using datastore::FirendUserListDataModal;
using platform::Value;
using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

// Whether a reply's envelope says success ("code", or "Code" where a reply uses that).
bool replySucceeded(const platform::Bytes& data) {
    auto reply = Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                  data.size()));
    // A reply that isn't a JSON object counts as a failure, which makes connectDone() keep the
    // stored friends.
    if (!reply || !reply->isDictionary()) return false;
    // "Code" wins when a reply carries both spellings.
    const Value& code = reply->contains("Code") ? (*reply)["Code"] : (*reply)["code"];
    return !code.isNull() && code.intValue() == 200;
}

}  // namespace

std::shared_ptr<CommunicationFriendListViewController> CommunicationFriendListViewController::create(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent) {
    auto screen = std::make_shared<CommunicationFriendListViewController>(std::move(moc));
    screen->parentVC = std::move(parent);
    return screen;
}

CommunicationFriendListViewController::CommunicationFriendListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true) {
    entityName = FirendUserListDataModal::kEntityName;
    // Fills 27 titles, "A" to "Z" and then "#". They are fixed, unlike indexKeys_, which holds
    // just the letters that have friends.
    for (char c = 'A'; c <= 'Z'; ++c) allKeys_.emplace_back(1, c);
    allKeys_.emplace_back("#");
    collation = allKeys_;
}

CommunicationFriendListViewController::~CommunicationFriendListViewController() = default;

void CommunicationFriendListViewController::configureMOCFetchConditions() {
    entityName = FirendUserListDataModal::kEntityName;
    // The fetch order matters beyond this list: initUsers() walks the entries in this order, so it
    // also decides the order of rows inside a letter.
    descriptors = {{"displayIndex", true}};
    // No filter: each stored friend entry is fetched, and initUsers() decides which of them get a
    // row.
    predicate.reset();
}

// ---- Life cycle ----

void CommunicationFriendListViewController::viewDidLoad() {
    // Goes first because the lines below already use the table view.
    BaseListViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    tableView->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);

    const double screenHeight = platform::ui::UIScreen::mainScreen().bounds().size.height;
    const double statusBar =
        platform::ui::UIApplication::sharedApplication().statusBarFrame().size.height;
    const Rect bounds = view()->bounds();
    // Leaves out the status bar, 44 points and another 40: on a 480 point screen with a 20 point
    // bar the index view is 376 points high.
    indexView_ = AlphabetIndexView::create(
        Rect(bounds.origin.x, 0, bounds.size.width, screenHeight - statusBar - 44 - 40));
    // Set before refreshIndexItems() below, so that the view has its source when it builds its
    // items.
    indexView_->setDataSource(sharedAs<CommunicationFriendListViewController>());
    indexView_->font = platform::ui::UIFont("HelveticaNeue-Bold", 14);
    indexView_->selectedItemFont = platform::ui::UIFont("HelveticaNeue-Bold", 30);
    indexView_->fontColor = UIColor(0.3, 0.3, 0.3, 1);
    indexView_->selectedItemFontColor = UIColor::black();
    indexView_->setBackgroundColor(UIColor::clear());
    indexView_->curtainColor.reset();
    indexView_->curtainFade = false;
    indexView_->curtainStays = false;
    indexView_->curtainMoves = true;
    indexView_->curtainMargins = false;
    indexView_->ergonomicHeight = false;
    indexView_->upperMargin = 12;
    indexView_->lowerMargin = 12;
    indexView_->rightMargin = 8;
    indexView_->itemsAligment = platform::graphics::TextAlignment::Center;
    indexView_->maxItemDeflection = 0;
    indexView_->rangeOfDeflection = 3;
    indexView_->darkening = false;
    indexView_->fading = true;
    // The same flag is handed on by sectionForSectionIndexTitle() when it scrolls the table.
    indexView_->getSelectedItemsAfterPanGestureIsFinished = true;
    view()->addSubview(indexView_);
    // Comes after the fonts, margins and other settings so the items are built with them.
    indexView_->refreshIndexItems();

    // The recogniser hangs on this screen's own view, so a strong reference in its closure would
    // keep the screen alive for good.
    std::weak_ptr<CommunicationFriendListViewController> weak =
        sharedAs<CommunicationFriendListViewController>();
    auto tap = std::make_shared<platform::ui::UITapGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->viewTapped();
        });
    // Taps still reach the rows and their own recognisers.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
}

void CommunicationFriendListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // Runs at each appearance, not just the first, so returning from a pushed page also asks for
    // the list again.
    loadListData(1, true);
    // Paired with the removal in viewWillDisappear(): chat messages reach this screen only between
    // the two calls.
    iChatInstance::instance()->registerListener(
        sharedAs<CommunicationFriendListViewController>());
}

void CommunicationFriendListViewController::viewWillDisappear(bool animated) {
    BaseListViewController::viewWillDisappear(animated);
    iChatInstance::instance()->unRegisterListener(this);
}

void CommunicationFriendListViewController::initNavButton() {
    navButton_ = std::make_shared<platform::ui::UIButton>(Rect(0, 0, 24, 20));
    navButton_->setBackgroundImage(platform::ui::imageNamed("communication_bar_detail.png"),
                                   platform::ui::UIControlStateNormal);
    std::weak_ptr<CommunicationFriendListViewController> weak =
        sharedAs<CommunicationFriendListViewController>();
    // The closure holds the screen weakly because the screen owns the button through navButton_.
    navButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->rightNavButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(
        platform::ui::UIBarButtonItem::withCustomView(navButton_));
}

// ---- Requests ----

std::string CommunicationFriendListViewController::requestURL() const {
    // The request is the same at each call apart from the configured base address and the common
    // values of AppManager; paging state plays no part in it.
    Value special = Value::dictionary(
        {{"pageNo", 1},
         {"type", 1},
         {ProjectAPI::kApiURLKey,
          platform::Settings::instance().string("chatGroupServiceBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    return ProjectAPI::getRequestURL("chatgroupService", "GetPrivateLetterUserList",
                                     AppManager::instance().common(), &special);
}

void CommunicationFriendListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    // Set before the request goes out; connectDone() compares the content type of a reply with
    // this same constant.
    currentType = datastore::LOAD_FRIEND_LIST_TY;
    // The index is only counted here; it does not enter the address built below.
    if (!forNew) ++currentStartIndex;
    // Every load asks for page 1: the server sends the whole list.
    const std::string url = requestURL();
    setupAsyncConnectorForUrl(url, datastore::LOAD_FRIEND_LIST_TY)->fetchGets(url);
}

void CommunicationFriendListViewController::connectStarted(const std::string& url,
                                                           std::int32_t contentType) {
    // Shown before the base class handles the start of the connection.
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void CommunicationFriendListViewController::connectDone(const platform::Bytes& data,
                                                        const std::string& url,
                                                        std::int32_t contentType) {
    // Replies of another content type skip the list work and go straight to the base class.
    if (contentType == datastore::LOAD_FRIEND_LIST_TY) {
        // The reply is the whole list: friends of an earlier, longer reply must not stay (the
        // entries are matched by display index only). An error reply keeps what is known.
        if (replySucceeded(data))
            datastore::PelmarDBManager::instance().deleteEntity(
                {FirendUserListDataModal::kEntityName}, MOC);
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        // On any other result the groups and rows stay as they were, and the base class still gets
        // the reply below.
        if (result == 200) {
            // The groups are built from fetchedRC, so the fetch must come before entries().
            fetchContentFromMOC();
            const std::vector<UserListEntry> list = entries();
            initUsers(list);
            // Copies the list into the base type that updateIsFriend() takes; the pointers still
            // refer to the same entries.
            datastore::PelmarDBManager::List<datastore::EntityObject> objects(list.begin(),
                                                                              list.end());
            datastore::PelmarDBManager::instance().updateIsFriend(objects);
            // Comes after initUsers() because the table reads its sections and rows from keys_.
            tableView->reloadData();
        }
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CommunicationFriendListViewController::connectCancelled(const std::string& url,
                                                             std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
}

void CommunicationFriendListViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // Puts in a general text only when the error brings none, and before the base call, so the
    // message is ready when the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

// ---- Groups ----

std::vector<UserListEntry> CommunicationFriendListViewController::entries() const {
    std::vector<UserListEntry> out;
    // Before a results controller exists the list is simply empty, so callers need no check of
    // their own.
    if (!fetchedRC) return out;
    for (const auto& object : fetchedRC->fetchedObjects()) {
        auto entry = std::dynamic_pointer_cast<datastore::PrivateUserListDataModal>(object);
        // Drops objects of another type and entries already marked deleted, so a removed friend
        // can't get into the groups or be matched to a row.
        if (entry && !entry->isDeleted()) out.push_back(entry);
    }
    return out;
}

// Rebuilds both lists from nothing. Friends whose pinyin starts with L, C and L give L with one
// friend, then C, then L again with two; after sorting, keys_ is C, L and indexKeys_ is "C", "L".
// An entry without a stored contact, a name or a pinyin letter gets no row, and neither does the
// user's own account.
void CommunicationFriendListViewController::initUsers(const std::vector<UserListEntry>& list) {
    indexKeys_.clear();
    keys_.clear();
    auto& store = datastore::PelmarDBManager::instance();
    // Converted to a number once, outside the loop, to compare with the numeric ids of the
    // contacts.
    const std::int64_t self = Value(AppManager::instance().userId().value_or("")).intValue();
    for (const auto& entry : list) {
        if (!entry) continue;
        // The name comes from the contact store and not from the list entry, so a friend not
        // stored there is skipped.
        std::optional<datastore::UserBaseInfo> user = store.getUserInfoFromDB(entry->userId());
        if (!user || !user->chName) continue;
        const std::optional<std::string> pinyin = PYMethod::firstCharOfNamePinyin(*user->chName);
        if (!pinyin || pinyin->empty()) continue;
        const std::string letter = pinyin->substr(0, 1);
        if (user->userID == self) continue;
        auto found = std::find_if(keys_.begin(), keys_.end(),
                                  [&](const FriendGroup& g) { return g.indexChar == letter; });
        if (found != keys_.end()) {
            // Copied before the erase, which invalidates the iterator. The grown group moves to
            // the end of keys_, which does no harm because the sort below sets the final order.
            FriendGroup grown{letter, found->valueList};
            grown.valueList.push_back(*user);
            keys_.erase(found);
            keys_.push_back(std::move(grown));
        } else {
            keys_.push_back(FriendGroup{letter, {*user}});
        }
    }
    // Each letter has one group, so no two compare equal; friends inside a group keep the order of
    // the entries.
    std::stable_sort(keys_.begin(), keys_.end(), [](const FriendGroup& a, const FriendGroup& b) {
        return a.indexChar < b.indexChar;
    });
    // Keeps indexKeys_ parallel to keys_: position n in both is table section n, which
    // sectionForSectionIndexTitle() relies on. Changing one without the other would scroll to the
    // wrong letter.
    for (const auto& group : keys_) indexKeys_.push_back(group.indexChar);
}

// ---- Table ----

int CommunicationFriendListViewController::numberOfSectionsInTableView(platform::ui::UITableView&) {
    return static_cast<int>(keys_.size());
}

int CommunicationFriendListViewController::tableViewNumberOfRowsInSection(
    platform::ui::UITableView&, int section) {
    // A section outside the current groups has no rows, which also covers the empty list.
    if (section < 0 || section >= static_cast<int>(keys_.size())) return 0;
    return static_cast<int>(keys_[static_cast<std::size_t>(section)].valueList.size());
}

std::optional<std::string> CommunicationFriendListViewController::tableViewTitleForHeaderInSection(
    platform::ui::UITableView&, int section) {
    if (section < 0 || section >= static_cast<int>(keys_.size())) return std::nullopt;
    return keys_[static_cast<std::size_t>(section)].indexChar;
}

std::shared_ptr<platform::ui::UIView>
CommunicationFriendListViewController::tableViewViewForHeaderInSection(
    platform::ui::UITableView& table, int section) {
    auto header = platform::ui::UIView::create(Rect(0, 0, table.bounds().size.width, kHeaderHeight));
    header->setBackgroundColor(UIColor::fromHex(0x666666));
    auto label = platform::ui::UILabel::create(Rect(10, 0, 100, kHeaderHeight));
    // A section without a title gets an empty label, so a header view is still returned.
    label->setText(tableViewTitleForHeaderInSection(table, section).value_or(""));
    label->setTextColor(UIColor::whiteColor());
    label->setFont(platform::ui::UIFont::boldSystemFont(15));
    label->setBackgroundColor(UIColor::clear());
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicationFriendListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MessageListCell>(
        table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell)
        cell = MessageListCell::create(kReuseIdentifier,
                                       sharedAs<CommunicationFriendListViewController>(), MOC,
                                       table.bounds().size.width);
    // Set for reused cells too, not only for those just created above.
    cell->setDelegate(sharedAs<CommunicationFriendListViewController>());
    // An index outside the groups still returns a cell, because the table needs one; its content
    // is just not updated.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(keys_.size())) return cell;
    const auto& friends = keys_[static_cast<std::size_t>(indexPath.section)].valueList;
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(friends.size())) return cell;
    const std::int32_t userId = friends[static_cast<std::size_t>(indexPath.row)].userID;
    // Finds the list entry with the row's user id; the first match wins, so if an id occurs twice
    // both rows show the same entry. If none matches, the cell is returned without an update.
    for (const auto& entry : entries()) {
        if (entry->userId() != userId) continue;
        cell->updateItemInfo(entry);
        break;
    }
    return cell;
}

// ---- Index bar ----

void CommunicationFriendListViewController::sectionForSectionIndexTitle(AlphabetIndexView& view,
                                                                        const std::string& title,
                                                                        int) {
    // Looks the letter up among those that have friends. With groups C and L, "L" gives section 1,
    // while "B" is not found and the table stays where it is.
    auto found = std::find(indexKeys_.begin(), indexKeys_.end(), title);
    if (found == indexKeys_.end()) return;
    const int section = static_cast<int>(found - indexKeys_.begin());
    // Row 0 exists in each section, because initUsers() creates a group only together with its
    // first friend.
    tableView->scrollToRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, section),
                                      platform::ui::UITableViewScrollPosition::Top,
                                      view.getSelectedItemsAfterPanGestureIsFinished);
}

// ---- Rows ----

void CommunicationFriendListViewController::getMemberInfo(const UserListEntry& entry) {
    // Hands this screen over both as the page to open from and as a shared reference.
    userlist::openMemberPage(*this, entry, sharedAs<CommunicationFriendListViewController>());
}

void CommunicationFriendListViewController::startToChat(MessageListCell& cell,
                                                        const UserListEntry& entry,
                                                        std::int32_t newMessageCount) {
    userlist::startPrivateChat(*this, cell, entry, newMessageCount,
                               sharedAs<CommunicationFriendListViewController>());
}

void CommunicationFriendListViewController::deleteUserInfo(const UserListEntry& entry) {
    // An empty entry is ignored, as there is no user id to delete by.
    if (entry) deleteFriendUser(entry->userId());
}

void CommunicationFriendListViewController::hiddenOtherCellDeleteButton() {
    if (!tableView) return;
    // Only rows on screen are reached; this changes cells and not the data behind them.
    for (const auto& cell : tableView->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<MessageListCell>(cell))
            row->setDeleteButtonHidden(true);
    }
}

void CommunicationFriendListViewController::deleteFriendUser(std::int32_t userId) {
    // Removes the stored entries with this user id and sends nothing to the server. The next
    // successful reply replaces the whole stored list, so a friend the server still lists comes
    // back then.
    tpvlib::TpvCoreDataUtils::unLoadObject(
        MOC, platform::FetchRequest::equals("userId", Value(userId)),
        FirendUserListDataModal::kEntityName);
    // The rows must not go on showing a removed entry: the groups are rebuilt at once.
    fetchContentFromMOC();
    // The groups hold copies of the contacts, so deleting the entry alone would leave its row in
    // keys_.
    initUsers(entries());
    if (tableView) tableView->reloadData();
}

// ---- Chat bridge ----

void CommunicationFriendListViewController::onReceiveMessage(const ChatMessagePtr& message) {
    // Private messages and empty pointers are ignored. For others the visible cells are filled
    // again from their entries; the groups don't change, so no regrouping is needed.
    if (!message || message->isPrivate()) return;
    if (tableView) tableView->reloadData();
}

}  // namespace application
