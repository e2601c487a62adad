// The portal client against the stand-in portal, through the real hub, session and stores:
// identity headers checked by the server, friends, an upload that leads to the picture being
// sent, a download with progress, the answers decoded into their models from fixture JSON, and
// server-given ids that must never become paths.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "Vocen/Dispatch/VocenSingleChatDelegate.h"
#include "Vocen/Local/VocenMTMUserDetail.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenRoom.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "platform/foundation/FileUtil.h"
#include "testing/messaging/StandInPortal.h"

namespace vocentest {
namespace {

using vocen::VocenMessage;
using vocen::VocenMHttp;
namespace note = vocen::note;

// Stands in for the application. SetUp registers one instance with the dispatcher under both the
// general and the one-to-one kind, so friend, download and send callbacks land in a single ordered
// log. The tests compare that log with the sequence they expect, which is why the callbacks add
// short fixed words to it.
class Listener : public vocen::VocenGeneralDelegate, public vocen::VocenSingleChatDelegate {
  public:
    std::vector<std::string> heard;
    // An absent list means the request failed, while an empty vector would mean an answer with no
    // friends. The bad-key test relies on the difference.
    std::optional<std::vector<std::string>> friends;
    // Tests pump until this is non-null, so it has to be reset before a second download; otherwise
    // the wait would end at once on the earlier message.
    std::shared_ptr<VocenMessage> gotRes;
    bool resResult = false;
    // Every onGetRes / onSendMessage, in order: the message and the result.
    std::vector<std::pair<std::shared_ptr<VocenMessage>, bool>> outcomes;
    void onGetFriendList(const std::optional<std::vector<std::string>>& ids) override {
        heard.push_back("friends");
        friends = ids;
    }
    void onAddFriend(const std::string& id, bool result) override {
        heard.push_back("add " + id + (result ? " ok" : " failed"));
    }
    void onGetRes(const std::shared_ptr<VocenMessage>& m, bool result) override {
        // The log says just "res" for success and failure alike. The result is kept in resResult
        // and in outcomes, so a test of a download must look there.
        heard.push_back("res");
        gotRes = m;
        resResult = result;
        outcomes.emplace_back(m, result);
    }
    void onSendMessage(const std::shared_ptr<VocenMessage>& m, bool result) override {
        heard.push_back(result ? "sent" : "not sent");
        outcomes.emplace_back(m, result);
    }
};

// Collects the progress steps of a download. The value arrives as a fraction, with 1.0 for
// finished, although the parameter is called percent.
class PortalProgress : public vocen::VocenProgressDelegate {
  public:
    std::vector<float> fractions;
    void onProgressUpdate(const std::shared_ptr<VocenMessage>&, float percent) override {
        fractions.push_back(percent);
    }
};

// Puts the portal client on top of the session fixture's user server. A test calls the client,
// waitFor() pumps until the answer's notification has been posted, and by then capture() has
// copied the record into one of the optional members for checking.
class VocenPortalTest : public VocenSessionFixture {
  protected:
    // The order matters: the base fixture comes first because the portal works with its user
    // server, and the listener is registered before the login so that it is in place for whatever
    // follows. Requests are kept from the start, as tests index into the recorded list from zero.
    void SetUp() override {
        VocenSessionFixture::SetUp();
        portal.http().keepRequests();
        ASSERT_TRUE(portal.isRunning());
        VocenMHttp::resetDefault();
        // The built-in address is static, so it outlives the client objects. Pointing it at the
        // portal lets a client made after clear() reach the portal too, which the cancel and
        // update tests depend on.
        VocenMHttp::setBuiltInServer(portal.baseURL());
        vocen::VocenEventDispatcher::resetDefault();
        dispatcher = vocen::VocenEventDispatcher::defaultDispatcher();
        dispatcher->initialize();
        dispatcher->addDelegate(app, vocen::VocenEventDispatcher::kGeneral);
        dispatcher->addDelegate(app, vocen::VocenEventDispatcher::kSingleChat);
        ASSERT_TRUE(logIn());
        http = VocenMHttp::defalutHttp();
        // Set explicitly, so the tests do not depend on which portal address the login answer
        // carried.
        http->setServer(portal.baseURL());
        // One observer serves several kinds of record, and capture() sorts them by name. It is
        // registered under this, the key TearDown uses to take it off again; the lambda holds the
        // raw fixture pointer and must not be called after the fixture is gone.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "", nullptr, [this](const platform::Notification& n) { capture(n); });
    }
    void TearDown() override {
        // The observer goes first, so notes posted while the shared objects are being reset no
        // longer reach capture().
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        VocenMHttp::clear();
        // The static address would otherwise still name this test's portal, which is destroyed
        // with the fixture.
        VocenMHttp::setBuiltInServer("http://127.0.0.1:8001/AppPortlet/");
        vocen::VocenEventDispatcher::resetDefault();
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMTempData::resetDefault();
        vocen::VocenMLogin::resetDefault();
        VocenSessionFixture::TearDown();
    }

