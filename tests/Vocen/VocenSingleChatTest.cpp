// The one-to-one chat service and the system notices against the stand-in login and user
// servers, through the real hub, session and login state machine: messages of every content go
// out one at a time with one result each, messages from another connected member arrive, the
// server refuses, an answer comes 20 s late (manual clock), the server logs this client out or
// pushes a notice, and the real-time voice chat and the invitation payload.

#include <algorithm>
#include <filesystem>
#include <thread>

#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/Network/VocenSystemMsgPackets.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "platform/foundation/AppHome.h"
#include "platform/graphics/ImageIO.h"
#include "testing/messaging/StandInBody.h"
#include "testing/messaging/StandInPeerClient.h"

namespace vocentest {
namespace {

using vocen::SendResultParam;
using vocen::VocenMessage;
using vocen::VocenMFoundation;
using vocen::VocenMLogin;
using vocen::VocenMSingleChat;
using vocen::VocenMSystemMsg;
namespace cmd = vocen::cmd;

// A real JPEG of noisy pixels, so its size grows with its sides.
platform::Bytes noisyJPEG(int side) {
    // Four bytes for each pixel, so a side of 12 gives 576 bytes and a side of 48 gives 9216.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side * side * 4));
    // A fixed seed makes the picture the same on every run, so size checks such as the one against
    // kSmallContent cannot come and go. The arithmetic is unsigned and simply wraps at 32 bits.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Every fourth byte is the alpha and stays opaque. The colours take bits 16 to 23 of the
        // seed, because the lowest bits of such a generator repeat after a few steps and would
        // give a pattern that compresses well.
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(seed >> 16);
    }
    auto image = platform::graphics::Image::fromRGBA(side, side, rgba.data());
    auto jpeg = platform::graphics::ImageIO::encodeJPEG(*image, 0.8);
    // A failed encoding comes back as empty bytes instead of stopping here, so a test that depends
    // on a real picture has to check the size itself.
    return jpeg ? *jpeg : platform::Bytes{};
}

// Takes the text as an optional so that a missing text and an empty one can be told apart. Nothing
// is checked here, since the refusal tests rely on building messages that cannot be sent.
std::shared_ptr<VocenMessage> privateText(const std::string& to, std::optional<std::string> text) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeText);
    message->setReceiverID(to);
    message->setText(std::move(text));
    return message;
}

// Builds both picture types. The plain one passes no URL, while the big one needs both a URL and a
// thumbnail. Empty bytes and a missing URL are let through on purpose, for the refusal cases.
std::shared_ptr<VocenMessage> pictureTo(const std::string& to, VocenMessage::Type type,
                                        platform::Bytes jpeg, std::optional<std::string> url) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(type);
    message->setReceiverID(to);
    auto image = std::make_shared<vocen::VocenImageObject>();
    image->setThumbData(std::make_shared<platform::Bytes>(std::move(jpeg)));
    image->setResURL(std::move(url));
    message->setMediaObject(image);
    return message;
}

// The duration is given in milliseconds, but the wire counts frames of 20 ms, so 2000 here is read
// by the server as 100 frames.
std::shared_ptr<VocenMessage> voiceTo(const std::string& to, std::int32_t milliseconds,
                                      const std::string& resID) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeVoice);
    message->setReceiverID(to);
    auto voice = std::make_shared<vocen::VocenVoiceObject>();
    voice->setDuration(milliseconds);
    voice->setResID(resID);
    message->setMediaObject(voice);
    return message;
}

// Removes a test's own observers however the test ends.
struct ObserverGuard {
    // The address the observers were registered under. Declare the guard after the variables those
    // observers capture: locals are destroyed in reverse order, so the observers are then gone
    // before the variables they write to.
    const void* key;
    ~ObserverGuard() { platform::NotificationCenter::defaultCenter().removeObserver(key); }
};

// Logs Alice in through the real login state machine and records what the services post. Observers
// append to three lists, results, received and outcomes, and the address of each list is also the
// key its observers are registered under. Tests pump the run loop until a list reaches the
// expected size and then compare its entries, so the lists also show the order in which things
// were told.
class VocenSingleChatTest : public VocenSessionFixture {
  protected:
    // A send result as an observer saw it during the post.
    struct Result {
        std::string name;
        bool accepted = false;
        int type = 0;
        std::shared_ptr<VocenMessage> message;
        // The list and the hub at that moment: was the next message already on the wire?
        std::size_t pending = 0;
        // True when the hub was already waiting for a short message answer during the post, which
        // means the following request had been written.
        bool nextOnTheWire = false;
    };
    // A delivered message, copied out of its record during the post.
    struct Received {
        std::string senderID;
        std::uint8_t contentType = 0;
        std::uint32_t time = 0;
        platform::Bytes content;
    };

