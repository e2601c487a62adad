/*
 * Sends form posts, downloads and an upload through the hub to a local HTTP server, and checks
 * both what arrives there and what is reported back. A test starts requests on the hub and turns
 * the run loop until the recording handler has as many reports as expected, then compares these
 * with the requests the server kept. The fixture points the portal address at that server before
 * each test, which decides where the identity headers may go. Stalled, endless and dripping
 * replies let the tests act while an exchange is under way.
 */
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Vocen/Network/VocenHttpRequestQueue.h"
#include "VocenSessionFixture.h"
#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/FileUtil.h"
#include "testing/HostileBodies.h"
#include "testing/HttpStandInServer.h"
#include "testing/ResidentMemory.h"

namespace vocentest {
namespace {

using vocen::VocenMFoundation;
using Reply = testing::HttpStandInServer::Reply;

// Keeps a copy of each report, since the request is only passed by reference. A flag of 1 means
// that the exchange finished, whatever its status; 0 means that it failed.
class RecordingHttpHandler : public vocen::VocenMHttpHandler {
  public:
    struct Done {
        int type;
        int flag;
        // Empty when no answer came at all, as with a refused connection.
        std::optional<int> status;
        std::string body;
        // Filled from the request's username field, which for a download holds the path of the
        // target file.
        std::string destination;
        platform::Value userInfo;
    };
    std::vector<Done> done;
    void messageHandleCenter(int type, const vocen::VocenHttpRequest& request, int flag) override {
        done.push_back({type, flag, request.statusCode,
                        std::string(request.responseData.begin(), request.responseData.end()),
                        request.username, request.userInfo});
    }
};

// Gives each test its own portal server and handler, both built with the fixture and so ready
// before SetUp runs.
class VocenHubHttpTest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        vocen::setVocenHttpHandler(handler);
        ASSERT_TRUE(portal.isRunning());
        // The portal address is static and would outlast the test, so the old one is kept for
        // TearDown to put back.
        previousPortal_ = VocenMFoundation::portalAddress();
        VocenMFoundation::setPortalAddress(portal.url("/AppPortlet/"));
    }
    void TearDown() override {
        VocenSessionFixture::TearDown();
        VocenMFoundation::setPortalAddress(previousPortal_);
    }
    std::string previousPortal_;
    std::shared_ptr<RecordingHttpHandler> handler = std::make_shared<RecordingHttpHandler>();
    // Told to keep the requests it receives, because the tests read headers and bodies back
    // afterwards.
    testing::HttpStandInServer portal{testing::HttpStandInServer::kKeepRequests};
};

// Sends one request of a type that carries the identity and one of type 6666, which does not, to
// the same server, so that only the type can make the difference in the headers.
TEST_F(VocenHubHttpTest, FormPostsCarryTheIdentityHeadersExceptForTheAnonymousTypes) {
    ASSERT_TRUE(logIn());
    // A name with letters outside ASCII, a space and an ampersand, none of which can stand in the
    // header as they are. The UID expected below is its UTF-8 form, percent-encoded: the first
    // letter gives %E5%BC%A0, the space %20, the ampersand %26, and the x stays.
    userID = "张 三&x";
    portal.route("POST", "/AppPortlet/GetUserList", Reply::json(R"({"Result":0})"));
    portal.route("POST", "/AppPortlet/CheckUpdate", Reply::json(R"({"Upgrade":0})"));
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/GetUserList"), "Page=1&Count=20", 6671,
                      platform::Value::dictionary({{"who", "list"}}));
    hub->mwFdHttpPost(portal.url("/AppPortlet/CheckUpdate"), "AppID=x", 6666, {});
    hub->mwFdHttpPost("", "ignored", 6671, {});  // no URL: nothing at all
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 2; }));

    auto requests = portal.requests();
    // Two, not three: the post with an empty URL never reached the server.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        // Told apart by path, because the two posts may arrive in either order.
        if (r.path == "/AppPortlet/GetUserList") {
            EXPECT_EQ(r.body, "Page=1&Count=20");
            EXPECT_EQ(r.header("UID"), "%E5%BC%A0%20%E4%B8%89%26x");
            EXPECT_EQ(r.header("UKEY"), loginServer.lastUserKey());
        } else {
            EXPECT_EQ(r.body, "AppID=x");
            EXPECT_FALSE(r.header("UID"));
            EXPECT_FALSE(r.header("UKEY"));
        }
    }
    for (const auto& d : handler->done) {
        EXPECT_EQ(d.flag, 1);
        EXPECT_EQ(d.status, 200);
        // The type and the userInfo come back as they were given to the post, which is how a
        // handler knows which request a report belongs to.
        if (d.type == 6671) {
            EXPECT_EQ(d.body, R"({"Result":0})");
            EXPECT_EQ(d.userInfo["who"].stringValue(), "list");
        } else {
            EXPECT_EQ(d.type, 6666);
        }
    }
}

