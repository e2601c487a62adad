// The group chat service against the stand-in login and user servers, through the real hub,
// session and login state machine: group messages go out one at a time with one result each
// (and reach the other connected members), a group message from another member arrives as a
// group record, the server and the service refuse sends, and an answer comes 20 s late (manual
// clock).

#include <algorithm>
#include <thread>

#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenGroupPackets.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "testing/messaging/StandInPeerClient.h"

namespace vocentest {
namespace {

using vocen::SendResultParam;
using vocen::VocenMessage;
using vocen::VocenMFoundation;
using vocen::VocenMGroup;
using vocen::VocenMLogin;
namespace cmd = vocen::cmd;

// The third member of the group set up below. No test connects her, so she stands for a member to
// whom a delivery cannot go.
constexpr const char* kCarol = "1003";

// Builds a text message addressed to a group. An empty text still gives a valid object here; it is
// sendMessage() that refuses it, with -3 or later when its turn in the queue comes.
std::shared_ptr<VocenMessage> groupText(const std::string& group, std::optional<std::string> text) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeText);
    message->setReceiverID(group);
    message->setText(std::move(text));
    return message;
}

// The picture's bytes go in as the thumbnail data, and the first test finds exactly these bytes as
// the content on the wire. An empty buffer makes a message that the service refuses with -3.
std::shared_ptr<VocenMessage> pictureIn(const std::string& group, platform::Bytes jpeg) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeImage);
    message->setReceiverID(group);
    auto image = std::make_shared<vocen::VocenImageObject>();
    image->setThumbData(std::make_shared<platform::Bytes>(std::move(jpeg)));
    message->setMediaObject(image);
    return message;
}

// Sets only a duration and a resource id, no audio. The id is what the first test reads back from
// the sent content.
std::shared_ptr<VocenMessage> voiceIn(const std::string& group, std::int32_t milliseconds,
                                      const std::string& resID) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeVoice);
    message->setReceiverID(group);
    auto voice = std::make_shared<vocen::VocenVoiceObject>();
    voice->setDuration(milliseconds);
    voice->setResID(resID);
    message->setMediaObject(voice);
    return message;
}

// Turns the notifications of the group service and of the login into plain vectors, so a test can
// pump the run loop until a vector has the size it expects and then check names, messages and
// order. The tests share no state beyond what SetUp resets.
class VocenGroupChatTest : public VocenSessionFixture {
  protected:
    // A snapshot taken inside the notification. The last two fields must be read there, because
    // the queue may have moved on by the time a test's wait returns.
    struct Result {
        std::string name;
        bool accepted = false;
        int type = 0;
        std::shared_ptr<VocenMessage> message;
        // Messages still queued at the moment of the result, with the reported one already taken
        // out: three sends give 2, 1 and 0.
        std::size_t pending = 0;
        // True if the hub was waiting for a group send answer when this result was told, which
        // means that the next request had already gone out.
        bool nextOnTheWire = false;
    };
    // Holds its own copy of the content, so the record can be checked after the notification has
    // returned.
    struct Received {
        std::string groupID;
        std::string senderID;
        std::uint8_t contentType = 0;
        std::uint32_t time = 0;
        platform::Bytes content;
        bool truncated = false;
    };

