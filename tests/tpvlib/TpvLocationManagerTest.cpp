// The one-fix location manager against the location service stand-in, on the manual clock, and
// its street-address lookup against a loopback geocoding service.

#include <memory>
#include <string>
#include <vector>

#include "TpvUITestEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/services/LocationManager.h"
#include "platform/services/LocationProvider.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "testing/HttpStandInServer.h"
#include "testing/StatusBarPixels.h"
#include "tpvlib/Location/TpvLocationFetcherDelegate.h"
#include "tpvlib/Location/TpvLocationManager.h"

namespace {

using platform::Location;
using platform::LocationError;
using platform::LocationProvider;
using tpvlib::TpvLocationManager;
using tpvlib::TpvSystemInfoManager;

// Records the reports in order and, as a screen does, lets go of the manager on a final one.
class RecordingFetcher : public tpvlib::TpvLocationFetcherDelegate {
  public:
    // An update is not final, so the manager is kept: an accepted fix is reported a second time as
    // received.
    void locationManagerDidUpdateLocation(TpvLocationManager&, const Location& l) override {
        events.push_back("update");
        locations.push_back(l);
    }
    void locationManagerDidReceiveLocation(TpvLocationManager&, const Location& l) override {
        events.push_back("receive");
        locations.push_back(l);
        // This can drop the last outside reference while the manager is still in the middle of
        // calling, so the manager has to stay alive on its own until the call returns.
        manager.reset();
    }
    void locationManagerDidFail(TpvLocationManager&) override {
        // Final reports carry the clock time in whole seconds, so a test can check in one
        // comparison what came and when.
        events.push_back("fail@" + std::to_string(static_cast<long>(platform::Clock::now())));
        manager.reset();
    }
    void locationManagerCancelled(TpvLocationManager&) override {
        events.push_back("cancel@" + std::to_string(static_cast<long>(platform::Clock::now())));
        manager.reset();
    }

    std::shared_ptr<TpvLocationManager> manager;
    std::vector<std::string> events;
    // Only updates and receipts add an entry here, so the indexes match those of the events only
    // until a failure or cancel is recorded.
    std::vector<Location> locations;
};

class TpvLocationManagerTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        // The provider's state is static and shared by all tests, so it is cleared both before and
        // after each one.
        LocationProvider::reset();
        fetcher_ = std::make_shared<RecordingFetcher>();
    }
    void TearDown() override {
        // The fetcher goes first, and with it the manager it may still hold, before the provider
        // is reset under them.
        fetcher_.reset();
        LocationProvider::reset();
        // An empty value takes away the loopback address that the geocoding tests put in the
        // setting, so it does not reach later tests.
        platform::Settings::instance().set(TpvLocationManager::kGeocodingSetting, platform::Value());
        TpvUITest::TearDown();
    }

    // Starts a request; the fetcher holds the manager as a screen would.
    std::weak_ptr<TpvLocationManager> start(bool showAlertMsg) {
        // The manager is stored before the request starts, because an answer may come while the
        // loop runs and the fetcher must then have something to let go of. In that case the
        // returned pointer is already empty; otherwise it lets a test see when the last owner is
        // gone without being an owner itself.
        fetcher_->manager = TpvLocationManager::create(fetcher_, showAlertMsg);
        fetcher_->manager->getCurrentLocation();
        loop().runUntilIdle();
        return fetcher_->manager;
    }
    static Location fixAged(double ageSeconds, double accuracy) {
        // A negative age puts the time stamp ahead of the clock: -29 means 29 s in the future.
        return Location{31.2304, 121.4737, accuracy, platform::Clock::now() - ageSeconds};
    }
    // The status bar's network activity indicator, as drawn in the light style the app gives
    // the status bar on 7 (its white ink shows over the empty screen).
    static bool indicatorOn() {
        platform::ui::UIApplication::sharedApplication().setStatusBarStyle(
            platform::ui::UIStatusBarStyle::LightContent);
        return ::testing::statusBarShowsNetworkActivity();
    }
    // Gives the whole seconds of the clock at an offset from the start of the test, in the form
    // used in the events. It fits only tests with a single request begun at kStart; the loops
    // below note their own begin.
    std::string at(double offset) const {
        return std::to_string(static_cast<long>(kStart + offset));
    }

    std::shared_ptr<RecordingFetcher> fetcher_;
};

