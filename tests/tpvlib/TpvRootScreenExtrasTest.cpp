// The root screen's location hooks, picker selections and request redo after a session renewal,
// against the location stand-in on the manual clock and a loopback server.

#include <memory>
#include <string>
#include <vector>

#include "TpvUITestEnvironment.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/LocationProvider.h"
#include "platform/uikit/UIAlertView.h"
#include "testing/HttpStandInServer.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Location/TpvLocationManager.h"

namespace {

using platform::LocationProvider;
using tpvlib::TpvRootViewController;
using tpvlib::TpvSystemInfoManager;

// Runs a root screen through locating, picker selections and the redo of a request whose session
// expired. The subclass records the screen's callbacks in vectors, so the tests can check how
// often each came and with which values. Location answers and timeouts come through the test loop,
// while the redo tests send real HTTP requests to a local server. The position, picker lists and
// expiry flag are read back from the TpvSystemInfoManager singleton, not from the screen.
class NearbyScreen : public TpvRootViewController {
  public:
    using TpvRootViewController::TpvRootViewController;
    // Records without calling the base class. The tests below expect 0 for a stored fix and 1 for
    // a timeout or a cancel.
    void locationResult(std::int32_t result) override { results.push_back(result); }
    // Unlike locationResult, this and connectDone pass the call on, so the base class's own
    // request handling still runs and its effects can be checked.
    void connectStarted(const std::string& url, std::int32_t type) override {
        startedTypes.push_back(type);
        TpvRootViewController::connectStarted(url, type);
    }
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t type) override {
        // Recorded before the base call, so the URL is in the list whatever the base class does
        // next.
        done.push_back(url);
        TpvRootViewController::connectDone(data, url, type);
    }
    std::vector<std::int32_t> results;
    std::vector<std::int32_t> startedTypes;
    std::vector<std::string> done;
};

class TpvRootScreenExtrasTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        // Clears what an earlier test set, such as a prepared fix or denied access, before the
        // screen exists.
        LocationProvider::reset();
        screen = std::make_shared<NearbyScreen>(moc);
    }
    void TearDown() override {
        // The screen goes first, while the location provider and the test environment it was built
        // in are still up.
        screen.reset();
        LocationProvider::reset();
        TpvUITest::TearDown();
    }

    // Declared before the screen, so it is destroyed after it.
    std::shared_ptr<platform::ManagedObjectContext> moc = platform::ManagedObjectContext::create();
    std::shared_ptr<NearbyScreen> screen;
};

TEST_F(TpvRootScreenExtrasTest, FixIsStoredAsTheSessionPosition) {
    LocationProvider::answerWithFix(22.543096, 114.057865, 30);
    screen->triggerGetLocation();
    ASSERT_TRUE(screen->locationManager);
    // Taken while the manager is still alive. Once the screen has dropped its own pointer,
    // expired() proves that nothing else keeps the manager.
    std::weak_ptr<tpvlib::TpvLocationManager> manager = screen->locationManager;
    loop().runUntilIdle();
    EXPECT_EQ(screen->results, std::vector<std::int32_t>{0});
    EXPECT_DOUBLE_EQ(TpvSystemInfoManager::instance().latitude(), 22.543096);
    EXPECT_DOUBLE_EQ(TpvSystemInfoManager::instance().longitude(), 114.057865);
    EXPECT_FALSE(screen->locationManager);
    EXPECT_TRUE(manager.expired());
    // The screen asks without alerts.
    loop().advance(40);
    EXPECT_TRUE(platform::ui::UIAlertView::visibleAlerts().empty());
}

TEST_F(TpvRootScreenExtrasTest, NoFixEndsInOneFailureAfterTheTimeoutAndNoBanner) {
    screen->forceGetLocation();
    // Stops one second short of the timeout to show that no failure comes early; the next second
    // lands exactly on it.
    loop().advance(tpvlib::TpvLocationManager::kTimeout - 1);
    EXPECT_TRUE(screen->results.empty());
    loop().advance(1);
    EXPECT_EQ(screen->results, std::vector<std::int32_t>{1});
    EXPECT_FALSE(screen->locationManager);
    EXPECT_FALSE(tpvlib::TpvUIUtils::showingNotification());
    EXPECT_DOUBLE_EQ(TpvSystemInfoManager::instance().latitude(), 0);
}