    void SetUp() override {
        VocenSessionFixture::SetUp();
        drive = false;
        userID = kAlice;
        // The reset has to come before defaultGroup(), since the pointer kept here is both the one
        // the tests send through and the one the observers compare the notification's object with.
        VocenMGroup::resetDefault();
        group = VocenMGroup::defaultGroup();
        login = VocenMLogin::sharedInstance();
        userServer.setGroupMembers(kGroup, {kAlice, kBob, kCarol});

        auto& center = platform::NotificationCenter::defaultCenter();
        // The names as the app listens for them.
        for (const char* name : {"resp_u2c_group_sendmsg", "resp_u2c_group_sendmsg_er"}) {
            // The address of the vector serves as the observer token, and TearDown removes
            // observers by the same address. One token covers both names.
            center.addObserver(&results, name, nullptr, [this](const platform::Notification& n) {
                auto* param = VocenMFoundation::paramRecord<SendResultParam>(n.userInfo);
                // Asks for an existing hub rather than creating one from inside a notification.
                // Without a hub, the && below records false for nextOnTheWire.
                auto hub = VocenMFoundation::existingMFd();
                results.push_back({n.name, param->result, param->type, param->message,
                                   group->pendingCount(),
                                   hub && hub->mwFdTimeoutGet(cmd::U2C_RESP_GROUP_SENDMSG)});
                EXPECT_EQ(n.object, group.get());
            });
        }
        center.addObserver(
            &received, "notify_u2c_group_private_recvtmsg", nullptr, [this](const platform::Notification& n) {
                auto* r =
                    VocenMFoundation::paramRecord<vocen::U2C_NOTIFY_GROUP_RECVTMSG_T>(n.userInfo);
                // The bytes are copied into the vector's own buffer here, while the record is
                // still at hand.
                auto bytes = r->content.bytes();
                received.push_back({r->groupID, r->senderID, r->contentType, r->time,
                                    platform::Bytes(bytes.begin(), bytes.end()), r->truncated});
                EXPECT_EQ(n.object, group.get());
            });
        for (const char* name : {VocenMLogin::kLoginSucceed, VocenMLogin::kLostConnection,
                                 VocenMLogin::kLoginFailed}) {
            center.addObserver(&outcomes, name, nullptr, [this](const platform::Notification& n) {
                // Stays -1 when the notice has no dictionary or no error code in it, so a missing
                // code cannot be taken for a reported one.
                int code = -1;
                if (n.userInfo.isDictionary() && !n.userInfo[VocenMLogin::kErrorCodeKey].isNil())
                    code = static_cast<int>(n.userInfo[VocenMLogin::kErrorCodeKey].intValue());
                outcomes.emplace_back(n.name, code);
            });
        }
    }

    // The observers go first, because their lambdas hold this fixture and would otherwise still be
    // called for anything posted while the services are reset. The base fixture is torn down last,
    // after the services that run on top of it.
    void TearDown() override {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.removeObserver(&results);
        center.removeObserver(&received);
        center.removeObserver(&outcomes);
        VocenMLogin::resetDefault();
        login.reset();
        VocenMGroup::resetDefault();
        VocenSessionFixture::TearDown();
    }

    // Waits for whichever outcome comes first, so a failed login ends the wait too and the state
    // then decides the result. The vector must be empty beforehand: an old entry would end the
    // wait at once, before the new login is through.
    bool logInAlice() {
        login->loginWithUserID(kAlice);
        return pumpUntil([&] { return !outcomes.empty(); }) &&
               login->state() == VocenMLogin::kLoggedIn;
    }

    // Matches a whole log line exactly; a line with anything before or after the text does not
    // count.
    bool logLine(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }

    // Decodes the group send requests in the order in which the server recorded them. An
    // unreadable body fails the test but is left out of the result, so indexes after it would
    // shift; callers check the size first.
    std::vector<standin::StandInGroupMessage> sentRequests() const {
        std::vector<standin::StandInGroupMessage> out;
        for (const auto& r : userServer.received(cmd::C2U_REQ_GROUP_SENDMSG)) {
            auto request = standin::readGroupMessageRequest(r.body);
            EXPECT_TRUE(request) << "unreadable 15402";
            if (request) out.push_back(*request);
        }
        return out;
    }

    std::shared_ptr<VocenMGroup> group;
    std::shared_ptr<VocenMLogin> login;
    std::vector<Result> results;
    std::vector<Received> received;
    // Notification name and error code, in order of arrival.
    std::vector<std::pair<std::string, int>> outcomes;
};

