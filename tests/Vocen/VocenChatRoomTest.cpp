// Chat rooms against the stand-in user server, through the real hub, session, room service and
// dispatcher: entering, the user list, messages both ways, a speaker turn, leaving, refused
// enters, the one queue shared by all rooms, and what the background and a reset do to rooms.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenRoomDelegate.h"
#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenMChatRoom.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "Vocen/Network/VocenMRoomSession.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/VocenMessage.h"
#include "VocenSessionFixture.h"
#include "testing/messaging/StandInBody.h"
#include "testing/messaging/StandInPeerClient.h"

namespace vocentest {
namespace {

using vocen::VocenMChatRoom;
using vocen::VocenMessage;
namespace note = vocen::note;
namespace cmd = vocen::cmd;

// Turns each callback into one short line in order of arrival, so tests can compare whole
// sequences. Whole messages and the last user list are kept beside the lines for closer checks.
class RecordingRoomListener : public vocen::VocenRoomDelegate {
  public:
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<VocenMessage>> received;
    std::optional<std::vector<std::string>> users;
    void onEnterRoom(std::int32_t room, bool ok) override { add("enter", room, ok); }
    void onLeaveRoom(std::int32_t room, bool ok) override { add("leave", room, ok); }
    void onGetRoomUserList(std::int32_t room,
                           const std::optional<std::vector<std::string>>& ids) override {
        // A missing list is kept apart from an empty one: without a value the line reads "users 5
        // no".
        users = ids;
        add("users", room, ids.has_value());
    }
    void onSendMessage(const std::shared_ptr<VocenMessage>& m, bool ok) override {
        add("sent " + m->text().value_or(""), 0, ok);
    }
    void onReceiveMessage(const std::shared_ptr<VocenMessage>& m) override {
        received.push_back(m);
        add("received", 0, true);
    }

  private:
    // Room 0 stands for no room and is left out: room 5 with success gives "enter 5 ok", while a
    // sent text "a" gives "sent a ok" and an incoming message "received ok".
    void add(const std::string& what, int room, bool ok) {
        heard.push_back(what + (room ? " " + std::to_string(room) : "") + (ok ? " ok" : " no"));
    }
};

// A room message names the room as its receiver, written as decimal text; incoming ones are
// checked the same way.
std::shared_ptr<VocenMessage> roomText(std::uint32_t room, const std::string& text) {
    auto m = std::make_shared<VocenMessage>();
    m->setType(VocenMessage::kTypeText);
    m->setIsRoomMsg(true);
    m->setReceiverID(std::to_string(room));
    m->setText(text);
    return m;
}

// A body holding nothing but the room number, which is enough for Bob's enter and voice-begin
// requests.
platform::Bytes roomBody(std::uint32_t room) {
    standin::StandInBodyWriter w;
    w.u32(room);
    return w.take();
}

// Adds the room singletons and a listener to the session fixture. The dispatcher and its delegate
// are in place before the login, so no room event can pass unheard, and the rooms object is
// fetched once the login has succeeded. TearDown resets the singletons before the base class takes
// down what they were used with.
class VocenChatRoomTest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        VocenMChatRoom::resetDefault();
        vocen::VocenEventDispatcher::resetDefault();
        dispatcher = vocen::VocenEventDispatcher::defaultDispatcher();
        dispatcher->initialize();
        dispatcher->addDelegate(app, vocen::VocenEventDispatcher::kRoom);
        userServer.setRoom(5);
        userServer.setRoom(9);
        ASSERT_TRUE(logIn());
        rooms = VocenMChatRoom::defaultMroom();
    }
    void TearDown() override {
        VocenMChatRoom::resetDefault();
        vocen::VocenEventDispatcher::resetDefault();
        vocen::VocenMLogin::resetDefault();
        VocenSessionFixture::TearDown();
    }
    // Counts from the start of the list, not from the call, so n is the total expected so far.
    // More events than n also pass; a test that must rule them out checks the size itself.
    bool heardCount(std::size_t n) {
        return pumpUntil([&] { return app->heard.size() >= n; });
    }
    // Gives back enterRoom's own answer: 1 when the request goes out, 0 when nothing is to be done
    // and -1 when it is held behind another enter. The request dies when this returns, so a held
    // enter cannot depend on the pointer.
    int enter(std::uint32_t room) {
        vocen::C2U_REQ_ENTER_ROOM_T request(room);
        return rooms->enterRoom(&request);
    }