    // Copies of the records the portal posted, by notification name.
    void capture(const platform::Notification& n) {
        using vocen::VocenMFoundation;
        // The name or its failure form.
        auto is = [&](const char* name) {
            // A failure is posted under the same name with "_er" added. Matching both forms lets a
            // test read the record that comes with a refusal, as the search test does with
            // nextIndex.
            return n.name == name || n.name == std::string(name) + "_er";
        };
        if (is(note::kGetUser)) {
            // A note without a record of this type leaves the member as it was, so a value from an
            // earlier answer can still be there. Tests therefore wait for the right count before
            // they read it.
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpUserDetailResult>(n.userInfo))
                userDetail = *r;
        } else if (is(note::kGetChatList)) {
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpChatListResult>(n.userInfo))
                chatList = *r;
        } else if (is(note::kSearchFriend)) {
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpSearchResult>(n.userInfo))
                search = *r;
        } else if (n.name == note::kGetHistory) {
            // History is matched by its plain name. An unreadable answer is posted under that name
            // as well, with an absent message list, so it replaces the previous record here.
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpHistoryResult>(n.userInfo))
                history = *r;
        } else if (n.name == note::kGetNoticeList) {
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpNoticeListResult>(n.userInfo))
                notices = *r;
        } else if (is(note::kGetRes)) {
            if (auto* r = VocenMFoundation::paramRecord<vocen::HttpDownloadResult>(n.userInfo))
                resource = *r;
        }
    }

    // The count runs from the start of the test, not from the call. To wait for a second answer of
    // the same name pass 2; with 1 the wait would be satisfied by the first answer and return at
    // once.
    bool waitFor(const std::string& name, std::size_t count = 1) {
        return pumpUntil([&] { return postedCount(name) >= count; });
    }

    // Built on the base class's user server, which exists before this member does. Being declared
    // first here, it is destroyed last, after the client and dispatcher references below have been
    // let go.
    standin::StandInPortal portal{userServer};
    std::shared_ptr<VocenMHttp> http;
    std::shared_ptr<vocen::VocenEventDispatcher> dispatcher;
    std::shared_ptr<Listener> app = std::make_shared<Listener>();
    std::optional<vocen::HttpUserDetailResult> userDetail;
    std::optional<vocen::HttpChatListResult> chatList;
    std::optional<vocen::HttpSearchResult> search;
    std::optional<vocen::HttpHistoryResult> history;
    std::optional<vocen::HttpNoticeListResult> notices;
    std::optional<vocen::HttpDownloadResult> resource;
};

// Runs the friend calls three ways: with the key from the login, with a canned answer of mixed id
// types, and with a key the server does not know. The portal's own friend list is compared at the
// end to show that the refused add changed nothing.
TEST_F(VocenPortalTest, FriendsWithAGoodAndABadUserKey) {
    portal.setFriends("alice", {"1002"});
    VocenMHttp::FriendParam add{0, "1003"};
    EXPECT_TRUE(http->addFriend(&add));
    ASSERT_TRUE(waitFor(note::kAddFriend));
    VocenMHttp::UserListParam list{0, 0};
    EXPECT_TRUE(http->getUserList(&list));
    ASSERT_TRUE(waitFor(note::kGetFriendList));
    // The add was waited for before the list was requested, so this order is fixed, and the list
    // that follows already holds 1003.
    EXPECT_EQ(app->heard, (std::vector<std::string>{"add 1003 ok", "friends"}));
    EXPECT_EQ(app->friends, (std::vector<std::string>{"1002", "1003"}));
    const auto sent = portal.http().requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, "Type=0&FriendID=1003");
    EXPECT_EQ(sent[1].body, "Type=0");
    // The key travels in a header and must be the one the login server gave out last; the bodies
    // checked above carry just the call's own fields.
    EXPECT_EQ(sent[0].header("UKEY"), loginServer.lastUserKey());

    // The listeners take user ids as text: an id the server writes as a number comes as its
    // digits, one written as text as it is, in the answer's order.
    portal.setAnswer("GetUserList", R"({"userList":[{"userID":1007},{"userID":"1006"}]})");
    EXPECT_TRUE(http->getUserList(&list));
    ASSERT_TRUE(waitFor(note::kGetFriendList, 2));
    EXPECT_EQ(app->friends, (std::vector<std::string>{"1007", "1006"}));

    // A key the server never gave out: refused, reported as failures.
    session->setUserkey("ffffffffffffffffffffffffffffffff");
    VocenMHttp::FriendParam other{0, "1004"};
    EXPECT_TRUE(http->addFriend(&other));
    EXPECT_TRUE(http->getUserList(&list));
    // These failures come under the plain names, so the counts carry on from before: the third
    // list and the second add. Both requests were started together, hence a wait for each of them.
    ASSERT_TRUE(waitFor(note::kGetFriendList, 3));
    ASSERT_TRUE(waitFor(note::kAddFriend, 2));
    // Searched for rather than compared by position, because the two answers may come in either
    // order.
    EXPECT_NE(std::find(app->heard.begin(), app->heard.end(), "add 1004 failed"), app->heard.end());
    EXPECT_FALSE(app->friends) << "a failed friend list is absent";
    EXPECT_EQ(portal.friendsOf("alice"), (std::vector<std::string>{"1002", "1003"}));
    EXPECT_FALSE(http->addFriend(nullptr));
    // The session holds the made-up key by now, so the check uses the login server's copy of the
    // real one.
    for (const auto& line : logLines)
        EXPECT_EQ(line.find(loginServer.lastUserKey()), std::string::npos)
            << "the key is never logged";
}

