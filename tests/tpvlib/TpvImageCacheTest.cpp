// The image cache against the loopback stand-in server and the real database file: network
// loads stored in the `images` table, memory and table hits (also after a restart), callers of
// one URL sharing a load, at most six loads at once, cancelling a popped screen's loads,
// failed loads, pictures that do not decode, forceNew, the 30-day clean-up on the manual
// clock, the memory warning, and the shared manager.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "TpvUITestEnvironment.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ImageIO.h"
#include "testing/HttpStandInServer.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageCacheReceiver.h"
#include "tpvlib/Utilities/Image/TpvImageConsumer.h"
#include "tpvlib/Utilities/Image/TpvImageFetcher.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

using platform::Bytes;
using platform::URLError;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using platform::graphics::ImagePtr;
using tpvlib::TpvDBConnection;
using tpvlib::TpvImageCache;
using tpvlib::TpvImageManager;
using tpvlib::TpvStatement;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

constexpr double kDay = 24 * 60 * 60;

// A PNG of one colour; its width tells pictures apart in the reports.
std::string png(int width, const Color& color = Color(0.2, 0.4, 0.6)) {
    auto bytes = ImageIO::encodePNG(*Image::filled(color, width, 3));
    return std::string(bytes->begin(), bytes->end());
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes each report down as one line: "done <url> <width>", "cache <url> <width>",
// "started <url>", "failed <code or nil> <url>".
class Caller : public tpvlib::TpvImageFetcherDelegate {
  public:
    explicit Caller(bool optionalReports = true) : optional_(optionalReports) {}

    void imageFetchDone(const ImagePtr& image, const std::string& url) override {
        reports.push_back("done " + url + " " + std::to_string(image->pixelWidth()));
        images.push_back(image);
    }
    void imageFetchFromeCacheDone(const ImagePtr& image, const std::string& url) override {
        reports.push_back("cache " + url + " " + std::to_string(image->pixelWidth()));
        images.push_back(image);
    }
    bool implementsImageFetchStarted() const override { return optional_; }
    void imageFetchStarted(const std::string& url) override { reports.push_back("started " + url); }
    bool implementsImageFetchFailed() const override { return optional_; }
    void imageFetchFailed(const std::optional<URLError>& error, const std::string& url) override {
        reports.push_back("failed " + (error ? std::to_string(error->code) : std::string("nil")) +
                          " " + url);
    }

    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : reports) n += r.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> reports;
    std::vector<ImagePtr> images;

  private:
    bool optional_;
};

// Replies held back per path until the test opens that path's gate (or 10 s pass), so loads
// end one at a time in the order the test chooses.
class Gates {
  public:
    Reply wait(const std::string& path, Reply reply) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_.contains(path); });
        --waiting_;
        return reply;
    }
    void open(const std::string& path) {
        std::lock_guard lock(mutex_);
        open_.insert(path);
        changed_.notify_all();
    }
    void openAll(const std::vector<std::string>& paths) {
        for (const auto& p : paths) open(p);
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> open_;
    int waiting_ = 0;
};

class TpvImageCacheTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        ASSERT_TRUE(server.isRunning());
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        TpvImageManager::instance().resetForTesting();
        cache = TpvImageCache::create();
    }
    void TearDown() override {
        cache.reset();
        TpvImageManager::instance().resetForTesting();
        server.stop();
        TpvDBConnection::closeDB();
        TpvUITest::TearDown();
    }

    // Serves a picture of that width at path; returns its URL.
    std::string servePicture(const std::string& path, int width) {
        server.route("GET", path, Reply::text(png(width), 200, "image/png"));
        return server.url(path);
    }
    // Serves a picture at path that is held back until gates.open(path).
    std::string serveGated(const std::string& path, int width) {
        std::string body = png(width);
        server.route("GET", path, [this, path, body](const Server::Request&) {
            return gates.wait(path, Reply::text(body, 200, "image/png"));
        });
        return server.url(path);
    }

    std::size_t requestsFor(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }
    bool runUntil(const std::function<bool()>& condition) { return loop().runUntil(condition); }
    // Runs the loop (which sends the requests) until that many replies are held back.
    bool runUntilHeld(int count) {
        return runUntil([&] { return gates.waiting() >= count; });
    }

    // The stored row of url: bytes and storing time; nothing when absent.
    struct Row {
        std::string bytes;
        double updatedAt = 0;
    };
    static std::optional<Row> row(const std::string& url) {
        auto statement =
            TpvDBConnection::statementWithQuery("SELECT image, updated_at FROM images WHERE url=?");
        statement->bindString(url, 1);
        if (statement->step() != TpvStatement::kRow) return std::nullopt;
        Bytes data = statement->getData(0);
        return Row{std::string(data.begin(), data.end()), statement->getDouble(1)};
    }
    static int rowCount() {
        auto statement = TpvDBConnection::statementWithQuery("SELECT count(*) FROM images");
        return statement->step() == TpvStatement::kRow ? statement->getInt32(0) : -1;
    }

    Server server{Server::kKeepRequests};
    Gates gates;
    std::shared_ptr<TpvImageCache> cache;
};