TEST_F(TpvRootScreenExtrasTest, CancelReportsOnceNowAndOnceAtTheTimeout) {
    screen->getCurrentLocationInfoIfNecessary();
    std::weak_ptr<tpvlib::TpvLocationManager> manager = screen->locationManager;
    loop().advance(3);
    screen->cancelLocation();
    EXPECT_EQ(screen->results, std::vector<std::int32_t>{1});
    EXPECT_TRUE(screen->userCancelledLocate);
    EXPECT_FALSE(screen->locationManager);
    // 3 + 28 puts the clock 31 seconds after the request, past the timeout. The second 1 arrives
    // by then, and userCancelledLocate, still set right after the cancel, is false again.
    loop().advance(28);
    EXPECT_EQ(screen->results, (std::vector<std::int32_t>{1, 1}));
    EXPECT_FALSE(screen->userCancelledLocate);
    EXPECT_TRUE(manager.expired());
    // Nothing left to cancel.
    screen->cancelLocation();
    // With no manager left the cancel reports nothing, so the count stays at two.
    EXPECT_EQ(screen->results.size(), 2u);
}

TEST_F(TpvRootScreenExtrasTest, DeniedAccessShowsTheAlertAndAsksNothing) {
    LocationProvider::setAuthorizationStatus(platform::LocationAuthorizationStatus::Denied);
    screen->triggerGetLocation();
    EXPECT_FALSE(screen->locationManager);
    auto alerts = platform::ui::UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Nearby services are unavailable.");
    EXPECT_EQ(alerts[0]->message(), "Location access is turned off for this app.");
    EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
    alerts[0]->pressButtonAtIndex(0);
    // Long enough for a timeout to have fired had a request been started, so the empty results
    // show that none was.
    loop().advance(40);
    EXPECT_TRUE(screen->results.empty());
    EXPECT_EQ(LocationProvider::updatingManagerCount(), 0u);
}

TEST_F(TpvRootScreenExtrasTest, PickerSelectionsPerPanel) {
    // The argument is the number of panels: 0 empties both lists, 3 fills the first with three
    // entries of -1.
    TpvRootViewController::clearPickerSelIndex2Init(0);
    EXPECT_TRUE(TpvSystemInfoManager::instance().pickerSel0IndexList().empty());
    EXPECT_TRUE(TpvSystemInfoManager::instance().pickerSel1IndexList().empty());

    TpvRootViewController::clearPickerSelIndex2Init(3);
    EXPECT_EQ(TpvSystemInfoManager::instance().pickerSel0IndexList(),
              (std::vector<int>{-1, -1, -1}));
    screen->iFliterIndex = 1;
    // The stored entry is -1, meaning nothing chosen yet, but pickerList0Index answers 0, which
    // can serve as a row.
    EXPECT_EQ(screen->pickerList0Index(), 0);

    screen->pickSel0Index = 4;
    screen->pickSel1Index = 2;
    screen->storePickerSelection();  // the wheels did not move
    EXPECT_EQ(screen->pickerList0Index(), 0);
    // storePickerSelection writes only when this flag is set. The call before it left the entry at
    // -1 although both wheel indexes were already filled in.
    screen->isPickSelChange = true;
    screen->storePickerSelection();
    EXPECT_EQ(screen->pickerList0Index(), 4);
    EXPECT_EQ(TpvSystemInfoManager::instance().pickerSel0IndexList(),
              (std::vector<int>{-1, 4, -1}));
    // One store writes both wheels into the slot of the current panel, here slot 1, and leaves
    // slots 0 and 2 at -1.
    EXPECT_EQ(TpvSystemInfoManager::instance().pickerSel1IndexList(),
              (std::vector<int>{-1, 2, -1}));
    screen->iFliterIndex = 7;  // no such panel
    EXPECT_EQ(screen->pickerList0Index(), 0);
    screen->storePickerSelection();
    // Index 7 lies outside the three slots, so the store must not grow the list.
    EXPECT_EQ(TpvSystemInfoManager::instance().pickerSel0IndexList().size(), 3u);
}

