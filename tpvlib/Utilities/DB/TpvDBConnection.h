#pragma once
// TpvDBConnection: the application's one SQLite database, the offline cache that outlives the
// process. It owns the one connection handle, creates the schema, makes statements on the
// handle for every cache, and closes the file at termination. It has no instances.
//
// The file is Documents/<name>_<version>.sqlite, with the database name "PelmarDB" and the
// version text "1.1.9" of this release, so a release with another version opens a file of its
// own and never reads the one an earlier release left.
//
// The schema is a fixed list of 25 tables (tableNames(), in creation order). Tables are created
// "if not exists" and never altered; the caches read rows by column position, so column order
// is part of the file's format.
//
// Life of the handle: null at start, opened by the first prepareBizDB(), null again after
// closeDB(). While it is null statementWithQuery() gives nullptr, so every cache degrades to
// a no-op that reads empty values. Main thread only; nothing here locks beyond guarding the
// handle's pointer itself.
//
// Values reach the database only through bound statements; table names come only from the fixed
// schema list.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tpvlib {

class TpvStatement;

class TpvDBConnection {
  public:
    static constexpr const char* kDatabaseName = "PelmarDB";
    static constexpr const char* kDefaultVersion = "1.1.9";

    // Closes a handle this class opened for a caller (doOpenDB, openBizDatabase).
    struct HandleCloser {
        void operator()(sqlite3* db) const;
    };
    using Handle = std::unique_ptr<sqlite3, HandleCloser>;

    // Documents + "/" + "<name>_<version>.sqlite"; a "/" in the name or version becomes "-", so
    // the file always lies in Documents itself.
    static std::string assembleBizDBPath(std::string_view dbName);
    // Opens the file at path, creating it when absent. On failure: the debug-log entry "Failed
    // to open db. Reason: <SQLite's message>" and nullptr.
    static Handle doOpenDB(const std::string& path);
    // doOpenDB(assembleBizDBPath(dbName)).
    static Handle openBizDatabase(std::string_view dbName);

    // Opens "PelmarDB" when the shared handle is null, then runs the creation statement of every
    // table in schema order (each failure logged as "Failed to create '<table>' table." and
    // skipped). Returns the shared handle, nullptr when the file could not be opened. The
    // handle stays owned here.
    static sqlite3* prepareBizDB();
    // Closes the shared handle, if any, and forgets it.
    static void closeDB();
    // The shared handle, nullptr when none is open.
    static sqlite3* sharedHandle();

    // A statement on the shared handle, nullptr while there is none. The caller owns it for
    // the length of its operation; it comes from the handle's statement cache and goes back
    // there when destroyed (prepared once per SQL text, not once per call).
    static std::unique_ptr<TpvStatement> statementWithQuery(const char* sql);

    // "BEGIN" and "COMMIT" on the shared handle; their outcome is not looked at. A batch of
    // the turn (below) is committed before the BEGIN.
    static void beginTransaction();
    static void commitTransaction();

    // The main thread's writes from now to the end of the run loop's turn go in one
    // transaction, committed by a task posted to the main queue (a burst of received messages
    // is stored with one commit rather than one each). Nothing happens off the main thread,
    // inside another transaction, or when one batch is open already. closeDB() and
    // beginTransaction() commit an open batch first; so does the next batch when the posted
    // task was dropped without running.
    static void batchWritesUntilTurnEnds();
    // Commits the open batch of the turn now, if there is one.
    static void commitTurnBatch();

    // The 25 tables in creation order.
    static const std::vector<std::string>& tableNames();
    // The creation statement of one schema table; empty for a name not in the schema.
    static std::string createStatement(std::string_view table);
};

}  // namespace tpvlib