// Follows one picture through its whole life: upload, address stored in the image object, message
// sent, download to a file and back to the same bytes. It then uses the same message for a refused
// download and for one with no destination.
TEST_F(VocenPortalTest, APictureIsSentAfterItsUploadAndDownloadsWithProgress) {
    std::string jpeg(300000, '\0');
    // The step 7 shares no factor with 256, so the pattern runs through all 256 byte values before
    // it repeats: 0, 7, 14 and so on, with i = 37 giving 259, which wraps to 3. Zero bytes and
    // line ends are thus included, and a transfer that treated the data as text would show up.
    for (std::size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>(i * 7);
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeBigImage);
    message->setReceiverID("bob");
    auto image = std::make_shared<vocen::VocenImageObject>();
    image->setThumbData(std::make_shared<platform::Bytes>(platform::Bytes{0xff, 0xd8, 0xff, 0xd9}));
    message->setMediaObject(image);
    vocen::VocenMSingleChat::defalutSc();
    // The message travels with the bytes, so that the client can write the address from the answer
    // into its image object before the message is sent.
    VocenMHttp::UploadPhotoParam upload{platform::Bytes(jpeg.begin(), jpeg.end()), 1, message};
    EXPECT_TRUE(http->uploadPhoto(&upload));
    ASSERT_TRUE(waitFor(note::kUploadPhoto));
    // The portal names the photo by a random id of 32 hex digits, never by a count.
    const std::string photoURL = image->resURL().value_or("");
    const std::string photoPrefix = portal.baseURL() + "GetPhoto?id=";
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a plain "starts with" test. The next two checks cover the rest: 32 characters after the
    // prefix, none of them outside the lowercase hex digits.
    EXPECT_EQ(photoURL.rfind(photoPrefix, 0), 0u) << photoURL;
    EXPECT_EQ(photoURL.size(), photoPrefix.size() + 32) << photoURL;
    EXPECT_EQ(photoURL.find_first_not_of("0123456789abcdef", photoPrefix.size()),
              std::string::npos)
        << photoURL;
    ASSERT_EQ(portal.uploadedPhotos().size(), 1u);
    EXPECT_EQ(portal.uploadedPhotos()[0], jpeg);
    // The message goes out only now, and its answer reaches the one-to-one listeners.
    ASSERT_TRUE(pumpUntil([&] { return !app->heard.empty(); }));
    EXPECT_EQ(app->heard[0], "sent");
    EXPECT_EQ(userServer.count(15200), 1u);

    // Download it back, with progress, through the dispatcher.
    auto progress = std::make_shared<PortalProgress>();
    VocenMHttp::DownloadParam download;
    download.url = image->resURL();
    download.path = (home.root() / "Documents" / "picture.jpg").string();
    download.details = std::make_shared<vocen::VocenDownloadDetails>();
    download.details->vocen_message = message;
    download.details->vocen_download_delegate = progress;
    // Progress goes to the dispatcher, which passes it on to the delegate named in details. That
    // is how the fractions checked below reach the PortalProgress object, which the client is not
    // given directly.
    download.progress = dispatcher;
    EXPECT_TRUE(http->downloadImage(&download));
    ASSERT_TRUE(pumpUntil([&] { return app->gotRes != nullptr; }));
    EXPECT_TRUE(app->resResult);
    // The path is written into the image object once the file is there, so a chat screen can take
    // its presence as proof of a finished download.
    EXPECT_EQ(image->resPath(), download.path);
    auto saved = platform::readWholeFile(download.path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::string(saved->begin(), saved->end()), jpeg);
    ASSERT_FALSE(progress->fractions.empty());
    EXPECT_FLOAT_EQ(progress->fractions.back(), 1.0f);
    // Progress may repeat a value but must not step back, and the last step has to be 1.0, or a
    // progress bar would jump or stop short.
    EXPECT_TRUE(std::is_sorted(progress->fractions.begin(), progress->fractions.end()));

    // A download the server refuses: no file, no path, a failed result.
    image->setResPath(std::nullopt);
    app->gotRes.reset();
    // The id 9 does not have the form of the ids the portal gives out, so there is no photo behind
    // it.
    download.url = portal.baseURL() + "GetPhoto?id=9";
    download.path = (home.root() / "Documents" / "missing.jpg").string();
    EXPECT_TRUE(http->downloadImage(&download));
    ASSERT_TRUE(pumpUntil([&] { return app->gotRes != nullptr; }));
    EXPECT_FALSE(app->resResult);
    EXPECT_FALSE(image->resPath());
    EXPECT_FALSE(std::filesystem::exists(download.path)) << "an error page is never kept";

    // Without a destination a download would be told done with no file written: refused.
    download.url = image->resURL();
    download.path.clear();
    EXPECT_FALSE(http->downloadImage(&download));
    // The same rule for a voice file: the FileID is given but the path is left empty, so the call
    // returns false instead of starting.
    VocenMHttp::DownloadParam voice;
    voice.FileID = "77";
    EXPECT_FALSE(http->getFile(&voice));
}

TEST_F(VocenPortalTest, AFailedUploadSendsNothingAndReportsTheMessageNotSent) {
    // Replaces the portal's own handling of this call, so the client sees a plain server error
    // with no body.
    portal.http().route("POST", "/AppPortlet/UploadPhoto",
                        testing::HttpStandInServer::Reply::empty(500));
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeBigImage);
    message->setMediaObject(std::make_shared<vocen::VocenImageObject>());
    VocenMHttp::UploadPhotoParam upload{platform::Bytes(3000, 1), 1, message};
    EXPECT_TRUE(http->uploadPhoto(&upload));
    ASSERT_TRUE(waitFor(note::kUploadPhotoFailed));
    // The listener hears one outcome, even though no message was ever sent: a failed upload is
    // reported through the same callback as a failed send.
    EXPECT_EQ(app->heard, (std::vector<std::string>{"not sent"}));
    EXPECT_EQ(userServer.count(15200), 0u);
}

// An answer that does not say where the picture now lives is no upload: the peer could never
// fetch the picture, so the message is not sent and its sender hears so.
TEST_F(VocenPortalTest, AnUploadAnswerWithoutAnAddressIsAFailedUpload) {
    using Reply = testing::HttpStandInServer::Reply;
    // One answer of status 200 that still gives no usable address. The status alone must not count
    // as success.
    struct Case {
        const char* what;
        Reply reply;
    };
    const Case cases[] = {
        {"an empty body", Reply::empty(200)},
        {"JSON without the key", Reply::json(R"({"result":1})")},
        {"an empty address", Reply::json(R"({"URL":""})")},
    };
    // Notifications are counted over the whole test, so each round waits for one more failure than
    // the last: 1, 2, then 3. A fixed count would let the later rounds pass on the first round's
    // failure.
    std::size_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        portal.http().route("POST", "/AppPortlet/UploadPhoto", c.reply);
        // Cleared for each round, so the "not sent" checked below belongs to this answer.
        app->heard.clear();
        auto message = std::make_shared<VocenMessage>();
        message->setType(VocenMessage::kTypeBigImage);
        message->setReceiverID("bob");
        auto image = std::make_shared<vocen::VocenImageObject>();
        message->setMediaObject(image);
        vocen::VocenMSingleChat::defalutSc();
        VocenMHttp::UploadPhotoParam upload{platform::Bytes(3000, 1), 1, message};
        ASSERT_TRUE(http->uploadPhoto(&upload));
        ASSERT_TRUE(waitFor(std::string(note::kUploadPhotoFailed), ++failures));
        EXPECT_EQ(postedCount(note::kUploadPhoto), 0u);
        ASSERT_TRUE(pumpUntil([&] { return !app->heard.empty(); }));
        EXPECT_EQ(app->heard, (std::vector<std::string>{"not sent"}));
        // The address stays absent rather than becoming an empty string, so later code cannot
        // mistake it for a picture that has been uploaded.
        EXPECT_FALSE(image->resURL());
        EXPECT_EQ(userServer.count(15200), 0u) << "nothing goes to the peer";
    }
}

