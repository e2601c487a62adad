#pragma once
// TpvStatementCache: the prepared statements of one database handle, kept for reuse by their
// SQL text. The caches run the same few dozen fixed statements over and over (one upsert per
// row of a reply's list); preparing costs more than binding and stepping, so a statement is
// prepared once and handed out again after it was given back.
//
// statement() hands out an idle statement of the same SQL, or prepares a new one (a failure is
// logged as any TpvStatement's and that statement is never cached). When the TpvStatement is
// destroyed its statement comes back reset with its bindings cleared, exactly as a freshly
// prepared one would be, and waits for the next caller. A few idle statements are kept per
// SQL and a bounded number of texts, so a caller's unusual SQL cannot make the cache grow
// without end.
//
// close() finalizes the idle statements (before the handle is closed); statements still out
// are finalized when they come back. Guarded by a mutex, though the database is used on the
// main thread only.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tpvlib {

class TpvStatement;

class TpvStatementCache : public std::enable_shared_from_this<TpvStatementCache> {
  public:
    static constexpr std::size_t kIdlePerSql = 2;
    static constexpr std::size_t kMaxTexts = 128;

    static std::shared_ptr<TpvStatementCache> create(sqlite3* db);
    ~TpvStatementCache();
    TpvStatementCache(const TpvStatementCache&) = delete;
    TpvStatementCache& operator=(const TpvStatementCache&) = delete;

    // A statement of sql on the handle, ready to bind and step; never null.
    std::unique_ptr<TpvStatement> statement(const char* sql);
    // Takes a statement back (already reset and cleared); finalizes it once closed or full.
    void giveBack(std::string sql, sqlite3_stmt* stmt);
    void close();

    // Idle statements held now (for tests).
    std::size_t idleCount() const;

  private:
    explicit TpvStatementCache(sqlite3* db) : db_(db) {}

    mutable std::mutex mutex_;
    sqlite3* db_;
    bool closed_ = false;
    std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> idle_;
};

}  // namespace tpvlib