TEST_F(TpvLocationManagerTest, FirstFixIsTakenOnlyWhenRecentAndAccurate) {
    struct Case {
        double age;
        double accuracy;
        bool accepted;
    };
    // The rows close in on the limits: 29.9 s old passes and 40 s does not, 29 s ahead passes and
    // 31 s does not, an accuracy of 2000 passes and 2500 does not. Either fault alone is enough
    // for a refusal.
    const Case cases[] = {
        {10, 50, true},  {29.9, 2000, true}, {-29, 5, true},  // clock drift either way
        {40, 50, false}, {10, 2500, false},  {-31, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("age " + std::to_string(c.age) + " accuracy " + std::to_string(c.accuracy));
        // Each case needs an empty record and a cleared flag, or the result of an earlier case
        // would pass for its own.
        fetcher_ = std::make_shared<RecordingFetcher>();
        TpvSystemInfoManager::instance().setLocationFetched(false);
        auto weak = start(false);
        ASSERT_TRUE(indicatorOn());
        LocationProvider::deliverFix(fixAged(c.age, c.accuracy));
        loop().runUntilIdle();
        if (c.accepted) {
            // One accepted fix gives both reports, in this order.
            EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"update", "receive"}));
            EXPECT_TRUE(TpvSystemInfoManager::instance().locationFetched());
            EXPECT_FALSE(indicatorOn());
            EXPECT_EQ(LocationProvider::updatingManagerCount(), 0u);
            // The screen let go and nothing else holds the manager.
            EXPECT_TRUE(weak.expired());
        } else {
            // A refused fix is passed over in silence: the manager goes on listening, with its
            // time-out still running, in case a better one comes.
            EXPECT_TRUE(fetcher_->events.empty());
            EXPECT_EQ(LocationProvider::updatingManagerCount(), 1u);
            ASSERT_TRUE(fetcher_->manager->timer());
            EXPECT_TRUE(fetcher_->manager->timer()->isValid());
            // A cancel leaves the time-out running and the timer keeps the manager alive, so the
            // clock is moved on until it fires. The next case then starts with nothing pending.
            fetcher_->manager->cancelLocation();
            loop().advance(TpvLocationManager::kTimeout);
        }
    }
}

TEST_F(TpvLocationManagerTest, TwoGoodFixesReportOnlyTheFirst) {
    auto weak = start(false);
    auto manager = weak.lock();  // kept, so a second fix could still reach it
    // Both fixes are sent before the loop is run, so the second is already on its way when the
    // first is handled.
    LocationProvider::deliverFix(Location{1.5, 2.5, 20, platform::Clock::now()});
    LocationProvider::deliverFix(Location{3.5, 4.5, 20, platform::Clock::now()});
    loop().runUntilIdle();
    // A third fix goes straight to the manager's callback, past the provider, which has been told
    // to stop. This shows that the manager itself refuses anything after the first.
    manager->locationManagerDidUpdateToLocation(*manager->locationManager(),
                                                Location{5, 6, 1, platform::Clock::now()}, {});
    EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"update", "receive"}));
    // The two entries are the same fix, once from the update and once from the receipt.
    ASSERT_EQ(fetcher_->locations.size(), 2u);
    EXPECT_DOUBLE_EQ(fetcher_->locations[1].latitude, 1.5);
    EXPECT_TRUE(manager->hasLocationGotten());
    EXPECT_FALSE(manager->timer());
    // The accepted fix ended the time-out too: nothing comes 31 s later.
    loop().advance(60);
    EXPECT_EQ(fetcher_->events.size(), 2u);
}

TEST_F(TpvLocationManagerTest, StandingFixAnswersEveryStart) {
    // Set before the start, so the answer arrives while start() runs the loop and no separate
    // delivery is needed.
    LocationProvider::answerWithFix(39.9, 116.4, 65);
    start(false);
    EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"update", "receive"}));
    EXPECT_DOUBLE_EQ(fetcher_->locations.back().longitude, 116.4);
    // The clock has not been moved, so the fix bears the time at which the test began.
    EXPECT_DOUBLE_EQ(fetcher_->locations.back().timestamp, kStart);
}

