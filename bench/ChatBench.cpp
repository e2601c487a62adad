// The chat paths a member waits on, in the app's own screens with real text measurement, the
// offline database on disk and the screen drawn to pixels at the phone's scale of 2:
//   - a group chat opened whose chat cache holds 10 000 messages, to its first drawn screen:
//     the screen asks for its newest page and the answer comes through the chat bridge (and
//     the process's resident size then); and the same chat with all 10 000 unread, so that
//     it asks for and shows the whole history;
//   - the chat tab with 500 groups in its offline copy and their last messages in the chat
//     cache, to its first drawn screen;
//   - 1000 messages received in a burst through the chat bridge (stored in the chat cache,
//     handed to the open chat, which shows each), 50 to a turn of the run loop with the screen
//     drawn after each turn: messages per second, and the slowest of those frames;
//   - a group chat left open while the member and the others talk, one message at a time and
//     the screen drawn after each, as the window draws it: the process's resident size after
//     100 and after 1000 messages, which must stay about the same (the rows that scrolled away
//     are not kept), and the table cells alive then.
// No server answers: the screens' own requests fail at once on loopback, after the timed part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "BenchTable.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/EntityModel.h"
#include "Vocen/VocenMessage.h"
#include "app/DefaultSettings.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using namespace application;
using platform::ui::UIApplication;
using platform::ui::UIViewRenderer;

namespace {

constexpr int kStoredMessages = 10000;
constexpr int kGroups = 500;
constexpr int kBurst = 1000;
constexpr int kDrawEvery = 50;
const std::string kMe = "10001";

class WindowDelegate : public platform::ui::UIApplicationDelegate {
  public:
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
    std::shared_ptr<platform::ui::UIWindow> window_;
};

// A fresh app home with the offline database, a window with the app's navigation, member
// 10001 signed in; torn down with the object.
struct Session {
    testing::TempAppHome home;
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
    std::shared_ptr<WindowDelegate> delegate = std::make_shared<WindowDelegate>();
    std::shared_ptr<tpvlib::TpvRootViewController> root;
    std::shared_ptr<tpvlib::TpvNavigationController> nav;

    Session() {
        auto& settings = platform::Settings::instance();
        settings.reset();
        settings.registerDefaults(app::defaultSettings());
        platform::Bundle::setMainBundlePath(PELMAR_RESOURCES_DIR);
        platform::URLConnection::setLocalNamesOnly(true);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        platform::Clock::setManual(1797250000);
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        platform::RunLoop::main().reset();
        UIApplication::resetForTesting();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        tpvlib::TpvDBConnection::prepareBizDB();
        iChatInstance::resetForTesting();
        VocenDataBase::clearDatabase();
        AppManager::instance().reset();
        AppManager::instance().setUserId(kMe);
        delegate->window_ = platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
        UIApplication::sharedApplication().setDelegate(delegate);
        delegate->window_->makeKeyAndVisible();
        root = std::make_shared<tpvlib::TpvRootViewController>(moc);
        nav = tpvlib::TpvNavigationController::initWithRootViewController(root);
        delegate->window_->setRootViewController(nav);
    }
    ~Session() {
        nav.reset();
        root.reset();
        UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        iChatInstance::resetForTesting();
        VocenDataBase::clearDatabase();
        AppManager::instance().reset();
        tpvlib::TpvDBConnection::closeDB();
        platform::Settings::instance().reset();
        platform::Reachability::useSystemStatus();
        platform::Clock::setReal();
    }

