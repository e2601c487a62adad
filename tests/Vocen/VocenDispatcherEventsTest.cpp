// The dispatcher's room, portal, upload, download-progress and recording events: each kit
// notification, posted with the record its poster fills, reaches the listeners of its list
// with the values of the record, and only listeners of the right interface.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenProgressDelegate.h"
#include "Vocen/Dispatch/VocenRoomDelegate.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/Network/VocenRoomPackets.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenRoom.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

using vocen::VocenEventDispatcher;
using vocen::VocenMessage;
using MessagePtr = std::shared_ptr<VocenMessage>;

struct Call {
    Call(std::string w = {}, std::int64_t n = 0, bool r = false, MessagePtr m = nullptr,
         std::string t = {}, std::vector<std::string> l = {}, bool absent = false)
        : what(std::move(w)),
          number(n),
          result(r),
          message(std::move(m)),
          text(std::move(t)),
          list(std::move(l)),
          listAbsent(absent) {}
    std::string what;
    std::int64_t number = 0;
    bool result = false;
    MessagePtr message;
    std::string text;
    std::vector<std::string> list;
    bool listAbsent = false;
};

class CallRoomListener : public vocen::VocenRoomDelegate {
  public:
    std::vector<Call> calls;
    void onEnterRoom(std::int32_t room, bool result) override {
        calls.push_back({"enter", room, result});
    }
    void onLeaveRoom(std::int32_t room, bool result) override {
        calls.push_back({"leave", room, result});
    }
    void onGetRoomUserList(std::int32_t room,
                           const std::optional<std::vector<std::string>>& users) override {
        calls.push_back({"users", room, false, nullptr, "",
                         users.value_or(std::vector<std::string>{}), !users});
    }
    void onSendPrivateMsg(std::int32_t number, bool result, const MessagePtr& m) override {
        calls.push_back({"private-sent", number, result, m});
    }
    void onReceivePrivateMsg(std::int32_t room, const MessagePtr& m) override {
        calls.push_back({"private", room, false, m});
    }
    bool offKitThread = false;
    void onSendMessage(const MessagePtr& m, bool result) override {
        offKitThread |= !platform::RunLoop::isMainThread();
        calls.push_back({"sent", 0, result, m});
    }
    void onReceiveMessage(const MessagePtr& m) override {
        calls.push_back({"received", 0, false, m});
    }
    void onStartVoice(const MessagePtr& m) override { calls.push_back({"start", 0, false, m}); }
    void onRecording(const MessagePtr& m, std::int32_t size, std::int32_t duration) override {
        calls.push_back({"recording", size * 1000 + duration, false, m});
    }
    void onRecordError(std::int32_t code) override { calls.push_back({"error", code}); }
    void onStopVoice(const MessagePtr& m) override { calls.push_back({"stop", 0, false, m}); }
};

class GeneralListener : public vocen::VocenGeneralDelegate {
  public:
    std::vector<Call> calls;
    void onAddFriend(const std::string& id, bool result) override {
        calls.push_back({"add", 0, result, nullptr, id});
    }
    void onDeleteFriend(const std::string& id, bool result) override {
        calls.push_back({"delete", 0, result, nullptr, id});
    }
    void onGetFriendList(const std::optional<std::vector<std::string>>& ids) override {
        calls.push_back(
            {"friends", 0, false, nullptr, "", ids.value_or(std::vector<std::string>{}), !ids});
    }
    void onGetRoomList(
        const std::optional<std::vector<std::shared_ptr<vocen::VocenRoom>>>& rooms) override {
        Call c{"rooms"};
        c.listAbsent = !rooms;
        if (rooms)
            for (const auto& r : *rooms) c.list.push_back(r->roomName().value_or(""));
        calls.push_back(c);
    }
    void onGetRes(const MessagePtr& m, bool result) override {
        calls.push_back({"res", 0, result, m});
    }
    void onGetNoticeList(const std::optional<std::vector<MessagePtr>>& notices) override {
        calls.push_back({"notices", notices ? static_cast<std::int64_t>(notices->size()) : -1});
    }
    void onGetHistoryMessageList(const std::optional<std::vector<MessagePtr>>& messages,
                                 std::int32_t type, const std::string& id) override {
        calls.push_back({"history", type, messages.has_value(), nullptr, id});
    }
};