// Holding the answers at the server freezes the queue after each request, which makes the
// one-at-a-time rule visible: each release lets exactly one answer through, and the test checks
// what that answer set off.
TEST_F(VocenGroupChatTest, MessagesGoOutOneAtATimeWithOneResultEachAndReachTheMembers) {
    ASSERT_TRUE(logInAlice());
    // The server has to know Bob's key before his client logs in with it.
    userServer.acceptUserKey(kBobKey, kBob);
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    const platform::Bytes jpeg = {0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 0xff, 0xd9};
    const std::vector<std::shared_ptr<VocenMessage>> messages = {
        groupText(kGroup, "大家好"),
        pictureIn(kGroup, jpeg),
        voiceIn(kGroup, 3000, "voice-5"),
    };
    // Must precede the sends. Otherwise the first answer could arrive and shorten the queue before
    // it is counted.
    userServer.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
    for (const auto& m : messages) EXPECT_EQ(group->sendMessage(m), 1);
    // The message on the wire counts as pending until its answer comes, so the count is 3 and not
    // 2.
    EXPECT_EQ(group->pendingCount(), 3u);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    // Gives a second request every chance to go out. Without this turn of the loop, a count of 1
    // could just mean that the second had not been sent yet.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_GROUP_SENDMSG), 1u) << "only one on the wire";
    EXPECT_TRUE(results.empty());

    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        // In the first round this releases the text's answer: one result, two messages pending,
        // the picture already sent. In the last round nothing is pending and no further request is
        // on the wire.
        userServer.releaseHeld();
        ASSERT_TRUE(pumpUntil([&] { return results.size() == i + 1; }));
        const Result& r = results[i];
        EXPECT_EQ(r.name, VocenMGroup::kSendResult);
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.type, SendResultParam::kTargetGroup);
        EXPECT_EQ(r.message, messages[i]);
        // The next one was already on the wire when this one's result was told.
        EXPECT_EQ(r.pending, messages.size() - i - 1);
        EXPECT_EQ(r.nextOnTheWire, i + 1 < messages.size());
        if (i + 1 < messages.size()) {
            // The next answer has to be held before the loop comes round, or releaseHeld() would
            // find nothing to release and the following wait would fail.
            ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
        }
    }

    auto sent = sentRequests();
    ASSERT_EQ(sent.size(), 3u);
    // Content types on the wire for text, picture and voice, in the order of the messages above.
    const std::vector<std::uint8_t> types = {0, 2, 6};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].groupID, kGroup);
        EXPECT_EQ(sent[i].contentType, types[i]);
    }
    EXPECT_EQ(standin::readContent(0, sent[0].content)->text, "大家好");
    // A picture travels as its bare bytes, while text and voice have to be decoded before they can
    // be compared.
    EXPECT_EQ(sent[1].content, jpeg);
    EXPECT_EQ(standin::readContent(6, sent[2].content)->resID, "voice-5");
    for (const auto& r : userServer.received(cmd::C2U_REQ_GROUP_SENDMSG)) EXPECT_EQ(r.flag, 1);

    // Bob, a connected member, got each as a group delivery from Alice; Carol is not connected.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto packet = bob.readPacket();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->command, cmd::U2C_NOTIFY_GROUP_RECVTMSG);
        auto delivery = standin::readGroupMessageNotify(packet->body);
        ASSERT_TRUE(delivery);
        EXPECT_EQ(delivery->groupID, kGroup);
        EXPECT_EQ(delivery->senderID, kAlice);
        // Compared by position, so this also proves that Bob received the three in sending order
        // and with their content unchanged.
        EXPECT_EQ(delivery->content, sent[i].content);
    }
    EXPECT_TRUE(received.empty()) << "the sender is not sent its own message";
}