TEST_F(TpvRootScreenExtrasTest, ExpiredRequestIsRedoneWithTheNewSessionId) {
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    server.route("GET", "/list", testing::HttpStandInServer::Reply::text("ok"));
    // The old id sits between session_id tags inside the URL. The redo swaps only that text and
    // keeps the rest of the address.
    const std::string expired = server.url("/list?x=<session_id>old</session_id>");

    std::vector<platform::Notification> refreshNotices;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The block captures a local vector by reference, so the observer is removed before that
    // vector goes out of scope. The notice is posted during the register call, so it is already
    // there to count.
    center.addObserver(this, TpvRootViewController::kRefreshSessionNotify, nullptr,
                       [&](const platform::Notification& n) { refreshNotices.push_back(n); });
    screen->registerSessionExpiredForUrl(expired, 24);
    center.removeObserver(this);
    ASSERT_EQ(refreshNotices.size(), 1u);
    // The user info: the request's content type as a number and the screen's view.
    const platform::Notification& refresh = refreshNotices[0];
    EXPECT_EQ(refresh.userInfo, platform::Value::dictionary({{"SESSION_EXPIRED_TYPE_KEY", 24}}));
    ASSERT_EQ(refresh.userObjects.size(), 1u);
    ASSERT_EQ(refresh.userObjects.count("SESSION_EXPIRED_VIEW_KEY"), 1u);
    EXPECT_EQ(refresh.userObjects.at("SESSION_EXPIRED_VIEW_KEY"),
              std::static_pointer_cast<void>(screen->view()));
    EXPECT_EQ(refresh.object, screen->view().get());
    EXPECT_TRUE(TpvSystemInfoManager::instance().sessionExpired());

    // Notices that cannot be acted on are ignored.
    center.post(TpvRootViewController::kRedoRequestNotify);
    center.post(TpvRootViewController::kRedoRequestNotify, nullptr,
                platform::Value::dictionary({{TpvRootViewController::kSessionIdKey, ""}}));
    // Neither a notice without user info nor one with an empty session id starts a request.
    EXPECT_TRUE(screen->connDic.empty());

    center.post(TpvRootViewController::kRedoRequestNotify, nullptr,
                platform::Value::dictionary({{TpvRootViewController::kSessionIdKey, "fresh"}}));
    // The redo enters its connection before post returns, keyed by URL, so the new address can be
    // read before the loop runs.
    ASSERT_EQ(screen->connDic.size(), 1u);
    const std::string redone = screen->connDic.begin()->first;
    EXPECT_EQ(redone, server.url("/list?x=<session_id>fresh</session_id>"));
    // The reply arrives through the loop, so the server's requests are examined only after the
    // screen has reported completion.
    ASSERT_TRUE(loop().runUntil([&] { return !screen->done.empty(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].query.find("fresh"), std::string::npos);
    // The type given at registration, 24, comes back with the redone request.
    EXPECT_EQ(screen->startedTypes, std::vector<std::int32_t>{24});
    // The start of the redone request cleared the expiry.
    EXPECT_FALSE(TpvSystemInfoManager::instance().sessionExpired());
    EXPECT_TRUE(screen->sessionExpiredUrl.empty());
    // -1 marks that no request is waiting. Together with the empty URL it keeps a later notice
    // from repeating the request.
    EXPECT_EQ(screen->sessionExpiredRequestType, -1);

    // With nothing stored any more, a second notice does nothing.
    center.post(TpvRootViewController::kRedoRequestNotify, nullptr,
                platform::Value::dictionary({{TpvRootViewController::kSessionIdKey, "again"}}));
    EXPECT_TRUE(screen->connDic.empty());
}

TEST_F(TpvRootScreenExtrasTest, DestroyedScreenNoLongerObservesTheRedoNotice) {
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    server.route("GET", "/list", testing::HttpStandInServer::Reply::text("ok"));
    server.route("GET", "/other", testing::HttpStandInServer::Reply::text("ok"));
    screen->registerSessionExpiredForUrl(server.url("/list?x=<session_id>old</session_id>"), 24);
    // A screen that lives on shows that the notice does go out.
    auto living = std::make_shared<NearbyScreen>(moc);
    // A different path and type, 25 instead of 24, tell which screen a request came from.
    living->registerSessionExpiredForUrl(server.url("/other?x=<session_id>old</session_id>"), 25);
    // Released after registering but before the notice, so its request was waiting when it was
    // destroyed.
    screen.reset();

    platform::NotificationCenter::defaultCenter().post(
        TpvRootViewController::kRedoRequestNotify, nullptr,
        platform::Value::dictionary({{TpvRootViewController::kSessionIdKey, "fresh"}}));
    ASSERT_TRUE(loop().runUntil([&] { return !living->done.empty(); }));
    // Lets remaining work finish before counting, so that a stray second request has a chance to
    // show up.
    loop().runUntilIdle();
    // Only the living screen redid its request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/other");
    EXPECT_EQ(living->startedTypes, std::vector<std::int32_t>{25});
}

}  // namespace