class GroupListener : public vocen::VocenGroupDelegate {
  public:
    std::vector<Call> calls;
    void onSendMessage(const MessagePtr& m, bool result) override {
        calls.push_back({"sent", 0, result, m});
    }
    void onRecordError(std::int32_t code) override { calls.push_back({"error", code}); }
};

class EventProgress : public vocen::VocenProgressDelegate {
  public:
    std::vector<float> fractions;
    std::vector<std::optional<std::string>> pathsSeen;
    void onProgressUpdate(const MessagePtr& m, float percent) override {
        fractions.push_back(percent);
        pathsSeen.push_back(m && m->imageObject() ? m->imageObject()->resPath() : std::nullopt);
    }
};

class VocenDispatcherEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::RunLoop::main().reset();
        VocenEventDispatcher::resetDefault();
        dispatcher = VocenEventDispatcher::defaultDispatcher();
        dispatcher->initialize();
        dispatcher->addDelegate(general, VocenEventDispatcher::kGeneral);
        dispatcher->addDelegate(room, VocenEventDispatcher::kRoom);
        dispatcher->addDelegate(group, VocenEventDispatcher::kGroup);
    }
    void TearDown() override {
        VocenEventDispatcher::setRecordingTargetQuery(nullptr);
        VocenEventDispatcher::resetDefault();
        platform::RunLoop::main().reset();
    }
    template <class T>
    void post(const char* name, const T& record) {
        platform::NotificationCenter::defaultCenter().post(
            name, nullptr, vocen::VocenMFoundation::mwFdConvertParamter(&record));
    }

    std::shared_ptr<VocenEventDispatcher> dispatcher;
    std::shared_ptr<GeneralListener> general = std::make_shared<GeneralListener>();
    std::shared_ptr<CallRoomListener> room = std::make_shared<CallRoomListener>();
    std::shared_ptr<GroupListener> group = std::make_shared<GroupListener>();
};

vocen::U2C_RESP_ROOM_T roomAnswer(std::uint32_t id, std::uint8_t result) {
    vocen::U2C_RESP_ROOM_T r;
    r.roomID = id;
    r.result = result;
    return r;
}

TEST_F(VocenDispatcherEventsTest, RoomEventsReachTheRoomListenersOnly) {
    // A group listener put in the room list does not implement the room interface.
    dispatcher->addDelegate(group, VocenEventDispatcher::kRoom);
    post(vocen::note::kEnterRoom, roomAnswer(5, 0));
    post(vocen::note::kEnterRoom, roomAnswer(6, 2));
    post(vocen::note::kLeaveRoomFailed, roomAnswer(5, 1));
    vocen::U2C_RESP_USER_LIST_T users;
    users.roomID = 5;
    users.userIDs = {"1001", "1002"};
    post(vocen::note::kRoomUserList, users);
    users.result = 3;
    post(vocen::note::kRoomUserListFailed, users);

    vocen::U2C_NOTIFY_ROOM_RECVTMSG_T incoming;
    incoming.roomID = 5;
    incoming.senderID = "1002";
    incoming.time = 1700000123;
    const std::string hello = "hello";
    incoming.content.assign(
        std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()));
    post(vocen::note::kRoomReceived, incoming);
    post(vocen::note::kRoomPrivateReceived, incoming);
    auto sent = std::make_shared<VocenMessage>();
    post(vocen::note::kRoomPrivateSend, vocen::VocenPrivateSendParam{1002, true, sent});
    post(vocen::note::kRoomSendFailed, vocen::SendResultParam{2, false, sent});

    ASSERT_EQ(room->calls.size(), 9u);
    EXPECT_EQ(room->calls[0].what, "enter");
    EXPECT_EQ(room->calls[0].number, 5);
    EXPECT_TRUE(room->calls[0].result);
    EXPECT_FALSE(room->calls[1].result) << "only result 0 is success";
    EXPECT_EQ(room->calls[2].what, "leave");
    EXPECT_FALSE(room->calls[2].result);
    EXPECT_EQ(room->calls[3].list, (std::vector<std::string>{"1001", "1002"}));
    EXPECT_FALSE(room->calls[3].listAbsent);
    EXPECT_TRUE(room->calls[4].listAbsent) << "a refused list is absent";

    const auto& received = room->calls[5].message;
    EXPECT_EQ(room->calls[5].what, "received");
    EXPECT_TRUE(received->isRoomMsg());
    EXPECT_EQ(received->receiverID(), "5");
    EXPECT_EQ(received->senderID(), "1002");
    EXPECT_EQ(received->date(), 1700000123);
    EXPECT_EQ(received->text(), "hello");
    const auto& privateMsg = room->calls[6];
    EXPECT_EQ(privateMsg.what, "private");
    EXPECT_EQ(privateMsg.number, 5);
    EXPECT_TRUE(privateMsg.message->isPrivate());
    EXPECT_FALSE(privateMsg.message->isRoomMsg());
    EXPECT_EQ(room->calls[7].what, "private-sent");
    EXPECT_EQ(room->calls[7].number, 1002);
    EXPECT_EQ(room->calls[7].message, sent);
    EXPECT_EQ(room->calls[8].what, "sent");
    EXPECT_FALSE(room->calls[8].result);
    EXPECT_TRUE(group->calls.empty());
    EXPECT_TRUE(general->calls.empty());
}