// Logging out, a kit reset or a late answer cancels the portal's requests. The application
// still hears how each request it waits on ended (a voice or picture download, a picture
// upload), or a chat screen would show that message as downloading or sending for ever; the
// portal's own requests end unheard, as a cancel wants.
TEST_F(VocenPortalTest, CancelledRequestsTheApplicationWaitsOnEndAsFailures) {
    using Reply = testing::HttpStandInServer::Reply;
    // A stalled reply keeps the connection open without answering, which holds the four requests
    // under way until the test cancels them.
    for (const char* method : {"GetFile", "GetPhoto", "UploadPhoto", "GetUser"})
        portal.http().route("POST", std::string("/AppPortlet/") + method, Reply::stalled());
    const std::string documents = (home.root() / "Documents").string();

    // One way of ending the requests. The client is passed in for the first case; the other two
    // reach it through the shared state and ignore the argument.
    struct Case {
        const char* how;
        std::function<void(VocenMHttp&)> cancel;
    };
    const Case cases[] = {
        {"cancelRequests", [](VocenMHttp& h) { h.cancelRequests(); }},
        {"clear (logout)", [](VocenMHttp&) { VocenMHttp::clear(); }},
        {"hub reset", [](VocenMHttp&) { vocen::VocenMFoundation::defaultMFd()->mwFdReset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        app->outcomes.clear();
        // Fetched anew because clear() in the round before reset the shared client. The fixture's
        // own reference also keeps the client object alive while c.cancel() runs, even if the
        // shared one is dropped.
        http = VocenMHttp::defalutHttp();
        http->setServer(portal.baseURL());
        // This counter grows over the rounds, so the check at the end compares against its value
        // now plus four.
        const std::size_t stalledBefore = portal.http().closedWhileStalledCount();

        auto voice = std::make_shared<VocenMessage>();
        voice->setType(VocenMessage::kTypeVoice);
        auto voiceObject = std::make_shared<vocen::VocenVoiceObject>();
        voice->setMediaObject(voiceObject);
        auto progress = std::make_shared<PortalProgress>();
        VocenMHttp::DownloadParam voiceDownload;
        voiceDownload.FileID = "77";
        voiceDownload.path = documents + "/voice.amr";
        voiceDownload.details = std::make_shared<vocen::VocenDownloadDetails>();
        voiceDownload.details->vocen_message = voice;
        voiceDownload.details->vocen_download_delegate = progress;
        voiceDownload.progress = dispatcher;
        // The request order of voice, picture, upload and own detail matters: the first three
        // outcomes are expected in this order later, and the fourth request must bring none.
        ASSERT_TRUE(http->getFile(&voiceDownload));

        auto picture = std::make_shared<VocenMessage>();
        picture->setType(VocenMessage::kTypeBigImage);
        picture->setMediaObject(std::make_shared<vocen::VocenImageObject>());
        VocenMHttp::DownloadParam pictureDownload;
        pictureDownload.url = portal.baseURL() + "GetPhoto?id=1";
        pictureDownload.path = documents + "/picture.jpg";
        pictureDownload.details = std::make_shared<vocen::VocenDownloadDetails>();
        pictureDownload.details->vocen_message = picture;
        ASSERT_TRUE(http->downloadImage(&pictureDownload));

        auto upload = std::make_shared<VocenMessage>();
        upload->setType(VocenMessage::kTypeBigImage);
        upload->setMediaObject(std::make_shared<vocen::VocenImageObject>());
        VocenMHttp::UploadPhotoParam uploadParam{platform::Bytes(3000, 1), 1, upload};
        ASSERT_TRUE(http->uploadPhoto(&uploadParam));
        ASSERT_TRUE(http->getUser());

        // All four are on the wire, their answers held back by the portal.
        ASSERT_TRUE(pumpUntil([&] { return portal.http().stalledCount() == 4; }));
        // Taken before the cancel, so that a failure note for the own-detail request would show as
        // a difference.
        const std::size_t ownDetailBefore = postedCount(std::string(note::kGetUser) + "_er");
        c.cancel(*http);

        // Which message each outcome was about, and how it ended.
        auto told = [&] {
            // Messages are told apart by pointer, not by content, so an outcome for a copy would
            // be listed as another message. Run again at the end, it reads whatever outcomes have
            // been added since.
            std::vector<std::string> lines;
            for (const auto& [message, result] : app->outcomes) {
                const char* which = message == voice     ? "voice"
                                    : message == picture ? "picture"
                                    : message == upload  ? "upload"
                                                         : "another message";
                lines.push_back(std::string(which) + (result ? " ok" : " failed"));
            }
            return lines;
        };
        // There is no pumping between the cancel and this check, so the failures have to be
        // delivered inside the cancelling call itself. After a logout nothing might be left to
        // deliver them later.
        EXPECT_EQ(told(),
                  (std::vector<std::string>{"voice failed", "picture failed", "upload failed"}));
        EXPECT_FALSE(voiceObject->resPath()) << "no file for a download that never ended";
        EXPECT_FALSE(std::filesystem::exists(voiceDownload.path));
        EXPECT_EQ(postedCount(std::string(note::kGetUser) + "_er"), ownDetailBefore)
            << "the portal's own request ends unheard";
        EXPECT_EQ(postedCount(note::kGetUser), 0u);
        EXPECT_EQ(userServer.count(15200), 0u) << "a cancelled upload sends no message";
        // The exchanges are really gone: the portal sees each connection closed.
        ASSERT_TRUE(pumpUntil(
            [&] { return portal.http().closedWhileStalledCount() == stalledBefore + 4; }));
        // Nothing more arrives for them later.
        advance(vocen::VocenMFoundation::kHttpTimeout + 1);
        // Time has now moved past the request timeout. Still three outcomes means that no timeout
        // reported a message a second time after its cancel.
        EXPECT_EQ(told().size(), 3u);
        // No part of an answer arrived, so no progress may have been shown.
        EXPECT_TRUE(progress->fractions.empty());
    }
}

// Feeds canned JSON to three calls and checks both the posted records and the shared state in
// VocenMTempData, which are filled separately.
TEST_F(VocenPortalTest, OwnDetailChatListAndSearchAnswersFillTheirModels) {
    // The fields mix numbers with numbers written as text, and the second app has no IcoResID. The
    // decoder has to read "2" as 2 and leave the icon id absent rather than empty.
    portal.setAnswer("GetUser", R"({"name":"Alice","mail":"a@x.org","sex":"2","level":5,
        "headType":1,"headValue":"4","appList":[
        {"appID":7,"IcoResID":"i7","appName":"A","achieveList":[{"IcoResID":"a","achieve":"1"},
          {"IcoResID":"b","achieve":"2"},{"IcoResID":"c","achieve":"3"}]},
        {"appID":8,"appName":"B","achieveList":[{"achieve":"x"},{"achieve":"y"},{"achieve":"z"}]}]})");
    EXPECT_TRUE(http->getUser());
    ASSERT_TRUE(waitFor(note::kGetUser));
    ASSERT_TRUE(userDetail);
    EXPECT_EQ(userDetail->name, "Alice");
    EXPECT_EQ(userDetail->sex, 2) << "text that starts with digits reads as its number";
    ASSERT_TRUE(userDetail->apps);
    ASSERT_EQ(userDetail->apps->size(), 2u);
    EXPECT_EQ((*userDetail->apps)[0]->appID, 7u);
    EXPECT_EQ((*userDetail->apps)[0]->achievements.size(), 3u);
    EXPECT_EQ((*userDetail->apps)[1]->achievements[2]->achieve, "z");
    EXPECT_FALSE((*userDetail->apps)[1]->icoResID);

    portal.setAnswer("GetChatList", R"([{"peerType":1,"peerID":1002,"peerName":"Bob"},
        {"peerType":2,"peerID":55,"peerName":"Lobby"},{"peerType":3,"peerID":9}])");
    VocenMHttp::PageParam page{0};
    EXPECT_TRUE(http->getChatList(&page));
    ASSERT_TRUE(waitFor(note::kGetChatList));
    ASSERT_TRUE(chatList && chatList->list);
    // The record keeps all three entries, while the shared state sorts them by peerType: 1 goes to
    // the user list, 2 to the room list, and the entry with 3 to neither. That is why the two
    // lists below hold one entry each.
    EXPECT_EQ(chatList->list->size(), 3u);
    auto state = vocen::VocenMTempData::defaultTD()->getChatListInfo();
    ASSERT_TRUE(state->userlist.chatList && state->roomlist.chatList);
    ASSERT_EQ(state->userlist.chatList->size(), 1u);
    EXPECT_EQ((*state->userlist.chatList)[0]->peerName, "Bob");
    ASSERT_EQ(state->roomlist.chatList->size(), 1u);
    EXPECT_EQ((*state->roomlist.chatList)[0]->roomid, 55u);
    EXPECT_EQ((*state->roomlist.chatList)[0]->roomName, "Lobby");

    // Builds twenty users, 2000 to 2019, with a comma before each entry but the first.
    std::string users = R"({"userList":[)";
    for (int i = 0; i < 20; ++i)
        users += std::string(i ? "," : "") + R"({"userID":)" + std::to_string(2000 + i) + "}";
    portal.setAnswer("SearchFriend", users + "]}");
    auto searchState = vocen::VocenMTempData::defaultTD()->getSearchInfo();
    // Makes the state look as if the first 20 results had already been searched, which sets the
    // lowest index the next search may start from.
    searchState->searchedNO = 20;
    VocenMHttp::SearchFriendParam tooEarly{"", "", 0, 19};
    EXPECT_FALSE(http->searchFriend(&tooEarly));
    // The refusal is posted during the call, without pumping, and its record names the index to go
    // on from: 20, not the 19 that was asked for.
    EXPECT_EQ(postedCount(std::string(note::kSearchFriend) + "_er"), 1u);
    EXPECT_EQ(search->nextIndex, 20u);
    VocenMHttp::SearchFriendParam tooFar{"", "", 0, 161};
    EXPECT_FALSE(http->searchFriend(&tooFar));
    // Starting exactly at searchedNO is accepted. With 20 users in the answer the next index
    // becomes 20 + 20 = 40, searchedNO moves to 40 and curCount holds the 20 of this page.
    VocenMHttp::SearchFriendParam ok{"", "", 0, 20};
    EXPECT_TRUE(http->searchFriend(&ok));
    ASSERT_TRUE(waitFor(note::kSearchFriend));
    EXPECT_EQ(search->nextIndex, 40u);
    EXPECT_EQ(search->count, 20u);
    EXPECT_EQ(searchState->searchedNO, 40);
    EXPECT_EQ(searchState->curCount, 20);
    ASSERT_TRUE(searchState->userlst);
    EXPECT_EQ(searchState->userlst->size(), 20u);
    EXPECT_EQ(portal.http().requestCount(), 3u) << "refused searches send nothing";
}

