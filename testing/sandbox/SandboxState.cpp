#include "testing/sandbox/SandboxState.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    " id TEXT NOT NULL, owner TEXT NOT NULL, bytes BLOB NOT NULL, UNIQUE (kind, id))",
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

namespace {

// What opening the file found, when it could not be used.
struct Finding {
    enum Kind { Usable, Damaged, Unusable } kind = Usable;
    std::string what;
};

// Whether SQLite's message says the file is no database or a damaged one (its own texts for
// those results), rather than that it could not be opened or read.
bool saysDamaged(const std::string& message) {
    return message == sqlite3_errstr(SQLITE_NOTADB) || message == sqlite3_errstr(SQLITE_CORRUPT);
}

// The file and its side files as they lie, before SQLite opens them: a side file that is a link
// or another account's is not followed (SQLite would write where it points), and a file that
// cannot be opened for reading and writing is not taken for a damaged one.
Finding lookAtFiles(const fs::path& file) {
    for (const char* side : {"-wal", "-shm"}) {
        const fs::path path = file.string() + side;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode))
            return {Finding::Unusable, "has a side file that is a link (" + path.string() + ")"};
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return {Finding::Unusable,
                    "has a side file that is not a file of this user (" + path.string() + ")"};
    }
    for (const char* side : {"", "-wal", "-shm"}) {
        const fs::path path = file.string() + side;
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        if (errno == ENOENT) continue;
        const int error = errno;
        struct stat st {};
        std::string mode;
        if (::lstat(path.c_str(), &st) == 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(st.st_mode & 0777));
            mode = ", mode " + std::string(text);
        }
        return {Finding::Unusable, "cannot be opened (" + path.filename().string() + ": " +
                                       std::strerror(error) + mode + ")"};
    }
    return {};
}

// The state in an open database: usable (made when new), or what is wrong with it.
Finding lookAtDatabase(platform::SqliteDatabase& db) {
    auto check = db.executeQuery("PRAGMA quick_check");
    if (!check) {
        const std::string error = db.lastErrorMessage();
        return {saysDamaged(error) ? Finding::Damaged : Finding::Unusable,
                saysDamaged(error) ? "is damaged (" + error + ")"
                                   : "cannot be read (" + error + ")"};
    }
    if (check->empty() || textOf((*check)[0]["quick_check"]) != "ok")
        return {Finding::Damaged,
                "is damaged (" + (check->empty() ? std::string("no answer to a check")
                                                 : textOf((*check)[0]["quick_check"])) +
                    ")"};
    const auto version = db.intForQuery("PRAGMA user_version", "user_version");
    const auto tables = db.intForQuery("SELECT count(*) AS n FROM sqlite_master", "n");
    if (!version || !tables)
        return {Finding::Unusable, "cannot be read (" + db.lastErrorMessage() + ")"};
    if (*version == 0 && *tables == 0) {
        // A new file: the layout of this version.
        bool made = db.executeUpdate("BEGIN");
        for (const char* sql : kSchema) made = made && db.executeUpdate(sql);
        made = made &&
               db.executeUpdate("PRAGMA user_version = " +
                                std::to_string(SandboxState::kVersion)) &&
               db.executeUpdate("COMMIT");
        if (!made) {
            const std::string error = db.lastErrorMessage();
            db.executeUpdate("ROLLBACK");
            return {Finding::Unusable, "cannot be written (" + error + ")"};
        }
    } else if (*version != SandboxState::kVersion) {
        return {Finding::Damaged, "was written by another version (" + std::to_string(*version) +
                                      ", this one reads " +
                                      std::to_string(SandboxState::kVersion) + ")"};
    }
    return {};
}

// The ports file: a line "name port" a server. Anything else in it is passed over.
SandboxState::Ports readPorts(const fs::path& path) {
    SandboxState::Ports ports;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ports;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_size < 4096) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space == 0) continue;
        char* rest = nullptr;
        const unsigned long port = std::strtoul(line.c_str() + space + 1, &rest, 10);
        if (rest == line.c_str() + space + 1 || *rest != '\0' || port == 0 || port > 65535)
            continue;
        ports[line.substr(0, space)] = static_cast<std::uint16_t>(port);
    }
    return ports;
}

}  // namespace