TEST_F(VocenDispatcherEventsTest, PortalAnswersReachTheGeneralListeners) {
    post(vocen::note::kAddFriend, vocen::HttpFriendResult{"1002", 1});
    post(vocen::note::kDeleteFriend, vocen::HttpFriendResult{"1003", 0});
    vocen::HttpFriendListResult friends;
    friends.list = std::vector<std::string>{"1002", "1003"};
    post(vocen::note::kGetFriendList, friends);
    post(vocen::note::kGetFriendList, vocen::HttpFriendListResult{});
    vocen::HttpRoomListResult rooms;
    auto lobby = std::make_shared<vocen::VocenRoom>();
    lobby->setRoomName("Lobby");
    rooms.list = std::vector<std::shared_ptr<vocen::VocenRoom>>{lobby};
    post(vocen::note::kGetRoomList, rooms);
    vocen::HttpNoticeListResult notices;
    notices.list = std::vector<MessagePtr>{std::make_shared<VocenMessage>()};
    post(vocen::note::kGetNoticeList, notices);
    vocen::HttpHistoryResult history{"42", 1, std::nullopt};
    post(vocen::note::kGetHistory, history);

    // A picture download: the record's path becomes the attachment's file.
    auto picture = std::make_shared<VocenMessage>();
    picture->setType(VocenMessage::kTypeBigImage);
    picture->setMediaObject(std::make_shared<vocen::VocenImageObject>());
    vocen::HttpDownloadResult done;
    done.path = "/tmp/x.jpg";
    done.details = std::make_shared<vocen::VocenDownloadDetails>();
    done.details->vocen_message = picture;
    post(vocen::note::kDownloadImage, done);
    done.path.reset();
    post(vocen::note::kGetFile, done);

    ASSERT_EQ(general->calls.size(), 9u);
    EXPECT_EQ(general->calls[0].text, "1002");
    EXPECT_TRUE(general->calls[0].result);
    EXPECT_EQ(general->calls[1].what, "delete");
    EXPECT_FALSE(general->calls[1].result);
    EXPECT_EQ(general->calls[2].list, (std::vector<std::string>{"1002", "1003"}));
    EXPECT_TRUE(general->calls[3].listAbsent);
    EXPECT_EQ(general->calls[4].list, (std::vector<std::string>{"Lobby"}));
    EXPECT_EQ(general->calls[5].number, 1);
    EXPECT_EQ(general->calls[6].what, "history");
    EXPECT_EQ(general->calls[6].text, "42");
    EXPECT_FALSE(general->calls[6].result) << "a failed history page has no list";
    EXPECT_EQ(general->calls[7].what, "res");
    EXPECT_TRUE(general->calls[7].result);
    EXPECT_EQ(general->calls[7].message, picture);
    EXPECT_FALSE(general->calls[8].result);
    EXPECT_FALSE(picture->imageObject()->resPath()) << "a failed download leaves no path";
}