// Covers the receiving side: Bob's sends must reach Alice's service as records with raw content
// that unpack() can turn back into messages, while the answers to Bob's requests go to Bob alone.
TEST_F(VocenGroupChatTest, AMessageFromAnotherMemberArrivesAsAGroupRecord) {
    ASSERT_TRUE(logInAlice());
    userServer.acceptUserKey(kBobKey, kBob);
    // A fixed time from the server, so the record's time can be compared exactly instead of with
    // the clock.
    userServer.setDeliveryTime(1700004321);
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    ASSERT_TRUE(bob.sendGroupMessage(kGroup, 0, standin::textContent("晚上好")));
    ASSERT_TRUE(bob.sendGroupMessage(kGroup, 6, standin::voiceContent(50, "res-3")));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    for (const auto& r : received) {
        EXPECT_EQ(r.groupID, "12");
        EXPECT_EQ(r.senderID, kBob);
        EXPECT_EQ(r.time, 1700004321u);
        EXPECT_FALSE(r.truncated);
    }
    VocenMessage first;
    // The record carries undecoded content, and its content type tells unpack() how to read it;
    // the two must be passed on together.
    ASSERT_TRUE(
        vocen::VocenPacketUtil::unpack(received[0].content, received[0].contentType, &first));
    EXPECT_EQ(first.type(), VocenMessage::kTypeText);
    EXPECT_EQ(first.text(), "晚上好");
    VocenMessage second;
    ASSERT_TRUE(
        vocen::VocenPacketUtil::unpack(received[1].content, received[1].contentType, &second));
    ASSERT_TRUE(second.voiceObject());
    EXPECT_EQ(second.voiceObject()->resID(), "res-3");
    // Bob's own answers, one for each send. Reading them shows that they were really issued, so
    // the empty results below are not just a matter of answers never sent.
    for (int i = 0; i < 2; ++i) {
        auto answer = bob.readPacket();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->command, cmd::U2C_RESP_GROUP_SENDMSG);
    }
    EXPECT_TRUE(results.empty()) << "another member's answers are not ours";

    // Pushed by hand: the sender id 7 as text; a record cut short holds no whole message and is
    // dropped with a log line.
    const auto alice = *userServer.connectionOf(kAlice);
    // The body gives a length of 2, the group id "12" and two more bytes, then ends. It is pushed
    // before the whole one on the same connection, so once the whole one has arrived this one has
    // been dealt with.
    userServer.push(alice, cmd::U2C_NOTIFY_GROUP_RECVTMSG,
                    cat({hex("02"), bytes("12"), hex("00 01")}));
    userServer.push(
        alice, cmd::U2C_NOTIFY_GROUP_RECVTMSG,
        standin::groupMessageNotifyBody({"12", 0, "7", 1700000099, standin::textContent("hi")}));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 3; }));
    // Another turn of the loop, so that a wrongly accepted short record would show up in the size
    // check that follows.
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].groupID, "12");
    EXPECT_EQ(received[2].senderID, "7");
    EXPECT_EQ(received[2].time, 1700000099u);
    EXPECT_FALSE(received[2].truncated);
    // Looks for part of a line, and wants it exactly once: the whole notice must not be logged as
    // dropped as well.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& line) {
                                return line.find("group message notice dropped: its body is "
                                                 "truncated") != std::string::npos;
                            }),
              1);
}