// Tells a request that was answered with an error status from one that was never answered: the
// first has flag 1 and a status, the second flag 0 and none.
TEST_F(VocenHubHttpTest, StatusesFinishUnreachablePortalsFail) {
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Nowhere"), "a=1", 6680, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    EXPECT_EQ(handler->done[0].flag, 1);  // an answer, even a 404, is a finished request
    EXPECT_EQ(handler->done[0].status, 404);

    // Read before the stop, so the second post goes to a port where the server has just ceased to
    // listen.
    const std::uint16_t port = portal.port();
    portal.stop();
    hub->mwFdHttpPost("http://127.0.0.1:" + std::to_string(port) + "/AppPortlet/GetUserList", "a=1",
                      6671, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 2; }));
    EXPECT_EQ(handler->done[1].flag, 0);
    EXPECT_EQ(handler->done[1].type, 6671);
    EXPECT_FALSE(handler->done[1].status);
}

// A download name is joined to a folder, so it must not be able to climb out of it. Two such names
// are refused by the return value before anything is sent, and a plain name is let through.
TEST_F(VocenHubHttpTest, DownloadsLandInTheirFolderAndNamesCannotLeaveIt) {
    // The length is given explicitly: two raw bytes and the four letters make 6.
    portal.route("POST", "/AppPortlet/GetFile", Reply::text(std::string("\xff\xd8jpeg", 6)));
    auto hub = VocenMFoundation::defaultMFd();
    const auto folder = home.root() / "Documents" / "alice" / "downloadRes";
    EXPECT_FALSE(hub->mwFdHttpDownloadToFolder(portal.url("/AppPortlet/GetFile"), "ID=7", 6680,
                                               folder.string(), "../escape.jpg", {}));
    EXPECT_FALSE(hub->mwFdHttpDownloadToFolder(portal.url("/AppPortlet/GetFile"), "ID=7", 6680,
                                               folder.string(), "..", {}));
    ASSERT_TRUE(hub->mwFdHttpDownloadToFolder(portal.url("/AppPortlet/GetFile"), "ID=7", 6680,
                                              folder.string(), "7.jpg", {}));
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    EXPECT_EQ(handler->done[0].flag, 1);
    // The reported destination is the full path, folder and name joined.
    EXPECT_EQ(handler->done[0].destination, (folder / "7.jpg").string());
    auto saved = platform::readWholeFile(folder / "7.jpg");
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::string(saved->begin(), saved->end()), std::string("\xff\xd8jpeg", 6));
    // One request for three calls: the two refused names caused no traffic.
    EXPECT_EQ(portal.requests().size(), 1u);
    EXPECT_EQ(portal.requests()[0].body, "ID=7");
}