TEST_F(VocenDispatcherEventsTest, UploadFailuresAndSendResultsGoToTheListOfTheirTarget) {
    auto message = std::make_shared<VocenMessage>();
    post(vocen::note::kUploadPhotoFailed, vocen::HttpPhotoUploadResult{std::nullopt, 3, message});
    post(vocen::note::kUploadPhotoFailed, vocen::HttpPhotoUploadResult{std::nullopt, 7, message});
    ASSERT_EQ(group->calls.size(), 1u);
    EXPECT_FALSE(group->calls[0].result);
    EXPECT_TRUE(room->calls.empty());

    // Posted on another thread (the voice uploader's queue): delivered on the kit's thread.
    std::atomic<bool> posted{false};
    platform::dispatch::globalQueue()->async([&] {
        post(vocen::note::kUploadVoiceFailed,
             vocen::HttpPhotoUploadResult{std::nullopt, 2, message});
        posted = true;
    });
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return posted.load() && !room->calls.empty(); }, 10));
    EXPECT_FALSE(room->offKitThread);
    EXPECT_EQ(room->calls[0].what, "sent");
    EXPECT_FALSE(room->calls[0].result);
}

TEST_F(VocenDispatcherEventsTest, RecordingEventsGoToTheListOfTheRunningRecording) {
    auto voice = std::make_shared<VocenMessage>();
    // No recording running: nobody hears anything.
    dispatcher->bufferReady(voice);
    EXPECT_TRUE(room->calls.empty());

    std::optional<int> target = 2;
    VocenEventDispatcher::setRecordingTargetQuery([&] { return target; });
    dispatcher->bufferReady(voice);
    dispatcher->bufferDidFilled(voice, 640, 3);
    dispatcher->voiceDidFinsh(voice);
    dispatcher->errorOccured(0);
    ASSERT_EQ(room->calls.size(), 4u);
    EXPECT_EQ(room->calls[0].what, "start");
    EXPECT_EQ(room->calls[0].message, voice);
    EXPECT_EQ(room->calls[1].number, 640 * 1000 + 3);
    EXPECT_EQ(room->calls[2].what, "stop");
    EXPECT_EQ(room->calls[3].number, 0);

    // The busy error goes to the list of the recording that runs (a group one here).
    target = 3;
    dispatcher->errorOccured(1);
    ASSERT_EQ(group->calls.size(), 1u);
    EXPECT_EQ(group->calls[0].number, 1);
    target = 9;
    dispatcher->errorOccured(1);
    EXPECT_EQ(group->calls.size(), 1u);
}

TEST_F(VocenDispatcherEventsTest, DownloadProgressSetsThePathAtTheEndThenTellsTheListener) {
    auto progress = std::make_shared<EventProgress>();
    auto picture = std::make_shared<VocenMessage>();
    picture->setType(VocenMessage::kTypeBigImage);
    picture->setMediaObject(std::make_shared<vocen::VocenImageObject>());
    vocen::VocenHttpRequest request;
    request.username = "/tmp/picture.jpg";
    request.details = std::make_shared<vocen::VocenDownloadDetails>();
    request.details->vocen_message = picture;
    request.details->vocen_download_delegate = progress;
    dispatcher->requestDidReceiveBytes(request, 250, 1000);
    dispatcher->requestDidReceiveBytes(request, 1000, 1000);
    dispatcher->requestDidReceiveBytes(request, 10, -1);  // no length announced: nothing to say
    ASSERT_EQ(progress->fractions.size(), 2u);
    EXPECT_FLOAT_EQ(progress->fractions[0], 0.25f);
    EXPECT_FALSE(progress->pathsSeen[0]);
    EXPECT_FLOAT_EQ(progress->fractions[1], 1.0f);
    EXPECT_EQ(progress->pathsSeen[1], "/tmp/picture.jpg") << "the path is set before the call";
}

}  // namespace
