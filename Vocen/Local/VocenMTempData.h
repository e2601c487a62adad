#pragma once
// VocenMTempData: the local data of the logged-in user (one instance per login, defaultTD()).
//
//   - The message database Documents/<user id>/msg.db: one table of messages per peer, named by
//     the peer id in decimal (columns userid, type, time, read, message), and the recent-chat
//     list "recentchatlst" (one row per peer; the highest row id is the newest). The single
//     chat's history writer is its only writer.
//   - The user lists the portal client fills (friends, recommended, online, search results,
//     chat list) and the user details fetched so far, handed out by reference.
//   - The paths of the user's folders: voice/ and downloadRes/<head value>.jpg.
//
// defaultTD() answers nullptr until the session has a user key (a login got through), then the
// same store until clear(), which resets the whole kit and drops it. The user id in the paths
// is the login's at the moment the store is made; an id that is not one plain folder name
// (empty, "..", a "/" in it) gets no folder and no database, so it can never lead outside
// Documents. Database failures are not reported: a failed open is logged once and later
// statements leave results empty (null history, 0 counts, no table).
//
// Peer ids are unsigned 32-bit; 0 means no peer, and every operation taking one does nothing
// (or answers 0 or null) for it. Values always reach SQL bound; table names are the peer ids
// the program formats, column names the five fixed ones.
//
// Thread: the kit's thread (the main run loop). Nothing is locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Local/VocenMTempDataLists.h"
#include "platform/foundation/Value.h"

namespace platform {
class SqliteDatabase;
}

namespace vocen {

struct VocenMTMUserDetail;

class VocenMTempData {
  public:
    static constexpr const char* kDatabaseFile = "msg.db";
    static constexpr const char* kRecentChatTable = "recentchatlst";
    static constexpr const char* kDownloadFolder = "downloadRes";
    static constexpr const char* kVoiceFolder = "voice";
    // The columns of a message table, and the keys of the row dictionaries saved and read.
    static constexpr const char* kUserIdKey = "userid";
    static constexpr const char* kTypeKey = "type";
    static constexpr const char* kTimeKey = "time";
    static constexpr const char* kReadKey = "read";
    static constexpr const char* kMessageKey = "message";
    static constexpr int kHistoryPage = 10;

    // The store, or nullptr while the session has no user key.
    static std::shared_ptr<VocenMTempData> defaultTD();
    // The store when one exists, without making one.
    static std::shared_ptr<VocenMTempData> existingTD();
    // Drops the store without resetting the kit (the next defaultTD() makes a fresh one).
    static void resetDefault();
    ~VocenMTempData();
    VocenMTempData(const VocenMTempData&) = delete;
    VocenMTempData& operator=(const VocenMTempData&) = delete;

    // ---- Messages ----
    // Makes the peer's table when missing, then stores the row's "userid", "type", "time",
    // "read" and "message" values (a missing one stores NULL).
    void saveMsg(const platform::Value& row, std::uint32_t friendId);
    // The peer whose history is paged; a new peer starts with one page.
    void initHistoryMsg(std::uint32_t friendId);
    // One page more for the next getHistoryMsg().
    void getPreHistoryMsg();
    // The newest readHistoryNum() rows of the current peer as dictionaries, oldest first; then
    // every unread row of the peer is marked read. nullopt without a peer or a table.
    std::optional<platform::Array> getHistoryMsg();
    int getUnreadMsgCount(std::uint32_t friendId);
    // Deletes the peer's rows whose column (one of the five) equals value.
    void deleteSpecifiedMsg(std::uint32_t friendId, const std::string& column,
                            const platform::Value& value);
    // Removes the user's folder with the database and every file in it.
    void deleteAllMsg();
    // Kept for their callers; they do nothing.
    void deleteMsg(std::uint32_t) {}
    void deleteInviteMsg(std::uint32_t, std::uint32_t) {}
    void updateOfflineVoiceMsg(const platform::Value&) {}
    std::optional<std::string> getResPath(const std::string&) const { return std::nullopt; }
    bool checkHistoryExist(const std::string& table);