TEST_F(TpvImageCacheTest, NetworkLoadIsStoredAndSharedByEveryCallerOfTheUrl) {
    std::string url = serveGated("/avatar.png", 5);
    auto first = std::make_shared<Caller>();
    auto second = std::make_shared<Caller>();
    auto quiet = std::make_shared<Caller>(false);

    cache->fetchImage(url, first, false);
    cache->fetchImage(url, second, false);
    cache->fetchImage(url, quiet, false);
    EXPECT_EQ(cache->pendingUrls(), std::vector<std::string>{url});
    EXPECT_EQ(cache->callerCount(url), 3u);
    // The fetcher was handed the URL once and reports its start again to the whole list.
    EXPECT_TRUE(cache->pendingFetcher(url)->imageBeingLoaded(url));
    EXPECT_EQ(cache->pendingFetcher(url)->interactionContentType(), tpvlib::FETCH_IMAGE_TY);

    gates.open("/avatar.png");
    ASSERT_TRUE(runUntil([&] { return quiet->count("done") == 1; }));
    EXPECT_EQ(first->reports, (std::vector<std::string>{"started " + url, "started " + url,
                                                        "started " + url, "done " + url + " 5"}));
    EXPECT_EQ(second->reports,
              (std::vector<std::string>{"started " + url, "started " + url, "done " + url + " 5"}));
    EXPECT_EQ(quiet->reports, std::vector<std::string>{"done " + url + " 5"});
    EXPECT_EQ(requestsFor("/avatar.png"), 1u);
    // Everyone got the one decoded picture, and the load has left the books.
    EXPECT_EQ(first->images[0], quiet->images[0]);
    EXPECT_TRUE(cache->pendingUrls().empty());
    EXPECT_FALSE(cache->hasCallerList(url));

    // The downloaded bytes, as they came, with the time of storing.
    auto stored = row(url);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bytes, png(5));
    EXPECT_DOUBLE_EQ(stored->updatedAt, platform::Clock::now());

    // A later request is answered from memory at once: same picture, no request.
    auto later = std::make_shared<Caller>();
    cache->fetchImage(url, later, false);
    EXPECT_EQ(later->reports, std::vector<std::string>{"cache " + url + " 5"});
    EXPECT_EQ(later->images[0], first->images[0]);
    EXPECT_EQ(requestsFor("/avatar.png"), 1u);
}

TEST_F(TpvImageCacheTest, StoredPictureIsFoundInTheTableAfterARestart) {
    std::string url = servePicture("/photo.jpg", 7);
    auto caller = std::make_shared<Caller>();
    cache->fetchImage(url, caller, false);
    ASSERT_TRUE(runUntil([&] { return caller->count("done") == 1; }));

    // A new run: the database closed and opened again, a new cache with empty memory.
    cache.reset();
    TpvDBConnection::closeDB();
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    cache = TpvImageCache::create();
    EXPECT_EQ(cache->getImage(url), nullptr);

    auto next = std::make_shared<Caller>();
    cache->fetchImage(url, next, false);
    EXPECT_EQ(next->reports, std::vector<std::string>{"cache " + url + " 7"});
    EXPECT_EQ(requestsFor("/photo.jpg"), 1u);
    // Read once from the table, then kept in memory.
    EXPECT_EQ(cache->getImage(url), next->images[0]);
    EXPECT_TRUE(cache->pendingUrls().empty());
}

