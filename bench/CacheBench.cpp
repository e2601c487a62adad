// The offline cache's writes and reads against the same SQL through sqlite3 directly, with the
// same transaction pattern: a few thousand courses, chat messages and customer-service
// messages stored and read back. Our path prepares each statement per call, binds through
// TpvStatement and reads into entities and records; the baseline prepares once and binds and
// steps the C API in a loop. Each store writes into its own real database file of the same
// schema.
//
// Batches run inside one transaction per batch (the way a reply's list is best written); the
// "per row" pair shows the store's own pattern, one commit per row, where the disk decides.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Cache/PelmarChatCache.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/QMessageObject.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Clock.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using namespace datastore;
using tpvlib::TpvDBConnection;

namespace {

constexpr int kRows = 3000;
constexpr int kPerRowCommits = 100;
// Each repetition of a write runs this long at least, so the checkpoints that fall into it
// (every few batches) average out.
constexpr double kWriteSeconds = 1.5;
const std::string kVip = "vip-7";
const std::string kMe = "10001";

// The app home with the offline database open, the entities of one list reply in a context,
// and a second database of the same schema for the plain C API.
struct Fixture {
    testing::TempAppHome home;
    std::shared_ptr<platform::ManagedObjectContext> context =
        platform::ManagedObjectContext::create();
    std::vector<std::shared_ptr<CourseList>> courses;
    std::vector<std::unique_ptr<vocen::VocenMessage>> chats;
    std::vector<std::shared_ptr<MessageList>> messages;
    sqlite3* plain = nullptr;

    Fixture() {
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        EntityModel::registerEntities();
        TpvDBConnection::prepareBizDB();
        MessageListCache::setUserIdSource([] { return std::optional<std::string>(kMe); });
        sqlite3_open((home.root() / "plain.sqlite").c_str(), &plain);
        // The store's own journal and sync level, so both sides commit alike.
        sqlite3_exec(plain, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(plain, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // The store's schema as its file has it: every table and index (the chat cache's
        // indexes by date and by group included), so both sides keep the same b-trees.
        sqlite3_stmt* schema = nullptr;
        sqlite3_prepare_v2(TpvDBConnection::sharedHandle(),
                           "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                           "AND type IN ('table', 'index') ORDER BY type DESC, rowid",
                           -1, &schema, nullptr);
        while (sqlite3_step(schema) == SQLITE_ROW)
            sqlite3_exec(plain, reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)),
                         nullptr, nullptr, nullptr);
        sqlite3_finalize(schema);
        for (int i = 0; i < kRows; ++i) {
            auto course = context->insert<CourseList>(CourseList::kEntityName);
            course->setCourseID(i + 1);
            course->setCourseName("课程 " + std::to_string(i) + ": selling to key accounts");
            course->setCourseType(i % 3);
            course->setChapterNumber(12);
            courses.push_back(course);

            auto chat = std::make_unique<vocen::VocenMessage>();
            chat->setType(vocen::VocenMessage::kTypeText);
            chat->setIsRoomMsg(true);
            chat->setDate(1386466867 + i);
            chat->setText("会议改到周五下午三点 " + std::to_string(i));
            chat->setSenderID(std::to_string(20000 + i % 50));
            chat->setReceiverID("g-12");
            chats.push_back(std::move(chat));

            auto m = context->insert<MessageList>(MessageList::kEntityName);
            m->setMessageId("m-" + std::to_string(i));
            m->setVipId(kVip);
            m->setMaterialTypeId(1);
            m->setText("您好，请问订单 " + std::to_string(i) + " 什么时候发货？");
            m->setCreateTime("2013-12-08 09:41:07");
            m->setLastUpdateTime("2013-12-08 09:41:08");
            m->setTimestamp(std::to_string(1386466867000LL + i * 1000LL));
            messages.push_back(m);
        }
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // kept to the end of the process with its files
    return *f;
}

// A statement prepared once and reused, the way a tight loop over the C API is written.
struct Plain {
    sqlite3_stmt* s = nullptr;
    Plain(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Plain() { sqlite3_finalize(s); }
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(s); }
    void reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    std::string column(int i) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return p ? std::string(p, sqlite3_column_bytes(s, i)) : std::string();
    }
};

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// ---- courses: look up the taken flag, then replace the row (the store's two statements)

void BM_CourseUpsert_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        TpvDBConnection::beginTransaction();
        PelmarDBManager::instance().upinsertCourses(f.courses, 0, 3);
        TpvDBConnection::commitTransaction();
    }
}
BENCHMARK(BM_CourseUpsert_Ours)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

