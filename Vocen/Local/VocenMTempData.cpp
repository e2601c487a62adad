#include "Vocen/Local/VocenMTempData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Local/VocenMTMUserDetail.h"
#include "Vocen/Network/HttpChat.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenLog.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sqlite/SqliteDatabase.h"

namespace fs = std::filesystem;

namespace vocen {

namespace {

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<VocenMTempData>& instance() {
    static std::shared_ptr<VocenMTempData> store;
    return store;
}

// A peer's table is named by its id written as a signed decimal, the form files made by
// earlier versions of the kit carry (an id above 2^31 - 1 reads as a negative number). Table
// names stand quoted in the statements; only such a number or a fixed name of this file is
// ever written there, never text from outside, so no name can close the quotes.
std::string peerTable(std::uint32_t peer) {
    return std::to_string(static_cast<std::int32_t>(peer));
}

bool isMessageColumn(const std::string& column) {
    for (const char* known :
         {VocenMTempData::kUserIdKey, VocenMTempData::kTypeKey, VocenMTempData::kTimeKey,
          VocenMTempData::kReadKey, VocenMTempData::kMessageKey}) {
        if (column == known) return true;
    }
    return false;
}

void tellModule(VocenModuleKind kind, void (VocenMModule::*call)()) {
    if (auto module = vocenModule(kind)) (module.get()->*call)();
}

}  // namespace

std::shared_ptr<VocenMTempData> VocenMTempData::defaultTD() {
    if (VocenMWelcom::defaultWc()->userkey().empty()) return nullptr;
    std::lock_guard lock(instanceMutex());
    if (!instance()) {
        instance().reset(new VocenMTempData());
        instance()->open();
    }
    return instance();
}

std::shared_ptr<VocenMTempData> VocenMTempData::existingTD() {
    std::lock_guard lock(instanceMutex());
    return instance();
}

void VocenMTempData::resetDefault() {
    std::shared_ptr<VocenMTempData> dropped;
    {
        std::lock_guard lock(instanceMutex());
        dropped.swap(instance());
    }
}

VocenMTempData::VocenMTempData()
    : ownInfo_(std::make_shared<VocenMTMUserDetail>()),
      rcmdlistInfo_(std::make_shared<VocenMUserListInfo>()),
      fndlistInfo_(std::make_shared<VocenMUserListInfo>()),
      onlinelistInfo_(std::make_shared<VocenMUserListInfo>()),
      foundUser_(std::make_shared<VocenMTMUserDetail>()),
      searchInfo_(std::make_shared<VocenMSearchInfo>()),
      chatlistInfo_(std::make_shared<VocenMChatListInfo>()) {}

VocenMTempData::~VocenMTempData() = default;

void VocenMTempData::open() {
    isInitiative_ = true;
    appPath_ = platform::AppHome::documents().string();
    userID_ = VocenMWelcom::defaultWc()->loginUserID();
    if (!VocenMLFileHelper::isPlainName(userID_)) {
        // The id would not name a folder of its own inside Documents: no files for it.
        vocenLog("Refused user id as a folder name: " + userID_);
        vocenLog("Open Database failed.");
        historyDB_ = std::make_unique<platform::SqliteDatabase>(std::string());
        isInitiative_ = false;
        return;
    }
    userFolder_ = appPath_ + "/" + userID_;
    const std::string dbPath = userFolder_ + "/" + kDatabaseFile;
    std::error_code ec;
    if (!fs::exists(dbPath, ec)) {
        VocenMLFileHelper::makeDir(userFolder_);
        platform::SqliteDatabase::prepareFile(dbPath);
    }
    vocenLog("DBFile is: " + dbPath);
    historyDB_ = std::make_unique<platform::SqliteDatabase>(dbPath);
    if (!historyDB_->open()) vocenLog("Open Database failed.");
    historyDB_->setShouldCacheStatements(true);
    isInitiative_ = false;
}

bool VocenMTempData::isDatabaseOpen() const { return historyDB_ && historyDB_->isOpen(); }

// ---- Messages ----

bool VocenMTempData::checkHistoryExist(const std::string& table) {
    return historyDB_ && historyDB_->tableExists(table);
}

void VocenMTempData::saveMsg(const platform::Value& row, std::uint32_t friendId) {
    if (friendId == 0 || !historyDB_) return;
    const std::string table = peerTable(friendId);
    if (!checkHistoryExist(table)) {
        historyDB_->executeUpdate("CREATE TABLE '" + table + "' (" + kUserIdKey + " integer, " +
                                  kTypeKey + " integer, " + kTimeKey + " double, " + kReadKey +
                                  " boolean, " + kMessageKey + " text)");
    }
    historyDB_->executeUpdate(
        "INSERT INTO '" + table + "' (" + kUserIdKey + ", " + kTypeKey + ", " + kTimeKey + ", " +
            kReadKey + ", " + kMessageKey + ") VALUES(?, ?, ?, ?, ?)",
        {row[kUserIdKey], row[kTypeKey], row[kTimeKey], row[kReadKey], row[kMessageKey]});
}

void VocenMTempData::initHistoryMsg(std::uint32_t friendId) {
    curFndId_ = friendId;
    if (friendId != 0) readHistoryNum_ = kHistoryPage;
}

void VocenMTempData::getPreHistoryMsg() { readHistoryNum_ += kHistoryPage; }

std::optional<platform::Array> VocenMTempData::getHistoryMsg() {
    if (curFndId_ == 0 || !historyDB_) return std::nullopt;
    const std::string table = peerTable(curFndId_);
    auto rows =
        historyDB_->executeQuery("SELECT * FROM '" + table + "' ORDER BY rowid desc LIMIT " +
                                 std::to_string(readHistoryNum_));
    if (!rows) return std::nullopt;
    // Read newest first, handed out oldest first.
    std::reverse(rows->begin(), rows->end());
    historyDB_->executeUpdate(
        "UPDATE '" + table + "' SET " + kReadKey + " = ? WHERE " + kReadKey + " = ?", {1, 0});
    return rows;
}

int VocenMTempData::getUnreadMsgCount(std::uint32_t friendId) {
    if (friendId == 0 || !historyDB_) return 0;
    auto count = historyDB_->intForQuery(
        "SELECT count(*) as 'count' FROM '" + peerTable(friendId) + "' where " + kReadKey + " = ?",
        "count", {0});
    if (!count) return 0;
    historyDB_->clearCachedStatements();
    return static_cast<int>(*count);
}

void VocenMTempData::deleteSpecifiedMsg(std::uint32_t friendId, const std::string& column,
                                        const platform::Value& value) {
    if (friendId == 0 || !historyDB_) return;
    // The column is written into the statement, so only the table's own columns are taken.
    if (!isMessageColumn(column)) {
        vocenLog("Refused column name: " + column);
        return;
    }
    historyDB_->executeUpdate("DELETE FROM '" + peerTable(friendId) + "' WHERE " + column + " = ?",
                              {value});
}

void VocenMTempData::deleteAllMsg() {
    if (userFolder_.empty()) return;
    VocenMLFileHelper::removeDir(userFolder_);
}

// ---- Recent chats ----

void VocenMTempData::addLastChatUser(std::uint32_t friendId) {
    if (friendId == 0 || !historyDB_) return;
    const std::string table = kRecentChatTable;
    if (!checkHistoryExist(table))
        historyDB_->executeUpdate("CREATE TABLE '" + table + "' (" + kUserIdKey + " integer)");
    historyDB_->executeUpdate("DELETE FROM '" + table + "' WHERE " + kUserIdKey + " = ?",
                              {friendId});
    historyDB_->executeUpdate("INSERT INTO '" + table + "' (" + kUserIdKey + ") VALUES(?)",
                              {friendId});
}

void VocenMTempData::delLastChatUser(std::uint32_t friendId, bool delMsg) {
    if (friendId == 0 || !historyDB_) return;
    historyDB_->executeUpdate(
        "DELETE FROM '" + std::string(kRecentChatTable) + "' WHERE " + kUserIdKey + " = ?",
        {friendId});
    if (delMsg) deleteMsg(friendId);
}

std::vector<std::uint32_t> VocenMTempData::recentNewestFirst() {
    std::vector<std::uint32_t> peers;
    if (!historyDB_) return peers;
    auto rows = historyDB_->executeQuery("SELECT * FROM '" + std::string(kRecentChatTable) +
                                         "' ORDER BY rowid desc ");
    if (!rows) return peers;
    for (const platform::Value& row : *rows)
        peers.push_back(static_cast<std::uint32_t>(row[kUserIdKey].intValue()));
    return peers;
}

std::vector<std::uint32_t> VocenMTempData::getRecentChatList() {
    if (historyDB_) historyDB_->clearCachedStatements();
    std::vector<std::uint32_t> peers = recentNewestFirst();
    std::reverse(peers.begin(), peers.end());
    return peers;
}

void VocenMTempData::clearChatList() {
    if (!historyDB_) return;
    historyDB_->clearCachedStatements();
    for (std::uint32_t peer : recentNewestFirst()) {
        if (checkIfIsFriend(static_cast<std::int32_t>(peer))) {
            delLastChatUser(peer, false);
        } else if (getUnreadMsgCount(peer) == 0) {
            delLastChatUser(peer, false);
            deleteMsg(peer);
        }
    }
}

// ---- Users ----

std::optional<std::string> VocenMTempData::getHeadPathByValue(const std::string& value) const {
    // The value comes from the portal: it names one file in the user's download folder or none.
    if (userFolder_.empty() || !VocenMLFileHelper::isPlainName(value)) return std::nullopt;
    auto path = VocenMLFileHelper::documentPath(value + ".jpg", userID_, kDownloadFolder);
    std::error_code ec;
    if (!path || !fs::exists(*path, ec)) return std::nullopt;
    return path;
}

void VocenMTempData::emptySearchInfo() {
    if (!searchInfo_) return;
    if (searchInfo_->userlst) searchInfo_->userlst->clear();
    searchInfo_->searchedNO = 0;
    searchInfo_->curCount = 0;
}

void VocenMTempData::addTempFriend(std::int32_t userId) {
    if (!fndlistInfo_ || !fndlistInfo_->userlst) return;
    auto user = std::make_shared<HttpUser>();
    user->userID = userId;
    user->userName = std::to_string(userId);
    fndlistInfo_->userlst->push_back(std::move(user));
}

void VocenMTempData::addDetailUserInfo(const std::shared_ptr<VocenMTMUserDetail>& detail) {
    if (!detail) return;
    auto same = std::find_if(detailUserListInfo_.begin(), detailUserListInfo_.end(),
                             [&](const auto& d) { return d && d->userid == detail->userid; });
    if (same != detailUserListInfo_.end()) detailUserListInfo_.erase(same);
    if (ownInfo_ && detail->userid == ownInfo_->userid) ownInfo_->age = detail->age;
    detailUserListInfo_.push_back(detail);
    updateFriendInfo(*detail);
}

void VocenMTempData::updateFriendInfo(const VocenMTMUserDetail& detail) {
    if (!fndlistInfo_ || !fndlistInfo_->userlst) return;
    for (const auto& user : *fndlistInfo_->userlst) {
        if (!user || user->userID != detail.userid) continue;
        user->userName = detail.name;
        user->headType = detail.headType;
        user->headValue = detail.headValue;
    }
}

void VocenMTempData::updateFriendList(std::int32_t userId) {
    if (!fndlistInfo_ || !fndlistInfo_->userlst) return;
    HttpUserList& list = *fndlistInfo_->userlst;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& user) { return user && user->userID == userId; });
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
}