    std::shared_ptr<vocen::VocenEventDispatcher> dispatcher;
    std::shared_ptr<RecordingRoomListener> app = std::make_shared<RecordingRoomListener>();
    std::shared_ptr<VocenMChatRoom> rooms;
};

TEST_F(VocenChatRoomTest, EnterListTalkTakeASpeakerTurnAndLeave) {
    EXPECT_EQ(enter(5), 1);
    ASSERT_TRUE(heardCount(1));
    EXPECT_EQ(app->heard[0], "enter 5 ok");
    ASSERT_TRUE(rooms->getRoomSession(5));
    EXPECT_EQ(rooms->getCurrentRoomID(), 5u) << "a successful enter makes the room current";
    EXPECT_EQ(enter(5), 0) << "already in";

    userServer.acceptUserKey(kBobKey, "bob");
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));
    ASSERT_TRUE(bob.sendPacket(cmd::C2U_REQ_ENTER_ROOM, roomBody(5)));
    // Bob's answers are read as they come; one left unread would turn up later in place of the
    // packet under test.
    ASSERT_TRUE(bob.readPacket());  // 15301

    vocen::C2U_REQ_USER_LIST_T list(5);
    EXPECT_EQ(rooms->getUserList(&list), 1);
    ASSERT_TRUE(heardCount(2));
    EXPECT_EQ(app->heard[1], "users 5 ok");
    EXPECT_EQ(app->users, (std::vector<std::string>{"alice", "bob"}));

    // Alice writes; Bob reads it as a room message from her.
    EXPECT_EQ(rooms->sendMessage(roomText(5, "hello room")), 1);
    ASSERT_TRUE(heardCount(3));
    EXPECT_EQ(app->heard[2], "sent hello room ok");
    auto delivered = bob.readPacket();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->command, cmd::U2C_NOTIFY_ROOM_RECVTMSG);
    // The body is read in the order it was written: room number, one byte, then the sender's name.
    standin::StandInBodyReader r(delivered->body);
    EXPECT_EQ(r.u32(), 5u);
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_EQ(r.text(), "alice");

    // Bob writes; Alice hears it as a message of room 5.
    standin::StandInBodyWriter msg;
    const std::string hi = "hi alice";
    msg.u32(5).u8(0).buf16(platform::Bytes(hi.begin(), hi.end()));
    ASSERT_TRUE(bob.sendPacket(cmd::C2U_REQ_ROOM_SENDMSG, msg.take()));
    ASSERT_TRUE(bob.readPacket());  // 15307
    // The fourth line is "received ok"; it has no room number, so the room is checked on the
    // message itself.
    ASSERT_TRUE(heardCount(4));
    ASSERT_EQ(app->received.size(), 1u);
    EXPECT_EQ(app->received[0]->receiverID(), "5");
    EXPECT_EQ(app->received[0]->senderID(), "bob");
    EXPECT_EQ(app->received[0]->text(), "hi alice");
    EXPECT_TRUE(app->received[0]->isRoomMsg());

    // Bob takes a speaker turn; then Alice does, and Bob hears her frames.
    ASSERT_TRUE(bob.sendPacket(cmd::C2U_REQ_ROOM_VOICEBEGIN, roomBody(5)));
    ASSERT_TRUE(pumpUntil([&] { return postedCount(note::kRoomVoiceBeginNotice) == 1; }));
    ASSERT_TRUE(bob.readPacket());  // 15310
    // None of the voice requests is given a room here; the turn belongs to the current room, which
    // the successful enter set. Bob never ends his own turn, and Alice's is granted all the same.
    vocen::C2U_REQ_ROOM_VOICEBEGIN_T begin;
    EXPECT_EQ(rooms->roomBeginVoiceChat(&begin), 1);
    EXPECT_TRUE(rooms->isVoiceBusy());
    EXPECT_EQ(rooms->roomBeginVoiceChat(&begin), 0) << "one turn at a time";
    ASSERT_TRUE(pumpUntil([&] { return postedCount(note::kRoomVoiceBegin) == 1; }));
    // Busy covers only the wait for the answer: a second begin is turned down during it, and the
    // flag falls once the turn is granted.
    EXPECT_FALSE(rooms->isVoiceBusy());
    vocen::C2U_REQ_ROOM_SENDVOICE_T frames;
    frames.frameCount = 2;
    // Two frames of 13 bytes each. The session's counter below goes up by frames, not by bytes or
    // packets.
    const platform::Bytes amr(26, 0x3c);
    frames.data.assign(amr);
    EXPECT_EQ(rooms->roomSendVoiceData(&frames), 1);
    EXPECT_EQ(rooms->currentRoom()->sendVoiceFrames, 2u);
    vocen::C2U_REQ_ROOM_VOICEEND_T end;
    EXPECT_EQ(rooms->roomEndVoiceChat(&end), 1);
    ASSERT_TRUE(pumpUntil([&] { return postedCount(note::kRoomVoiceEnd) == 1; }));
    EXPECT_EQ(rooms->roomSendVoiceData(&frames), 0) << "the turn is over";
    std::vector<std::uint16_t> bobHeard;
    // The loop ends at the voice-end notice or when a read brings nothing, so a lost notice shows
    // up as a short list and not as a hang.
    while (auto p = bob.readPacket(2.0)) {
        bobHeard.push_back(p->command);
        if (p->command == cmd::U2C_NOTIFY_ROOM_VOICEEND) break;
    }
    EXPECT_EQ(bobHeard, (std::vector<std::uint16_t>{15311, 15313, 15316}));

    vocen::C2U_REQ_LEAVE_ROOM_T leave(5);
    EXPECT_EQ(rooms->leaveRoom(&leave), 1);
    ASSERT_TRUE(heardCount(5));
    EXPECT_EQ(app->heard[4], "leave 5 ok");
    EXPECT_FALSE(rooms->getRoomSession(5));
    EXPECT_EQ(rooms->getCurrentRoomID(), 0u);
}