// Compares the whole multipart body byte for byte, including the line breaks around the parts and
// the closing boundary.
TEST_F(VocenHubHttpTest, UploadsSendTheBytesAsThePhotoPart) {
    portal.route("POST", "/AppPortlet/UploadPhoto", Reply::json(R"({"URL":"x"})"));
    auto hub = VocenMFoundation::defaultMFd();
    // Contains a zero byte, so an upload that treated the data as a C string would stop after two
    // bytes.
    const platform::Bytes picture{0xff, 0xd8, 0x00, 0x10, 0xff, 0xd9};
    hub->mwFdHttpUploadData(portal.url("/AppPortlet/UploadPhoto"), 6690, picture, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    auto r = portal.requests().at(0);
    auto type = r.header("Content-Type").value_or("");
    // Finding the text at position 0 makes this a test for the start of the header value.
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
    // The boundary is chosen by the sender, so it is taken from the header, after the first equals
    // sign, and used to build the expected body.
    const std::string boundary = type.substr(type.find('=') + 1);
    const std::string expected = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"photo\"; "
                                 "filename=\"file\"\r\nContent-Type: application/octet-stream"
                                 "\r\n\r\n" +
                                 std::string(picture.begin(), picture.end()) + "\r\n--" + boundary +
                                 "--\r\n";
    EXPECT_EQ(r.body, expected);
}

// A cancelled request must stay silent even when its answer could still come. A second request is
// run to its end afterwards, so that a late report of the first would have had time to appear.
TEST_F(VocenHubHttpTest, CancelledRequestsAreNeverReported) {
    portal.route("POST", "/AppPortlet/Slow", Reply::stalled());
    portal.route("POST", "/AppPortlet/Fast", Reply::json("{}"));
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Slow"), "a=1", 6671, {});
    // Waits until the server has the request in hand, so that the cancel hits a running exchange
    // and not one still waiting to start.
    ASSERT_TRUE(pumpUntil([&] { return portal.stalledCount() == 1; }));
    hub->mwFdHttpCancelRequests();
    EXPECT_EQ(hub->network()->httpRequestCount(), 0u);
    // Lets the server finish its reply after the cancel, which is the case in which a wrong report
    // could arise.
    portal.releaseStalled();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Fast"), "b=2", 6672, {});
    // Blocks until the requests are done and reported, so no pump is needed before the check.
    hub->mwFdHttpWaitUntilAllOperationsAreFinished();
    EXPECT_EQ(handler->done.size(), 1u);
    EXPECT_EQ(handler->done[0].type, 6672);
}

// Swaps the network's queue while the old one has a request under way. The old exchange must be
// cut off without a report, and the next post must land in the new queue.
TEST_F(VocenHubHttpTest, AReplacedRequestQueueCancelsWhatItHeldAndTheNewOneRunsTheNext) {
    portal.route("POST", "/AppPortlet/Slow", Reply::stalled());
    portal.route("POST", "/AppPortlet/Fast", Reply::json("{}"));
    auto hub = VocenMFoundation::defaultMFd();
    auto network = hub->network();
    auto first = network->requestQueue();
    ASSERT_TRUE(first);
    hub->mwFdHttpPost(portal.url("/AppPortlet/Slow"), "a=1", 6671, {});
    ASSERT_TRUE(pumpUntil([&] { return portal.stalledCount() == 1; }));
    EXPECT_EQ(first->operationCount(), 1u);

    auto second = std::make_shared<vocen::VocenHttpRequestQueue>();
    network->setRequestQueue(second);
    // Drops the test's own reference, which would otherwise keep the old queue and its exchange
    // alive.
    first.reset();
    // The old queue's exchange is gone: the server sees its connection closed.
    ASSERT_TRUE(pumpUntil([&] { return portal.closedWhileStalledCount() == 1; }));
    EXPECT_EQ(network->requestQueue(), second);
    hub->mwFdHttpPost(portal.url("/AppPortlet/Fast"), "b=2", 6672, {});
    // Counted right after the post and before the loop turns, so the request is sure to be still
    // in the queue.
    EXPECT_EQ(second->operationCount(), 1u);
    hub->mwFdHttpWaitUntilAllOperationsAreFinished();
    ASSERT_EQ(handler->done.size(), 1u) << "the cancelled request is never reported";
    EXPECT_EQ(handler->done[0].type, 6672);
    EXPECT_EQ(second->operationCount(), 0u);
}

// UID and UKEY are the member's portal identity: they go to the portal's origin and nowhere
// else, neither to an address a peer or server names nor to where a portal redirect leads.
TEST_F(VocenHubHttpTest, TheIdentityHeadersGoToThePortalsOriginAlone) {
    // The login supplies the user key that the UKEY header is compared with.
    ASSERT_TRUE(logIn());
    // A second server on another port, and therefore another origin although the host is the same.
    testing::HttpStandInServer elsewhere{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(elsewhere.isRunning());
    portal.route("POST", "/AppPortlet/GetUserList", Reply::json("{}"));
    // A 307 redirect keeps the method and the body, so the request arrives at the new address as a
    // POST and matches the route below.
    portal.route("POST", "/AppPortlet/Moved",
                 Reply::empty(307).header("Location", elsewhere.url("/collect")));
    elsewhere.route("POST", "/collect", Reply::text("caught"));
    elsewhere.route("POST", "/pic.jpg", Reply::text(std::string("\xff\xd8jpeg", 6)));
    auto hub = VocenMFoundation::defaultMFd();
    const auto folder = home.root() / "Documents";
    hub->mwFdHttpPost(portal.url("/AppPortlet/GetUserList"), "Page=1", 6671, {});
    // A download without a body still goes out as a POST, as the route for the picture expects.
    hub->mwFdHttpDownload(elsewhere.url("/pic.jpg"), std::nullopt, 6699,
                          (folder / "pic.jpg").string(), {});
    hub->mwFdHttpPost(portal.url("/AppPortlet/Moved"), "a=1", 6680, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 3; }));

    for (const auto& r : portal.requests()) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(r.header("UKEY"), loginServer.lastUserKey());
        EXPECT_TRUE(r.header("UID"));
    }
    const auto caught = elsewhere.requests();
    // One is the direct download and the other the redirected portal post; both must have come
    // without the identity.
    ASSERT_EQ(caught.size(), 2u);
    for (const auto& r : caught) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(r.header("UKEY"));
        EXPECT_FALSE(r.header("UID"));
    }
    EXPECT_TRUE(platform::readWholeFile(folder / "pic.jpg"));
}

