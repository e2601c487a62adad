// The kit's public API against the stand-in login server, user server and portal, with the
// application's listeners registered through it: preconditions and their exceptions, login,
// sends of text and pictures to a member, a room and a group, portal requests, a media
// download with progress, and logout.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "Vocen/Dispatch/VocenRoomDelegate.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMChatRoom.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "platform/foundation/FileUtil.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ImageIO.h"
#include "testing/HostileBodies.h"
#include "testing/HttpStandInServer.h"
#include "testing/messaging/StandInBody.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"

namespace vocentest {
namespace {

using vocen::VocenAPI;
using vocen::VocenAPIException;
using vocen::VocenMessage;
using MessagePtr = std::shared_ptr<VocenMessage>;

// Turns each callback into a short string and appends it to one list in the order of arrival. The
// tests wait for these exact strings, such as "enter 5 ok" or "friends 2", so changing a format
// here makes a wait elsewhere run out rather than fail to compile.
class App : public vocen::VocenGeneralDelegate, public vocen::VocenRoomDelegate {
  public:
    std::vector<std::string> heard;
    std::vector<MessagePtr> sent;
    void onLoginSuccess(bool relogin) override { heard.push_back(relogin ? "relogin" : "login"); }
    void onLoginFailed(std::int32_t code) override {
        heard.push_back("failed " + std::to_string(code));
    }
    void onLogout(std::int32_t reason) override {
        heard.push_back("logout " + std::to_string(reason));
    }
    void onGetFriendList(const std::optional<std::vector<std::string>>& ids) override {
        // A missing list and an empty one both read as 0; a test that has to tell them apart needs
        // another string.
        heard.push_back("friends " + std::to_string(ids ? ids->size() : 0));
    }
    void onGetRoomList(
        const std::optional<std::vector<std::shared_ptr<vocen::VocenRoom>>>& r) override {
        heard.push_back("rooms " + std::to_string(r ? r->size() : 0));
    }
    void onGetRes(const MessagePtr&, bool ok) override {
        heard.push_back(ok ? "res ok" : "res no");
    }
    void onEnterRoom(std::int32_t room, bool ok) override {
        heard.push_back("enter " + std::to_string(room) + (ok ? " ok" : " no"));
    }
    void onSendMessage(const MessagePtr& m, bool ok) override {
        heard.push_back(std::string("sent") + (ok ? "" : " failed"));
        // Failed sends are kept too, so the size of this list counts outcomes, not successes. The
        // two lists are filled together, one entry each per send.
        sent.push_back(m);
    }
    // Looks for an exact match in everything heard so far, and nothing is ever taken out. A second
    // event with the same string therefore cannot be awaited this way: count the entries or watch
    // the size of sent instead.
    bool has(const std::string& what) const {
        return std::find(heard.begin(), heard.end(), what) != heard.end();
    }
};

// The one-to-one and group listener: it tells the same App.
class Chats : public vocen::VocenGroupDelegate {
  public:
    // Keeps a plain reference, so the App has to outlive this object; the fixture declares app
    // before chats for that reason.
    explicit Chats(App& app) : app_(app) {}
    void onSendMessage(const MessagePtr& m, bool ok) override { app_.onSendMessage(m, ok); }
    void onReceiveMessage(const MessagePtr& m) override { received.push_back(m); }
    std::vector<MessagePtr> received;

  private:
    App& app_;
};

// Looks at the disk at the very moment of each report. Checking after the download would miss a
// report of completion that came before the file was in place.
class ApiProgress : public vocen::VocenProgressDelegate {
  public:
    std::vector<float> fractions;
    // At each report: the picture's path and the size of the file there (none: no file).
    std::vector<std::optional<std::string>> paths;
    std::vector<std::optional<std::uintmax_t>> sizes;
    // Adds one entry to each of the three lists per report, so the same index in all of them
    // describes the same moment. A missing message, picture or path gives an empty path and no
    // size.
    void onProgressUpdate(const MessagePtr& m, float p) override {
        fractions.push_back(p);
        auto path = m && m->imageObject() ? m->imageObject()->resPath() : std::nullopt;
        std::error_code ec;
        std::optional<std::uintmax_t> size;
        // The form with an error code is used so that a file not yet there gives no size instead
        // of an exception thrown into the kit's callback.
        if (path && std::filesystem::is_regular_file(*path, ec))
            size = std::filesystem::file_size(*path, ec);
        paths.push_back(path);
        sizes.push_back(size);
    }
};

// Makes a picture that compresses badly. Noise keeps the encoded size large, which a plain area of
// one colour would not, and the fixed start value gives the same pixels in every run.
platform::graphics::ImagePtr noisyImage(int width, int height) {
    // Four bytes per pixel, widened to size_t before the multiplication: 200 by 200 needs 160000
    // bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on; a
        // signed state would overflow instead.
        state = state * 1103515245u + 12345u;
        // Every fourth byte is the alpha and stays fully opaque. The others take bits 16 to 23,
        // since the low bits of such a generator repeat after a short cycle.
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 16);
    }
    return platform::graphics::Image::fromRGBA(width, height, rgba.data(), 1.0);
}