    std::shared_ptr<datastore::ChatGroupDataModal> group(int id) {
        auto g = moc->insert<datastore::ChatGroupDataModal>(datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName("销售一部 Sales team " + std::to_string(id));
        g->setCanChat(1);
        g->setCanViewLog(1);
        g->setGroupType(1);
        g->setUserStatus(1);
        return g;
    }
};

std::shared_ptr<vocen::VocenMessage> groupText(int i, const std::string& group) {
    auto m = std::make_shared<vocen::VocenMessage>();
    m->setType(vocen::VocenMessage::kTypeText);
    m->setIsRoomMsg(true);
    m->setDate(1797240000 + i);
    m->setSenderID(i % 3 ? std::to_string(20000 + i % 40) : kMe);
    m->setReceiverID(group);
    m->setText("会议改到周五下午三点，请大家准时参加 Meeting moved to Friday " + std::to_string(i));
    return m;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// A group whose chat cache holds 10 000 messages, the chat opened on it with `unread` of them
// unread: the screen asks the kit for its history (the unread ones and a page more) and the
// answer, the newest messages as the server gives them, comes through the bridge, which finds
// their stored copies in the cache; timed to the first drawn screen. Each run's objects are
// torn down before the next, outside the timed part.
void openChat(benchmark::State& state, int unread, std::size_t shown) {
    long before = 0, after = 0;
    std::unique_ptr<Session> session;
    std::shared_ptr<CommunicatChatViewController> chat;
    std::vector<std::shared_ptr<vocen::VocenMessage>> history;
    for (auto _ : state) {
        state.PauseTiming();
        chat.reset();
        history.clear();
        session.reset();
        session = std::make_unique<Session>();
        auto g = session->group(501);
        auto& db = datastore::PelmarDBManager::instance();
        tpvlib::TpvDBConnection::beginTransaction();
        for (int i = 0; i < kStoredMessages; ++i) {
            history.push_back(groupText(i, "501"));
            history.back()->setMsgid(i + 1);
            db.insertChatIntoDB(*history.back(), std::string("501"), 1);
        }
        tpvlib::TpvDBConnection::commitTransaction();
        before = residentKiB();
        state.ResumeTiming();
        chat = CommunicatChatViewController::createForGroup(g, ChatTypeGroup, session->moc);
        chat->newMessageCount = unread;
        session->nav->pushViewController(chat, false);
        // The server's answer: the newest messages, as many as the screen asked for.
        const auto asked =
            std::min(static_cast<std::size_t>(std::max(0, chat->newMessageCount)), history.size());
        std::vector<std::shared_ptr<vocen::VocenMessage>> page(
            history.end() - static_cast<std::ptrdiff_t>(asked), history.end());
        iChatInstance::instance()->onGetHistoryMessageList(page, 3, "501");
        auto frame = UIViewRenderer::renderScreen(2);
        state.PauseTiming();
        after = residentKiB();
        if (!frame || chat->allMessages().size() != shown) {
            state.SkipWithError("the chat did not show its messages");
            break;
        }
        state.ResumeTiming();
    }
    chat.reset();
    session.reset();
    state.counters["residentMiB"] = after / 1024.0;
    state.counters["addedMiB"] = (after - before) / 1024.0;
}

// Opened from the chat tab with nothing unread: the newest page.
void BM_OpenChatOf10000Messages(benchmark::State& state) { openChat(state, 0, 20); }
BENCHMARK(BM_OpenChatOf10000Messages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);

// Every stored message unread: the whole history is asked for and shown.
void BM_OpenChatOf10000Unread(benchmark::State& state) {
    openChat(state, kStoredMessages, kStoredMessages);
}
BENCHMARK(BM_OpenChatOf10000Unread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);

void BM_ChatTabOf500Groups(benchmark::State& state) {
    std::unique_ptr<Session> session;
    std::shared_ptr<CommunicationListViewController> list;
    for (auto _ : state) {
        state.PauseTiming();
        list.reset();
        session.reset();
        session = std::make_unique<Session>();
        {
            auto context = platform::ManagedObjectContext::create();
            datastore::PelmarDBManager::List<datastore::ChatGroupDataModal> groups;
            for (int i = 0; i < kGroups; ++i) {
                auto g = context->insert<datastore::ChatGroupDataModal>(
                    datastore::ChatGroupDataModal::kEntityName);
                g->setGroupId(1000 + i);
                g->setGroupName("销售一部 Sales team " + std::to_string(i));
                g->setCanChat(1);
                g->setCanViewLog(1);
                g->setGroupType(1);
                g->setUserStatus(1);
                g->setDisplayIndex(i);
                groups.push_back(g);
            }
            auto& db = datastore::PelmarDBManager::instance();
            tpvlib::TpvDBConnection::beginTransaction();
            db.upinsertCommunicateGroupList(kMe, groups, platform::Value(1797240000000.0), context);
            for (int i = 0; i < kGroups; ++i) {
                const std::string id = std::to_string(1000 + i);
                for (int k = 0; k < 3; ++k) db.insertChatIntoDB(*groupText(i * 3 + k, id), id, k);
            }
            tpvlib::TpvDBConnection::commitTransaction();
        }
        state.ResumeTiming();
        list = CommunicationListViewController::create(session->moc, session->root);
        session->nav->pushViewController(list, false);
        auto frame = UIViewRenderer::renderScreen(2);
        state.PauseTiming();
        if (!frame || !list->tableView || list->tableView->numberOfRowsInSection(0) != kGroups) {
            state.SkipWithError("the chat tab did not list the groups");
            break;
        }
        state.ResumeTiming();
    }
    list.reset();
    session.reset();
}
BENCHMARK(BM_ChatTabOf500Groups)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);

// The group chat of group 501 pushed, drawn once and settled, as a member opens it.
std::shared_ptr<CommunicatChatViewController> openGroupChat(Session& session) {
    auto chat = CommunicatChatViewController::createForGroup(session.group(501), ChatTypeGroup,
                                                             session.moc);
    session.nav->pushViewController(chat, false);
    UIViewRenderer::renderScreen(2);
    platform::RunLoop::main().runUntilIdle();
    return chat;
}

// The burst as the kit hands it over: each message a task on the main queue, 50 of them taken
// in one turn of the run loop (as from one read of the connection), then the screen drawn.
void BM_BurstIntoOpenChat(benchmark::State& state) {
    double slowestFrame = 0;
    std::unique_ptr<Session> session;
    std::shared_ptr<CommunicatChatViewController> chat;
    for (auto _ : state) {
        state.PauseTiming();
        chat.reset();
        session.reset();
        session = std::make_unique<Session>();
        chat = openGroupChat(*session);
        std::vector<std::shared_ptr<vocen::VocenMessage>> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.push_back(groupText(i, "501"));
            burst.back()->setSenderID(std::to_string(20000 + i % 40));
        }
        state.ResumeTiming();
        for (int first = 0; first < kBurst; first += kDrawEvery) {
            for (int i = first; i < std::min(kBurst, first + kDrawEvery); ++i)
                platform::dispatch::mainQueue()->async(
                    [m = burst[static_cast<std::size_t>(i)]] {
                        iChatInstance::instance()->onReceiveMessage(m);
                    });
            platform::RunLoop::main().runUntilIdle();
            auto start = std::chrono::steady_clock::now();
            auto frame = UIViewRenderer::renderScreen(2);
            benchmark::DoNotOptimize(frame);
            slowestFrame = std::max(
                slowestFrame,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        if (chat->allMessages().size() != kBurst) {
            state.SkipWithError("messages missing on screen");
            break;
        }
        state.ResumeTiming();
    }
    chat.reset();
    session.reset();
    state.counters["messagesPerSecond"] =
        benchmark::Counter(static_cast<double>(kBurst) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["slowestFrameMs"] = slowestFrame * 1e3;
}
BENCHMARK(BM_BurstIntoOpenChat)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chat left open: 1000 messages, every third the member's own, each one received and drawn
// before the next, as a conversation goes. Measured after a warm-up of 100 messages, once
// (the process keeps what the first run's libraries load, which a second run would not show).
void BM_LongChatOpen(benchmark::State& state) {
    constexpr int kFirst = 100;
    constexpr int kLast = 1000;
    long at100 = 0, at1000 = 0;
    std::size_t cells = 0;
    std::unique_ptr<Session> session;
    std::shared_ptr<CommunicatChatViewController> chat;
    for (auto _ : state) {
        state.PauseTiming();
        chat.reset();
        session.reset();
        session = std::make_unique<Session>();
        chat = openGroupChat(*session);
        state.ResumeTiming();
        for (int i = 0; i < kLast; ++i) {
            platform::dispatch::mainQueue()->async([m = groupText(i, "501")] {
                iChatInstance::instance()->onReceiveMessage(m);
            });
            platform::RunLoop::main().runUntilIdle();
            benchmark::DoNotOptimize(UIViewRenderer::renderScreen(2));
            if (i + 1 == kFirst) at100 = residentKiB();
        }
        at1000 = residentKiB();
        state.PauseTiming();
        cells = platform::ui::UITableViewCell::liveCount();
        if (chat->allMessages().size() != kLast) {
            state.SkipWithError("messages missing on screen");
            break;
        }
        state.ResumeTiming();
    }
    chat.reset();
    session.reset();
    state.counters["resident100MiB"] = at100 / 1024.0;
    state.counters["resident1000MiB"] = at1000 / 1024.0;
    state.counters["growthMiB"] = (at1000 - at100) / 1024.0;
    state.counters["liveCells"] = static_cast<double>(cells);
}
BENCHMARK(BM_LongChatOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCH_TABLE_MAIN(bench::Table{
    {},
    {
        {"Chat", "open a group chat of 10 000 stored messages, to the first drawn screen",
         "BM_OpenChatOf10000Messages", "", 1e3, "ms", 50.0, std::nullopt},
        {"Chat", "  resident size with that chat open", "BM_OpenChatOf10000Messages",
         "residentMiB", 1, "MiB", std::nullopt, std::nullopt},
        {"Chat", "  the same chat with all 10 000 unread, so all shown", "BM_OpenChatOf10000Unread",
         "", 1e3, "ms", std::nullopt, std::nullopt},
        {"Chat", "  resident size with those 10 000 shown", "BM_OpenChatOf10000Unread",
         "residentMiB", 1, "MiB", std::nullopt, std::nullopt},
        {"Chat", "chat tab of 500 groups, to the first drawn screen", "BM_ChatTabOf500Groups", "",
         1e3, "ms", 30.0, std::nullopt},
        {"Chat", "1000 messages in a burst into the cache and the open chat",
         "BM_BurstIntoOpenChat", "messagesPerSecond", 1, "/s", std::nullopt, std::nullopt},
        {"Chat", "  slowest screen drawn during the burst (every 50 messages)",
         "BM_BurstIntoOpenChat", "slowestFrameMs", 1, "ms", 16.7, std::nullopt},
        {"Chat", "chat left open, each message drawn (headless renderer): resident after 100",
         "BM_LongChatOpen", "resident100MiB", 1, "MiB", std::nullopt, std::nullopt},
        {"Chat", "  resident after 1000 messages", "BM_LongChatOpen", "resident1000MiB", 1,
         "MiB", std::nullopt, std::nullopt},
        {"Chat", "  growth from 100 to 1000 messages", "BM_LongChatOpen", "growthMiB", 1, "MiB",
         3.0, std::nullopt},
        {"Chat", "  table cells alive after 1000 messages", "BM_LongChatOpen", "liveCells", 1, "",
         30.0, std::nullopt},
    }});