    void SetUp() override {
        VocenSessionFixture::SetUp();
        drive = false;  // the login state machine drives the chain
        userID = kAlice;
        // The shared instances are dropped before they are fetched, so that no queue, open chat or
        // login state from an earlier test reaches this one. The pointers must be taken after the
        // resets, or the test would hold the old objects.
        VocenMSingleChat::resetDefault();
        VocenMSystemMsg::resetDefault();
        chat = VocenMSingleChat::defalutSc();
        system = VocenMSystemMsg::defaultSys();
        login = VocenMLogin::sharedInstance();

        auto& center = platform::NotificationCenter::defaultCenter();
        // The names as the app listens for them.
        for (const char* name : {"resp_u_sys_shortmsg", "resp_u_sys_shortmsg_er"}) {
            // Both names share one key, so a single removeObserver call in TearDown takes them off
            // together.
            center.addObserver(&results, name, nullptr, [this](const platform::Notification& n) {
                auto* param = VocenMFoundation::paramRecord<SendResultParam>(n.userInfo);
                auto hub = VocenMFoundation::existingMFd();
                // The pending count and the hub's wait are read inside the post. Read after the
                // pump returns, they could already show a later state, and the check that the next
                // message left first would prove nothing. Without a hub the flag is false.
                results.push_back({n.name, param->result, param->type, param->message,
                                   chat->pendingCount(),
                                   hub && hub->mwFdTimeoutGet(cmd::U2C_RESP_SHORT_MSG)});
                EXPECT_EQ(n.object, chat.get());
            });
        }
        center.addObserver(
            &received, "notify_u_sys_shortmsg", nullptr,
            [this](const platform::Notification& n) {
                auto* r = VocenMFoundation::paramRecord<vocen::U2C_NOTIFY_SHORT_MSG_T>(n.userInfo);
                // The bytes are copied into storage the test owns, so the entry does not depend on
                // the record after the post is over.
                auto bytes = r->content.bytes();
                received.push_back({r->senderID, r->contentType, r->time,
                                    platform::Bytes(bytes.begin(), bytes.end())});
            });
        for (const char* name : {VocenMLogin::kLoginSucceed, VocenMLogin::kLostConnection,
                                 VocenMLogin::kLoginFailed}) {
            center.addObserver(&outcomes, name, nullptr, [this](const platform::Notification& n) {
                // Stays -1 when the notification carries no dictionary or no error code, so an
                // outcome with a cause can be told from one without.
                int code = -1;
                if (n.userInfo.isDictionary() && !n.userInfo[VocenMLogin::kErrorCodeKey].isNil())
                    code = static_cast<int>(n.userInfo[VocenMLogin::kErrorCodeKey].intValue());
                outcomes.emplace_back(n.name, code);
            });
        }
    }

    void TearDown() override {
        auto& center = platform::NotificationCenter::defaultCenter();
        // The observers go first because they write into this fixture and use the chat pointer.
        // Nothing posted while the services are being reset below can then reach them.
        center.removeObserver(&results);
        center.removeObserver(&received);
        center.removeObserver(&outcomes);
        VocenMLogin::resetDefault();
        // Gives up the test's own reference as well, since resetDefault cannot release that one.
        // The base fixture is torn down last, after the services that use its session.
        login.reset();
        VocenMSingleChat::resetDefault();
        VocenMSystemMsg::resetDefault();
        vocen::VocenMTempData::resetDefault();
        VocenSessionFixture::TearDown();
    }

    // Needs outcomes to be empty on entry: with an old entry in it the wait ends at once and the
    // state is read too early. That is why a test clears the list before a second login. Any of
    // the three outcomes ends the wait, and the state then tells success from failure.
    bool logInAlice() {
        login->loginWithUserID(kAlice);
        return pumpUntil([&] { return !outcomes.empty(); }) &&
               login->state() == VocenMLogin::kLoggedIn;
    }

    // The 15200 requests the server has read, in order.
    std::vector<standin::StandInShortMessage> sentRequests() const {
        // A body that cannot be read fails the test and is left out, so the later entries move up
        // by one. Callers therefore compare the size before they use an index.
        std::vector<standin::StandInShortMessage> out;
        for (const auto& r : userServer.received(cmd::C2U_REQ_SHORT_MSG)) {
            auto request = standin::readShortMessageRequest(r.body);
            EXPECT_TRUE(request) << "unreadable 15200";
            if (request) out.push_back(*request);
        }
        return out;
    }

    std::shared_ptr<VocenMSingleChat> chat;
    std::shared_ptr<VocenMSystemMsg> system;
    std::shared_ptr<VocenMLogin> login;
    std::vector<Result> results;
    std::vector<Received> received;
    std::vector<std::pair<std::string, int>> outcomes;
};