TEST_F(VocenChatRoomTest, RefusedEntersAndTheOneAtATimeEnterRequest) {
    // Room 6 exists but answers an enter with result 2, while room 7 is unknown to the server.
    userServer.setRoom(6, 2);
    // Room 0 is turned down on the spot; the count of two requests below covers only rooms 7 and
    // 6.
    EXPECT_EQ(enter(0), 0);
    EXPECT_EQ(enter(7), 1) << "an unknown room";
    EXPECT_EQ(enter(6), -1) << "held until the first answer";
    ASSERT_TRUE(heardCount(2));
    EXPECT_EQ(app->heard, (std::vector<std::string>{"enter 7 no", "enter 6 no"}));
    EXPECT_FALSE(rooms->getRoomSession(7)) << "result 1 makes no session";
    ASSERT_TRUE(rooms->getRoomSession(6)) << "any other result does";
    EXPECT_TRUE(rooms->getRoomSession(6)->active());
    // Having a session does not make a room current: room 6 got one from a refusal, and only an
    // enter told as a success sets the current room.
    EXPECT_EQ(rooms->getCurrentRoomID(), 0u);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ENTER_ROOM), 2u);
    EXPECT_EQ(enter(6), 0) << "its session is active: nothing is sent";
    EXPECT_EQ(enter(7), 1) << "a room without a session is asked for again";
    ASSERT_TRUE(heardCount(3));
    EXPECT_EQ(app->heard[2], "enter 7 no");
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ENTER_ROOM), 3u);

    // Packets for a room the user is not in are dropped.
    vocen::C2U_REQ_USER_LIST_T list(9);
    EXPECT_EQ(rooms->getUserList(&list), 0);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_USER_LIST), 0u);
    auto roomMessage = [](std::uint32_t room) {
        vocen::MsgSn writer(vocen::MsgSn::kInlineCapacity);
        const std::string text = "psst";
        // After the head come the room, one byte, the sender, a 32-bit number and the text, whose
        // 16-bit length goes before its raw bytes. Finish has to come after the last write and
        // before the packet is taken.
        writer << vocen::msg_head{0, 0, cmd::U2C_NOTIFY_ROOM_RECVTMSG} << room << std::uint8_t{0}
               << std::string("bob") << std::uint32_t{1} << static_cast<std::uint16_t>(text.size());
        writer.putRaw(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        writer.Finish(std::nullopt);
        return writer.packet();
    };
    // The packet is set first and then handled, which takes it through the room service without
    // the server. It is handled within the call, so the count can be checked right away.
    rooms->setSimulateData(roomMessage(9), cmd::U2C_NOTIFY_ROOM_RECVTMSG);
    rooms->messageSimHandleCenter();
    EXPECT_EQ(postedCount(note::kRoomReceived), 0u);
    rooms->setSimulateData(roomMessage(6), cmd::U2C_NOTIFY_ROOM_RECVTMSG);
    rooms->messageSimHandleCenter();
    EXPECT_EQ(postedCount(note::kRoomReceived), 1u) << "room 6 has a session";
    ASSERT_EQ(app->received.size(), 1u);
    EXPECT_EQ(app->received[0]->receiverID(), "6");
}

