#include <filesystem>

#include "VocenSessionFixture.h"
#include "platform/foundation/FileUtil.h"
#include "testing/HttpStandInServer.h"

namespace vocentest {
namespace {

using vocen::VocenMFoundation;
using Reply = testing::HttpStandInServer::Reply;

class RecordingHttpHandler : public vocen::VocenMHttpHandler {
  public:
    struct Done {
        int type;
        int flag;
        std::optional<int> status;
        std::string body;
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

class VocenHubHttpTest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        vocen::setVocenHttpHandler(handler);
        ASSERT_TRUE(portal.isRunning());
    }
    std::shared_ptr<RecordingHttpHandler> handler = std::make_shared<RecordingHttpHandler>();
    testing::HttpStandInServer portal;
};

TEST_F(VocenHubHttpTest, FormPostsCarryTheIdentityHeadersExceptForTheAnonymousTypes) {
    ASSERT_TRUE(logIn());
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
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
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
        if (d.type == 6671) {
            EXPECT_EQ(d.body, R"({"Result":0})");
            EXPECT_EQ(d.userInfo["who"].stringValue(), "list");
        } else {
            EXPECT_EQ(d.type, 6666);
        }
    }
}

TEST_F(VocenHubHttpTest, StatusesFinishUnreachablePortalsFail) {
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Nowhere"), "a=1", 6680, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    EXPECT_EQ(handler->done[0].flag, 1);  // an answer, even a 404, is a finished request
    EXPECT_EQ(handler->done[0].status, 404);

    const std::uint16_t port = portal.port();
    portal.stop();
    hub->mwFdHttpPost("http://127.0.0.1:" + std::to_string(port) + "/AppPortlet/GetUserList", "a=1",
                      6671, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 2; }));
    EXPECT_EQ(handler->done[1].flag, 0);
    EXPECT_EQ(handler->done[1].type, 6671);
    EXPECT_FALSE(handler->done[1].status);
}

TEST_F(VocenHubHttpTest, DownloadsLandInTheirFolderAndNamesCannotLeaveIt) {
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
    EXPECT_EQ(handler->done[0].destination, (folder / "7.jpg").string());
    auto saved = platform::readWholeFile(folder / "7.jpg");
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::string(saved->begin(), saved->end()), std::string("\xff\xd8jpeg", 6));
    EXPECT_EQ(portal.requests().size(), 1u);
    EXPECT_EQ(portal.requests()[0].body, "ID=7");
}

TEST_F(VocenHubHttpTest, UploadsSendTheBytesAsThePhotoPart) {
    portal.route("POST", "/AppPortlet/UploadPhoto", Reply::json(R"({"URL":"x"})"));
    auto hub = VocenMFoundation::defaultMFd();
    const platform::Bytes picture{0xff, 0xd8, 0x00, 0x10, 0xff, 0xd9};
    hub->mwFdHttpUploadData(portal.url("/AppPortlet/UploadPhoto"), 6690, picture, {});
    ASSERT_TRUE(pumpUntil([&] { return handler->done.size() == 1; }));
    auto r = portal.requests().at(0);
    auto type = r.header("Content-Type").value_or("");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
    const std::string boundary = type.substr(type.find('=') + 1);
    const std::string expected = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"photo\"; "
                                 "filename=\"file\"\r\nContent-Type: application/octet-stream"
                                 "\r\n\r\n" +
                                 std::string(picture.begin(), picture.end()) + "\r\n--" + boundary +
                                 "--\r\n";
    EXPECT_EQ(r.body, expected);
}

TEST_F(VocenHubHttpTest, CancelledRequestsAreNeverReported) {
    portal.route("POST", "/AppPortlet/Slow", Reply::stalled());
    portal.route("POST", "/AppPortlet/Fast", Reply::json("{}"));
    auto hub = VocenMFoundation::defaultMFd();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Slow"), "a=1", 6671, {});
    ASSERT_TRUE(pumpUntil([&] { return portal.stalledCount() == 1; }));
    hub->mwFdHttpCancelRequests();
    EXPECT_EQ(hub->network()->httpRequestCount(), 0u);
    portal.releaseStalled();
    hub->mwFdHttpPost(portal.url("/AppPortlet/Fast"), "b=2", 6672, {});
    hub->mwFdHttpWaitUntilAllOperationsAreFinished();
    EXPECT_EQ(handler->done.size(), 1u);
    EXPECT_EQ(handler->done[0].type, 6672);
}

}  // namespace
}  // namespace vocentest