// Runs the public API as an application would. The kit lives in shared instances outside this
// object, so they are dropped before and after each test; the listeners are created anew with the
// fixture. Calls into the kit return early and their outcome comes through the run loop, so a test
// issues a call, pumps until a listener or a server shows the effect, and then checks.
class VocenAPITest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        portal.http().keepRequests();
        drive = false;
        userID = "alice";
        ASSERT_TRUE(portal.isRunning());
        // The address is given to the login server before any test logs in, and after the check
        // that the portal runs.
        loginServer.setPortalURL(portal.baseURL());
        // Room 5 lets members in. Room 7, used below, is left unset on purpose, so entering it is
        // refused.
        userServer.setRoom(5);
        userServer.setGroupMembers("g1", {"alice", "bob"});
        resetKit();
    }
    void TearDown() override {
        // The kit goes first, while the servers and listeners of this fixture still exist, and the
        // base class is torn down after it.
        resetKit();
        VocenSessionFixture::TearDown();
    }
    // Every shared instance is named one by one, so a new one that holds state has to be added
    // here, or what one test leaves in it reaches the next.
    static void resetKit() {
        VocenAPI::reset();
        vocen::VocenEventDispatcher::resetDefault();
        vocen::VocenMHttp::resetDefault();
        vocen::VocenMChatRoom::resetDefault();
        vocen::VocenMGroup::resetDefault();
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMSystemMsg::resetDefault();
        vocen::VocenMTempData::resetDefault();
        vocen::VocenMLogin::resetDefault();
    }
    // The order matters: listeners added before the key are ignored, and setting the key again
    // drops those already there, so the key comes first and is set once. The server address has to
    // be in place before the login that follows.
    void startKit() {
        VocenAPI::setLoginServer(std::string("127.0.0.1"), loginServer.port());
        VocenAPI::initWithAppKey(config.appKey);
        VocenAPI::addGeneralListener(app);
        VocenAPI::addSingleChatListener(chats);
        VocenAPI::addRoomListener(app);
        VocenAPI::addGroupListener(chats);
    }
    // Starts the login and pumps until the listener hears of it, false if that does not happen in
    // time. As "login" stays in the list, a second call in the same test would return true at once
    // and prove nothing.
    bool logInAlice() {
        VocenAPI::loginWithUserID(std::string("alice"));
        return pumpUntil([&] { return app->has("login"); });
    }
    bool waitHeard(const std::string& what) {
        // Suits the first occurrence of a string; for a repeated one it returns at once on the old
        // entry.
        return pumpUntil([&] { return app->has(what); });
    }

    standin::StandInPortal portal{userServer};
    std::shared_ptr<App> app = std::make_shared<App>();
    // Built from *app, so it has to stay declared after app.
    std::shared_ptr<Chats> chats = std::make_shared<Chats>(*app);
};