// What each enter answer does to the room's session, on a first entry and on the entry asked
// again after the login that follows a return from the background: a whole answer other than 1
// makes the session active (only 0 is told as a success); 1 makes none and leaves one that
// waits as it is; an answer cut short before its result is told as a failure and does the same.
TEST_F(VocenChatRoomTest, EachEnterAnswerMakesKeepsOrLeavesTheRoomSession) {
    enum class Answer { Ok, NoSuchRoom, Refused, CutShort };
    // Waiting means that the session is kept but not active, as after the connection has gone.
    enum class Session { None, Active, Waiting };
    struct Case {
        std::uint32_t room;
        bool reentry;  // entered with success first; this answer comes after the next login
        Answer answer;
        bool toldOk;
        Session session;
    };
    const Case cases[] = {
        {21, false, Answer::Ok, true, Session::Active},
        {22, false, Answer::NoSuchRoom, false, Session::None},
        {23, false, Answer::Refused, false, Session::Active},
        {24, false, Answer::CutShort, false, Session::None},
        {31, true, Answer::Ok, true, Session::Active},
        {32, true, Answer::NoSuchRoom, false, Session::Waiting},
        {33, true, Answer::Refused, false, Session::Active},
        {34, true, Answer::CutShort, false, Session::Waiting},
    };
    // Sets what the server will say to the next enter: result 0 for Ok, 1 for NoSuchRoom, 2 for
    // Refused, or an answer that breaks off before its result.
    auto answerWith = [&](std::uint32_t room, Answer answer) {
        if (answer == Answer::CutShort)
            userServer.setRoomWithCutShortEnterAnswer(room);
        else
            userServer.setRoom(room, answer == Answer::Ok ? 0 : answer == Answer::Refused ? 2 : 1);
    };
    auto told = [&](const Case& c) {
        return "enter " + std::to_string(c.room) + (c.toldOk ? " ok" : " no");
    };
    auto expectSession = [&](const Case& c) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        auto roomSession = rooms->getRoomSession(c.room);
        if (c.session == Session::None) {
            EXPECT_FALSE(roomSession);
            return;
        }
        // The assertion ends only this lambda, not the test, but it keeps the next line from using
        // a null session.
        ASSERT_TRUE(roomSession);
        EXPECT_EQ(roomSession->active(), c.session == Session::Active);
    };

    // Rooms 31 to 34 answer with success at first, so that each has an active session before its
    // real case is set.
    for (const Case& c : cases) answerWith(c.room, c.reentry ? Answer::Ok : c.answer);
    for (const Case& c : cases) {
        const std::size_t before = app->heard.size();
        // Each enter is answered before the next is asked, so all return 1 and none is held with
        // -1.
        ASSERT_EQ(enter(c.room), 1);
        ASSERT_TRUE(heardCount(before + 1));
        EXPECT_EQ(app->heard.back(),
                  c.reentry ? "enter " + std::to_string(c.room) + " ok" : told(c));
    }
    for (const Case& c : cases)
        if (!c.reentry) expectSession(c);

    // To the background and back: every room with a session waits, then is asked again.
    for (const Case& c : cases)
        if (c.reentry) answerWith(c.room, c.answer);
    // The flag changes before the session is told, both here and on the way back. Background work
    // is then waited for, its follow-ups run on the main loop, and the server has to see the
    // connection close before the sessions are looked at.
    appActive = false;
    session->willResignActive();
    platform::dispatch::waitForGlobalQueues();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.peerClosedCount() == 1; }));
    for (const Case& c : cases) {
        if (!c.reentry) continue;
        ASSERT_TRUE(rooms->getRoomSession(c.room));
        ASSERT_FALSE(rooms->getRoomSession(c.room)->active());
    }
    // Cleared before the return, so that the counts below hold only what the new login brings.
    app->heard.clear();
    userServer.clearReceived();
    appActive = true;
    session->didBecomeActive();
    // Counts matching lines wherever they stand, so the test does not depend on the order in which
    // rooms are entered again.
    auto heardOf = [&](const Case& c) {
        return std::count(app->heard.begin(), app->heard.end(), told(c));
    };
    for (const Case& c : cases) {
        if (c.reentry) {
            ASSERT_TRUE(pumpUntil([&] { return heardOf(c) == 1; })) << told(c);
        }
    }
    for (const Case& c : cases)
        if (c.reentry) expectSession(c);
    // Rooms 21 and 23 have sessions too and are asked again (both answered as before).
    const std::size_t asked = 6;
    ASSERT_TRUE(heardCount(asked));
    // heardCount also passes with too many events, so the loop is drained and the size compared
    // exactly, which would reveal a seventh enter.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(app->heard.size(), asked);
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ENTER_ROOM), asked);

    // A room left waiting is asked again when it is entered.
    userServer.clearReceived();
    const std::size_t before = app->heard.size();
    // A session that waits does not count as being in the room, so the request goes out, unlike
    // for room 33 with its active session.
    EXPECT_EQ(enter(32), 1);
    ASSERT_TRUE(heardCount(before + 1));
    EXPECT_EQ(app->heard.back(), "enter 32 no");
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ENTER_ROOM), 1u);
    EXPECT_EQ(enter(33), 0) << "the refused re-entry left its session active";
}