// Separates three kinds of refusal. The server's answer comes as a send result that is not
// accepted; a failure without an answer comes as a send-failed notice; and a message refused on
// entry is told by the return value alone.
TEST_F(VocenGroupChatTest, RefusedSendsAreReportedAndTheQueueMovesOn) {
    // Without a connection: reported failed before the call returns.
    auto offline = groupText(kGroup, "offline");
    EXPECT_EQ(group->sendMessage(offline), -101);
    // There is no pump between the call and this check, so the notice must have been posted while
    // sendMessage() was still running.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, VocenMGroup::kSendFailed);
    EXPECT_FALSE(results[0].accepted);
    EXPECT_EQ(results[0].type, SendResultParam::kTargetGroup);
    EXPECT_EQ(results[0].message, offline);
    results.clear();
    advance(25);  // past the hub's wait for that packet's answer

    ASSERT_TRUE(logInAlice());
    // Refused by the server: a group Alice is not in, then a server-side refusal code.
    userServer.setGroupMembers("99", {kBob});
    // With three sends queued, the first is refused for lack of membership, the second by result
    // code 4 and the third is accepted.
    auto notMember = groupText("99", "let me in");
    auto refused = groupText(kGroup, "refused");
    auto fine = groupText(kGroup, "fine");
    userServer.setGroupResult(4);
    userServer.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
    EXPECT_EQ(group->sendMessage(notMember), 1);
    EXPECT_EQ(group->sendMessage(refused), 1);
    EXPECT_EQ(group->sendMessage(fine), 1);
    // The held answer is the one for group 99. Releasing it sends "refused", which the server
    // answers with code 4 and holds in turn.
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    userServer.releaseHeld();
    // The server answers "refused" with 4 as it reads it; "fine" is read after the change.
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    // The code has to change while the answer to "refused" is held, because releasing that answer
    // sends "fine" at once. Holding is also switched off before the release, so the answer to
    // "fine" comes straight through.
    userServer.setGroupResult(0);
    userServer.stopHolding(cmd::C2U_REQ_GROUP_SENDMSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    const std::vector<std::pair<std::shared_ptr<VocenMessage>, bool>> expected = {
        {notMember, false}, {refused, false}, {fine, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].name, VocenMGroup::kSendResult);
        EXPECT_EQ(results[i].message, expected[i].first);
        EXPECT_EQ(results[i].accepted, expected[i].second);
    }

    // Refused by the service: nothing goes out and nothing is left queued.
    auto none = std::make_shared<VocenMessage>();
    // No type is set on this message, only a receiver, so its refusal with -2 is due to the type
    // and not to a missing group.
    none->setReceiverID(kGroup);
    struct Case {
        const char* what;
        std::shared_ptr<VocenMessage> message;
        int expected;
    };
    const std::vector<Case> cases = {
        {"type 4", none, -2},
        {"empty text", groupText(kGroup, ""), -3},
        {"no group", groupText("", "x"), -3},
        {"group id over 255 bytes", groupText(std::string(256, '1'), "x"), -3},
        {"picture without bytes", pictureIn(kGroup, {}), -3},
    };
    // The baseline for the count at the end of the test, which also proves that none of the
    // refused cases reached the wire.
    const auto wireBefore = userServer.count(cmd::C2U_REQ_GROUP_SENDMSG);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(group->sendMessage(c.message), c.expected);
        EXPECT_EQ(group->pendingCount(), 0u);
    }
    EXPECT_EQ(group->sendMessage(nullptr), -1);
    // Still the three results from before: these refusals post no notification.
    EXPECT_EQ(results.size(), 3u);

    // One that cannot be encoded, queued behind another, is reported when its turn comes.
    userServer.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
    auto good = groupText(kGroup, "good");
    auto bad = groupText(kGroup, "");
    auto after = groupText(kGroup, "after");
    // The bad message gets 1 here although the same empty text was refused with -3 above. There
    // the queue was empty and it was encoded at once; here it waits behind another and is encoded
    // only when its turn comes.
    for (const auto& m : {good, bad, after}) EXPECT_EQ(group->sendMessage(m), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    userServer.stopHolding(cmd::C2U_REQ_GROUP_SENDMSG);
    userServer.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 6; }));
    // The bad message is reported before the good one that was sent ahead of it. When the answer
    // to "good" arrives, the queue starts the next message before it tells the result; "bad" fails
    // to encode in that step and is reported on the spot, then "good" follows.
    EXPECT_EQ(results[3].name, VocenMGroup::kSendFailed);
    EXPECT_EQ(results[3].message, bad);
    EXPECT_EQ(results[4].message, good);
    EXPECT_EQ(results[5].message, after);
    EXPECT_TRUE(results[5].accepted);
    // Only "good" and "after" went out.
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_GROUP_SENDMSG), wireBefore + 2);
}