SandboxState::Ports SandboxState::portsKeptIn(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    return readPorts(folder / kPortsFileName);
}

std::unique_ptr<SandboxState> SandboxState::open(const fs::path& folder, bool fresh,
                                                 std::vector<std::string>& notices,
                                                 std::uint64_t sizeLimit) {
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
        Finding found = lookAtFiles(file);
        std::unique_ptr<platform::SqliteDatabase> db;
        if (found.kind == Finding::Usable) {
            db = std::make_unique<platform::SqliteDatabase>(file.string());
            if (!db->open()) {
                const std::string error = db->lastErrorMessage();
                found = saysDamaged(error)
                            ? Finding{Finding::Damaged, "is damaged or no database (" + error + ")"}
                            : Finding{Finding::Unusable, "cannot be opened (" + error + ")"};
            } else {
                db->setShouldCacheStatements(true);
                found = lookAtDatabase(*db);
            }
        }
        if (found.kind == Finding::Usable) {
            if (sizeLimit > 0) {
                const auto pageSize = db->intForQuery("PRAGMA page_size", "page_size");
                const std::uint64_t page = pageSize && *pageSize > 0 ? *pageSize : 4096;
                db->executeUpdate("PRAGMA max_page_count = " +
                                  std::to_string(std::max<std::uint64_t>(1, sizeLimit / page)));
            }
            std::unique_ptr<SandboxState> state(new SandboxState(file, std::move(db)));
            if (state->load()) {
                state->lastPorts_ = readPorts(folder / kPortsFileName);
                return state;
            }
            found = {Finding::Damaged, "is damaged"};
            db = std::move(state->db_);
        }
        if (db) db->close();
        if (found.kind == Finding::Unusable) {
            // Whole, perhaps, but not ours to use: nothing is moved or changed.
            notices.push_back("sandbox state: " + file.string() + " " + found.what +
                              "; it is left as it is and nothing is kept across a restart");
            return nullptr;
        }
        if (attempt == 1) break;
        notices.push_back("sandbox state: " + file.string() + " " + found.what +
                          "; set aside as " + setAside(file) + ", starting fresh");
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
    auto files =
        db_->executeQuery("SELECT kind, id, owner, bytes FROM portal_files ORDER BY seq");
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
        portalFiles_.push_back({textOf(row["kind"]), textOf(row["id"]), textOf(row["owner"]),
                                bytesOf(row["bytes"])});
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
    const std::string& what, const std::vector<std::pair<const char*, std::vector<Value>>>& steps,
    bool asked) {
    bool ok = !diskFull_ && db_->executeUpdate("BEGIN IMMEDIATE");
    for (const auto& [sql, arguments] : steps) ok = ok && db_->executeUpdate(sql, arguments);
    ok = ok && db_->executeUpdate("COMMIT");
    if (!ok) {
        const std::string error = diskFull_ ? sqlite3_errstr(SQLITE_FULL) : db_->lastErrorMessage();
        if (!diskFull_) db_->executeUpdate("ROLLBACK");
        // Each time: the member trying the app sees why what he just did failed.
        platform::log("sandbox state: cannot keep " + what + " in " + file_.string() + ": " +
                      error +
                      (asked ? "; the request was answered as failed" : "; the file keeps it"));
    }
    return ok;
}

void SandboxState::setDiskFull(bool full) {
    std::lock_guard lock(mutex_);
    diskFull_ = full;
}