TEST_F(TpvImageCacheTest, StatementsFollowTheDatabaseWhenItIsOpenedAgain) {
    // The kept statements belong to the handle they were made on: after the handle changes,
    // reads and writes reach the file open now.
    ASSERT_TRUE(cache->insertImageIntoDB(bytesOf(png(2)), "http://a/1"));
    ASSERT_NE(cache->fetchImageFromDB("http://a/1"), nullptr);
    TpvDBConnection::closeDB();
    EXPECT_FALSE(cache->insertImageIntoDB(bytesOf(png(3)), "http://a/2"));
    EXPECT_EQ(cache->fetchImageFromDB("http://a/1"), nullptr);
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_TRUE(cache->insertImageIntoDB(bytesOf(png(3)), "http://a/2"));
    EXPECT_EQ(cache->fetchImageFromDB("http://a/1")->pixelWidth(), 2);
    EXPECT_EQ(rowCount(), 2);

    // Without a database the cache still works from memory and the network.
    TpvDBConnection::closeDB();
    std::string url = servePicture("/nodb.png", 4);
    auto caller = std::make_shared<Caller>();
    cache->fetchImage(url, caller, false);
    ASSERT_TRUE(runUntil([&] { return caller->count("done") == 1; }));
    auto again = std::make_shared<Caller>();
    cache->fetchImage(url, again, false);
    EXPECT_EQ(again->reports, std::vector<std::string>{"cache " + url + " 4"});
}

TEST_F(TpvImageCacheTest, ASeventhUrlWaitsUntilOneOfSixLoadsEnds) {
    std::vector<std::string> paths, urls;
    std::vector<std::shared_ptr<Caller>> callers;
    for (int i = 1; i <= 8; ++i) {
        paths.push_back("/wall/" + std::to_string(i) + ".png");
        urls.push_back(serveGated(paths.back(), i));
        callers.push_back(std::make_shared<Caller>());
        cache->fetchImage(urls.back(), callers.back(), false);
    }
    // Six started; the seventh and eighth wait with their callers, their fetchers not handed
    // the URL, and no request sent.
    ASSERT_TRUE(runUntilHeld(6));
    EXPECT_EQ(cache->pendingUrls(), urls);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        bool started = i < 6;
        EXPECT_EQ(cache->pendingFetcher(urls[i])->imageBeingLoaded(urls[i]), started);
        EXPECT_EQ(callers[i]->reports, started ? std::vector<std::string>{"started " + urls[i]}
                                               : std::vector<std::string>{});
    }
    // Asking again for a waiting URL while six are pending does not start it either.
    cache->fetchImage(urls[6], callers[6], false);
    EXPECT_FALSE(cache->pendingFetcher(urls[6])->imageBeingLoaded(urls[6]));
    EXPECT_EQ(cache->callerCount(urls[6]), 2u);

    // The third load ends: exactly one waiting load starts, the first waiting one.
    gates.open(paths[2]);
    ASSERT_TRUE(runUntil([&] { return callers[2]->count("done") == 1; }));
    EXPECT_TRUE(cache->pendingFetcher(urls[6])->imageBeingLoaded(urls[6]));
    EXPECT_FALSE(cache->pendingFetcher(urls[7])->imageBeingLoaded(urls[7]));
    EXPECT_EQ(callers[6]->count("started"), 2u);  // listed twice, told twice
    ASSERT_TRUE(runUntilHeld(6));
    EXPECT_EQ(requestsFor(paths[7]), 0u);

    // The rest end; every caller gets its own picture.
    gates.openAll(paths);
    ASSERT_TRUE(runUntil([&] {
        for (auto& c : callers)
            if (c->count("done") == 0) return false;
        return true;
    }));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(callers[i]->reports.back(), "done " + urls[i] + " " + std::to_string(i + 1));
        EXPECT_EQ(requestsFor(paths[i]), 1u);
    }
    EXPECT_EQ(callers[6]->count("done"), 2u);
    EXPECT_TRUE(cache->pendingUrls().empty());
    EXPECT_EQ(rowCount(), 8);
}

