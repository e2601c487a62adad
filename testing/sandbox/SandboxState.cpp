#include "testing/sandbox/SandboxState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/sqlite/SqliteDatabase.h"

namespace fs = std::filesystem;
using platform::Value;

namespace testing {

namespace {

// The layout of kVersion. Chats are named by kind and members, messages kept in the order
// accepted (seq); a group is one record, as the group service keeps it.
constexpr const char* kSchema[] = {
    "CREATE TABLE messages (seq INTEGER PRIMARY KEY AUTOINCREMENT, is_group INTEGER NOT NULL,"
    " first TEXT NOT NULL, second TEXT NOT NULL, msg_id INTEGER NOT NULL, sender TEXT NOT NULL,"
    " date INTEGER NOT NULL, type INTEGER NOT NULL, content BLOB)",
    "CREATE INDEX messages_by_chat ON messages (is_group, first, second, seq)",
    "CREATE TABLE groups (id INTEGER PRIMARY KEY, record TEXT NOT NULL)",
    "CREATE TABLE pictures (seq INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL,"
    " token TEXT NOT NULL, bytes BLOB NOT NULL)",
    "CREATE TABLE sessions (seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
    " client_digest TEXT NOT NULL)",
    "CREATE TABLE portal_files (seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
    " id TEXT NOT NULL, bytes BLOB NOT NULL, UNIQUE (kind, id))",
};

std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// The folder must be a real folder of this user (made 0700 when missing, narrowed when wider):
// one that is a link or another account's is refused, since its maker could read or plant what
// the sandbox keeps there.
bool ownFolder(const fs::path& folder, std::string& why) {
    std::error_code ec;
    if (folder.has_parent_path()) platform::createPrivateFolders(folder.parent_path(), ec);
    if (ec) {
        why = "cannot create " + folder.parent_path().string() + ": " + ec.message();
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || (::mkdir(folder.c_str(), platform::kPrivateFolderMode) != 0 &&
                                errno != EEXIST) ||
            ::lstat(folder.c_str(), &st) != 0) {
            why = "cannot create " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        why = "refused " + folder.string() + ": not a real folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = "refused " + folder.string() + ": it belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0) {
        why = "cannot make " + folder.string() + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

// The state file with its write-ahead log and shared-memory files.
std::vector<fs::path> fileSet(const fs::path& file) {
    return {file, fs::path(file.string() + "-wal"), fs::path(file.string() + "-shm")};
}

void removeFiles(const fs::path& file) {
    for (const fs::path& p : fileSet(file)) ::unlink(p.c_str());
}

// Renames the file (and its side files) aside; the name it now has.
std::string setAside(const fs::path& file) {
    const std::string aside = file.string() + ".set-aside-" + stamp();
    ::rename(file.c_str(), aside.c_str());
    ::rename((file.string() + "-wal").c_str(), (aside + "-wal").c_str());
    ::rename((file.string() + "-shm").c_str(), (aside + "-shm").c_str());
    return aside;
}

std::string textOf(const Value& v) { return v.isString() ? v.stringValue() : std::string(); }

std::string bytesOf(const Value& v) {
    const platform::Bytes* b = v.bytes();
    if (b) return std::string(b->begin(), b->end());
    return textOf(v);
}

Value blob(const std::string& bytes) { return Value(platform::Bytes(bytes.begin(), bytes.end())); }

}  // namespace

fs::path SandboxState::defaultFolder() {
    const fs::path home = platform::AppHome::defaultRoot();
    return home.parent_path() / "pelmar-sandbox";
}

SandboxState::SandboxState(fs::path file, std::unique_ptr<platform::SqliteDatabase> db)
    : file_(std::move(file)), db_(std::move(db)) {}

SandboxState::~SandboxState() {
    std::lock_guard lock(mutex_);
    if (db_) db_->close();
}

std::unique_ptr<SandboxState> SandboxState::open(const fs::path& folder, bool fresh,
                                                 std::vector<std::string>& notices) {
    std::string why;
    if (!ownFolder(folder, why)) {
        notices.push_back("sandbox state: " + why + "; nothing is kept across a restart");
        return nullptr;
    }
    const fs::path file = folder / kFileName;
    if (fresh) removeFiles(file);
    // The file itself must be a regular file of ours: anything else is set aside unread.
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        notices.push_back("sandbox state: " + file.string() +
                          " is not a file of this user; set aside as " + setAside(file) +
                          ", starting fresh");
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = std::make_unique<platform::SqliteDatabase>(file.string());
        std::string problem;
        if (!db->open()) {
            problem = "is damaged or no database (" + db->lastErrorMessage() + ")";
        } else {
            db->setShouldCacheStatements(true);
            auto check = db->executeQuery("PRAGMA quick_check");
            const auto version = db->intForQuery("PRAGMA user_version", "user_version");
            const auto tables =
                db->intForQuery("SELECT count(*) AS n FROM sqlite_master", "n");
            if (!check || check->empty() || textOf((*check)[0]["quick_check"]) != "ok") {
                problem = "is damaged (" +
                          (check && !check->empty() ? textOf((*check)[0]["quick_check"])
                                                    : db->lastErrorMessage()) +
                          ")";
            } else if (!version || !tables) {
                problem = "cannot be read (" + db->lastErrorMessage() + ")";
            } else if (*version == 0 && *tables == 0) {
                // A new file: the layout of this version.
                bool made = db->executeUpdate("BEGIN");
                for (const char* sql : kSchema) made = made && db->executeUpdate(sql);
                made = made &&
                       db->executeUpdate("PRAGMA user_version = " + std::to_string(kVersion)) &&
                       db->executeUpdate("COMMIT");
                if (!made) problem = "cannot be written (" + db->lastErrorMessage() + ")";
            } else if (*version != kVersion) {
                problem = "was written by another version (" + std::to_string(*version) +
                          ", this one reads " + std::to_string(kVersion) + ")";
            }
        }
        if (problem.empty()) {
            std::unique_ptr<SandboxState> state(new SandboxState(file, std::move(db)));
            if (state->load()) return state;
            problem = "is damaged";
            state->db_->close();
        } else {
            db->close();
        }
        if (attempt == 1) break;
        notices.push_back("sandbox state: " + file.string() + " " + problem + "; set aside as " +
                          setAside(file) + ", starting fresh");
    }
    notices.push_back("sandbox state: cannot keep anything in " + file.string() +
                      "; nothing is kept across a restart");
    return nullptr;
}

bool SandboxState::load() {
    auto messages = db_->executeQuery(
        "SELECT is_group, first, second, msg_id, sender, date, type, content FROM messages "
        "ORDER BY seq");
    auto groups = db_->executeQuery("SELECT record FROM groups ORDER BY id");
    auto pictures = db_->executeQuery(
        "SELECT owner, token, bytes FROM pictures ORDER BY owner != 0, seq");
    auto sessions = db_->executeQuery("SELECT user_id, client_digest FROM sessions ORDER BY seq");
    auto files = db_->executeQuery("SELECT kind, id, bytes FROM portal_files ORDER BY seq");
    if (!messages || !groups || !pictures || !sessions || !files) return false;
    for (const Value& row : *messages) {
        standin::StandInChatHistory::Kept kept;
        kept.chat = row["is_group"].intValue() != 0
                        ? standin::StandInChatHistory::Chat::ofGroup(textOf(row["first"]))
                        : standin::StandInChatHistory::Chat::between(textOf(row["first"]),
                                                                     textOf(row["second"]));
        kept.message.msgID = static_cast<std::int32_t>(row["msg_id"].intValue());
        kept.message.senderID = textOf(row["sender"]);
        kept.message.date = static_cast<std::int32_t>(row["date"].intValue());
        kept.message.type = static_cast<std::uint8_t>(row["type"].intValue());
        if (const platform::Bytes* b = row["content"].bytes()) kept.message.content = *b;
        messages_.push_back(std::move(kept));
    }
    for (const Value& row : *groups) {
        auto record = Value::fromJSON(textOf(row["record"]));
        if (!record || !record->isDictionary()) return false;
        groups_.push_back(std::move(*record));
    }
    for (const Value& row : *pictures)
        pictures_.push_back({static_cast<std::int32_t>(row["owner"].intValue()),
                             textOf(row["token"]), bytesOf(row["bytes"])});
    for (const Value& row : *sessions)
        sessions_.push_back(
            {static_cast<std::int32_t>(row["user_id"].intValue()), textOf(row["client_digest"])});
    for (const Value& row : *files)
        portalFiles_.push_back({textOf(row["kind"]), textOf(row["id"]), bytesOf(row["bytes"])});
    return true;
}

void SandboxState::releaseLoaded() {
    std::lock_guard lock(mutex_);
    messages_ = {};
    groups_ = {};
    pictures_ = {};
    sessions_ = {};
    portalFiles_ = {};
}

bool SandboxState::write(
    const std::vector<std::pair<const char*, std::vector<Value>>>& steps) {
    bool ok = db_->executeUpdate("BEGIN IMMEDIATE");
    for (const auto& [sql, arguments] : steps) ok = ok && db_->executeUpdate(sql, arguments);
    ok = ok && db_->executeUpdate("COMMIT");
    if (!ok) {
        const std::string error = db_->lastErrorMessage();
        db_->executeUpdate("ROLLBACK");
        if (!failureLogged_) {
            failureLogged_ = true;
            platform::log("sandbox state: cannot write " + file_.string() + ": " + error);
        }
    }
    return ok;
}

void SandboxState::keepMessage(const standin::StandInChatHistory::Chat& chat,
                               const standin::StandInHistoryMessage& message,
                               std::size_t maxPerChat) {
    const Value group(chat.group ? 1 : 0);
    std::lock_guard lock(mutex_);
    write({{"INSERT INTO messages (is_group, first, second, msg_id, sender, date, type, content)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {group, chat.first, chat.second, message.msgID, message.senderID, message.date,
             static_cast<int>(message.type), Value(message.content)}},
           // The chat's newest maxPerChat stay.
           {"DELETE FROM messages WHERE is_group = ? AND first = ? AND second = ? AND seq <="
            " (SELECT seq FROM messages WHERE is_group = ? AND first = ? AND second = ?"
            " ORDER BY seq DESC LIMIT 1 OFFSET ?)",
            {group, chat.first, chat.second, group, chat.first, chat.second,
             static_cast<std::int64_t>(maxPerChat)}}});
}

void SandboxState::forgetChat(const standin::StandInChatHistory::Chat& chat) {
    std::lock_guard lock(mutex_);
    write({{"DELETE FROM messages WHERE is_group = ? AND first = ? AND second = ?",
            {Value(chat.group ? 1 : 0), chat.first, chat.second}}});
}

void SandboxState::keepGroup(std::int32_t groupID, const Value& record) {
    std::lock_guard lock(mutex_);
    write({{"INSERT OR REPLACE INTO groups (id, record) VALUES (?, ?)",
            {groupID, record.toJSON()}}});
}

void SandboxState::keepUpload(const std::string& token, const std::string& bytes,
                              std::size_t maxUploads) {
    std::lock_guard lock(mutex_);
    write({{"INSERT INTO pictures (owner, token, bytes) VALUES (0, ?, ?)", {token, blob(bytes)}},
           {"DELETE FROM pictures WHERE owner = 0 AND seq <= (SELECT seq FROM pictures"
            " WHERE owner = 0 ORDER BY seq DESC LIMIT 1 OFFSET ?)",
            {static_cast<std::int64_t>(maxUploads)}}});
}

void SandboxState::keepPortrait(std::int32_t userID, const std::string& token,
                                const std::string& bytes) {
    std::lock_guard lock(mutex_);
    write({{"DELETE FROM pictures WHERE owner = ?", {userID}},
           {"INSERT INTO pictures (owner, token, bytes) VALUES (?, ?, ?)",
            {userID, token, blob(bytes)}}});
}

void SandboxState::keepSession(std::int32_t userID, const std::string& clientDigest,
                               std::size_t maxSessions) {
    std::lock_guard lock(mutex_);
    write({{"INSERT INTO sessions (user_id, client_digest) VALUES (?, ?)", {userID, clientDigest}},
           {"DELETE FROM sessions WHERE user_id = ? AND seq <= (SELECT seq FROM sessions"
            " WHERE user_id = ? ORDER BY seq DESC LIMIT 1 OFFSET ?)",
            {userID, userID, static_cast<std::int64_t>(maxSessions)}}});
}

void SandboxState::keepPortalFile(const std::string& kind, const std::string& id,
                                  const std::string& bytes) {
    std::lock_guard lock(mutex_);
    // A voice file grows chunk by chunk: each chunk rewrites it in its place.
    write({{"INSERT INTO portal_files (kind, id, bytes) VALUES (?, ?, ?)"
            " ON CONFLICT (kind, id) DO UPDATE SET bytes = excluded.bytes",
            {kind, id, blob(bytes)}}});
}

void SandboxState::forgetPortalFile(const std::string& kind, const std::string& id) {
    std::lock_guard lock(mutex_);
    write({{"DELETE FROM portal_files WHERE kind = ? AND id = ?", {kind, id}}});
}

}  // namespace testing