void BM_CourseUpsert_Sqlite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        exec(f.plain, "BEGIN");
        Plain select(f.plain, "SELECT * FROM courseListInfo WHERE courseID = ? AND categoryID = ?");
        Plain replace(f.plain,
                      "REPLACE INTO courseListInfo(courseID, courseTitle, courseType, "
                      "chapterNumber, isMyCourse, categoryID) VALUES(?,?,?,?,?,?)");
        for (const auto& c : f.courses) {
            sqlite3_bind_int(select.s, 1, c->courseID());
            sqlite3_bind_int(select.s, 2, 3);
            bool taken = false;
            while (select.step() == SQLITE_ROW) taken = sqlite3_column_int(select.s, 4) == 1;
            select.reset();
            sqlite3_bind_int(replace.s, 1, c->courseID());
            replace.text(2, *c->courseName());
            sqlite3_bind_int(replace.s, 3, c->courseType());
            sqlite3_bind_int(replace.s, 4, c->chapterNumber());
            sqlite3_bind_int(replace.s, 5, taken ? 1 : 0);
            sqlite3_bind_int(replace.s, 6, 3);
            replace.step();
            replace.reset();
        }
        exec(f.plain, "COMMIT");
    }
}
BENCHMARK(BM_CourseUpsert_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

// ---- chat messages: one row each into chats

void BM_ChatInsert_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        TpvDBConnection::beginTransaction();
        for (const auto& m : f.chats) PelmarDBManager::instance().insertChatIntoDB(*m, "g-12", 0);
        TpvDBConnection::commitTransaction();
    }
}
BENCHMARK(BM_ChatInsert_Ours)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

void BM_ChatInsert_Sqlite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        exec(f.plain, "BEGIN");
        Plain insert(f.plain, PelmarChatCache::kInsertChat);
        for (const auto& m : f.chats) {
            insert.text(1, m->uuid());
            sqlite3_bind_int(insert.s, 2, m->type());
            sqlite3_bind_int(insert.s, 3, m->isRoomMsg() ? 1 : 0);
            sqlite3_bind_double(insert.s, 4, m->date());
            insert.text(5, *m->text());
            sqlite3_bind_int(insert.s, 7, m->isPrivate() ? 1 : 0);
            insert.text(8, *m->senderID());
            insert.text(9, *m->receiverID());
            insert.text(10, "g-12");
            sqlite3_bind_double(insert.s, 11, platform::Clock::now());
            sqlite3_bind_int(insert.s, 12, 0);
            insert.step();
            insert.reset();
        }
        exec(f.plain, "COMMIT");
    }
}
BENCHMARK(BM_ChatInsert_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

// ---- customer-service messages: the fourteen-column upsert

// The store's own statement: a message stored again keeps whether it was read and its voice
// heard.
const char* kUpsertMessage =
    "INSERT OR REPLACE INTO message (messageId, vipId, materialTypeId, text, imageUrl, "
    "videoUrl, voiceUrl, oriUrl, createTime, lastUpdateTime, timestamp, isMyMessage, "
    "senderId, receiverId, isRead, isListened) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
    "(SELECT isRead FROM message WHERE messageId = ?1),"
    "(SELECT isListened FROM message WHERE messageId = ?1))";

void plainMessages(Fixture& f, std::size_t count, bool oneTransaction) {
    if (oneTransaction) exec(f.plain, "BEGIN");
    Plain upsert(f.plain, kUpsertMessage);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& m = *f.messages[i];
        upsert.text(1, *m.messageId());
        upsert.text(2, *m.vipId());
        sqlite3_bind_int(upsert.s, 3, m.materialTypeId());
        upsert.text(4, *m.text());
        upsert.text(9, *m.createTime());
        upsert.text(10, *m.lastUpdateTime());
        sqlite3_bind_double(upsert.s, 11, m.doubleAttribute("timestamp") / 1000.0);
        sqlite3_bind_int(upsert.s, 12, 0);
        upsert.text(13, *m.vipId());
        upsert.text(14, kMe);
        upsert.step();
        upsert.reset();
    }
    if (oneTransaction) exec(f.plain, "COMMIT");
}

