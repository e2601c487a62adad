#include "tpvlib/Utilities/DB/TpvDBConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/DB/TpvStatementCache.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace tpvlib {

namespace {

struct TableSchema {
    const char* name;
    // Column list as it stands between the parentheses of the creation statement. Declared
    // types are kept exactly as the caches were written against ("long", "float", "int", "blob"
    // included): they decide each column's affinity, and the readers go by column position.
    const char* columns;
};

// Creation order. A single integer key declared "integer PRIMARY KEY" is the row id itself.
constexpr TableSchema kSchema[] = {
    {"images", "url TEXT PRIMARY KEY, image BLOB, updated_at double"},
    {"chats",
     "uuid TEXT PRIMARY KEY, type integer, isRoomMsg integer, data double, text TEXT, "
     "messageObject blob, isPrivate integer, senderID TEXT, receiverID text, groupID text, "
     "insertData double, isRead integer, isListened integer"},
    {"chatsImage",
     "uuid TEXT PRIMARY KEY, resPath TEXT, resURL TEXT, thumbData blob, thumbDataSize long"},
    {"chatsVoice", "uuid TEXT PRIMARY KEY, resPath TEXT, resID TEXT, duration long"},
    {"user",
     "userId integer PRIMARY KEY, portraitName TEXT, chName TEXT, enName TEXT, company TEXT, "
     "department TEXT, position TEXT, city TEXT, address TEXT, phone TEXT, weixin TEXT, "
     "email TEXT, firstChar TEXT, isActivation integer, isFriend integer, timestamp long, "
     "isDelete integer"},
    {"userProfile",
     "userId integer, groupId integer, displayIndex integer, propName TEXT, propValue TEXT, "
     "isFriend integer, isDelete integer, PRIMARY KEY (userId, groupId, displayIndex)"},
    {"courseInfo",
     "trainingCourseID integer PRIMARY KEY, trainingCourseTitle TEXT, "
     "trainingCourseIntroduction TEXT, chapterNumber integer, completedChapterNumber integer, "
     "timestamp double, isMyCourse integer, isDelete integer"},
    {"courseListInfo",
     "courseID integer PRIMARY KEY, courseTitle TEXT, courseType integer, chapterNumber integer, "
     "isMyCourse integer default 0, categoryID integer"},
    {"chapterListInfo",
     "chapterID integer PRIMARY KEY, courseID integer, chapterTitle TEXT, chapterFileURL TEXT, "
     "chapterCompletion TEXT, percentage float, isDownloaded integer, isDelete integer, "
     "downloadedSize double default 0, fileSize double default 0"},
    {"businessCategoryInfo",
     "param1 integer PRIMARY KEY, param2 TEXT, param3 TEXT, param4 TEXT, param5 TEXT, "
     "param6 TEXT, param7 TEXT, param8 TEXT, param9 TEXT, param10 TEXT, param11 TEXT, "
     "param12 TEXT, param13 TEXT, param14 TEXT, param15 TEXT, param16 TEXT, param17 TEXT, "
     "param18 TEXT, param19 TEXT, param20 TEXT, timestamp double, isDelete integer"},
    {"businessDetailInfo",
     "categoryID integer, parentID integer, timestamp double, param1 TEXT, param2 TEXT, "
     "param3 TEXT, param4 TEXT, param5 TEXT, param6 TEXT, param7 TEXT, param8 TEXT, "
     "param9 TEXT, param10 TEXT, isDelete int, "
     "PRIMARY KEY (categoryID, parentID, param1, param2)"},
    {"businessDetailImages",
     "imageID integer, projectId integer, timestamp double, imageURL TEXT, sortOrder integer, "
     "target TEXT, title TEXT, isDelete int, PRIMARY KEY (imageID, projectId)"},
    {"infoScrollWallImages",
     "imageID integer PRIMARY KEY, imageURL TEXT, sortOrder integer, target TEXT, title TEXT, "
     "timestamp double, isDelete int"},
    {"infoList",
     "informationID integer PRIMARY KEY, title TEXT, lastUpdateTime TEXT, clientID integer, "
     "zipURL TEXT, htmlURL TEXT, sortOrder integer, comment integer, reader integer, "
     "linkType integer, link TEXT, informationType integer, timestamp double, isDelete integer"},
    {"aloneMarketing",
     "param1 TEXT PRIMARY KEY, param2 TEXT, param3 TEXT, param4 TEXT, param5 TEXT, "
     "param6 TEXT, param7 TEXT, param8 TEXT, param9 TEXT, param10 TEXT, param11 TEXT, "
     "param12 TEXT, param13 TEXT, param14 TEXT, param15 TEXT, param16 TEXT, param17 TEXT, "
     "param18 TEXT, param19 TEXT, param20 TEXT, parentId TEXT, timestamp double, "
     "isDelete integer"},
    {"circleMarketingImage",
     "eventId integer, imageIndex integer, imageType integer, url TEXT, isDelete integer, "
     "PRIMARY KEY (eventId, url)"},
    {"circleMarketingApply",
     "eventId integer, applyId integer, applyResult TEXT, applyTitle TEXT, isDelete integer, "
     "PRIMARY KEY (eventId, applyId)"},
    {"circleMarketingInfo",
     "eventId integer PRIMARY KEY, applyCount integer, displayIndex integer, endTime double, "
     "endTimeStr TEXT, eventAddress TEXT, eventDescription TEXT, eventTitle TEXT, param1 TEXT, "
     "param2 TEXT, param3 TEXT, startTime double, startTimeStr TEXT, eventURL TEXT, "
     "eventType integer, applyCheck integer, zipUrl TEXT, applyStatus integer, "
     "timestamp double, isDelete integer"},
    {"communicateGroupList",
     "userId TEXT, canChat integer, canDelete integer, canInvite integer, canQuit integer, "
     "canViewLog integer, displayIndex integer, groupDescription TEXT, groupEmail TEXT, "
     "groupId integer, groupImage TEXT, groupName TEXT, groupPhone TEXT, groupType integer, "
     "groupWebsite TEXT, invitationPublicLevel integer, userCount integer, userStatus integer, "
     "auditNeededLevel integer, groupUserImageArray TEXT, groupUserIdArray TEXT, "
     "groupUserNameArray TEXT, timestamp double, isDelete integer, "
     "PRIMARY KEY (userId, groupId)"},
    {"commonTable", "commonKey TEXT PRIMARY KEY, commonValue TEXT"},
    {"bookList",
     "bookID integer PRIMARY KEY, bookImage TEXT, bookTitle TEXT, bookCategory TEXT, "
     "clientID integer, informationType integer, lastUpdateTime TEXT, commendReason TEXT, "
     "zipURL TEXT, sortOrder integer, reader integer, linkType integer, link TEXT, "
     "comment integer, title TEXT, timestamp double, isDelete integer"},
    {"orderList",
     "orderID TEXT PRIMARY KEY, orderCode TEXT, orderDate TEXT, statusDesc TEXT, "
     "status integer, totalAmount integer, totalQty integer, userName TEXT, vipLevel integer, "
     "timestamp double"},
    {"messageList",
     "messageId TEXT PRIMARY KEY, vipId TEXT, text TEXT, imageUrl TEXT, videoUrl TEXT, "
     "voiceUrl TEXT, title TEXT, oriUrl TEXT, timestamp double"},
    {"customer",
     "vipID TEXT PRIMARY KEY, openID TEXT, weixinID TEXT, headImageUrl TEXT, vipName TEXT, "
     "timestamp double"},
    {"message",
     "messageId TEXT PRIMARY KEY, vipId TEXT, materialTypeId integer, text TEXT, "
     "imageUrl TEXT, videoUrl TEXT, voiceUrl TEXT, oriUrl TEXT, createTime TEXT, "
     "lastUpdateTime TEXT, timestamp double, isMyMessage integer, senderId TEXT, "
     "receiverId TEXT, isRead integer, isListened integer"},
};

// Columns that files of earlier versions lack. A voice message's listened mark was kept in the
// read flag: the chat cache's voices marked read come over as heard (what the member saw), the
// customer-service messages never had one.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* declaration;
    const char* fill;  // run once, when the column is added; may be null
};
constexpr AddedColumn kAddedColumns[] = {
    {"chats", "isListened", "isListened integer",
     "UPDATE chats SET isListened = 1 WHERE type = 3 AND isRead = 1"},
    {"message", "isListened", "isListened integer", nullptr},
};