bool SandboxState::keepMessage(const standin::StandInChatHistory::Chat& chat,
                               const standin::StandInHistoryMessage& message,
                               std::size_t maxPerChat) {
    const Value group(chat.group ? 1 : 0);
    std::lock_guard lock(mutex_);
    return write(
        chat.group ? "a message to group " + chat.first : std::string("a one-to-one message"),
        {{"INSERT INTO messages (is_group, first, second, msg_id, sender, date, type, content)"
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

bool SandboxState::forgetChat(const standin::StandInChatHistory::Chat& chat) {
    std::lock_guard lock(mutex_);
    return write("that an idle chat was forgotten",
                 {{"DELETE FROM messages WHERE is_group = ? AND first = ? AND second = ?",
                   {Value(chat.group ? 1 : 0), chat.first, chat.second}}},
                 false);
}

bool SandboxState::keepGroup(std::int32_t groupID, const Value& record) {
    std::lock_guard lock(mutex_);
    return write("a change of group " + std::to_string(groupID),
                 {{"INSERT OR REPLACE INTO groups (id, record) VALUES (?, ?)",
                   {groupID, record.toJSON()}}});
}

bool SandboxState::keepUpload(const std::string& token, const std::string& bytes,
                              std::size_t maxUploads) {
    std::lock_guard lock(mutex_);
    return write("an uploaded picture (" + std::to_string(bytes.size()) + " bytes)",
                 {{"INSERT INTO pictures (owner, token, bytes) VALUES (0, ?, ?)",
                   {token, blob(bytes)}},
                  {"DELETE FROM pictures WHERE owner = 0 AND seq <= (SELECT seq FROM pictures"
                   " WHERE owner = 0 ORDER BY seq DESC LIMIT 1 OFFSET ?)",
                   {static_cast<std::int64_t>(maxUploads)}}});
}

bool SandboxState::keepPortrait(std::int32_t userID, const std::string& token,
                                const std::string& bytes) {
    std::lock_guard lock(mutex_);
    return write("the portrait of member " + std::to_string(userID),
                 {{"DELETE FROM pictures WHERE owner = ?", {userID}},
                  {"INSERT INTO pictures (owner, token, bytes) VALUES (?, ?, ?)",
                   {userID, token, blob(bytes)}}});
}

bool SandboxState::keepSession(std::int32_t userID, const std::string& clientDigest,
                               std::size_t maxSessions) {
    std::lock_guard lock(mutex_);
    return write("a sign-in of member " + std::to_string(userID),
                 {{"INSERT INTO sessions (user_id, client_digest) VALUES (?, ?)",
                   {userID, clientDigest}},
                  {"DELETE FROM sessions WHERE user_id = ? AND seq <= (SELECT seq FROM sessions"
                   " WHERE user_id = ? ORDER BY seq DESC LIMIT 1 OFFSET ?)",
                   {userID, userID, static_cast<std::int64_t>(maxSessions)}}});
}

bool SandboxState::keepPortalFile(const std::string& kind, const std::string& id,
                                  const std::string& owner, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    // A voice file grows chunk by chunk: each chunk rewrites it in its place (its uploader
    // stays who he was).
    return write("a " + kind + " file sent to the messaging portal (" +
                     std::to_string(bytes.size()) + " bytes)",
                 {{"INSERT INTO portal_files (kind, id, owner, bytes) VALUES (?, ?, ?, ?)"
                   " ON CONFLICT (kind, id) DO UPDATE SET bytes = excluded.bytes",
                   {kind, id, owner, blob(bytes)}}});
}

bool SandboxState::forgetPortalFile(const std::string& kind, const std::string& id) {
    std::lock_guard lock(mutex_);
    return write("that an old " + kind + " file was forgotten",
                 {{"DELETE FROM portal_files WHERE kind = ? AND id = ?", {kind, id}}}, false);
}

bool SandboxState::keepPorts(const Ports& ports) {
    std::string text;
    for (const auto& [name, port] : ports) text += name + " " + std::to_string(port) + "\n";
    // Written whole beside the file and put in its place, so that a reader never finds half.
    const fs::path path = file_.parent_path() / kPortsFileName;
    const fs::path next = path.string() + ".new";
    ::unlink(next.c_str());
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          platform::kPrivateFileMode);
    bool ok = fd >= 0;
    int error = errno;
    errno = 0;
    if (ok && ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        error = errno ? errno : ENOSPC;
        ok = false;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(next.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(next.c_str());
        platform::log("sandbox state: cannot keep the ports in " + path.string() + ": " +
                      std::strerror(error) + "; the next start may take other ones");
    }
    return ok;
}

}  // namespace testing