TEST_F(VocenPortalTest, HistoryAndNoticesDecodeTheirContentsAndSkipWhatCannotBeRead) {
    auto text = [](const std::string& t) { return platform::Bytes(t.begin(), t.end()); };
    // Each entry gives id, sender, date, content type and content. The third has a type the client
    // cannot read, so of four entries three remain, and newest first they are the ids 4, 2 and 1.
    portal.setPrivateHistory(userID, "42",
                             {{1, "42", 100, 0, text("one")},
                              {2, "alice", 101, 0, text("two")},
                              {3, "42", 102, 9, text("bad type")},
                              {4, "42", 103, 0, text("four")}});
    // Without a last message to page back from, the request carries LastMsgID=0. The group request
    // below passes one, and then its date is sent as senderDate instead.
    EXPECT_TRUE(http->getHistoryMessagesByTargetID("42", 1, nullptr, 10));
    ASSERT_TRUE(waitFor(note::kGetHistory));
    ASSERT_TRUE(history && history->messages);
    const auto& got = *history->messages;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->text(), "four") << "newest first";
    EXPECT_EQ(got[1]->text(), "two");
    EXPECT_EQ(got[1]->receiverID(), "42") << "we wrote to the peer";
    EXPECT_EQ(got[2]->receiverID(), "alice") << "the peer wrote to us";
    EXPECT_EQ(got[2]->msgid(), 1);
    EXPECT_EQ(portal.http().requests()[0].body,
              "ReceiverID=42&ReceiverType=1&count=10&LastMsgID=0");

    auto last = std::make_shared<VocenMessage>();
    last->setDate(1700000000);
    portal.setGroupHistory("g1", {{5, "1002", 100, 0, text("hi all")}});
    userServer.setGroupMembers("g1", {userID, "1002"});
    EXPECT_TRUE(http->getHistoryMessagesByTargetID("g1", 0, last, 5));
    ASSERT_TRUE(waitFor(note::kGetHistory, 2));
    // The same group asked for with target type 3 instead of 0.
    EXPECT_TRUE(http->getHistoryMessagesByTargetID("g1", 3, nullptr, 5));
    ASSERT_TRUE(waitFor(note::kGetHistory, 3));
    EXPECT_EQ(portal.http().requests()[1].body,
              "ReceiverID=g1&ReceiverType=0&count=5&senderDate=1700000000");
    // Each answer replaces the record before it, so this looks at the answer to the type 3
    // request. It too has to be read as a room message addressed to the group.
    ASSERT_TRUE(history->messages && history->messages->size() == 1);
    EXPECT_TRUE((*history->messages)[0]->isRoomMsg());
    EXPECT_EQ((*history->messages)[0]->receiverID(), "g1");

    portal.setNotices({{0, "7", 1700000001, 0, text("maintenance tonight")}});
    portal.setAnswer("GetChatMsgHistory", "not json");
    EXPECT_TRUE(http->getNoticeList());
    ASSERT_TRUE(waitFor(note::kGetNoticeList));
    EXPECT_TRUE(http->getHistoryMessagesByTargetID("42", 1, nullptr, 10));
    ASSERT_TRUE(waitFor(note::kGetHistory, 4));
    ASSERT_TRUE(notices && notices->list && notices->list->size() == 1);
    EXPECT_EQ((*notices->list)[0]->text(), "maintenance tonight");
    EXPECT_EQ((*notices->list)[0]->senderID(), "7");
    // The failed decode still names its target, so a screen can tell which conversation's history
    // did not come.
    EXPECT_FALSE(history->messages) << "an unreadable answer has no list";
    EXPECT_EQ(history->targetID, "42");
}