TEST_F(VocenSingleChatTest, EveryContentGoesOutOneAtATimeWithOneResultEach) {
    ASSERT_TRUE(logInAlice());
    const platform::Bytes small = noisyJPEG(12);
    const platform::Bytes thumb = noisyJPEG(48);  // over the small-packet limit
    // An empty result would mean the encoder failed, and the send further down would then be
    // refused for a reason this test is not about.
    ASSERT_FALSE(small.empty());
    ASSERT_GT(thumb.size(), VocenMSingleChat::kSmallContent);
    const std::string url = "http://127.0.0.1:8001/res/big.jpg";
    // The order matters: the results and the content types 0, 2, 3 and 6 are compared by position
    // further down.
    const std::vector<std::shared_ptr<VocenMessage>> messages = {
        privateText(kBob, "你好, Bob"),
        pictureTo(kBob, VocenMessage::kTypeImage, small, std::nullopt),
        pictureTo(kBob, VocenMessage::kTypeBigImage, thumb, url),
        voiceTo(kBob, 2000, "voice-77"),
    };

    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    // The return value is 1 for the three messages that only join the queue as well as for the one
    // that is written at once.
    for (const auto& m : messages) EXPECT_EQ(chat->sendMessage(m), 1);
    // The message on the wire still counts as pending until it is answered, hence four and not
    // three.
    EXPECT_EQ(chat->pendingCount(), 4u);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    // Lets everything already due run first, so that a second request sent too early would have
    // the chance to show up in the count.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_SHORT_MSG), 1u) << "only one on the wire";
    EXPECT_TRUE(results.empty());

    // Each pass lets one answer go and expects exactly one result. With four messages the first
    // result sees 3 pending and the next one on the wire, and the last sees 0 pending and nothing
    // on the wire.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        userServer.releaseHeld();
        ASSERT_TRUE(pumpUntil([&] { return results.size() == i + 1; }));
        const Result& r = results[i];
        EXPECT_EQ(r.name, VocenMSingleChat::kSendResult);
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.type, SendResultParam::kTargetUser);
        EXPECT_EQ(r.message, messages[i]);
        // The next message was already written when its predecessor's result was told.
        EXPECT_EQ(r.pending, messages.size() - i - 1);
        EXPECT_EQ(r.nextOnTheWire, i + 1 < messages.size());
        // The next request has to be held before the loop comes round, or releaseHeld would find
        // nothing to release and the following wait would run out.
        if (i + 1 < messages.size()) {
            ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
        }
    }
    EXPECT_EQ(chat->pendingCount(), 0u);

    // What the server read, content by content.
    auto sent = sentRequests();
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& s : sent) EXPECT_EQ(s.peerID, kBob);
    const std::vector<std::uint8_t> types = {0, 2, 3, 6};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sent[i].contentType, types[i]);
    auto text = standin::readContent(0, sent[0].content);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "你好, Bob");
    // A plain picture is sent as the bare JPEG bytes, without the URL and thumbnail fields that
    // the big picture has.
    EXPECT_EQ(sent[1].content, small);
    auto big = standin::readContent(3, sent[2].content);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->url, url);
    EXPECT_EQ(big->thumb, thumb);
    auto voice = standin::readContent(6, sent[3].content);
    ASSERT_TRUE(voice);
    // 2000 ms divided by 20 ms a frame.
    EXPECT_EQ(voice->frames, 100);
    EXPECT_EQ(voice->resID, "voice-77");
    // Everything after the login went enciphered.
    for (const auto& r : userServer.received(cmd::C2U_REQ_SHORT_MSG)) EXPECT_EQ(r.flag, 1);
}

TEST_F(VocenSingleChatTest, MessagesBetweenTwoConnectedMembersArriveAndCanBeKept) {
    ASSERT_TRUE(logInAlice());
    // The server has to know Bob's key before he logs in with it on the next lines.
    userServer.acceptUserKey(kBobKey, kBob);
    // The server stamps deliveries with this time, which lets the test compare an exact value in
    // the delivered record and again in the stored history.
    userServer.setDeliveryTime(1700001234);
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    // Bob to Alice: a text, then a voice note.
    ASSERT_TRUE(bob.sendShortMessage(kAlice, 0, standin::textContent("早上好")));
    ASSERT_TRUE(bob.sendShortMessage(kAlice, 6, standin::voiceContent(75, "res-9")));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].senderID, kBob);
    EXPECT_EQ(received[0].time, 1700001234u);
    VocenMessage first;
    ASSERT_TRUE(
        vocen::VocenPacketUtil::unpack(received[0].content, received[0].contentType, &first));
    EXPECT_EQ(first.type(), VocenMessage::kTypeText);
    EXPECT_EQ(first.text(), "早上好");
    VocenMessage second;
    ASSERT_TRUE(
        vocen::VocenPacketUtil::unpack(received[1].content, received[1].contentType, &second));
    ASSERT_TRUE(second.voiceObject());
    // The reverse of the conversion made when sending: 75 frames of 20 ms come back as 1500 ms.
    EXPECT_EQ(second.voiceObject()->duration(), 75 * 20);
    EXPECT_EQ(second.voiceObject()->resID(), "res-9");
    // Each of Bob's two messages gets an answer of its own. Both are read off here, so that the
    // next packet read from his connection further down is Alice's message and not a leftover
    // answer.
    for (int i = 0; i < 2; ++i) {
        auto answer = bob.readPacket();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->command, cmd::U2C_RESP_SHORT_MSG);
    }

    // Kept in the local history of that peer: read when it is the open chat, and the peer on
    // the recent-chat list, since neither is a friend.
    auto store = vocen::VocenMTempData::defaultTD();
    ASSERT_TRUE(store);
    // Set before the writes below, because the open chat decides whether a message counts as read:
    // the one stored for 1002 adds nothing to its unread count, while the one for 1003 adds 1.
    chat->setCurrentFriend(1002);
    EXPECT_EQ(chat->getCurrentFriend(), 1002u);
    chat->writeSystemMsg(received[0].contentType, 1002, received[0].time,
                         received[0].content.data(), received[0].content.size());
    // The peer is the number passed in, not the sender in the record. The second message also came
    // from Bob and is filed under 1003 only to get a chat that is not open.
    chat->writeSystemMsg(received[1].contentType, 1003, received[1].time,
                         received[1].content.data(), received[1].content.size());
    EXPECT_EQ(store->getUnreadMsgCount(1002), 0);
    EXPECT_EQ(store->getUnreadMsgCount(1003), 1);
    auto history = store->getHistoryMsg();
    ASSERT_TRUE(history);
    // Two messages were stored, but the history covers the open chat alone, so the one kept for
    // 1003 is not in it.
    ASSERT_EQ(history->size(), 1u);
    const platform::Value& row = (*history)[0];
    EXPECT_EQ(row[vocen::VocenMTempData::kUserIdKey].intValue(), 1002);
    EXPECT_EQ(row[vocen::VocenMTempData::kTypeKey].intValue(), 0);
    EXPECT_EQ(row[vocen::VocenMTempData::kTimeKey].doubleValue(), 1700001234.0);
    const auto& stored = row[vocen::VocenMTempData::kMessageKey];
    // The stored message may come back as bytes or as a string, and the test accepts either as
    // long as the text is the same.
    const std::string storedText = stored.bytes()
                                       ? std::string(stored.bytes()->begin(), stored.bytes()->end())
                                       : stored.stringValue();
    EXPECT_EQ(storedText, "早上好");
    EXPECT_EQ(store->getRecentChatList(), (std::vector<std::uint32_t>{1002, 1003}));
    // Nothing is kept without a peer, bytes or a type.
    chat->writeSystemMsg(0, 0, 1, received[0].content.data(), received[0].content.size());
    chat->writeSystemMsg(0, 1004, 1, nullptr, 0);
    chat->writeSystemMsg(-1, 1004, 1, received[0].content.data(), received[0].content.size());
    EXPECT_EQ(store->getRecentChatList().size(), 2u);
    EXPECT_EQ(store->getUnreadMsgCount(1004), 0);

    // Alice to Bob reaches Bob as a delivery from Alice.
    EXPECT_EQ(chat->sendMessage(privateText(kBob, "hi")), 1);
    auto delivery = bob.readPacket();
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->command, cmd::U2C_NOTIFY_SHORT_MSG);
    // The body of a delivery starts with the sender's ID, so the first text read from it must be
    // Alice.
    standin::StandInBodyReader reader(delivery->body);
    EXPECT_EQ(reader.text(), kAlice);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 1; }));
    EXPECT_TRUE(results[0].accepted);
}