// A download through the portal client goes to its file as it arrives and is bounded: a
// compressed bomb or an endless body fails the download (the screen shows a failed load), no
// file takes the destination's place, no part is left, and resident memory stays far below
// what the body would take. A portal answer has its own, smaller cap.
TEST_F(VocenHubHttpTest, DownloadsAndAnswersPastTheirCapsFailWithMemoryBounded) {
    testing::HttpStandInServer peer;
    ASSERT_TRUE(peer.isRunning());
    peer.route("POST", "/bomb.jpg", testing::compressedBomb());
    peer.route("POST", "/endless.jpg", testing::endlessBody());
    // 3 MB, or 3,145,728 bytes: large for a picture but under the cap, so it shows that the limit
    // does not reject ordinary files.
    peer.route("POST", "/fine.jpg", Reply::text(std::string(3 << 20, 'j'), 200, "image/jpeg"));
    portal.route("POST", "/AppPortlet/GetUserList",
                 testing::compressedBomb(std::size_t(256) << 20, "application/json"));
    const auto folder = home.root() / "Documents" / "pictures";
    // One row per reply. A download is judged by its file, a portal answer by its flag and body
    // size alone.
    struct Case {
        const char* name;
        std::string url;
        bool download;
        bool fits;
    } cases[] = {
        {"bomb", peer.url("/bomb.jpg"), true, false},
        {"endless", peer.url("/endless.jpg"), true, false},
        {"a large picture within the cap", peer.url("/fine.jpg"), true, true},
        {"a bomb as a portal answer", portal.url("/AppPortlet/GetUserList"), false, false},
    };
    auto hub = VocenMFoundation::defaultMFd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one handler, so the reports are cleared to make a size of 1 mean this
        // case's report.
        handler->done.clear();
        // Each case has its own file name, so a file from one cannot satisfy or spoil the check of
        // another.
        const auto destination = folder / (std::string(c.name) + ".jpg");
        // Started just before the request, so the growth measured belongs to this case.
        testing::ResidentPeakWatch watch;
        if (c.download)
            hub->mwFdHttpDownload(c.url, std::nullopt, 6699, destination.string(), {});
        else
            hub->mwFdHttpPost(c.url, "Page=1", 6671, {});
        ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
        // What arrives between two turns of the loop waits for delivery, never more than the
        // cap (20 MB); the bomb would be 256 MB.
        if (testing::ResidentMemory::growthIsMeaningful()) {
            // 64 MB leaves room for the 20 MB cap and other use, yet is a quarter of what the
            // unpacked bomb would take.
            EXPECT_LT(watch.growthBytes(), 64 << 20);
        }
        EXPECT_EQ(handler->done[0].flag, c.fits ? 1 : 0);
        // Less than the cap plus one, in other words at most the cap.
        EXPECT_LT(handler->done[0].body.size(), std::size_t(platform::caps::kPortalAnswerBytes) + 1);
        if (!c.download) continue;
        // The body never waited in memory.
        EXPECT_EQ(handler->done[0].body, "");
        // The target must exist exactly when the body fits.
        EXPECT_EQ(std::filesystem::exists(destination), c.fits);
        EXPECT_FALSE(std::filesystem::exists(destination.string() + ".part"));
        if (c.fits) {
            EXPECT_EQ(std::filesystem::file_size(destination), std::uintmax_t(3 << 20));
        }
    }
}