TEST_F(TpvLocationManagerTest, DenialFailsAtOnceWithAnAlertOnlyWhenAskedAndNeverFetched) {
    // The alert needs both conditions: it was asked for, and no location has ever been fetched.
    // Each of the other two rows breaks one of them.
    struct Case {
        bool fetchedBefore;
        bool showAlertMsg;
        bool alert;
    };
    for (const Case c : {Case{false, true, true}, Case{true, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.fetchedBefore) + std::to_string(c.showAlertMsg));
        // Removes whatever alerts an earlier case left, so the count below belongs to this case
        // alone.
        platform::ui::UIApplication::resetForTesting();
        fetcher_ = std::make_shared<RecordingFetcher>();
        TpvSystemInfoManager::instance().setLocationFetched(c.fetchedBefore);
        // Must be set before the start, as the denial is expected within start() itself.
        LocationProvider::setAuthorizationStatus(platform::LocationAuthorizationStatus::Denied);
        // Read anew for each case, because every pass moves the clock on by 32 s.
        const long begin = static_cast<long>(platform::Clock::now());
        auto weak = start(c.showAlertMsg);
        EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"fail@" + std::to_string(begin)}));
        EXPECT_FALSE(indicatorOn());
        auto alerts = platform::ui::UIAlertView::visibleAlerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), "Note");
            EXPECT_EQ(alerts[0]->message(), "Location services are disabled.");
            EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
            alerts[0]->pressButtonAtIndex(0);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // The time-out was stopped with the request: no second report.
        loop().advance(TpvLocationManager::kTimeout + 1);
        EXPECT_EQ(fetcher_->events.size(), 1u);
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(TpvLocationManagerTest, OtherErrorsLeaveTheRequestToTheTimeout) {
    start(true);
    // A default error is not a denial, so it ends nothing: no report and no alert, even though
    // messages were asked for. The failure comes only with the time-out, 31 s after the start.
    LocationProvider::deliverError(LocationError{});  // location unknown
    loop().runUntilIdle();
    EXPECT_TRUE(fetcher_->events.empty());
    EXPECT_TRUE(platform::ui::UIAlertView::visibleAlerts().empty());
    loop().advance(TpvLocationManager::kTimeout);
    EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"fail@" + at(31)}));
}

TEST_F(TpvLocationManagerTest, TimeoutFailsAfter31SecondsWithBannerOnlyWhenAsked) {
    for (bool showAlertMsg : {false, true}) {
        SCOPED_TRACE(showAlertMsg);
        // Clears any banner of the previous pass, since the check below reads shared state.
        tpvlib::TpvUIUtils::resetForTesting();
        fetcher_ = std::make_shared<RecordingFetcher>();
        const double begin = platform::Clock::now();
        auto weak = start(showAlertMsg);
        // Stops at 30.5 s, where nothing may have happened yet; the half second that follows
        // brings the clock to exactly 31 s.
        loop().advance(TpvLocationManager::kTimeout - 0.5);
        EXPECT_TRUE(fetcher_->events.empty());
        EXPECT_TRUE(indicatorOn());
        loop().advance(0.5);
        EXPECT_EQ(fetcher_->events,
                  (std::vector<std::string>{
                      "fail@" + std::to_string(static_cast<long>(begin + 31))}));
        EXPECT_FALSE(indicatorOn());
        EXPECT_EQ(LocationProvider::updatingManagerCount(), 0u);
        // The failure is reported either way; the flag decides only whether the user sees a
        // banner.
        EXPECT_EQ(tpvlib::TpvUIUtils::showingNotification(), showAlertMsg);
        if (showAlertMsg) {
            EXPECT_EQ(tpvlib::TpvUIUtils::messageLabel()->text(),
                      "Finding your location timed out.");
        }
        EXPECT_NE(allLogText().find("Location Service Error caused by timeout"),
                  std::string::npos);
        EXPECT_TRUE(weak.expired());
        loop().advance(10);  // let the banner go
    }
}