TEST_F(VocenSingleChatTest, RefusalsAndShortAnswersAreReportedAndTheQueueMovesOn) {
    ASSERT_TRUE(logInAlice());
    auto m1 = privateText(kBob, "one");
    auto m2 = privateText(kBob, "two");
    auto m3 = privateText(kBob, "three");
    // Has to be set before the first request is read. Later in this test the setting changes while
    // that answer is held, and the held answer still refuses.
    userServer.setMessageResult(3);
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    EXPECT_EQ(chat->sendMessage(m1), 1);
    EXPECT_EQ(chat->sendMessage(m2), 1);
    EXPECT_EQ(chat->sendMessage(m3), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    // Changed only once the answer to m1 is held. That one keeps the refusal it was made with, and
    // the answers to m2 and m3 will accept.
    userServer.setMessageResult(0);

    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].name, VocenMSingleChat::kSendResult);
    EXPECT_FALSE(results[0].accepted);
    EXPECT_EQ(results[0].message, m1);
    // A refusal moves the queue on just as an acceptance does: m2 had been written before the
    // refusal of m1 was told.
    EXPECT_TRUE(results[0].nextOnTheWire);

    // An answer that ends before its result byte is no acceptance. The server's own answer,
    // arriving after it, finds the message already settled and is let go.
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    // Pushed past the hold, so this one-byte body reaches the client while the server's real
    // answer to m2 is still held back.
    userServer.push(*userServer.connectionOf(kAlice), cmd::U2C_RESP_SHORT_MSG, hex("00"));
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].accepted);
    EXPECT_EQ(results[1].message, m2);

    // m3 went out on m2's settling; the server's late answer for m2 is now taken for m3 (the
    // answers carry nothing to tell them apart), and the real one for m3 then finds nothing.
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_SHORT_MSG) == 3; }));
    // Holding stops before the release, so that the answer to the message sent at the end of this
    // test is not kept back too.
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2].message, m3);
    EXPECT_TRUE(results[2].accepted);
    // An answer with nothing waiting posts no notification, so the log line is the one sign that
    // it was handled. Without this wait it could arrive after the next send and be taken for that
    // message's answer.
    ASSERT_TRUE(pumpUntil([&] {
        return std::find(logLines.begin(), logLines.end(),
                         "short message answer with nothing waiting") != logLines.end();
    }));
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(chat->sendMessage(privateText(kBob, "four")), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 4; }));
    EXPECT_TRUE(results[3].accepted);
}

TEST_F(VocenSingleChatTest, UnsendableMessagesAreRefusedAndNeverBlockTheQueue) {
    ASSERT_TRUE(logInAlice());
    // No type is set, so the message keeps the one a new message starts with, which is not a type
    // that can be sent.
    auto none = std::make_shared<VocenMessage>();
    none->setReceiverID(kBob);
    struct Case {
        const char* what;
        std::shared_ptr<VocenMessage> message;
        int expected;
    };
    // Each of these is sent while the queue is empty, so it is encoded at once and the reason
    // comes back as the return value. The long receiver is 256 bytes, one more than a length byte
    // can express.
    const std::vector<Case> cases = {
        {"type 4", none, VocenMSingleChat::kBadType},
        {"empty text", privateText(kBob, ""), VocenMSingleChat::kBadContent},
        {"no text", privateText(kBob, std::nullopt), VocenMSingleChat::kBadContent},
        {"no receiver", privateText("", "x"), VocenMSingleChat::kBadContent},
        {"receiver over 255 bytes", privateText(std::string(256, '7'), "x"),
         VocenMSingleChat::kBadContent},
        {"picture without bytes",
         pictureTo(kBob, VocenMessage::kTypeImage, platform::Bytes{}, std::nullopt),
         VocenMSingleChat::kBadContent},
        {"big picture without URL",
         pictureTo(kBob, VocenMessage::kTypeBigImage, noisyJPEG(8), std::nullopt),
         VocenMSingleChat::kBadContent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chat->sendMessage(c.message), c.expected);
        // A refused message must not stay in the list, where it would hold up the ones sent after
        // it.
        EXPECT_EQ(chat->pendingCount(), 0u);
    }
    EXPECT_EQ(chat->sendMessage(nullptr), VocenMSingleChat::kNoMessage);
    // A refusal told by the return value is not posted as well, so the caller hears of it once.
    EXPECT_TRUE(results.empty());

    // A queued message that cannot be encoded is reported when its turn comes, and the one
    // behind it still goes.
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    auto good = privateText(kBob, "good");
    auto bad = privateText(kBob, "");
    auto after = privateText(kBob, "after");
    EXPECT_EQ(chat->sendMessage(good), 1);
    // The same empty text that was refused above returns 1 here: behind a waiting message it is
    // only queued, and its content is looked at when its turn comes.
    EXPECT_EQ(chat->sendMessage(bad), 1);
    EXPECT_EQ(chat->sendMessage(after), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    // The bad message is told first although it was sent second. On the answer to the first
    // message the queue moves on before that result is posted: the bad one fails to encode and is
    // reported, the one after it is written, and only then is the first result told.
    EXPECT_EQ(results[0].name, VocenMSingleChat::kSendFailed);
    EXPECT_EQ(results[0].message, bad);
    EXPECT_EQ(results[1].name, VocenMSingleChat::kSendResult);
    EXPECT_EQ(results[1].message, good);
    EXPECT_EQ(results[2].message, after);
    EXPECT_TRUE(results[2].accepted);
    // Two requests for three messages, since the bad one never reached the wire.
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_SHORT_MSG), 2u);
}