void BM_MessageUpsert_Ours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        TpvDBConnection::beginTransaction();
        PelmarDBManager::instance().upinsertMessage(f.messages);
        TpvDBConnection::commitTransaction();
    }
}
BENCHMARK(BM_MessageUpsert_Ours)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

void BM_MessageUpsert_Sqlite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) plainMessages(f, f.messages.size(), true);
}
BENCHMARK(BM_MessageUpsert_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

// The store's own pattern: no transaction, one commit (and sync) per row.
void BM_MessageUpsertPerRow_Ours(benchmark::State& state) {
    auto& f = fixture();
    std::vector<std::shared_ptr<MessageList>> some(f.messages.begin(),
                                                   f.messages.begin() + kPerRowCommits);
    for (auto _ : state) PelmarDBManager::instance().upinsertMessage(some);
}
BENCHMARK(BM_MessageUpsertPerRow_Ours)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

void BM_MessageUpsertPerRow_Sqlite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) plainMessages(f, kPerRowCommits, false);
}
BENCHMARK(BM_MessageUpsertPerRow_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(kWriteSeconds);

// ---- reads: a conversation into message objects, the taken courses into entities

void BM_MessageRead_Ours(benchmark::State& state) {
    auto& f = fixture();
    plainMessages(f, f.messages.size(), true);
    PelmarDBManager::instance().upinsertMessage(f.messages);
    MessageListCache cache;
    for (auto _ : state) {
        auto list = cache.getAllMessagesByVipId(kVip);
        if (list.size() != f.messages.size()) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_MessageRead_Ours)->Unit(benchmark::kMillisecond);

void BM_MessageRead_Sqlite(benchmark::State& state) {
    auto& f = fixture();
    plainMessages(f, f.messages.size(), true);
    for (auto _ : state) {
        // The same record the chat view gets, from the same row.
        std::vector<std::shared_ptr<QMessageObject>> list;
        Plain select(f.plain, "select * from message where vipId = ? order by timestamp asc");
        select.text(1, kVip);
        while (select.step() == SQLITE_ROW) {
            auto m = std::make_shared<QMessageObject>();
            m->setType(vocen::VocenMessage::kTypeText);
            m->setText(select.column(3));
            m->setDate(static_cast<std::int32_t>(sqlite3_column_double(select.s, 10)));
            m->setSenderID(select.column(12));
            m->setReceiverID(select.column(13));
            m->setIsRoomMsg(true);
            list.push_back(std::move(m));
        }
        if (list.size() != f.messages.size()) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_MessageRead_Sqlite)->Unit(benchmark::kMillisecond);

// The courses in both databases, whichever benchmark ran before, every one taken (the flag the
// read selects on). Both files are then checkpointed into their main database and their write-
// ahead logs emptied, so that every read finds the same pages in the same place: a read that
// had to look its pages up in a log the earlier writes left (of whatever length, until the next
// automatic checkpoint) took a different time from one run to the next.
void storeTakenCourses(Fixture& f) {
    TpvDBConnection::beginTransaction();
    PelmarDBManager::instance().upinsertCourses(f.courses, 0, 3);
    TpvDBConnection::commitTransaction();
    exec(TpvDBConnection::sharedHandle(), "UPDATE courseListInfo SET isMyCourse = 1");
    exec(f.plain, "BEGIN");
    Plain replace(f.plain,
                  "REPLACE INTO courseListInfo(courseID, courseTitle, courseType, chapterNumber, "
                  "isMyCourse, categoryID) VALUES(?,?,?,?,?,?)");
    for (const auto& c : f.courses) {
        sqlite3_bind_int(replace.s, 1, c->courseID());
        replace.text(2, *c->courseName());
        sqlite3_bind_int(replace.s, 3, c->courseType());
        sqlite3_bind_int(replace.s, 4, c->chapterNumber());
        sqlite3_bind_int(replace.s, 5, 1);
        sqlite3_bind_int(replace.s, 6, 3);
        replace.step();
        replace.reset();
    }
    exec(f.plain, "COMMIT");
    exec(TpvDBConnection::sharedHandle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    exec(f.plain, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// The store's read: the taken courses of a category into entities of a fresh context.
void readCoursesOurs(Fixture& f, benchmark::State& state) {
    auto context = platform::ManagedObjectContext::create();
    auto list = PelmarDBManager::instance().getMyCourseListInMOC(context, 3);
    if (list.size() != f.courses.size()) state.SkipWithError("rows missing");
    benchmark::DoNotOptimize(list);
}

// The same through sqlite3 directly, into the same entities.
void readCoursesPlain(Fixture& f, benchmark::State& state) {
    auto context = platform::ManagedObjectContext::create();
    std::vector<std::shared_ptr<CourseList>> list;
    Plain select(f.plain,
                 "SELECT * FROM courseListInfo WHERE categoryID = ? AND isMyCourse = 1 "
                 "ORDER BY courseID ASC");
    sqlite3_bind_int(select.s, 1, 3);
    while (select.step() == SQLITE_ROW) {
        auto c = context->insert<CourseList>(CourseList::kEntityName);
        c->setCourseID(sqlite3_column_int(select.s, 0));
        c->setCourseName(select.column(1));
        c->setCourseType(sqlite3_column_int(select.s, 2));
        c->setChapterNumber(sqlite3_column_int(select.s, 3));
        list.push_back(std::move(c));
    }
    if (list.size() != f.courses.size()) state.SkipWithError("rows missing");
    benchmark::DoNotOptimize(list);
}

// Each run reads for this long at least, after a warm-up.
constexpr double kReadSeconds = 1.0;
constexpr double kReadWarmUpSeconds = 0.2;

// Both reads by turns in one benchmark, each timed on its own (which goes first alternates), so
// that both meet the machine alike: measured in separate runs, a read of a few milliseconds
// took from one run to the next up to twice as long on a loaded machine, and the ratio of two
// runs swung with it. The counters are each side's time per read.
void BM_CourseRead(benchmark::State& state) {
    auto& f = fixture();
    storeTakenCourses(f);
    double ours = 0, plain = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == oursFirst;
            const auto start = std::chrono::steady_clock::now();
            if (oursNow)
                readCoursesOurs(f, state);
            else
                readCoursesPlain(f, state);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            (oursNow ? ours : plain) += took.count();
        }
        oursFirst = !oursFirst;
    }
    state.counters["ours"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["baseline"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CourseRead)
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(kReadWarmUpSeconds)
    ->MinTime(kReadSeconds);

}  // namespace

// The writes compare CPU time: both sides commit to a file, and the checkpoints' syncs wait on
// a disk the machine's other work writes to as well, which made real times of the same code
// differ by a fifth from one run to the next.
BENCH_TABLE_MAIN(bench::Table{
    {
        {"Cache", "3000 course upserts, one transaction", "BM_CourseUpsert_Ours",
         "BM_CourseUpsert_Sqlite", 1.5, true},
        {"Cache", "3000 chat inserts, one transaction", "BM_ChatInsert_Ours",
         "BM_ChatInsert_Sqlite", 1.5, true},
        {"Cache", "3000 message upserts, one transaction", "BM_MessageUpsert_Ours",
         "BM_MessageUpsert_Sqlite", 1.5, true},
        {"Cache", "100 message upserts, a commit per row", "BM_MessageUpsertPerRow_Ours",
         "BM_MessageUpsertPerRow_Sqlite", 1.5, true},
        {"Cache", "read 3000 messages into message objects", "BM_MessageRead_Ours",
         "BM_MessageRead_Sqlite", 1.5},
        {"Cache", "read 3000 courses into entities", "BM_CourseRead", "BM_CourseRead", 1.5, false,
         "ours", "baseline"},
    },
    {}});