bool VocenMTempData::checkIfIsFriend(std::int32_t userId) const {
    if (!fndlistInfo_ || !fndlistInfo_->userlst) return false;
    return std::any_of(fndlistInfo_->userlst->begin(), fndlistInfo_->userlst->end(),
                       [&](const auto& user) { return user && user->userID == userId; });
}

bool VocenMTempData::checkUserExist(const HttpUserList* list, std::int32_t userId) {
    if (!list || userId < 1) return false;
    return std::any_of(list->begin(), list->end(),
                       [&](const auto& user) { return user && user->userID == userId; });
}

std::shared_ptr<VocenMTMUserDetail> VocenMTempData::getUserInfo(std::int32_t userId) {
    if (ownInfo_ && ownInfo_->userid == userId) return ownInfo_;
    for (const auto& detail : detailUserListInfo_)
        if (detail && detail->userid == userId) return detail;

    const HttpUserList* lists[] = {
        fndlistInfo_ && fndlistInfo_->userlst ? &*fndlistInfo_->userlst : nullptr,
        searchInfo_ && searchInfo_->userlst ? &*searchInfo_->userlst : nullptr,
        rcmdlistInfo_ && rcmdlistInfo_->userlst ? &*rcmdlistInfo_->userlst : nullptr,
        onlinelistInfo_ && onlinelistInfo_->userlst ? &*onlinelistInfo_->userlst : nullptr,
    };
    for (const HttpUserList* list : lists) {
        if (!list) continue;
        for (const auto& user : *list) {
            if (!user || user->userID != userId) continue;
            if (!foundUser_) foundUser_ = std::make_shared<VocenMTMUserDetail>();
            foundUser_->initWithHttpSimple(*user);
            return foundUser_;
        }
    }
    if (chatlistInfo_ && chatlistInfo_->userlist.chatList) {
        for (const auto& chat : *chatlistInfo_->userlist.chatList) {
            if (!chat || chat->peerID != userId) continue;
            if (!foundUser_) foundUser_ = std::make_shared<VocenMTMUserDetail>();
            foundUser_->initWithHttpChat(*chat);
            return foundUser_;
        }
    }
    return nullptr;
}

