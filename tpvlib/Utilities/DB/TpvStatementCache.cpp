#include "tpvlib/Utilities/DB/TpvStatementCache.h"

#include <sqlite3.h>

#include <string_view>

#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace tpvlib {

std::shared_ptr<TpvStatementCache> TpvStatementCache::create(sqlite3* db) {
    return std::shared_ptr<TpvStatementCache>(new TpvStatementCache(db));
}

TpvStatementCache::~TpvStatementCache() { close(); }

std::unique_ptr<TpvStatement> TpvStatementCache::statement(const char* sql) {
    std::string_view text = sql ? sql : "";
    sqlite3_stmt* reused = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            auto it = idle_.find(text);
            if (it != idle_.end() && !it->second.empty()) {
                reused = it->second.back();
                it->second.pop_back();
            }
        }
    }
    if (reused)
        return std::unique_ptr<TpvStatement>(
            new TpvStatement(reused, shared_from_this(), std::string(text)));
    auto fresh = std::make_unique<TpvStatement>(db_, sql);
    if (fresh->isPrepared()) {
        fresh->cache_ = shared_from_this();
        fresh->sql_ = std::string(text);
    }
    return fresh;
}

void TpvStatementCache::giveBack(std::string sql, sqlite3_stmt* stmt) {
    if (!stmt) return;
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            auto it = idle_.find(sql);
            if (it == idle_.end() && idle_.size() < kMaxTexts)
                it = idle_.emplace(std::move(sql), std::vector<sqlite3_stmt*>{}).first;
            if (it != idle_.end() && it->second.size() < kIdlePerSql) {
                it->second.push_back(stmt);
                return;
            }
        }
    }
    sqlite3_finalize(stmt);
}

void TpvStatementCache::close() {
    std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> idle;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        idle.swap(idle_);
    }
    for (auto& [sql, statements] : idle)
        for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
}

std::size_t TpvStatementCache::idleCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [sql, statements] : idle_) n += statements.size();
    return n;
}

}  // namespace tpvlib