std::mutex& handleMutex() {
    static std::mutex mutex;
    return mutex;
}

sqlite3*& sharedDB() {
    static sqlite3* db = nullptr;
    return db;
}

// The prepared statements of the shared handle; made with it, closed before it.
std::shared_ptr<TpvStatementCache>& sharedStatements() {
    static std::shared_ptr<TpvStatementCache> cache;
    return cache;
}

// The name makes one file name inside Documents: a separator in a caller's name must not lead
// the file into another folder.
std::string fileNamePart(std::string_view text) {
    std::string part(text);
    for (char& c : part)
        if (c == '/' || c == '\0') c = '-';
    return part;
}

// The columns of a table in the file; empty when it cannot be read or does not exist.
std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
    std::vector<std::string> columns;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "PRAGMA table_info(\"" + table + "\")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return columns;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 1);
        if (name) columns.emplace_back(reinterpret_cast<const char*>(name));
    }
    sqlite3_finalize(statement);
    return columns;
}

// Brings a file written by an earlier version up to the current tables: each missing column is
// added, and filled, in one step, so that a file is never left with the column but without its
// values. Rows are never dropped.
void addMissingColumns(sqlite3* db) {
    if (!db) return;
    for (const AddedColumn& added : kAddedColumns) {
        const std::vector<std::string> columns = columnsOf(db, added.table);
        if (columns.empty()) continue;  // no such table here: nothing to bring up
        if (std::find(columns.begin(), columns.end(), added.column) != columns.end()) continue;
        std::string sql = std::string("SAVEPOINT addColumn; ALTER TABLE ") + added.table +
                          " ADD COLUMN " + added.declaration + ";";
        if (added.fill) sql += std::string(" ") + added.fill + ";";
        sql += " RELEASE addColumn;";
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            TPV_LOG("Failed to add column '%s' to '%s': %s", added.column, added.table,
                    error ? error : sqlite3_errmsg(db));
            sqlite3_exec(db, "ROLLBACK TO addColumn; RELEASE addColumn;", nullptr, nullptr,
                         nullptr);
        }
        sqlite3_free(error);
    }
}