TEST_F(VocenSingleChatTest, SendingWithoutAConnectionFailsEveryWaitingMessage) {
    auto m1 = privateText(kBob, "one");
    // Nobody has logged in, so there is no connection. The failure is told twice, by the return
    // value and by a notification posted during the call, which is why the list is checked without
    // pumping.
    EXPECT_EQ(chat->sendMessage(m1), -101);
    ASSERT_EQ(results.size(), 1u) << "told before the call returned";
    EXPECT_EQ(results[0].name, VocenMSingleChat::kSendFailed);
    EXPECT_EQ(results[0].message, m1);
    EXPECT_FALSE(results[0].accepted);

    // Within the answer time-out the hub still waits for the first one's answer and holds the
    // next packet: that too is a failed send.
    advance(5);
    auto m2 = privateText(kBob, "two");
    EXPECT_EQ(chat->sendMessage(m2), VocenMFoundation::kQueued);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].message, m2);
    EXPECT_EQ(chat->pendingCount(), 0u);

    // Sent from another thread, it is still told on the kit's thread before the call returns.
    auto m3 = privateText(kBob, "three");
    // Written by the other thread and read only after join, which makes the value visible here
    // without a lock.
    int fromThread = 0;
    std::thread sender([&] { fromThread = chat->sendMessage(m3); });
    // The run loop has to be pumped before the join. The sender's call returns only after this
    // thread has told the result, so joining first would leave the two waiting for each other.
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    sender.join();
    EXPECT_NE(fromThread, 1);
    EXPECT_EQ(results[2].message, m3);
}

TEST_F(VocenSingleChatTest, AnAnswerTwentySecondsLateFailsTheWaitingMessages) {
    ASSERT_TRUE(logInAlice());
    // Drops the entry left by the login, so that the first outcome recorded from here on is the
    // lost connection.
    outcomes.clear();
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    auto m1 = privateText(kBob, "one");
    auto m2 = privateText(kBob, "two");
    auto m3 = voiceTo(kBob, 1000, "v");
    for (const auto& m : {m1, m2, m3}) EXPECT_EQ(chat->sendMessage(m), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    // Just short of the 20 s an answer may take, so nothing may have failed yet. The clock is
    // manual and no real time passes.
    advance(19.9);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(outcomes.empty());
    // Brings the total to 23.1 s, past the limit.
    advance(3.2);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3 && !outcomes.empty(); }));
    // All three fail, although only the first had been written. The two still queued are not
    // carried over to the next connection, and they are told in the order they were sent.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].name, VocenMSingleChat::kSendFailed);
        EXPECT_FALSE(results[i].accepted);
    }
    EXPECT_EQ(results[0].message, m1);
    EXPECT_EQ(results[1].message, m2);
    EXPECT_EQ(results[2].message, m3);
    EXPECT_EQ(outcomes[0], std::make_pair(std::string(VocenMLogin::kLostConnection),
                                          static_cast<int>(VocenMLogin::kLateAnswer)));
    EXPECT_EQ(chat->pendingCount(), 0u);

    // The late answer has nowhere to go; after logging in again a message goes at once.
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.size(), 3u);
    // logInAlice waits for the first outcome, so the lost connection has to be removed before the
    // second login.
    outcomes.clear();
    ASSERT_TRUE(logInAlice());
    auto m4 = privateText(kBob, "four");
    EXPECT_EQ(chat->sendMessage(m4), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 4; }));
    EXPECT_EQ(results[3].message, m4);
    EXPECT_TRUE(results[3].accepted);
}