TEST_F(VocenAPITest, PreconditionsAndTheirExceptions) {
    try {
        VocenAPI::loginWithUserID(std::string("alice"));
        FAIL() << "no key yet";
    } catch (const VocenAPIException& e) {
        EXPECT_STREQ(e.name(), "VocenAPIException");
        // A key that was never set is printed as "(null)", while an empty one, tried further down,
        // leaves nothing after the colon.
        EXPECT_EQ(e.reason(), "无效的appKey无效：(null)");
    }
    // A listener registered before the key is ignored.
    VocenAPI::addGeneralListener(app);
    // Without a key these calls answer with false or an empty pointer; the login above is the one
    // that throws.
    EXPECT_FALSE(VocenAPI::downloadRes(std::make_shared<VocenMessage>(), "/tmp/x", nullptr));
    EXPECT_FALSE(VocenAPI::reqFriendList());
    EXPECT_FALSE(VocenAPI::sendTextToUser(std::string("hi"), std::string("bob")));

    try {
        VocenAPI::initWithAppKey(std::string(""));
        FAIL();
    } catch (const VocenAPIException& e) {
        EXPECT_EQ(e.reason(), "无效的appKey：");
    }
    EXPECT_THROW(VocenAPI::initWithAppKey(std::nullopt), VocenAPIException);
    VocenAPI::initWithAppKey(config.appKey);
    try {
        VocenAPI::initWithAppKey(std::string(""));
        FAIL();
    } catch (const VocenAPIException&) {
    }
    // The refused empty key was turned down before anything was replaced, so a failed init leaves
    // the kit usable with the key it had.
    EXPECT_EQ(VocenAPI::appKey(), config.appKey) << "the earlier key stays";
    try {
        VocenAPI::loginWithUserID(std::nullopt);
        FAIL();
    } catch (const VocenAPIException& e) {
        EXPECT_EQ(e.reason(), "无效的userID：(null)");
    }

    VocenAPI::setLoginServer(std::string("127.0.0.1"), loginServer.port());
    VocenAPI::loginWithUserID(std::string("alice"));
    // Waits on the state and not on the listener, because the listener was ignored and would never
    // say "login".
    ASSERT_TRUE(pumpUntil([&] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    // Runs what is still queued first; otherwise an empty list could just mean that a callback had
    // not had its turn.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(app->heard.empty()) << "registered before the key: never told";
    // No recording or playback without the voice classes; no path, no playback at all.
    EXPECT_FALSE(VocenAPI::startVoiceToUser(std::string("bob"), 9));
    EXPECT_FALSE(VocenAPI::startPlayVoice(std::string(""), nullptr));
}

TEST_F(VocenAPITest, LoginSendToAMemberAndLogout) {
    startKit();
    ASSERT_TRUE(logInAlice());
    // The user server has to know Bob's key before he logs in with it. Bob is a plain client
    // without the kit, so what he reads is what really crossed the wire.
    userServer.acceptUserKey(kBobKey, "bob");
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    EXPECT_FALSE(VocenAPI::sendTextToUser(std::string("me"), std::string("alice")))
        << "not to himself";
    auto message = VocenAPI::sendTextToUser(std::string("hello bob"), std::string("bob"));
    // The message comes back before it is sent, already carrying its type, sender and time. The
    // result of the sending follows through the listener.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type(), VocenMessage::kTypeText);
    EXPECT_EQ(message->senderID(), "alice");
    EXPECT_EQ(message->date(), 1'700'000'000);
    ASSERT_TRUE(waitHeard("sent"));
    // Compares pointers: the listener is handed the very object the call returned, so an
    // application can match the two without comparing ids.
    EXPECT_EQ(app->sent.at(0), message);
    auto delivered = bob.readPacket();
    ASSERT_TRUE(delivered);
    // The server's delivery to a member, as opposed to 15200, the sender's request.
    EXPECT_EQ(delivered->command, 15202);

    // A small picture travels whole.
    auto small = VocenAPI::sendPicToUser(
        platform::graphics::Image::filled(platform::graphics::Color(), 8, 8), std::string("bob"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->type(), VocenMessage::kTypeImage);
    ASSERT_TRUE(small->imageObject()->thumbData());
    // Below this limit the picture's bytes sit in the message itself and no upload is needed.
    EXPECT_LT(small->imageObject()->thumbData()->size(), VocenAPI::kBigPicture);
    // Counts the outcomes, since "sent" is already in the list from the text before.
    ASSERT_TRUE(pumpUntil([&] { return app->sent.size() == 2; }));

    // A call from another thread is done on the kit's thread, which it waits for.
    std::atomic<bool> done{false};
    // Written by the other thread before done is set, and read here after done is seen. The atomic
    // flag orders the two, so the pointer itself needs no lock.
    MessagePtr fromElsewhere;
    // The call made there waits for work on this thread, so the test has to keep pumping. Blocking
    // here, for example on a join, would leave both threads waiting for each other. The block also
    // refers to locals of this test, which therefore have to live until done is set.
    platform::dispatch::globalQueue()->async([&] {
        fromElsewhere = VocenAPI::sendTextToUser(std::string("from elsewhere"), std::string("bob"));
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    ASSERT_TRUE(fromElsewhere);
    ASSERT_TRUE(pumpUntil([&] { return app->sent.size() == 3; }));
    EXPECT_EQ(app->sent[2], fromElsewhere);

    VocenAPI::logout();
    // The state has changed by the time logout returns, while the logout request reaches the
    // server later and has to be pumped for.
    EXPECT_NE(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kLoggedIn);
    EXPECT_TRUE(pumpUntil([&] { return userServer.count(15004) == 1; }));
    // Refused at once with an empty pointer; nothing is kept for a later login.
    EXPECT_FALSE(VocenAPI::sendTextToUser(std::string("late"), std::string("bob")));
    EXPECT_FALSE(VocenAPI::reqNoticeList());
}

TEST_F(VocenAPITest, ABigPictureIsStoredUploadedThenSentAndDownloadsWithProgress) {
    startKit();
    ASSERT_TRUE(logInAlice());
    auto big = VocenAPI::sendPicInGroup(noisyImage(200, 200), std::string("g1"));
    ASSERT_TRUE(big) << "returned before its upload ends";
    EXPECT_EQ(big->type(), VocenMessage::kTypeBigImage);
    // Group messages count as room messages too, so this flag does not tell a group from a room.
    EXPECT_TRUE(big->isRoomMsg());
    auto picture = big->imageObject();
    ASSERT_TRUE(picture->resPath());
    // The file is named by the message's uuid inside the member's own folder, so pictures of
    // different messages do not overwrite each other.
    EXPECT_EQ(std::filesystem::path(*picture->resPath()),
              home.root() / "Documents" / "alice" / "image" / big->uuid());
    ASSERT_TRUE(picture->thumbData());
    EXPECT_LE(picture->thumbData()->size(), 4000u);
    // Read before the run loop gets a turn: the address appears once the upload has been answered,
    // and the same object then carries it.
    EXPECT_FALSE(picture->resURL());
    ASSERT_TRUE(waitHeard("sent"));
    // The same object again, now filled in with the address that the checks below read from
    // picture.
    EXPECT_EQ(app->sent.at(0), big);
    // The portal names the photo by a random id of 32 hex digits, never by a count.
    const std::string photoURL = picture->resURL().value_or("");
    const std::string photoPrefix = portal.baseURL() + "GetPhoto?id=";
    EXPECT_EQ(photoURL.rfind(photoPrefix, 0), 0u) << photoURL;
    // The prefix plus exactly 32 characters; together with the next check, which finds nothing but
    // hex digits after the prefix, this settles the whole form of the address.
    EXPECT_EQ(photoURL.size(), photoPrefix.size() + 32) << photoURL;
    EXPECT_EQ(photoURL.find_first_not_of("0123456789abcdef", photoPrefix.size()),
              std::string::npos)
        << photoURL;
    EXPECT_EQ(userServer.count(15402), 1u) << "sent only once uploaded";

    // Download it back with progress.
    auto progress = std::make_shared<ApiProgress>();
    const auto savePath = (home.root() / "Documents" / "copy.jpg").string();
    // True means the download was accepted. Whether it worked is told later as "res ok" or "res
    // no".
    EXPECT_TRUE(VocenAPI::downloadRes(big, savePath, progress));
    ASSERT_TRUE(waitHeard("res ok"));
    // A finished download moves the picture's path to the new file. The copy stored for sending is
    // still under its uuid and serves as the measure below.
    EXPECT_EQ(picture->resPath(), savePath);
    ASSERT_FALSE(progress->fractions.empty());
    EXPECT_FLOAT_EQ(progress->fractions.back(), 1.0f);
    const auto stored = platform::readWholeFile(
        std::filesystem::path(home.root() / "Documents" / "alice" / "image" / big->uuid()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::readWholeFile(savePath)->size(), stored->size());
    // Told complete, the listener finds the whole picture at the path it is given.
    EXPECT_EQ(std::count(progress->fractions.begin(), progress->fractions.end(), 1.0f), 1);
    EXPECT_EQ(progress->paths.back(), savePath);
    EXPECT_EQ(progress->sizes.back(), stored->size()) << "the file is in place when told";
    // The data is gathered beside the target under this name, and nothing of it may stay behind
    // after success.
    EXPECT_FALSE(std::filesystem::exists(savePath + ".part"));

    auto text = std::make_shared<VocenMessage>();
    text->setType(VocenMessage::kTypeText);
    // A text has no resource to fetch, so the call is refused at once and no result follows.
    EXPECT_FALSE(VocenAPI::downloadRes(text, savePath, progress));
    auto voice = std::make_shared<VocenMessage>();
    voice->setType(VocenMessage::kTypeVoice);
    voice->setMediaObject(std::make_shared<vocen::VocenVoiceObject>());
    EXPECT_FALSE(VocenAPI::downloadRes(voice, savePath, nullptr)) << "no resource id: refused";
}

// A peer's big picture names an address of the peer's choosing. Fetching it never hands the
// member's portal identity (UID, UKEY) to that server, while the portal itself still gets it;
// and a picture there that unfolds past its cap is a failed download, not a full memory.
TEST_F(VocenAPITest, APeersPictureAddressNeverLearnsTheMembersPortalKey) {
    // A second server that plays the foreign address. It keeps its requests so that their header
    // fields can be examined at the end.
    testing::HttpStandInServer collector{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(collector.isRunning());
    const auto jpeg = *platform::graphics::ImageIO::encodeJPEG(*noisyImage(64, 64), 0.8);
    collector.route("POST", "/steal.jpg",
                    testing::HttpStandInServer::Reply::text(std::string(jpeg.begin(), jpeg.end()),
                                                            200, "image/jpeg"));
    collector.route("POST", "/bomb.jpg", testing::compressedBomb());
    startKit();
    ASSERT_TRUE(logInAlice());
    userServer.acceptUserKey(kBobKey, "bob");
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));
    // The same bytes serve as the preview in the message and as the picture on the server, which
    // lets the downloaded file be compared with thumb below.
    const platform::Bytes thumb(jpeg.begin(), jpeg.end());
    // The order of the paths decides the results later: the first message received is the ordinary
    // picture, the second the one that unfolds too far.
    for (const char* path : {"/steal.jpg", "/bomb.jpg"}) {
        auto content =
            vocen::VocenPacketUtil::makeBigImagePacketsWithThumb(thumb, collector.url(path));
        ASSERT_TRUE(content);
        ASSERT_TRUE(
            bob.sendShortMessage("alice", vocen::VocenPacketUtil::kContentBigImage, *content));
    }
    // Both have to be here before the indexed loop below reads them.
    ASSERT_TRUE(pumpUntil([&] { return chats->received.size() == 2; }));
    const auto folder = home.root() / "Documents";
    for (std::size_t i = 0; i < 2; ++i) {
        auto message = chats->received[i];
        ASSERT_EQ(message->type(), VocenMessage::kTypeBigImage);
        EXPECT_TRUE(VocenAPI::downloadRes(message, (folder / ("big" + std::to_string(i))).string(),
                                          nullptr));
        // The two passes wait for different strings, so the "res ok" of the first cannot satisfy
        // the second.
        ASSERT_TRUE(waitHeard(i == 0 ? "res ok" : "res no"));
    }
    // Whole content compared, not just the size: leaving out the identity fields did not change
    // what is fetched.
    EXPECT_EQ(platform::readWholeFile(folder / "big0"), thumb);
    EXPECT_FALSE(std::filesystem::exists(folder / "big1"));
    const auto caught = collector.requests();
    // One request per picture: neither the failed one nor the good one was asked for twice. It
    // also makes sure that the loop below has something to check.
    ASSERT_EQ(caught.size(), 2u);
    for (const auto& r : caught) {
        EXPECT_FALSE(r.header("UKEY")) << r.path;
        EXPECT_FALSE(r.header("UID")) << r.path;
    }
    // The portal, which refuses a request without them, still answers the member.
    portal.setFriends("alice", {"bob"});
    EXPECT_TRUE(VocenAPI::reqFriendList());
    ASSERT_TRUE(waitHeard("friends 1"));
}

TEST_F(VocenAPITest, RoomsAndPortalRequestsThroughTheAPI) {
    startKit();
    // Every room call before the login is answered with false rather than queued for later.
    EXPECT_FALSE(VocenAPI::enterRoomWithID(5)) << "logged out";
    ASSERT_TRUE(logInAlice());
    EXPECT_FALSE(VocenAPI::leaveRoomWithID(5)) << "never entered";
    EXPECT_FALSE(VocenAPI::sendTextInRoom(std::string("x"), 5));
    // The return value says the request was passed on, not that the room was entered. The server's
    // refusal comes as "enter 7 no".
    EXPECT_TRUE(VocenAPI::enterRoomWithID(7)) << "handed on even if the server refuses";
    ASSERT_TRUE(waitHeard("enter 7 no"));
    EXPECT_TRUE(VocenAPI::enterRoomWithID(5));
    ASSERT_TRUE(waitHeard("enter 5 ok"));
    EXPECT_TRUE(VocenAPI::isRoomEntered(5));
    auto m = VocenAPI::sendTextInRoom(std::string("hi room"), 5);
    ASSERT_TRUE(m);
    // The room's number is carried as text, in the same field that holds a member's or a group's
    // id.
    EXPECT_EQ(m->receiverID(), "5");
    EXPECT_TRUE(m->isRoomMsg());
    ASSERT_TRUE(waitHeard("sent"));
    EXPECT_TRUE(VocenAPI::leaveRoomWithID(5));
    // Leaving takes effect once the run loop has had its turn, so the state is polled here rather
    // than read once after the call.
    ASSERT_TRUE(pumpUntil([&] { return !VocenAPI::isRoomEntered(5); }));

    portal.setFriends("alice", {"bob", "carol"});
    portal.setRooms({{5, "Lobby", "all welcome"}});
    EXPECT_TRUE(VocenAPI::reqFriendList());
    ASSERT_TRUE(waitHeard("friends 2"));
    EXPECT_TRUE(VocenAPI::reqRoomListAtPage(1));
    ASSERT_TRUE(waitHeard("rooms 1"));
    EXPECT_EQ(VocenAPI::reqHistoryMessagesByTargetID("bob", 1, nullptr, 20), 1);
}

// An entry refused by a whole answer is told as failed yet leaves the room entered; an answer
// cut short before its result is told as failed and leaves the member outside: the room does not
// read as entered, nothing can be sent into it, and asking again sends the request again.
TEST_F(VocenAPITest, ARefusedEntryIsEnteredAndOneCutShortIsNot) {
    struct Case {
        std::uint32_t room;
        bool cutShort;  // the answer ends after the room id; otherwise it refuses with 2
        bool entered;
    };
    // Room 6 gets an answer that breaks off and is not entered, room 8 a complete refusal and is.
    // Both are told to the listener as "no", so the listener alone cannot tell them apart.
    const Case cases[] = {{6, true, false}, {8, false, true}};
    for (const Case& c : cases) {
        if (c.cutShort)
            userServer.setRoomWithCutShortEnterAnswer(c.room);
        else
            userServer.setRoom(c.room, 2);
    }
    startKit();
    ASSERT_TRUE(logInAlice());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const std::string refused = "enter " + std::to_string(c.room) + " no";
        // Taken afresh for each room, so the difference further down counts this room's requests
        // and not those of the room before.
        const auto sentBefore = userServer.count(vocen::cmd::C2U_REQ_ENTER_ROOM);
        EXPECT_TRUE(VocenAPI::enterRoomWithID(c.room));
        ASSERT_TRUE(waitHeard(refused));
        EXPECT_EQ(VocenAPI::isRoomEntered(c.room), c.entered);
        if (!c.entered) {
            // Refused by the kit itself, with an empty pointer.
            EXPECT_FALSE(VocenAPI::sendTextInRoom(std::string("anyone?"), c.room));
        }
        // True for both rooms, but for different reasons: room 6 is asked for again, while room 8
        // reads as entered and no second request goes out.
        EXPECT_TRUE(VocenAPI::enterRoomWithID(c.room));
        if (!c.entered) {
            // Counts to two, because the first refusal is still in the list and would end a simple
            // wait immediately.
            ASSERT_TRUE(pumpUntil(
                [&] { return std::count(app->heard.begin(), app->heard.end(), refused) == 2; }));
            EXPECT_EQ(userServer.count(vocen::cmd::C2U_REQ_ENTER_ROOM), sentBefore + 2)
                << "the second entry is asked for again";
        }
        EXPECT_EQ(VocenAPI::isRoomEntered(c.room), c.entered);
    }
    // A room that lets the member in still does. Its request goes out after any other, so by
    // its answer the server has every request: the entered room 8 was asked for once.
    EXPECT_TRUE(VocenAPI::enterRoomWithID(5));
    ASSERT_TRUE(waitHeard("enter 5 ok"));
    EXPECT_TRUE(VocenAPI::isRoomEntered(5));
    // Two for room 6, one for room 8 and one for room 5.
    EXPECT_EQ(userServer.count(vocen::cmd::C2U_REQ_ENTER_ROOM), 4u);
    EXPECT_EQ(std::count(app->heard.begin(), app->heard.end(), std::string("enter 8 no")), 1);
}

TEST_F(VocenAPITest, ASecondInitDropsEveryListener) {
    startKit();
    // The same key again, so it is the repeated call that drops the listeners and not a change of
    // key.
    VocenAPI::initWithAppKey(config.appKey);
    VocenAPI::loginWithUserID(std::string("alice"));
    ASSERT_TRUE(pumpUntil([&] {
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn;
    }));
    platform::RunLoop::main().runUntilIdle();
    // The login below the API still succeeded, as the next check shows, so the silence comes from
    // the missing listeners and not from a failed login.
    EXPECT_TRUE(app->heard.empty());
    EXPECT_EQ(vocen::VocenMLogin::sharedInstance()->state(), vocen::VocenMLogin::kLoggedIn);
}

// The longest text the sends take goes out in one packet, and the server's delivery of it,
// which adds the sender and the time, still reaches the receiver within the body limit every
// member's kit accepts; one byte more is refused before anything is sent. So for a member, a
// group and a room alike.
TEST_F(VocenAPITest, TheLongestTextThatReachesItsReceiversIsSentAndOneByteMoreIsRefused) {
    startKit();
    ASSERT_TRUE(logInAlice());
    userServer.acceptUserKey(kBobKey, "bob");
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));
    // Both in room 5: alice through the kit, bob as another client.
    EXPECT_TRUE(VocenAPI::enterRoomWithID(5));
    ASSERT_TRUE(waitHeard("enter 5 ok"));
    // Bob has no kit, so his entry is built by hand: a body of just the room's number.
    ASSERT_TRUE(bob.sendPacket(vocen::cmd::C2U_REQ_ENTER_ROOM, standin::StandInBodyWriter().u32(5).take()));
    std::optional<standin::StandInPacket> entered;
    while (auto packet = bob.readPacket())
        if (packet->command == vocen::cmd::C2U_REQ_ENTER_ROOM + 1) {
            // Other packets may arrive first, so they are read and passed over until the answer,
            // numbered one above its request, turns up. If none comes, the loop ends with nothing
            // and the check below fails.
            entered = packet;
            break;
        }
    ASSERT_TRUE(entered);
    // Both have to be in the room, or the room text further down would have no receiver to read
    // it.
    ASSERT_EQ(userServer.roomMembers(5).size(), 2u);
    // One row per kind of receiver: the limit the kit states, the call that sends, and the command
    // numbers of the request and of its delivery, which are two apart in each row.
    struct Case {
        const char* what;
        std::size_t most;
        std::function<MessagePtr(const std::string&)> send;
        std::uint16_t request, delivery;
    };
    const Case cases[] = {
        {"to a member", VocenAPI::maxTextBytesToUser("bob"),
         [](const std::string& t) { return VocenAPI::sendTextToUser(t, std::string("bob")); },
         15200, 15202},
        {"into a group", VocenAPI::maxTextBytesInGroup("g1"),
         [](const std::string& t) { return VocenAPI::sendTextInGroup(t, std::string("g1")); },
         15402, 15404},
        {"into a room", VocenAPI::maxTextBytesInRoom(5),
         [](const std::string& t) { return VocenAPI::sendTextInRoom(t, 5); }, 15306, 15308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Near the packet's limit, far above what a small writer holds.
        EXPECT_GT(c.most, 65000u);
        // Strictly below the body limit, because the fields added around the text need room in the
        // same body.
        EXPECT_LT(c.most, vocen::MsgSn::kMaxBodyLength);
        // Chinese and ASCII: the limit counts bytes.
        std::string text;
        while (text.size() + 3 <= c.most) text += "字";
        // Each sign takes 3 bytes, so up to 2 are left over and filled with "a" to meet the limit
        // exactly. With a limit of 10, three signs make 9 bytes and one "a" follows.
        text.resize(c.most, 'a');
        // Read before the text that is too long, so that one request more at the end proves that
        // the refused one did not reach the server.
        const std::size_t asked = userServer.count(c.request);
        EXPECT_FALSE(c.send(text + "a")) << "one byte more";
        const std::size_t sentBefore = app->sent.size();
        auto message = c.send(text);
        ASSERT_TRUE(message);
        // Measured from the size just before the send, since earlier rows have left their own
        // outcomes in the list.
        ASSERT_TRUE(pumpUntil([&] { return app->sent.size() == sentBefore + 1; }));
        EXPECT_EQ(userServer.count(c.request), asked + 1) << "only the text that fits went out";
        std::optional<standin::StandInPacket> delivered;
        while (auto packet = bob.readPacket())
            if (packet->command == c.delivery) {
                delivered = packet;
                break;
            }
        ASSERT_TRUE(delivered);
        // The size as it travelled, not that of the decoded body, is what a receiver's limit
        // applies to.
        EXPECT_LE(delivered->wireBody.size(), vocen::MsgSn::kMaxBodyLength);
        platform::Bytes content;
        if (c.delivery == 15308) {
            // Room, content type, sender, time, content.
            standin::StandInBodyReader reader(delivered->body);
            EXPECT_EQ(reader.u32(), 5u);
            EXPECT_EQ(reader.u8(), 0);
            EXPECT_EQ(reader.text(), "alice");
            ASSERT_TRUE(reader.u32());
            auto text = reader.buf16();
            ASSERT_TRUE(text);
            // Nothing may follow the content, which shows that the fields were read in the right
            // layout and none was missed.
            EXPECT_TRUE(reader.atEnd());
            content = *text;
        } else if (c.delivery == 15404) {
            auto m = standin::readGroupMessageNotify(delivered->body);
            ASSERT_TRUE(m);
            content = m->content;
        } else {
            auto m = standin::readShortMessageNotify(delivered->body);
            ASSERT_TRUE(m);
            content = m->content;
        }
        // Compares every byte, so a text cut at the limit, or in the middle of a sign, would show.
        EXPECT_EQ(std::string(content.begin(), content.end()), text);
    }
    // The server refuses what it could not deliver within that limit (another client's text).
    const platform::Bytes tooLong(VocenAPI::maxTextBytesInGroup("g1") + 8, 'b');
    // Sent by Bob's plain client, which does not apply the kit's limit, so the text reaches the
    // server and the refusal has to come from there.
    ASSERT_TRUE(bob.sendGroupMessage("g1", 0, tooLong));
    std::optional<standin::StandInPacket> answer;
    while (auto packet = bob.readPacket())
        if (packet->command == 15403) {
            answer = packet;
            break;
        }
    ASSERT_TRUE(answer);
    // Needed before back(), which must not be called on an empty body.
    ASSERT_FALSE(answer->body.empty());
    // The result is the last byte of the answer, and anything but 0 is a refusal.
    EXPECT_NE(answer->body.back(), 0) << "refused";
    // So is a room text.
    const std::size_t roomTexts = userServer.count(15306);
    ASSERT_TRUE(bob.sendPacket(15306, standin::StandInBodyWriter()
                                          .u32(5)
                                          .u8(0)
                                          .buf16(platform::Bytes(VocenAPI::maxTextBytesInRoom(5) + 8, 'r'))
                                          .take()));
    // Without this the group's answer would still be held here, and the checks below would pass
    // even if no answer to the room text came.
    answer.reset();
    while (auto packet = bob.readPacket())
        if (packet->command == 15307) {
            answer = packet;
            break;
        }
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->body.empty());
    EXPECT_NE(answer->body.back(), 0) << "refused";
    // The server did receive the text, so the refusal was its own judgement and the text was not
    // lost on the way.
    EXPECT_EQ(userServer.count(15306), roomTexts + 1);
}

}  // namespace
}  // namespace vocentest