TEST_F(TpvImageCacheTest, PoppedScreenCancelsItsLoadsAndTheWaitingOnesMoveUp) {
    // Screen A's cells ask for six pictures, screen B's for one, which has to wait.
    std::map<std::string, std::string> screenA;
    std::vector<std::string> pathsA;
    auto cellA = std::make_shared<Caller>();
    for (int i = 1; i <= 6; ++i) {
        pathsA.push_back("/a/" + std::to_string(i) + ".png");
        std::string url = serveGated(pathsA.back(), i);
        screenA[url] = url;
        cache->fetchImage(url, cellA, false);
    }
    std::string urlB = servePicture("/b.png", 9);
    auto cellB = std::make_shared<Caller>();
    cache->fetchImage(urlB, cellB, false);
    ASSERT_TRUE(runUntilHeld(6));
    EXPECT_FALSE(cache->pendingFetcher(urlB)->imageBeingLoaded(urlB));

    // Cancelling a load that has not started leaves it waiting, callers and all.
    cache->cancelPendingImageLoadProcess(std::vector<std::string>{urlB});
    EXPECT_NE(cache->pendingFetcher(urlB), nullptr);
    EXPECT_EQ(cache->callerCount(urlB), 1u);

    // A is popped: its loads stop and forget their callers; B's load takes a free place.
    cache->cancelPendingImageLoadProcess(screenA);
    for (const auto& [url, same] : screenA) {
        EXPECT_EQ(cache->pendingFetcher(url), nullptr);
        EXPECT_FALSE(cache->hasCallerList(url));
    }
    ASSERT_TRUE(runUntil([&] { return cellB->count("done") == 1; }));
    EXPECT_EQ(cellB->reports, (std::vector<std::string>{"started " + urlB, "done " + urlB + " 9"}));

    // Whatever A's server does later, A hears nothing more and nothing of A is stored.
    gates.openAll(pathsA);
    loop().runUntilIdle();
    EXPECT_EQ(cellA->count("done"), 0u);
    EXPECT_EQ(cellA->count("failed"), 0u);
    EXPECT_EQ(cellA->count("started"), 6u);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(cache->pendingUrls().empty());
}

TEST_F(TpvImageCacheTest, CallersThatLeaveAreNotTold) {
    std::string url = serveGated("/cell.png", 3);
    auto staying = std::make_shared<Caller>();
    auto removed = std::make_shared<Caller>();
    auto destroyed = std::make_shared<Caller>();
    cache->fetchImage(url, removed, false);
    cache->fetchImage(url, staying, false);
    cache->fetchImage(url, removed, false);
    cache->fetchImage(url, destroyed, false);
    // Every entry of the caller goes; a caller that is destroyed without a word is skipped.
    cache->removeDelegate(removed.get(), url);
    EXPECT_EQ(cache->callerCount(url), 2u);
    destroyed.reset();

    gates.open("/cell.png");
    ASSERT_TRUE(runUntil([&] { return staying->count("done") == 1; }));
    EXPECT_EQ(removed->count("done"), 0u);

    // The last caller removed drops the list; clearCallerFromCache forgets list and load.
    std::string other = serveGated("/other.png", 4);
    cache->fetchImage(other, removed, false);
    cache->removeDelegate(removed.get(), other);
    EXPECT_FALSE(cache->hasCallerList(other));
    cache->fetchImage(other, staying, false);
    // Forgotten by the cache, the load itself goes on; kept here only to see it end.
    std::shared_ptr<tpvlib::TpvImageFetcher> forgotten = cache->pendingFetcher(other);
    ASSERT_NE(forgotten, nullptr);
    cache->clearCallerFromCache(other);
    EXPECT_FALSE(cache->hasCallerList(other));
    EXPECT_EQ(cache->pendingFetcher(other), nullptr);
    cache->clearCallerFromCache("");
    gates.open("/other.png");
    // The test ends only once that load has (a load still under way holds itself alive).
    EXPECT_TRUE(runUntil([&] { return !forgotten->isUnderway(); }));
    loop().runUntilIdle();
}