// Uses the manual clock to bring the wait just short of its limit and then past it. The whole
// queue must fail, including the message that never left, and the login must report the connection
// as lost.
TEST_F(VocenGroupChatTest, AnAnswerTwentySecondsLateFailsTheWaitingMessages) {
    ASSERT_TRUE(logInAlice());
    // Removes the login success, so that the first outcome checked below is the loss.
    outcomes.clear();
    userServer.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
    auto m1 = groupText(kGroup, "one");
    auto m2 = groupText(kGroup, "two");
    EXPECT_EQ(group->sendMessage(m1), 1);
    EXPECT_EQ(group->sendMessage(m2), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    // A tenth of a second short of the limit: nothing may have been reported yet.
    advance(19.9);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(outcomes.empty());
    // Brings the total to 23.1 s, well past the 20 s.
    advance(3.2);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 2 && !outcomes.empty(); }));
    EXPECT_EQ(results[0].name, VocenMGroup::kSendFailed);
    EXPECT_EQ(results[0].message, m1);
    EXPECT_EQ(results[1].name, VocenMGroup::kSendFailed);
    EXPECT_EQ(results[1].message, m2);
    EXPECT_EQ(outcomes[0], std::make_pair(std::string(VocenMLogin::kLostConnection),
                                          static_cast<int>(VocenMLogin::kLateAnswer)));
    EXPECT_EQ(group->pendingCount(), 0u);

    // The late answer finds nothing; after logging in again a message goes at once.
    userServer.stopHolding(cmd::C2U_REQ_GROUP_SENDMSG);
    userServer.releaseHeld();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.size(), 2u);
    // Without this, the loss recorded above would end the wait in logInAlice() before the new
    // login had finished.
    outcomes.clear();
    ASSERT_TRUE(logInAlice());
    auto m3 = groupText(kGroup, "three");
    EXPECT_EQ(group->sendMessage(m3), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2].message, m3);
    EXPECT_TRUE(results[2].accepted);
}

// clear() has to fail both the message on the wire and the one behind it. The answer that is still
// on its way must then not be credited to a later message.
TEST_F(VocenGroupChatTest, ClearFailsWhatWaitsAndAStrayAnswerIsLetGo) {
    ASSERT_TRUE(logInAlice());
    userServer.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
    auto m1 = groupText(kGroup, "one");
    auto m2 = groupText(kGroup, "two");
    // Sent from another thread: still queued and answered on the kit's thread.
    int fromThread = 0;
    std::thread sender([&] { fromThread = group->sendMessage(m1); });
    // Besides waiting for the thread, this makes sure that m1 is in the queue before m2 is sent,
    // which fixes the order of the results below.
    ASSERT_TRUE(pumpUntil([&] { return group->pendingCount() == 1; }));
    sender.join();
    // Read only after the join, which makes the other thread's write visible here.
    EXPECT_EQ(fromThread, 1);
    EXPECT_EQ(group->sendMessage(m2), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    group->clear();
    // No pump in between: clear() reports both failures before it returns.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].message, m1);
    EXPECT_EQ(results[1].message, m2);
    EXPECT_EQ(results[0].name, VocenMGroup::kSendFailed);
    userServer.stopHolding(cmd::C2U_REQ_GROUP_SENDMSG);
    userServer.releaseHeld();
    // The stray answer must be seen and dropped before m3 goes out. If m3 were already waiting,
    // the old answer could be taken for its own.
    ASSERT_TRUE(pumpUntil([&] { return logLine("group message answer with nothing waiting"); }));
    EXPECT_EQ(results.size(), 2u);
    auto m3 = groupText(kGroup, "three");
    EXPECT_EQ(group->sendMessage(m3), 1);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_TRUE(results[2].accepted);
}

}  // namespace
}  // namespace vocentest
