// The offline database keeps what a reply committed when the program dies right after: a child
// process takes a news reply into its context and the cache and commits, starts writing a
// second reply, and is killed (SIGKILL: no destructor, no close, no checkpoint) before that one
// commits. This process then opens the same file and finds every entry of the first reply and
// none of the second.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "DataStoreEntityTestSupport.h"
#include "platform/foundation/AppHome.h"

using namespace datastore;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;
namespace fs = std::filesystem;

namespace {

// A news list reply of the entries first .. first + count - 1.
platform::Bytes newsReply(int first, int count) {
    std::string s = R"({"code":"200","description":"ok","timestamp":1386466867123,)"
                    R"("content":{"total":)" +
                    std::to_string(count) + R"(,"list1":[)";
    for (int i = first; i < first + count; ++i) {
        if (i != first) s += ",";
        s += R"({"param1":")" + std::to_string(i) + R"(","param6":"2013-12-08 09:41:07",)" +
             R"("param11":"第)" + std::to_string(i) + R"(期：协会年会 annual meeting"})";
    }
    s += "]}}";
    return platform::Bytes(s.begin(), s.end());
}

// The reply taken in as the news screen takes it: parsed into a fresh context, then its
// entries written to the cache. False when the reply was not taken in whole.
bool takeIn(const platform::Bytes& reply, std::size_t expected) {
    auto context = platform::ManagedObjectContext::create();
    if (JSONParser::parserResponseJsonData(reply, LOAD_INFORMATION_TY, context, nullptr,
                                           "http://127.0.0.1/news") != 200)
        return false;
    PelmarDBManager::List<InformationList> items;
    for (auto& o : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(
             context, InformationList::kEntityName, std::nullopt))
        items.push_back(std::static_pointer_cast<InformationList>(o));
    if (items.size() != expected) return false;
    PelmarDBManager::instance().upinsertInfomationInfo(items, 1386466867.123);
    return true;
}

class DataStoreCrashSurvivalTest : public datastore_test::EntityTest {};

TEST_F(DataStoreCrashSurvivalTest, CommittedReplySurvivesTheProgramBeingKilled) {
    constexpr int kCommitted = 40, kUnfinished = 25;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child: no test macros, its outcome is how it ends.
        ::close(ready[0]);
        if (!TpvDBConnection::prepareBizDB()) ::_exit(3);
        TpvDBConnection::beginTransaction();
        if (!takeIn(newsReply(1, kCommitted), kCommitted)) ::_exit(4);
        TpvDBConnection::commitTransaction();
        TpvDBConnection::beginTransaction();
        if (!takeIn(newsReply(1000, kUnfinished), kUnfinished)) ::_exit(5);
        // Killed inside the second transaction, with the database still open.
        char done = 'x';
        if (::write(ready[1], &done, 1) != 1) ::_exit(6);
        ::kill(::getpid(), SIGKILL);
        ::_exit(7);
    }
    ::close(ready[1]);
    char done = 0;
    ssize_t got = ::read(ready[0], &done, 1);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself, status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ASSERT_EQ(got, 1);

    // The commit is in the write-ahead log the child left, not yet in the database file.
    const fs::path file = TpvDBConnection::assembleBizDBPath(TpvDBConnection::kDatabaseName);
    std::error_code ec;
    EXPECT_GT(fs::file_size(file.string() + "-wal", ec), 0u) << ec.message();

    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    auto context = platform::ManagedObjectContext::create();
    ASSERT_EQ(OffLineDBCacheManager::handleInformationListDB(0, 500, context), 200);
    std::set<int> ids;
    for (auto& o : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(
             context, InformationList::kEntityName, std::nullopt))
        ids.insert(std::static_pointer_cast<InformationList>(o)->informationID());
    std::set<int> committed;
    for (int i = 1; i <= kCommitted; ++i) committed.insert(i);
    EXPECT_EQ(ids, committed);

    // The level that keeps a commit across the program's death without a sync per commit.
    auto mode = TpvDBConnection::statementWithQuery("PRAGMA journal_mode");
    ASSERT_EQ(mode->step(), TpvStatement::kRow);
    EXPECT_EQ(mode->getString(0), "wal");
    auto sync = TpvDBConnection::statementWithQuery("PRAGMA synchronous");
    ASSERT_EQ(sync->step(), TpvStatement::kRow);
    EXPECT_EQ(sync->getInt32(0), 1);  // NORMAL
}

}  // namespace