TEST_F(VocenPortalTest, NoticesOfEveryKindReadTheirLengthPrefixedContent) {
    using vocen::VocenPacketUtil;
    // A small picture past 255 bytes, so the length's high byte counts.
    platform::Bytes jpeg(300);
    // With 300 bytes the length takes both bytes: 300 is 1 * 256 + 44. A reader that used just the
    // low byte would cut the picture to 44 bytes.
    for (std::size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<std::uint8_t>(i * 7);
    // These two bytes are the start marker of a JPEG, so the data begins as a real picture would;
    // the pattern alone would give 0 and 7.
    jpeg[0] = 0xff;
    jpeg[1] = 0xd8;
    const platform::Bytes thumb(jpeg.begin(), jpeg.begin() + 40);
    // Thumbnail and address are packed into one content with the client's own packing helper. The
    // checks below take them apart again, so packing and reading are tested against each other.
    const auto big = VocenPacketUtil::makeBigImagePacketsWithThumb(thumb, "http://pics/p1.jpg");
    ASSERT_TRUE(big);
    VocenMessage voiceSource;
    auto voice = std::make_shared<vocen::VocenVoiceObject>();
    voice->setResID(std::string("file-77"));
    voice->setDuration(3000);
    voiceSource.setType(VocenMessage::kTypeVoice);
    voiceSource.setMediaObject(voice);
    const auto voiceContent = VocenPacketUtil::makeVoiceFilePacketWithMsgObject(voiceSource);
    ASSERT_TRUE(voiceContent);
    // The Chinese characters take three bytes each in UTF-8, so the text is 4 * 3 + 8 = 20 bytes
    // but 12 characters. A length counted in characters would cut it short.
    const std::string text = "维护通知 tonight";
    portal.setNotices({{0, "7", 1700000001, VocenPacketUtil::kContentText,
                        platform::Bytes(text.begin(), text.end())},
                       {0, "8", 1700000002, VocenPacketUtil::kContentImage, jpeg},
                       {0, "9", 1700000003, VocenPacketUtil::kContentBigImage, *big},
                       {0, "10", 1700000004, VocenPacketUtil::kContentVoice, *voiceContent}});
    EXPECT_TRUE(http->getNoticeList());
    ASSERT_TRUE(waitFor(note::kGetNoticeList));
    ASSERT_TRUE(notices && notices->list);
    const auto& got = *notices->list;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(notices->nextIndex, 0u);

    EXPECT_EQ(got[0]->type(), VocenMessage::kTypeText);
    EXPECT_EQ(got[0]->text(), text);
    EXPECT_EQ(got[0]->senderID(), "7");
    EXPECT_EQ(got[0]->date(), 1700000001);

    ASSERT_EQ(got[1]->type(), VocenMessage::kTypeImage);
    ASSERT_TRUE(got[1]->imageObject() && got[1]->imageObject()->thumbData());
    EXPECT_EQ(*got[1]->imageObject()->thumbData(), jpeg);

    ASSERT_EQ(got[2]->type(), VocenMessage::kTypeBigImage);
    ASSERT_TRUE(got[2]->imageObject() && got[2]->imageObject()->thumbData());
    // The address and the thumbnail are checked separately, because a wrong split between them
    // would damage both.
    EXPECT_EQ(got[2]->imageObject()->resURL(), std::optional<std::string>("http://pics/p1.jpg"));
    EXPECT_EQ(*got[2]->imageObject()->thumbData(), thumb);

    ASSERT_EQ(got[3]->type(), VocenMessage::kTypeVoice);
    ASSERT_TRUE(got[3]->voiceObject());
    EXPECT_EQ(got[3]->voiceObject()->resID(), std::optional<std::string>("file-77"));
    EXPECT_EQ(got[3]->voiceObject()->duration(), 3000);
    EXPECT_EQ(got[3]->senderID(), "10");

    // The bytes as a portal writes them: the content behind its 16-bit little-endian length.
    // A buffer that claims more than it holds, and bare content without the length, are left
    // out; the readable notices keep their order.
    portal.setAnswer("GetNoticeList",
                     R"([{"DateTime":1,"SenderID":3,"msgType":0,"unionData":"BQBoZWxsbw=="},)"
                     R"({"DateTime":2,"SenderID":3,"msgType":0,"unionData":"CQBh"},)"
                     R"({"DateTime":3,"SenderID":3,"msgType":0,"unionData":"aGVsbG8="},)"
                     R"({"DateTime":4,"SenderID":4,"msgType":0,"unionData":"AgBvaw=="}])");
    EXPECT_TRUE(http->getNoticeList());
    ASSERT_TRUE(waitFor(note::kGetNoticeList, 2));
    ASSERT_TRUE(notices && notices->list);
    // The notices dated 1 and 4 are left. One bad entry must not cost the whole list, nor shift
    // the text or date of the entries around it.
    ASSERT_EQ(notices->list->size(), 2u);
    EXPECT_EQ((*notices->list)[0]->text(), "hello");
    // The sender id is a number in this answer and still comes out as text, as the ids from the
    // other notices do.
    EXPECT_EQ((*notices->list)[0]->senderID(), "3");
    EXPECT_EQ((*notices->list)[1]->text(), "ok");
    EXPECT_EQ((*notices->list)[1]->date(), 4);
}

TEST_F(VocenPortalTest, FriendDetailsAndHeadPicturesKeepToPlainNames) {
    auto store = vocen::VocenMTempData::defaultTD();
    portal.setAnswer("GetFriend", R"({"name":"Bob","age":30,"headType":2,"headValue":"h1"})");
    portal.setResource("h1", "head picture");
    VocenMHttp::GetFriendParam bob{1002};
    EXPECT_TRUE(http->getFriend(&bob));
    // Returns true without a second request. The count of 2 below is one GetFriend plus the one
    // GetRes for the head picture.
    EXPECT_TRUE(http->getFriend(&bob)) << "already under way";
    ASSERT_TRUE(waitFor(note::kGetFriend));
    // The test has not asked for this resource itself: the headValue in the friend's answer starts
    // the fetch.
    ASSERT_TRUE(waitFor(note::kGetRes));
    auto detail = store->getUserInfo(1002);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->name, "Bob");
    EXPECT_EQ(detail->age, 30);
    auto head = store->getHeadPathByValue("h1");
    ASSERT_TRUE(head);
    // The stored file holds the 12 bytes of "head picture".
    EXPECT_EQ(platform::readWholeFile(*head)->size(), 12u);
    EXPECT_EQ(portal.http().requestCount(), 2u);

    // A failed answer keeps the stored detail.
    portal.setAnswer("GetFriend", "{broken");
    EXPECT_TRUE(http->getFriend(&bob));
    ASSERT_TRUE(waitFor(std::string(note::kGetFriend) + "_er"));
    EXPECT_EQ(store->getUserInfo(1002)->name, "Bob");
    EXPECT_EQ(store->getUserInfo(1002)->age, 30);
    // For a friend the store did not know, a failed answer stores one holding only the id.
    ASSERT_FALSE(store->getUserInfo(1005));
    VocenMHttp::GetFriendParam unknown{1005};
    EXPECT_TRUE(http->getFriend(&unknown));
    ASSERT_TRUE(waitFor(std::string(note::kGetFriend) + "_er", 2));
    auto idOnly = store->getUserInfo(1005);
    ASSERT_TRUE(idOnly);
    EXPECT_EQ(idOnly->userid, 1005);
    EXPECT_FALSE(idOnly->name);
    EXPECT_EQ(idOnly->age, 0);

    // A cached resource answers at once; a hostile id is refused.
    VocenMHttp::GetResParam cached{std::string("h1")};
    EXPECT_TRUE(http->getRes(&cached));
    EXPECT_EQ(resource->path, *head);
    // These ids would lead out of the cache folder, into a subfolder, or to no file name at all.
    // They are refused before a path is made from them.
    for (const char* hostile : {"../x", "a/b", "..", ""}) {
        VocenMHttp::GetResParam bad{std::string(hostile)};
        EXPECT_FALSE(http->getRes(&bad)) << hostile;
    }
    vocen::HttpPhotoURL photo{portal.baseURL() + "GetRes", std::string("../../etc")};
    EXPECT_FALSE(http->getPhotoURL(&photo));
    // Two requests from before plus the two failed GetFriend calls make 4, so the cached resource
    // and the refused ids sent nothing.
    EXPECT_EQ(portal.http().requestCount(), 4u);
}