TEST_F(TpvLocationManagerTest, CancelReportsAtOnceAndTheTimeoutStillFailsLater) {
    auto weak = start(false);
    loop().advance(5);
    auto manager = weak.lock();
    // Ends the updates and reports at once, but does not stop the timer.
    manager->cancelLocation();
    // The test gives up its own reference, so from here on only the running timer can explain a
    // living manager.
    manager.reset();
    EXPECT_EQ(fetcher_->events, (std::vector<std::string>{"cancel@" + at(5)}));
    EXPECT_FALSE(indicatorOn());
    EXPECT_EQ(LocationProvider::updatingManagerCount(), 0u);
    // A fix after the cancel is not heard.
    LocationProvider::deliverFix(fixAged(0, 10));
    loop().runUntilIdle();
    // The running time-out keeps the manager alive until it fires at 31 s after the start.
    EXPECT_FALSE(weak.expired());
    // 5 s have already passed, so the remaining 26 s bring the clock to 31 s after the start, not
    // after the cancel.
    loop().advance(TpvLocationManager::kTimeout - 5);
    // A delegate therefore gets two final reports for a cancelled request and has to cope with a
    // failure after the cancel.
    EXPECT_EQ(fetcher_->events,
              (std::vector<std::string>{"cancel@" + at(5), "fail@" + at(31)}));
    EXPECT_TRUE(weak.expired());
}

// ---- Street address ----

class TpvGeocodingTest : public TpvLocationManagerTest {
  protected:
    // The base class goes first, then the setting is pointed at the loopback server; the base
    // class's TearDown clears it again.
    void SetUp() override {
        TpvLocationManagerTest::SetUp();
        ASSERT_TRUE(server_.isRunning());
        platform::Settings::instance().set(TpvLocationManager::kGeocodingSetting,
                                           server_.url("/maps/api/geocode/json"));
    }
    // Sets the reply for the path in the setting; a test calls it again to change the reply
    // between lookups.
    void answer(std::string body) {
        server_.route("GET", "/maps/api/geocode/json",
                      testing::HttpStandInServer::Reply::json(std::move(body)));
    }
    static std::string results(int count) {
        // Builds a reply with the addresses numbered from 0, so the fourth is "address 3". A count
        // of 0 gives a valid reply with an empty list.
        std::string body = R"({"status":"OK","results":[)";
        for (int i = 0; i < count; ++i) {
            if (i) body += ",";
            body += R"({"formatted_address":"address )" + std::to_string(i) +
                    R"(","types":["x"]})";
        }
        return body + "]}";
    }

    // Told to keep the requests, so that a test can read back the query that was sent.
    testing::HttpStandInServer server_{testing::HttpStandInServer::kKeepRequests};
};

TEST_F(TpvGeocodingTest, AnswersTheFourthAddressAndSendsBothKeys) {
    // Five results, so that the fourth is neither the first nor the last of the list.
    answer(results(5));
    EXPECT_EQ(TpvLocationManager::getAddress(31.2304167, -121.4737), "address 3");
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Latitude comes first, and both are written with six decimals: 31.2304167 is rounded to
    // 31.230417 and -121.4737 is filled up with zeros.
    EXPECT_EQ(requests[0].queryValue("latlng"), "31.230417,-121.473700");
    EXPECT_EQ(requests[0].queryValue("sensor"), "true");
}

TEST_F(TpvGeocodingTest, FewerThanFourOrBrokenRepliesGiveNothing) {
    struct Case {
        std::string body;
        const char* logged;  // the error line expected, or null
    };
    // Three addresses are too few but not an error, so nothing is logged. An empty or absent list
    // logs the coordinates, and a body that is not JSON logs a parsing error of its own.
    const Case cases[] = {
        {results(3), nullptr},
        {results(0), "No address for the latitude(1.000000) and longitude(2.000000)"},
        {R"({"status":"ZERO_RESULTS"})", "No address for the latitude"},
        {"<html>busy</html>", "Pasing geo json result for getting address failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        answer(c.body);
        // Counted just before the lookup, so the silent case can show that it added no entry.
        const std::size_t before = logEntries().size();
        EXPECT_EQ(TpvLocationManager::getAddress(1, 2), std::nullopt);
        if (c.logged) {
            EXPECT_NE(allLogText().find(c.logged), std::string::npos);
        } else {
            EXPECT_EQ(logEntries().size(), before);
        }
    }
}

TEST_F(TpvGeocodingTest, UnreachableServiceGivesNothingAndLogs) {
    // The setting still holds the server's address, so the lookup is attempted and fails at the
    // connection.
    server_.stop();
    EXPECT_EQ(TpvLocationManager::getAddress(1, 2), std::nullopt);
    // Only the fixed beginning of the line is compared, as what follows depends on how the
    // connection failed.
    EXPECT_NE(allLogText().find("Get address by latitude and longitude failed: "),
              std::string::npos);
}

}  // namespace