// ---- Store and kit ----

void VocenMTempData::clear() {
    // Whatever the reset below calls, this store lives to its end.
    auto keep = existingTD();
    isInitiative_ = true;

    auto session = VocenMWelcom::defaultWc();
    session->clear();
    tellModule(VocenModuleKind::SingleChat, &VocenMModule::clear);
    tellModule(VocenModuleKind::ChatRoom, &VocenMModule::clear);
    if (session->hooks().clearPortal) session->hooks().clearPortal();
    if (auto hub = VocenMFoundation::existingMFd()) hub->mwFdReset();

    clearChatList();
    if (historyDB_) historyDB_->close();

    ownInfo_.reset();
    for (auto* list : {&rcmdlistInfo_, &fndlistInfo_, &onlinelistInfo_}) {
        if (*list && (*list)->userlst) (*list)->userlst->clear();
        list->reset();
    }
    if (chatlistInfo_) {
        if (chatlistInfo_->roomlist.chatList) chatlistInfo_->roomlist.chatList->clear();
        if (chatlistInfo_->userlist.chatList) chatlistInfo_->userlist.chatList->clear();
        chatlistInfo_.reset();
    }
    detailUserListInfo_.clear();
    foundUser_.reset();
    if (searchInfo_) {
        emptySearchInfo();
        searchInfo_.reset();
    }

    isInitiative_ = false;
    std::lock_guard lock(instanceMutex());
    if (instance().get() == this) instance().reset();
}

void VocenMTempData::willResignActive() {
    auto session = VocenMWelcom::defaultWc();
    if (!session->checkIfNeedWatchNetwork()) return;
    isInitiative_ = true;
    tellModule(VocenModuleKind::Group, &VocenMModule::willResignActive);
    tellModule(VocenModuleKind::SingleChat, &VocenMModule::willResignActive);
    tellModule(VocenModuleKind::ChatRoom, &VocenMModule::willResignActive);
    VocenMFoundation::defaultMFd()->mwFdNetworkClose();
}

void VocenMTempData::didBecomeActive() {
    auto session = VocenMWelcom::defaultWc();
    if (!session->checkIfNeedWatchNetwork()) return;
    isInitiative_ = false;
    if (VocenMFoundation::mwFdNetworkGetStatus()) {
        session->connectUserServer();
    } else {
        session->connectNotify(false);
        platform::NotificationCenter::defaultCenter().post("resp_m_recoveringnetwork_er");
    }
}

}  // namespace vocen