TEST_F(VocenPortalTest, AResourceIsUnderWayUntilItsAnswerHasBeenTold) {
    // An observer that asks for the same resource while its answer is being told is answered
    // by the request under way (nothing more is sent); once told, a new request goes out.
    VocenMHttp::GetResParam missing{std::string("r9")};
    std::vector<bool> askedWhileTold;
    // Its address serves only as the key for adding and removing the observer; the number itself
    // is not used.
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, std::string(note::kGetRes) + "_er", nullptr,
        [&](const platform::Notification&) {
            askedWhileTold.push_back(http->getRes(&missing));
        });
    EXPECT_TRUE(http->getRes(&missing));
    ASSERT_TRUE(waitFor(std::string(note::kGetRes) + "_er"));
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    // One entry that is true: the observer was called once, and its request from inside the
    // callback was accepted without a new one being started. If the resource were released before
    // its observers had been told, the callback would start another request, and a resource that
    // keeps failing could go round in a loop.
    EXPECT_EQ(askedWhileTold, std::vector<bool>{true});
    http->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(portal.http().requestCount(), 1u);
    EXPECT_EQ(postedCount(std::string(note::kGetRes) + "_er"), 1u);

    // The failure has been told by now and was not cached, so the same id goes to the portal
    // again: two requests and two failures in all.
    EXPECT_TRUE(http->getRes(&missing));
    http->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(portal.http().requestCount(), 2u);
    EXPECT_EQ(postedCount(std::string(note::kGetRes) + "_er"), 2u);
}