TEST_F(TpvImageCacheTest, LoadsNobodyWaitsForAreStoppedWhenTheCallerLeavesOrTheCacheGoes) {
    // Six loads the server holds back, and a seventh that waits for a free place.
    std::vector<std::string> urls;
    std::vector<std::weak_ptr<tpvlib::TpvImageFetcher>> fetchers;
    auto cell = std::make_shared<Caller>();
    for (int i = 1; i <= 6; ++i) {
        std::string path = "/held/" + std::to_string(i) + ".png";
        server.route("GET", path, Reply::stalled());
        urls.push_back(server.url(path));
        cache->fetchImage(urls.back(), cell, false);
        fetchers.push_back(cache->pendingFetcher(urls.back()));
    }
    std::string waiting = servePicture("/waiting.png", 7);
    auto other = std::make_shared<Caller>();
    cache->fetchImage(waiting, other, false);
    ASSERT_TRUE(runUntil([&] { return server.stalledCount() == 6; }));
    EXPECT_EQ(requestsFor("/waiting.png"), 0u);

    // The caller of the first URL leaves: its exchange is stopped at once and the connector
    // freed; the server sees the connection close; the waiting load takes the free place.
    cache->clearCallerFromCache(urls[0]);
    EXPECT_TRUE(fetchers[0].expired());
    EXPECT_TRUE(server.waitForClosedWhileStalled(1));
    ASSERT_TRUE(runUntil([&] { return other->count("done") == 1; }));
    for (std::size_t i = 1; i < fetchers.size(); ++i) EXPECT_FALSE(fetchers[i].expired());

    // The cache goes away with five loads running: each is stopped and freed.
    cache.reset();
    for (const auto& fetcher : fetchers) EXPECT_TRUE(fetcher.expired());
    EXPECT_TRUE(server.waitForClosedWhileStalled(6));
    EXPECT_EQ(server.stalledCount(), 0u);
    loop().runUntilIdle();
    EXPECT_EQ(cell->count("started"), 6u);
    EXPECT_EQ(cell->reports.size(), 6u);  // no failure, no cancel, nothing after the start
}