TEST_F(VocenSingleChatTest, ClearForgetsTheChatAndFailsWhatWaits) {
    ASSERT_TRUE(logInAlice());
    chat->setCurrentFriend(42);
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    auto m1 = privateText(kBob, "one");
    auto m2 = privateText(kBob, "two");
    chat->sendMessage(m1);
    chat->sendMessage(m2);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    chat->clear();
    // Checked without pumping: clear posts the failures before it returns, for the message on the
    // wire and for the one still queued.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].message, m1);
    EXPECT_EQ(results[1].message, m2);
    EXPECT_EQ(results[0].name, VocenMSingleChat::kSendFailed);
    EXPECT_EQ(chat->getCurrentFriend(), 0u);
    EXPECT_EQ(chat->pendingCount(), 0u);
    // The old message's answer finds nothing; a new message is not held behind anything.
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    userServer.releaseHeld();
    // Waits until the old answer has been used up. Answers do not say which message they belong
    // to, so one arriving after the next send would settle the wrong message.
    ASSERT_TRUE(pumpUntil([&] {
        return std::find(logLines.begin(), logLines.end(),
                         "short message answer with nothing waiting") != logLines.end();
    }));
    EXPECT_EQ(results.size(), 2u);
    auto m3 = privateText(kBob, "three");
    EXPECT_EQ(chat->sendMessage(m3), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_TRUE(results[2].accepted);
    EXPECT_EQ(results[2].message, m3);
}

TEST_F(VocenSingleChatTest, ForcedLogoutAndPushMessagesAreReported) {
    std::vector<std::string> notices;
    std::vector<int> kinds;
    std::string reason;
    // Stands after the three variables the observers capture, so it is destroyed before them.
    ObserverGuard guard{&notices};
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        &notices, VocenMSystemMsg::kPushMessage, nullptr, [&](const platform::Notification& n) {
            notices.push_back(n.name);
            kinds.push_back(
                VocenMFoundation::paramRecord<vocen::U2C_NOTIFY_PUSH_MSG_T>(n.userInfo)->kind);
            EXPECT_EQ(n.object, system.get());
        });
    center.addObserver(
        &notices, VocenMSystemMsg::kForceLogout, nullptr, [&](const platform::Notification& n) {
            notices.push_back(n.name);
            reason =
                VocenMFoundation::paramRecord<vocen::U2C_NOTIFY_FORCE_LOGOUT_T>(n.userInfo)->reason;
        });
    ASSERT_TRUE(logInAlice());
    outcomes.clear();
    const auto alice = *userServer.connectionOf(kAlice);

    // The first body gives kind 7. The second has no bytes at all and still gives a notice, with
    // kind 0. Neither touches the login.
    userServer.push(alice, cmd::U2C_NOTIFY_PUSH_MSG, hex("07"));
    userServer.push(alice, cmd::U2C_NOTIFY_PUSH_MSG, {});  // whatever its byte, one notice
    ASSERT_TRUE(pumpUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(kinds, (std::vector<int>{7, 0}));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(login->state(), VocenMLogin::kLoggedIn);

    // A packet the session key cannot decipher is dropped unreported.
    userServer.sendRaw(alice, cat({hex("01 08 00 fd 3a"), hex("0102030405060708")}));
    // A dropped packet posts nothing, so the test waits for the log line instead. The full list of
    // notices compared at the end shows that it added none.
    ASSERT_TRUE(pumpUntil([&] {
        return std::find(logLines.begin(), logLines.end(), "error decrypt") != logLines.end();
    }));

    // The reason travels as a length byte, 06, followed by the six letters.
    userServer.push(alice, cmd::U2C_NOTIFY_FORCE_LOGOUT, cat({hex("06"), bytes("kicked")}));
    ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(notices, (std::vector<std::string>{VocenMSystemMsg::kPushMessage,
                                                 VocenMSystemMsg::kPushMessage,
                                                 VocenMSystemMsg::kForceLogout}));
    EXPECT_EQ(reason, "kicked");
    // The notice alone would leave the login unaware. It also has to end the session, which shows
    // as a lost connection with its own cause and an idle state.
    EXPECT_EQ(outcomes[0], std::make_pair(std::string(VocenMLogin::kLostConnection),
                                          static_cast<int>(VocenMLogin::kForcedLogout)));
    EXPECT_EQ(login->state(), VocenMLogin::kIdle);
}

TEST_F(VocenSingleChatTest, VoiceChatBeginsOnceAndEnds) {
    vocen::C2U_REQ_CHAT_VOICEBEGIN_T begin;
    begin.peerID = kBob;
    // A begin that fails for want of a connection must leave nothing behind: after the login,
    // voice data is still refused and the next begin is accepted.
    EXPECT_EQ(chat->beginVoiceChat(&begin), -101);
    ASSERT_TRUE(logInAlice());
    std::vector<std::string> answers;
    ObserverGuard guard{&answers};
    // An empty name with the chat as the object listens to everything the chat posts, so an
    // unexpected notification would show up in the list as well.
    platform::NotificationCenter::defaultCenter().addObserver(
        &answers, "", chat.get(),
        [&](const platform::Notification& n) { answers.push_back(n.name); });
    const auto alice = *userServer.connectionOf(kAlice);

    vocen::C2U_REQ_CHAT_VOICEDATA_T data;
    // Two frames in 26 bytes, which appear in the packet below as the count 02 and the length 1a.
    const platform::Bytes frames(26, 0x3c);
    data.frameCount = 2;
    data.data.assign(frames);
    EXPECT_EQ(chat->sendVoiceData(&data), 0) << "nothing begun";
    EXPECT_EQ(chat->beginVoiceChat(nullptr), 0);
    EXPECT_EQ(chat->beginVoiceChat(&begin), 1);
    // Busy covers the time between the request and its answer. The chat counts as begun for
    // longer, until it is ended, so the two are checked separately.
    EXPECT_TRUE(chat->isVoiceBusy());
    EXPECT_EQ(chat->beginVoiceChat(&begin), 0) << "one at a time";
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_CHAT_VOICEBEGIN) == 1; }));
    EXPECT_EQ(userServer.received(cmd::C2U_REQ_CHAT_VOICEBEGIN)[0].body,
              cat({hex("04"), bytes(kBob)}));

    // The last byte is the result: 0 grants the voice chat, the 5 used further down refuses it,
    // and a body that ends before that byte counts as a refusal.
    userServer.push(alice, cmd::U2C_RESP_CHAT_VOICEBEGIN, hex("00 01000000 00"));
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], VocenMSingleChat::kVoiceBegin);
    EXPECT_FALSE(chat->isVoiceBusy());

    EXPECT_EQ(chat->sendVoiceData(&data), 1);
    vocen::C2U_REQ_CHAT_VOICEEND_T end;
    // The command the packet goes out under is taken from the record's head, so it has to be
    // filled in by the caller. The value 9 is written as four bytes, lowest first.
    end.head.msgID = 15208;
    end.value = 9;
    EXPECT_EQ(chat->endVoiceChat(&end), 1);
    EXPECT_FALSE(chat->isVoiceBegun());
    EXPECT_EQ(chat->sendVoiceData(&data), 0);
    // The voice data was sent before the end on the same connection, so once the end has been
    // counted the data has been read too and its entry can be indexed.
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(15208) == 1; }));
    EXPECT_EQ(userServer.received(cmd::C2U_REQ_CHAT_VOICEDATA)[0].body,
              cat({hex("00000000 02 1a"), frames}));
    EXPECT_EQ(userServer.received(15208)[0].body, hex("09000000"));

    // A grant with nothing begun changes nothing visible; a refusal and a short answer are
    // reported as refusals; other single-chat commands are let go.
    userServer.push(alice, cmd::U2C_RESP_CHAT_VOICEBEGIN, hex("00 01000000 00"));
    userServer.push(alice, cmd::U2C_RESP_CHAT_VOICEBEGIN, hex("00 01000000 05"));
    userServer.push(alice, cmd::U2C_RESP_CHAT_VOICEBEGIN, hex("00 0100"));
    userServer.push(alice, 15207, hex("00"));
    // One name from the earlier grant plus two refusals. The grant that came with nothing begun
    // adds none, and the run loop is emptied afterwards so that a late extra would still be seen.
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 3; }));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::string>{VocenMSingleChat::kVoiceBegin,
                                                 VocenMSingleChat::kVoiceBeginFailed,
                                                 VocenMSingleChat::kVoiceBeginFailed}));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(received.empty());

    // Leaving the foreground ends a voice chat in progress.
    EXPECT_EQ(chat->beginVoiceChat(&begin), 1);
    // No answer to the begin has arrived at this point, so this also covers a chat that is still
    // waiting for its grant.
    chat->willResignActive();
    EXPECT_FALSE(chat->isVoiceBegun());
    EXPECT_FALSE(chat->isVoiceBusy());
}