TEST_F(VocenChatRoomTest, MessagesOfAllRoomsShareOneQueueAndFailWhenTheConnectionGoes) {
    ASSERT_EQ(enter(5), 1);
    ASSERT_TRUE(heardCount(1));
    ASSERT_EQ(enter(9), 1);
    ASSERT_TRUE(heardCount(2));

    userServer.holdAnswers(cmd::C2U_REQ_ROOM_SENDMSG);
    EXPECT_EQ(rooms->sendMessage(roomText(5, "a")), 1);
    EXPECT_EQ(rooms->sendMessage(roomText(9, "b")), 1);
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));
    platform::RunLoop::main().runUntilIdle();
    // "b" is for another room, yet it is not sent until "a" has been answered.
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ROOM_SENDMSG), 1u) << "the second waits";
    userServer.releaseHeld();
    ASSERT_TRUE(heardCount(3));
    EXPECT_EQ(app->heard[2], "sent a ok");
    // Holding is still on, so the released answer to "a" lets "b" go out, and its own answer is
    // held in turn.
    ASSERT_TRUE(pumpUntil([&] { return userServer.heldCount() == 1; }));

    // Another message waits behind "b"; the connection goes: both fail, nothing stays queued.
    EXPECT_EQ(rooms->sendMessage(roomText(5, "c")), 1);
    rooms->willResignActive();
    // The message in flight fails first and the one behind it next, so the listener hears them in
    // the order they were sent.
    ASSERT_TRUE(heardCount(5));
    EXPECT_EQ(app->heard[3], "sent b no");
    EXPECT_EQ(app->heard[4], "sent c no");
    EXPECT_EQ(rooms->pendingCount(), 0u);
    EXPECT_FALSE(rooms->getRoomSession(5)->active());
    // The late answer finds the queue empty and is ignored.
    userServer.releaseHeld();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(app->heard.size(), 5u);

    // Back again: both rooms are entered again.
    userServer.stopHolding(cmd::C2U_REQ_ROOM_SENDMSG);
    userServer.clearReceived();
    rooms->didBecomeActive();
    ASSERT_TRUE(heardCount(7));
    EXPECT_EQ(userServer.count(cmd::C2U_REQ_ENTER_ROOM), 2u);
    EXPECT_TRUE(rooms->getRoomSession(5)->active());
    EXPECT_TRUE(rooms->getRoomSession(9)->active());

    // A reset forgets the rooms; queued messages fail.
    userServer.holdAnswers(cmd::C2U_REQ_ROOM_SENDMSG);
    EXPECT_EQ(rooms->sendMessage(roomText(5, "d")), 1);
    session->clear();
    ASSERT_TRUE(heardCount(8));
    EXPECT_EQ(app->heard[7], "sent d no");
    auto fresh = VocenMChatRoom::defaultMroom();
    // The fixture's pointer keeps the old object alive, so the comparison is between two living
    // objects and a reused address cannot mislead it.
    EXPECT_NE(fresh, rooms);
    EXPECT_TRUE(fresh->roomIDs().empty());
}

}  // namespace
}  // namespace vocentest
