// The user detail record filled from each of its sources, one after another: what each fill
// writes, clears and keeps.

#include <gtest/gtest.h>

#include "Vocen/Local/VocenMTMUserDetail.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/VocenBaseUserInfo.h"

namespace {

using vocen::VocenMTMUserDetail;

vocen::HttpFriendDetailResult friendDetail() {
    vocen::HttpFriendDetailResult info;
    info.friendId = 999;  // not read: the caller's id counts
    info.name = "Bob";
    info.sex = 1;
    info.age = 31;
    info.canStrangerChat = 1;
    info.level = 4;
    info.headType = 2;
    info.headValue = "h42";
    info.apps = vocen::HttpAppList{std::make_shared<vocen::HttpApp>()};
    return info;
}

vocen::HttpUserDetailResult ownDetail() {
    vocen::HttpUserDetailResult info;
    info.name = "Alice";
    info.mail = "a@example.org";
    info.sex = 2;
    info.birthday = "1990-01-02";
    info.canStrangerChat = 1;
    info.level = 7;
    info.headType = 1;
    info.headValue = "3";
    info.apps = vocen::HttpAppList{};
    return info;
}

TEST(VocenUserDetailTest, AFullFillThenAListFillKeepsOnlyTheAge) {
    VocenMTMUserDetail detail;
    detail.mail = "old@example.org";
    detail.birthday = "old";
    detail.initWithHttpUser(1002, friendDetail());
    EXPECT_TRUE(detail.ifWholeInfo);
    EXPECT_EQ(detail.userid, 1002);
    EXPECT_EQ(detail.name, "Bob");
    EXPECT_FALSE(detail.mail) << "the friend answer has no mail";
    EXPECT_FALSE(detail.birthday);
    EXPECT_EQ(detail.age, 31);
    EXPECT_EQ(detail.sex, 1);
    EXPECT_EQ(detail.canStrangerChat, 1);
    EXPECT_EQ(detail.level, 4);
    EXPECT_EQ(detail.headType, 2);
    EXPECT_EQ(detail.headValue, "h42");
    ASSERT_TRUE(detail.applist);
    EXPECT_EQ(detail.applist->size(), 1u);

    vocen::HttpUser entry;
    entry.userID = 1002;
    entry.userName = "Bobby";
    entry.userLevel = 5;
    entry.headType = 1;
    entry.headValue = "7";
    detail.initWithHttpSimple(entry);
    EXPECT_FALSE(detail.ifWholeInfo);
    EXPECT_EQ(detail.name, "Bobby");
    EXPECT_EQ(detail.age, 31) << "kept";
    EXPECT_EQ(detail.sex, 0);
    EXPECT_EQ(detail.canStrangerChat, 0);
    EXPECT_FALSE(detail.applist);
    EXPECT_EQ(detail.level, 5);
}

TEST(VocenUserDetailTest, TheOwnDetailZeroesTheAgeAndARoomUserClearsTheHead) {
    VocenMTMUserDetail detail;
    detail.age = 40;
    detail.initWithHttpDetail(1001, ownDetail());
    EXPECT_TRUE(detail.ifWholeInfo);
    EXPECT_EQ(detail.age, 0);
    EXPECT_EQ(detail.mail, "a@example.org");
    EXPECT_EQ(detail.birthday, "1990-01-02");
    EXPECT_EQ(detail.sex, 2);
    EXPECT_EQ(detail.headValue, "3");
    ASSERT_TRUE(detail.applist);

    detail.age = 25;
    vocen::VocenBaseUserInfo roomUser(1005, 3, 3, "Eve");
    roomUser.sex = 1;
    detail.initWithRoomUser(roomUser);
    EXPECT_FALSE(detail.ifWholeInfo);
    EXPECT_EQ(detail.userid, 1005);
    EXPECT_EQ(detail.name, "Eve");
    EXPECT_EQ(detail.sex, 1);
    EXPECT_EQ(detail.level, 3);
    EXPECT_EQ(detail.age, 25) << "kept";
    EXPECT_EQ(detail.headType, 0);
    EXPECT_FALSE(detail.headValue);
    EXPECT_FALSE(detail.mail);
    EXPECT_FALSE(detail.birthday);
    EXPECT_EQ(detail.canStrangerChat, 0);
    EXPECT_FALSE(detail.applist);
}

TEST(VocenUserDetailTest, ARoomEntryOfTheChatListChangesNothing) {
    VocenMTMUserDetail detail;
    detail.initWithHttpUser(1002, friendDetail());
    vocen::HttpChat room;
    room.peerType = vocen::HttpChat::kPeerRoom;
    room.peerID = 77;
    room.peerName = "Lobby";
    detail.initWithHttpChat(room);
    EXPECT_TRUE(detail.ifWholeInfo);
    EXPECT_EQ(detail.userid, 1002);
    EXPECT_EQ(detail.name, "Bob");
    vocen::HttpChat user;
    user.peerType = vocen::HttpChat::kPeerUser;
    user.peerID = 1009;
    user.peerName = "Zed";
    user.peerLevel = 2;
    detail.initWithHttpChat(user);
    EXPECT_FALSE(detail.ifWholeInfo);
    EXPECT_EQ(detail.userid, 1009);
    EXPECT_EQ(detail.age, 31);
}

}  // namespace