TEST_F(TpvImageCacheTest, FailedLoadsReportToTheCallersThatListenAndMoveTheQueueOn) {
    struct Case {
        const char* name;
        Reply reply;
        std::string failure;  // the report, without the URL
    };
    const std::vector<Case> cases = {
        {"not found", Reply::text("gone", 404), "failed nil"},
        {"server error", Reply::text("oops", 500), "failed nil"},
        {"empty picture", Reply::empty(200), "failed nil"},
        {"connection closed", Reply::closed(),
         "failed " + std::to_string(URLError::kNetworkConnectionLost)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/fail" + std::to_string(n++);
        server.route("GET", path, c.reply);
        std::string url = server.url(path);
        auto listening = std::make_shared<Caller>();
        auto quiet = std::make_shared<Caller>(false);
        cache->fetchImage(url, listening, false);
        cache->fetchImage(url, quiet, false);
        ASSERT_TRUE(runUntil([&] { return listening->count("failed") == 1; }));
        EXPECT_EQ(listening->reports.back(), c.failure + " " + url);
        EXPECT_TRUE(quiet->reports.empty());
        EXPECT_FALSE(cache->hasCallerList(url));
        EXPECT_TRUE(cache->pendingUrls().empty());
        EXPECT_FALSE(row(url));
    }
}

TEST_F(TpvImageCacheTest, FailureStartsTheNextWaitingLoadBeforeTellingItsCallers) {
    std::vector<std::string> paths, urls;
    auto caller = std::make_shared<Caller>();
    for (int i = 1; i <= 6; ++i) {
        paths.push_back("/q/" + std::to_string(i) + ".png");
        urls.push_back(serveGated(paths.back(), i));
        cache->fetchImage(urls.back(), caller, false);
    }
    server.route("GET", "/q/1.png", [this](const Server::Request&) {
        return gates.wait("/q/1.png", Reply::text("no", 503));
    });
    std::string waiting = servePicture("/q/7.png", 7);
    cache->fetchImage(waiting, caller, false);
    ASSERT_TRUE(runUntilHeld(6));

    gates.open(paths[0]);
    ASSERT_TRUE(runUntil([&] { return caller->count("failed") == 1; }));
    // The waiting load's start comes before the failure report.
    auto failed =
        std::find(caller->reports.begin(), caller->reports.end(), "failed nil " + urls[0]);
    auto started = std::find(caller->reports.begin(), caller->reports.end(), "started " + waiting);
    EXPECT_LT(started - caller->reports.begin(), failed - caller->reports.begin());
    ASSERT_TRUE(runUntil([&] { return caller->count("done " + waiting) == 1; }));
    gates.openAll(paths);
    ASSERT_TRUE(runUntil([&] { return caller->count("done") == 6; }));
}

TEST_F(TpvImageCacheTest, BytesThatAreNoPictureAreNeitherStoredNorReported) {
    server.route("GET", "/broken.png",
                 Reply::text("\x89PNG\r\n\x1a\n-truncated", 200, "image/png"));
    std::string url = server.url("/broken.png");
    auto caller = std::make_shared<Caller>();
    cache->fetchImage(url, caller, false);
    ASSERT_TRUE(runUntil([&] { return cache->pendingUrls().empty(); }));
    loop().runUntilIdle();
    EXPECT_EQ(caller->reports, std::vector<std::string>{"started " + url});
    EXPECT_FALSE(row(url));
    EXPECT_EQ(cache->getImage(url), nullptr);
    // The caller stays listed until it asks again or clears itself.
    EXPECT_EQ(cache->callerCount(url), 1u);

    // A stored row that no longer decodes reads as absent, and the picture is loaded again.
    std::string good = servePicture("/fixed.png", 6);
    ASSERT_TRUE(cache->insertImageIntoDB(bytesOf("not a picture"), good));
    EXPECT_EQ(cache->fetchImageFromCache(good), nullptr);
    auto next = std::make_shared<Caller>();
    cache->fetchImage(good, next, false);
    ASSERT_TRUE(runUntil([&] { return next->count("done") == 1; }));
    EXPECT_EQ(row(good)->bytes, png(6));
}

TEST_F(TpvImageCacheTest, ForceNewLoadsAgainAndReplacesTheStoredBytes) {
    std::string url = servePicture("/me.png", 4);
    auto caller = std::make_shared<Caller>();
    cache->fetchImage(url, caller, false);
    ASSERT_TRUE(runUntil([&] { return caller->count("done") == 1; }));
    double firstStored = row(url)->updatedAt;

    loop().advance(60);
    servePicture("/me.png", 8);
    auto refresh = std::make_shared<Caller>();
    cache->fetchImage(url, refresh, true);
    // Memory was dropped at once; the old row serves nobody meanwhile but is still there.
    EXPECT_EQ(cache->getImage(url), nullptr);
    EXPECT_EQ(row(url)->bytes, png(4));
    ASSERT_TRUE(runUntil([&] { return refresh->count("done") == 1; }));
    EXPECT_EQ(refresh->reports.back(), "done " + url + " 8");
    EXPECT_EQ(row(url)->bytes, png(8));
    EXPECT_DOUBLE_EQ(row(url)->updatedAt, firstStored + 60);
    EXPECT_EQ(cache->getImage(url)->pixelWidth(), 8);
    EXPECT_EQ(requestsFor("/me.png"), 2u);
}

TEST_F(TpvImageCacheTest, EmptyUrlLoadsNothing) {
    auto caller = std::make_shared<Caller>();
    cache->fetchImage("", caller, false);
    cache->fetchImage("", caller, true);
    EXPECT_TRUE(caller->reports.empty());
    EXPECT_TRUE(cache->pendingUrls().empty());
    EXPECT_FALSE(cache->hasCallerList(""));
    tpvlib::TpvImageFetcher fetcher(nullptr, tpvlib::FETCH_IMAGE_TY);
    fetcher.fetchImage("", false);
    EXPECT_TRUE(fetcher.urlDic().empty());
    EXPECT_FALSE(fetcher.isUnderway());
}

TEST_F(TpvImageCacheTest, TerminateCleanUpDeletesRowsStoredMoreThanThirtyDaysAgo) {
    auto& manager = TpvImageManager::instance();
    auto shared = manager.imageCache();
    const double start = platform::Clock::now();
    ASSERT_TRUE(shared->insertImageIntoDB(bytesOf(png(1)), "http://x/31-days"));
    loop().advance(kDay);
    ASSERT_TRUE(shared->insertImageIntoDB(bytesOf(png(2)), "http://x/30-days"));
    loop().advance(kDay);
    ASSERT_TRUE(shared->insertImageIntoDB(bytesOf(png(3)), "http://x/29-days"));
    // Shown yesterday: reading does not make a picture younger.
    loop().advance(28 * kDay);
    auto viewer = std::make_shared<Caller>();
    manager.fetchImage("http://x/31-days", viewer, false);
    ASSERT_EQ(viewer->reports, std::vector<std::string>{"cache http://x/31-days 1"});
    loop().advance(kDay);
    EXPECT_DOUBLE_EQ(platform::Clock::now(), start + 31 * kDay);

    manager.clearAllCachedAndLocalImages();
    EXPECT_FALSE(row("http://x/31-days"));
    EXPECT_TRUE(row("http://x/30-days"));  // exactly 30 days: not earlier than the limit
    EXPECT_TRUE(row("http://x/29-days"));
    EXPECT_EQ(shared->imageCount(), 0u);
    EXPECT_EQ(manager.getImage("http://x/31-days"), nullptr);
    EXPECT_EQ(testing::countDebugLogEntries("delete all images"), 0u);

    // The database can close at once afterwards: the cache keeps no statement on it.
    TpvDBConnection::closeDB();
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(TpvImageCacheTest, FailedDeletesAreLogged) {
    // A read-only database: the deletes cannot finish.
    ASSERT_TRUE(cache->insertImageIntoDB(bytesOf(png(1)), "http://x/ro"));
    auto readOnly = TpvDBConnection::statementWithQuery("PRAGMA query_only = ON");
    readOnly->step();
    EXPECT_FALSE(cache->deleteImageFromDB("http://x/ro"));
    cache->clearAllCachedAndLocalImages();
    loop().advance(40 * kDay);
    cache->clearAllCachedAndLocalImages();
    EXPECT_EQ(testing::countDebugLogEntries("delete image for url: http://x/ro failed"), 1u);
    EXPECT_EQ(testing::countDebugLogEntries("delete all images"), 2u);
    EXPECT_TRUE(row("http://x/ro"));

    auto writable = TpvDBConnection::statementWithQuery("PRAGMA query_only = OFF");
    writable->step();
    EXPECT_TRUE(cache->deleteImageFromDB("http://x/ro"));
    EXPECT_FALSE(row("http://x/ro"));
}

TEST_F(TpvImageCacheTest, MemoryWarningKeepsOnlyPicturesThatViewsStillShow) {
    auto& manager = TpvImageManager::instance();
    std::string shownUrl = servePicture("/shown.png", 2);
    std::string hiddenUrl = servePicture("/hidden.png", 3);
    auto view = std::make_shared<Caller>();
    manager.fetchImage(shownUrl, view, false);
    manager.fetchImage(hiddenUrl, view, false);
    ASSERT_TRUE(runUntil([&] { return view->count("done") == 2; }));
    // The view keeps the first picture and lets the second go.
    ImagePtr shown = manager.getImage(shownUrl);
    view->images.clear();
    ASSERT_NE(manager.getImage(hiddenUrl), nullptr);
    manager.saveImageIntoCache("local", Image::filled(Color::black()));

    manager.clearImageCacheForHandleMemoryWarning();
    EXPECT_EQ(manager.getImage(shownUrl), shown);
    EXPECT_EQ(manager.getImage(hiddenUrl), nullptr);
    EXPECT_EQ(manager.getImage("local"), nullptr);
    EXPECT_EQ(manager.imageCache()->imageCount(), 1u);

    // The table still has it: the next request reads it back without the network.
    auto again = std::make_shared<Caller>();
    manager.fetchImage(hiddenUrl, again, false);
    EXPECT_EQ(again->reports, std::vector<std::string>{"cache " + hiddenUrl + " 3"});
    EXPECT_EQ(requestsFor("/hidden.png"), 1u);

    manager.clearAllCachedImages();
    EXPECT_EQ(manager.getImage(shownUrl), nullptr);
}

TEST_F(TpvImageCacheTest, ManagerServesOneSharedCache) {
    auto& manager = TpvImageManager::instance();
    EXPECT_EQ(&manager, &TpvImageManager::instance());
    auto shared = manager.imageCache();
    EXPECT_EQ(shared, manager.imageCache());

    std::string url = serveGated("/m.png", 5);
    auto caller = std::make_shared<Caller>();
    manager.fetchImage(url, caller, false);
    EXPECT_EQ(shared->pendingUrls(), std::vector<std::string>{url});
    manager.removeDelegate(caller.get(), url);
    EXPECT_FALSE(shared->hasCallerList(url));
    manager.fetchImage(url, caller, false);
    manager.cancelPendingImageLoadProcess(std::map<std::string, std::string>{{url, url}});
    EXPECT_TRUE(shared->pendingUrls().empty());
    manager.fetchImage(url, caller, false);
    std::shared_ptr<tpvlib::TpvImageFetcher> forgotten = shared->pendingFetcher(url);
    ASSERT_NE(forgotten, nullptr);
    manager.clearCallerFromCache(url);
    EXPECT_TRUE(shared->pendingUrls().empty());
    gates.open("/m.png");
    // The forgotten load goes on; the test ends once it has.
    EXPECT_TRUE(runUntil([&] { return !forgotten->isUnderway(); }));
}

class Consumer : public tpvlib::TpvImageConsumer {
  public:
    explicit Consumer(std::set<std::string> implemented) : implemented_(std::move(implemented)) {}
    bool implementsUpdateImage() const override { return implemented_.contains("image"); }
    void updateImage(const ImagePtr& image) override { calls.push_back("image " + w(image)); }
    bool implementsUpdatePostImage() const override { return implemented_.contains("post"); }
    void updatePostImage(const ImagePtr& image) override { calls.push_back("post " + w(image)); }
    bool implementsUpdateAlbumImage() const override { return implemented_.contains("album"); }
    void updateAlbumImage(const ImagePtr& image, const std::string& url) override {
        calls.push_back("album " + w(image) + " " + url);
    }
    std::vector<std::string> calls;

  private:
    static std::string w(const ImagePtr& image) { return std::to_string(image->pixelWidth()); }
    std::set<std::string> implemented_;
};

TEST_F(TpvImageCacheTest, ReceiverForwardsToWhatItsConsumerImplements) {
    ImagePtr image = Image::filled(Color::black(), 4, 4);
    auto all = std::make_shared<Consumer>(std::set<std::string>{"image", "post", "album"});
    tpvlib::TpvImageCacheReceiver receiver(all, 2);
    EXPECT_EQ(receiver.photoType(), 2);
    receiver.profileImageDidGetNewImage(image);
    receiver.postImageDidGetNewImage(image);
    receiver.albumImageDidGetNewImage(image, "u");
    EXPECT_EQ(all->calls, (std::vector<std::string>{"image 4", "post 4", "album 4 u"}));

    auto onlyPost = std::make_shared<Consumer>(std::set<std::string>{"post"});
    receiver.setImageConsumer(onlyPost);
    receiver.profileImageDidGetNewImage(image);
    receiver.postImageDidGetNewImage(image);
    receiver.albumImageDidGetNewImage(image, "u");
    EXPECT_EQ(onlyPost->calls, std::vector<std::string>{"post 4"});

    // A consumer that went away is not called.
    onlyPost.reset();
    EXPECT_EQ(receiver.imageConsumer(), nullptr);
    receiver.postImageDidGetNewImage(image);
}

}  // namespace