    // ---- Recent chats ----
    // The peer becomes the newest entry (held once).
    void addLastChatUser(std::uint32_t friendId);
    void delLastChatUser(std::uint32_t friendId, bool delMsg);
    // The peers of the list, oldest entry first.
    std::vector<std::uint32_t> getRecentChatList();
    // Drops friends' entries and those of other peers with nothing unread.
    void clearChatList();

    // ---- Users ----
    // Documents/<user id>/downloadRes/<value>.jpg when that file exists.
    std::optional<std::string> getHeadPathByValue(const std::string& value) const;
    std::shared_ptr<VocenMTMUserDetail> getOwnInfo() const { return ownInfo_; }
    std::shared_ptr<VocenMUserListInfo> getFndListInfo() const { return fndlistInfo_; }
    std::shared_ptr<VocenMUserListInfo> getRecommendedInfo() const { return rcmdlistInfo_; }
    std::shared_ptr<VocenMUserListInfo> getOnlineListInfo() const { return onlinelistInfo_; }
    std::shared_ptr<VocenMSearchInfo> getSearchInfo() const { return searchInfo_; }
    std::shared_ptr<VocenMChatListInfo> getChatListInfo() const { return chatlistInfo_; }
    const std::vector<std::shared_ptr<VocenMTMUserDetail>>& detailUserList() const {
        return detailUserListInfo_;
    }
    void emptySearchInfo();
    // Appends a friend known only by id (named by the id in decimal), when there is a list.
    void addTempFriend(std::int32_t userId);
    // Replaces the detail of the same user, or adds it; friends take its name and head.
    void addDetailUserInfo(const std::shared_ptr<VocenMTMUserDetail>& detail);
    void updateFriendInfo(const VocenMTMUserDetail& detail);
    // The friend moves to the front of the list.
    void updateFriendList(std::int32_t userId);
    bool checkIfIsFriend(std::int32_t userId) const;
    static bool checkUserExist(const HttpUserList* list, std::int32_t userId);
    // Own record, then the details, then the lists (friends, search results, recommended,
    // online: refilled into one scratch record), then the users of the chat list; else null.
    std::shared_ptr<VocenMTMUserDetail> getUserInfo(std::int32_t userId);

    // ---- Store and kit ----
    // The Documents folder.
    const std::string& appPath() const { return appPath_; }
    // The login user id the paths were made with.
    const std::string& userID() const { return userID_; }
    // Documents/<user id>; empty when the user id was refused.
    const std::string& userFolder() const { return userFolder_; }
    bool isDatabaseOpen() const;
    int curFndId() const { return static_cast<int>(curFndId_); }
    int readHistoryNum() const { return readHistoryNum_; }
    bool isInitiative() const { return isInitiative_; }

    // Resets the kit: session, chats, portal and transport cleared, the recent list pruned, the
    // database closed, the lists dropped, and the store forgotten.
    void clear();
    // While the user-server session is up: the chats go quiet and the connection closes.
    void willResignActive();
    // While the user-server session is up: reconnects, or reports the network still missing.
    void didBecomeActive();

  private:
    VocenMTempData();
    void open();
    std::vector<std::uint32_t> recentNewestFirst();

    std::unique_ptr<platform::SqliteDatabase> historyDB_;
    std::shared_ptr<VocenMTMUserDetail> ownInfo_;
    std::shared_ptr<VocenMUserListInfo> rcmdlistInfo_;
    std::shared_ptr<VocenMUserListInfo> fndlistInfo_;
    std::shared_ptr<VocenMUserListInfo> onlinelistInfo_;
    std::vector<std::shared_ptr<VocenMTMUserDetail>> detailUserListInfo_;
    std::shared_ptr<VocenMTMUserDetail> foundUser_;
    std::shared_ptr<VocenMSearchInfo> searchInfo_;
    std::shared_ptr<VocenMChatListInfo> chatlistInfo_;
    std::uint32_t curFndId_ = 0;
    int readHistoryNum_ = 0;
    bool isInitiative_ = false;
    std::string appPath_;
    std::string userID_;
    std::string userFolder_;
};

}  // namespace vocen