// Sends one profile twice, first with a head value that would climb out of the folder and then
// with a plain one. The photo should become a cached file just in the second case.
TEST_F(VocenPortalTest, AProfileChangeKeepsThePasswordOutOfTheAddressAndNamesFilesSafely) {
    VocenMHttp::ModifyUserParam change;
    change.Name = "Alice";
    // The ampersand would split the field if the value were put into a form body unescaped, so the
    // exact match below also shows that the value arrives whole.
    change.Password = "s3cret&pw";
    change.HeadType = 2;
    change.HeadValue = "../../evil";
    change.photo = platform::Bytes{0xff, 0xd8, 0xff, 0xd9};
    EXPECT_TRUE(http->modifyUser(&change));
    ASSERT_TRUE(waitFor(note::kModifyUser));
    const auto sent = portal.http().requests().at(0);
    EXPECT_EQ(sent.path, "/AppPortlet/ModifyUser");
    EXPECT_TRUE(sent.query.empty()) << sent.query;
    const auto fields = portal.lastFormFields();
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"Password", "s3cret&pw"}));
    EXPECT_EQ(fields[1].second, "") << "absent texts go empty";
    // The server's head value is not a plain name: nothing is moved, the temporary file goes.
    EXPECT_TRUE(std::find(logLines.begin(), logLines.end(), "Unable to move head file!") !=
                logLines.end());
    // Without this clean-up each refused head value would leave a photo behind in Tmp.
    EXPECT_TRUE(std::filesystem::is_empty(home.root() / "Documents" / "Tmp"));
    EXPECT_FALSE(std::filesystem::exists(home.root() / "evil.jpg"));
    // Looks for the part before the ampersand, so an escaped form of the password in the log would
    // be found as well.
    for (const auto& line : logLines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    // A plain head value: the photo becomes the cached head picture.
    change.HeadValue = "h9";
    // The portal's copy has 6 bytes and the photo has 4. The size check below thus shows that the
    // cached file came from the photo that was uploaded and not from a fetch.
    portal.setResource("h9", "unused");
    EXPECT_TRUE(http->modifyUser(&change));
    ASSERT_TRUE(waitFor(note::kModifyUser, 2));
    auto head = vocen::VocenMTempData::defaultTD()->getHeadPathByValue("h9");
    ASSERT_TRUE(head);
    EXPECT_EQ(platform::readWholeFile(*head)->size(), 4u);
}

TEST_F(VocenPortalTest, CheckUpdateGoesToTheBuiltInAddressWithoutIdentityAndClearResetsTheBase) {
    // Points the client away from the portal. The update check must still arrive there, since it
    // goes to the built-in address whatever server is set.
    http->setServer("http://127.0.0.1:1/elsewhere/");
    VocenMHttp::CheckUpdateParam check{3, "iOS", "1.1.9"};
    EXPECT_TRUE(http->checkUpdate(&check));
    ASSERT_TRUE(waitFor(note::kCheckUpdate));
    const auto sent = portal.http().requests().at(0);
    EXPECT_EQ(sent.path, "/AppPortlet/CheckUpdate");
    // Neither identity header is sent although the fixture is logged in.
    EXPECT_FALSE(sent.header("UID"));
    EXPECT_FALSE(sent.header("UKEY"));
    EXPECT_EQ(sent.body, "AppID=3&platform=iOS&version=1.1.9");
    VocenMHttp::clear();
    // The client is back on the built-in address, which SetUp pointed at the portal, and the
    // address set at the start of the test is forgotten.
    EXPECT_EQ(VocenMHttp::defalutHttp()->server(), portal.baseURL());
}

TEST_F(VocenPortalTest, ALoginAnswerWithoutAPortalAddressKeepsTheOneInUse) {
    VocenMHttp::clear();
    // Connects the login side to the client: once the hooks are installed, a portal address from a
    // login answer reaches the client through setPortalServer. The test calls that hook directly
    // instead of logging in again.
    VocenMHttp::installSessionHooks();
    const auto hooks = vocen::VocenMWelcom::defaultWc()->hooks();
    ASSERT_TRUE(hooks.setPortalServer);
    // An empty address leaves the server alone. Taking it over would leave later requests with no
    // host to go to.
    hooks.setPortalServer("");
    EXPECT_EQ(VocenMHttp::defalutHttp()->server(), portal.baseURL());
    // A real address does replace the one in use, which shows that the hook was connected when the
    // empty one was ignored.
    hooks.setPortalServer("http://127.0.0.1:9/Other/");
    EXPECT_EQ(VocenMHttp::defalutHttp()->server(), "http://127.0.0.1:9/Other/");
}

}  // namespace
}  // namespace vocentest