TEST_F(VocenSingleChatTest, RoomInvitationPayload) {
    vocen::VocenRoomInviteNty invite;
    invite.receiverID = 1002;
    invite.roomID = 0x01020304;
    invite.textA = "abc";
    // The layout is a zero byte, the room in four bytes with the lowest first (0x01020304 becomes
    // 04 03 02 01), text A behind a one-byte length, and text B behind a two-byte length. A
    // missing text B is written as length 0.
    EXPECT_EQ(VocenMSystemMsg::invitePayload(invite), hex("00 04030201 03 616263 0000"));
    invite.textB = "房间";
    // The two characters take three bytes each in UTF-8, so the length is 6, written 06 00.
    // Lengths count bytes, not characters.
    EXPECT_EQ(VocenMSystemMsg::invitePayload(invite),
              cat({hex("00 04030201 03 616263 0600"), bytes("房间")}));

    // Refusals: no record, room 0, no text A, a text too long for its length field.
    EXPECT_EQ(system->enterRoomInvite(nullptr), 0);
    // Each case starts again from a copy of the valid invitation and spoils one field, so the
    // refusal can only come from that field.
    auto refused = invite;
    refused.roomID = 0;
    EXPECT_EQ(system->enterRoomInvite(&refused), 0);
    refused = invite;
    refused.textA.reset();
    EXPECT_EQ(system->enterRoomInvite(&refused), 0);
    refused = invite;
    // One byte more than the 255 that the one-byte length of text A can hold.
    refused.textA = std::string(256, 'a');
    EXPECT_EQ(system->enterRoomInvite(&refused), 0);

    // Reading it back.
    const platform::Bytes payload = *VocenMSystemMsg::invitePayload(invite);
    // An empty payload has no first byte to read and gives 2. Otherwise the type is the first byte
    // itself.
    EXPECT_EQ(system->getNotifyType({}), 2);
    EXPECT_EQ(system->getNotifyType(hex("05")), 5);
    vocen::VocenRoomInviteNty read;
    ASSERT_TRUE(system->convertUnion2InviteNty(payload, 0, &read));
    EXPECT_EQ(read.roomID, 0x01020304u);
    EXPECT_EQ(read.textA, "abc");
    EXPECT_EQ(read.textB, "房间");
    vocen::VocenRoomInviteNty untouched;
    untouched.roomID = 77;
    EXPECT_FALSE(system->convertUnion2InviteNty(payload, 1, &untouched));
    EXPECT_FALSE(system->convertUnion2InviteNty(hex("01 04030201"), 0, &untouched));
    EXPECT_FALSE(system->convertUnion2InviteNty({}, 0, &untouched));
    EXPECT_FALSE(system->convertUnion2InviteNty(payload, 0, nullptr));
    // The record is filled only when reading succeeds. After three failed attempts on it the
    // caller's value is still there.
    EXPECT_EQ(untouched.roomID, 77u);
    // Too short for text B: it stays empty, the rest is read.
    vocen::VocenRoomInviteNty shortRead;
    // Text B announces six bytes but only one follows. The text is left empty instead of being cut
    // in the middle of a character, and the call still succeeds because the room and text A are
    // complete.
    ASSERT_TRUE(
        system->convertUnion2InviteNty(hex("00 04030201 03 616263 0600 e6"), 0, &shortRead));
    EXPECT_EQ(shortRead.textA, "abc");
    EXPECT_EQ(shortRead.textB, "");

    // Sent to the receiver as a one-to-one message.
    ASSERT_TRUE(logInAlice());
    EXPECT_EQ(system->enterRoomInvite(&invite), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.count(cmd::C2U_REQ_SHORT_MSG) == 1; }));
    auto sent = sentRequests();
    // The numeric receiver 1002 of the invitation has become the text ID of the peer, and the
    // content is byte for byte the payload built above.
    EXPECT_EQ(sent[0].peerID, kBob);
    EXPECT_EQ(sent[0].contentType, VocenMSystemMsg::kInviteContentType);
    EXPECT_EQ(sent[0].content, payload);
}