// A portal answer that drips a byte every five seconds re-arms the 20 s idle time-out each
// time, but the whole exchange still ends at its deadline (on the test clock).
TEST_F(VocenHubHttpTest, APortalAnswerThatDripsEndsAtItsDeadline) {
    // Shared between the server's stream callback and the test; the mutex guards its three values.
    // The test grants one byte at a time through permits and sees from calls that the server has
    // come back for more.
    struct Drip {
        std::mutex mutex;
        std::condition_variable changed;
        int permits = 0;
        int calls = 0;  // the server asks for the next piece once the last one is sent
        // Ends the stream for good, even if permits are left.
        bool over = false;
    };
    // Held through a shared pointer, because the reply keeps a copy of the callback and with it
    // the state.
    auto drip = std::make_shared<Drip>();
    Reply reply = Reply::json("");
    reply.stream = [drip](std::string& piece) {
        std::unique_lock lock(drip->mutex);
        // Counted before the wait, so the test can tell that the server is ready for the next
        // permit while it is still blocked here.
        ++drip->calls;
        // The wait ends with a permit, with the end of the test or after 10 real seconds. The last
        // keeps a failed test from leaving the server blocked for ever; returning false ends the
        // body.
        if (!drip->changed.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return drip->permits > 0 || drip->over; }) ||
            drip->over)
            return false;
        --drip->permits;
        piece = " ";
        return true;
    };
    portal.route("POST", "/AppPortlet/GetUserList", reply);
    auto calls = [&] {
        std::lock_guard lock(drip->mutex);
        return drip->calls;
    };
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/GetUserList"), "Page=1", 6671, {});
    // The server has asked for its first piece, so the exchange is open before the clock is moved.
    ASSERT_TRUE(pumpUntil([&] { return calls() == 1; }));
    const double deadline = platform::caps::kPortalAnswerDeadline;
    double elapsed = 0;
    // Stops while the next step would still reach the deadline, so each step stays short of it. In
    // the first round the clock goes to 5 s, one byte is allowed, and the server's second call
    // shows that the byte was sent.
    for (int sent = 1; elapsed + 5 < deadline; ++sent) {
        advance(5);
        elapsed += 5;
        // Checked after the clock has moved and before the next byte is allowed, when the exchange
        // has been idle longest.
        ASSERT_TRUE(handler->done.empty()) << elapsed;
        {
            std::lock_guard lock(drip->mutex);
            ++drip->permits;
        }
        drip->changed.notify_all();
        ASSERT_TRUE(pumpUntil([&] { return calls() == sent + 1; }));
    }
    // With a 20 s idle time-out this means more than 40 s of dripping, so the request has outlived
    // that time-out at least twice over.
    EXPECT_GT(elapsed, VocenMFoundation::kHttpTimeout * 2);
    EXPECT_TRUE(handler->done.empty());
    // Moves the clock by what is left, which brings it to the deadline itself, with no further
    // byte sent.
    advance(deadline - elapsed);
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    EXPECT_EQ(handler->done[0].flag, 0);
    {
        std::lock_guard lock(drip->mutex);
        // Set under the lock and followed by a notify, so the server's callback wakes at once
        // instead of sitting out its 10 s.
        drip->over = true;
    }
    drip->changed.notify_all();
}

}  // namespace
}  // namespace vocentest