void runOnSharedHandle(const char* sql) {
    sqlite3* db = TpvDBConnection::sharedHandle();
    if (db) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace

void TpvDBConnection::HandleCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::string TpvDBConnection::assembleBizDBPath(std::string_view dbName) {
    std::string fileName = fileNamePart(dbName) + "_" + kDefaultVersion + ".sqlite";
    return TpvCommonUtils::documentsDirectory() + "/" + fileName;
}

TpvDBConnection::Handle TpvDBConnection::doOpenDB(const std::string& path) {
    platform::SqliteDatabase::prepareFile(path);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // db may be null when even the handle could not be made.
        TPV_LOG("Failed to open db. Reason: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Write-ahead logging with synchronous=NORMAL: a committed transaction survives the
    // program being killed, without a sync of the disk at every commit.
    platform::SqliteDatabase::useWriteAheadLog(db);
    return Handle(db);
}

TpvDBConnection::Handle TpvDBConnection::openBizDatabase(std::string_view dbName) {
    return doOpenDB(assembleBizDBPath(dbName));
}

sqlite3* TpvDBConnection::prepareBizDB() {
    {
        std::lock_guard lock(handleMutex());
        if (!sharedDB()) {
            sharedDB() = openBizDatabase(kDatabaseName).release();
            if (sharedDB()) sharedStatements() = TpvStatementCache::create(sharedDB());
        }
    }
    bool chatsMade = false;
    // A file of an earlier version first gets the columns added since.
    addMissingColumns(sharedHandle());
    for (const TableSchema& table : kSchema) {
        std::string sql = createStatement(table.name);
        std::unique_ptr<TpvStatement> statement = statementWithQuery(sql.c_str());
        int rc = statement ? statement->step() : TpvStatement::kMisuse;
        if (rc != TpvStatement::kDone) TPV_LOG("Failed to create '%s' table.", table.name);
        if (rc == TpvStatement::kDone && std::string_view(table.name) == "chats") chatsMade = true;
    }
    // The chat cache is looked up by a message's date (is it stored already, was its voice
    // heard) and by group, newest first (a group's last message): indexes keep those lookups
    // from reading every stored message. They change no table, so older files open as before.
    // Only where the table is there; an index that cannot be made costs speed, nothing else.
    for (const char* sql : {"CREATE INDEX IF NOT EXISTS chatsByDate ON chats(data)",
                            "CREATE INDEX IF NOT EXISTS chatsByGroup ON chats(groupID, data)"}) {
        if (!chatsMade) break;
        if (std::unique_ptr<TpvStatement> statement = statementWithQuery(sql)) statement->step();
    }
    return sharedHandle();
}

void TpvDBConnection::closeDB() {
    commitTurnBatch();
    sqlite3* db = nullptr;
    std::shared_ptr<TpvStatementCache> statements;
    {
        std::lock_guard lock(handleMutex());
        db = sharedDB();
        sharedDB() = nullptr;
        statements.swap(sharedStatements());
    }
    if (statements) statements->close();
    // Statements still held elsewhere keep the file open until they are finalized.
    if (db) sqlite3_close_v2(db);
}

sqlite3* TpvDBConnection::sharedHandle() {
    std::lock_guard lock(handleMutex());
    return sharedDB();
}

std::unique_ptr<TpvStatement> TpvDBConnection::statementWithQuery(const char* sql) {
    std::shared_ptr<TpvStatementCache> statements;
    {
        std::lock_guard lock(handleMutex());
        if (!sharedDB()) return nullptr;
        statements = sharedStatements();
    }
    return statements->statement(sql);
}

namespace {

// The batch of the turn: open while the commit task posted for it waits (it holds the token).
struct TurnBatch {
    bool open = false;
    std::weak_ptr<int> commitTask;
};

TurnBatch& turnBatch() {
    static TurnBatch batch;
    return batch;
}

}  // namespace

void TpvDBConnection::batchWritesUntilTurnEnds() {
    if (!platform::RunLoop::isMainThread()) return;
    sqlite3* db = sharedHandle();
    if (!db) return;
    TurnBatch& batch = turnBatch();
    if (batch.open) {
        // Still open with its commit to come: the writes join it.
        if (!sqlite3_get_autocommit(db) && !batch.commitTask.expired()) return;
        // Committed by someone else, or its commit task was dropped unrun.
        commitTurnBatch();
    }
    if (!sqlite3_get_autocommit(db)) return;  // inside someone else's transaction
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    batch.open = true;
    auto token = std::make_shared<int>(0);
    batch.commitTask = token;
    platform::dispatch::mainQueue()->async([token] { commitTurnBatch(); });
}

void TpvDBConnection::commitTurnBatch() {
    TurnBatch& batch = turnBatch();
    if (!batch.open) return;
    batch.open = false;
    batch.commitTask.reset();
    sqlite3* db = sharedHandle();
    if (!db || sqlite3_get_autocommit(db)) return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        TPV_LOG("The received messages' writes could not be committed: %s", sqlite3_errmsg(db));
}

void TpvDBConnection::beginTransaction() {
    commitTurnBatch();
    runOnSharedHandle("BEGIN");
}

void TpvDBConnection::commitTransaction() { runOnSharedHandle("COMMIT"); }

const std::vector<std::string>& TpvDBConnection::tableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const TableSchema& table : kSchema) list.emplace_back(table.name);
        return list;
    }();
    return names;
}

std::string TpvDBConnection::createStatement(std::string_view table) {
    for (const TableSchema& schema : kSchema) {
        if (table == schema.name)
            return std::string("create table if not exists ") + schema.name + " (" +
                   schema.columns + ")";
    }
    return {};
}

}  // namespace tpvlib