TEST_F(VocenSingleChatTest, FilesAreMadeOnceAndOnlyInsideDocuments) {
    auto path = chat->createFile("voice", "a.amr");
    ASSERT_TRUE(path);
    const auto expected = platform::AppHome::documents() / "voice" / "a.amr";
    EXPECT_EQ(std::filesystem::path(*path), expected);
    EXPECT_TRUE(std::filesystem::is_regular_file(expected));
    EXPECT_EQ(std::filesystem::file_size(expected), 0u);
    // A second call for the same name reports failure instead of returning the existing path, so a
    // caller can rely on a returned path being a new, empty file.
    EXPECT_EQ(chat->createFile("voice", "a.amr"), std::nullopt);
    // Covers a parent step in the folder and in the file name, a folder of two levels, and an
    // empty name on either side. All give no path.
    for (auto [dir, file] : std::vector<std::pair<std::string, std::string>>{
             {"..", "x"}, {"voice", "../x"}, {"a/b", "x"}, {"voice", ""}, {"", "x"}}) {
        SCOPED_TRACE(dir + " " + file);
        EXPECT_EQ(chat->createFile(dir, file), std::nullopt);
    }
    // This is where the first pair, "..", "x", would have landed, one level above the documents
    // folder. The return value alone would not show that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(platform::AppHome::documents().parent_path() / "x"));
}

TEST_F(VocenSingleChatTest, AReconnectStepWhileLoggedInFailsTheMessagesWaitingForTheirAnswer) {
    ASSERT_TRUE(logInAlice());
    outcomes.clear();
    userServer.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
    auto m1 = privateText(kBob, "one");
    auto m2 = privateText(kBob, "two");
    for (const auto& m : {m1, m2}) EXPECT_EQ(chat->sendMessage(m), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    // A reconnect step runs over the live session: the connection the answer would come on
    // goes, and with it the wait for that answer.
    login->reconnect();
    // Five seconds is well under the 20 s an answer may take, so the failures that follow come
    // from the dropped connection and not from the answer time-out.
    advance(5);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].message, m1);
    EXPECT_EQ(results[1].message, m2);
    for (const auto& r : results) EXPECT_EQ(r.name, VocenMSingleChat::kSendFailed);
    EXPECT_EQ(chat->pendingCount(), 0u);

    // Logged in again on the new connection, the next message goes out and is answered.
    ASSERT_TRUE(pumpUntil([&] { return login->state() == VocenMLogin::kLoggedIn; }));
    // Left until the new login is done, so the old answer stayed held while the messages failed.
    // From here on the server answers at once.
    userServer.stopHolding(cmd::C2U_REQ_SHORT_MSG);
    auto m3 = privateText(kBob, "three");
    EXPECT_EQ(chat->sendMessage(m3), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2].message, m3);
    EXPECT_TRUE(results[2].accepted);
    // Nothing else was ever answered: the held answer belonged to the closed connection.
    advance(30);
    // Thirty seconds is more than the 20 s answer limit, so a wait left over from the first
    // connection would have run out by now and shown up as another result.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(VocenSingleChatTest, ATruncatedDeliveryIsDroppedAndLogged) {
    ASSERT_TRUE(logInAlice());
    // The complete body is built once. The loop below sends shortened copies of it, and the last
    // push sends it whole.
    const auto whole = standin::shortMessageNotifyBody(
        {kBob, 0, 1700000100, standin::textContent("complete words")});
    const auto alice = userServer.connectionOf(kAlice);
    ASSERT_TRUE(alice);
    // Cut inside the content, and cut before the content's length.
    for (std::size_t cut : {std::size_t{4}, whole.size() - 6}) {
        // The first cut keeps only four bytes. The second removes the last six, so of "complete
        // words" only "complete" would be left, which must not be delivered as if it were the
        // whole text.
        SCOPED_TRACE(cut);
        userServer.push(*alice, cmd::U2C_NOTIFY_SHORT_MSG,
                        platform::Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    }
    // Sent last on the same connection, so when it arrives the two shortened ones have been dealt
    // with. It also shows that dropping them did not upset the reading of later packets.
    userServer.push(*alice, cmd::U2C_NOTIFY_SHORT_MSG, whole);
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::string(received[0].content.begin(), received[0].content.end()),
              "complete words");
    // One line for each shortened body, and none for the whole one.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& line) {
                                return line.find("short message notice dropped: its body is "
                                                 "truncated") != std::string::npos;
                            }),
              2);
}

}  // namespace
}  // namespace vocentest
