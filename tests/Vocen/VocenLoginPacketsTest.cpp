// The login chain's packets, byte for byte: written by the kit and read by the stand-in
// server, and the stand-in's answers read back by the kit, including short answers.

#include <gtest/gtest.h>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenLoginPackets.h"
#include "VocenTestUtil.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPacketCodec.h"

using namespace vocen;
using vocentest::bytes;
using vocentest::cat;
using vocentest::hex;

namespace {

platform::Bytes finish(MsgSn& writer, std::optional<VocenSessionKey> key = std::nullopt) {
    const int n = writer.Finish(key);
    EXPECT_GT(n, 0);
    return writer.packet();
}

template <class T>
T readAnswer(platform::Bytes packet) {
    MsgUsn reader;
    EXPECT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt), 0);
    T answer;
    answer.Usn(reader);
    return answer;
}

}  // namespace

TEST(VocenLoginPackets, LoginRequestIsByteExactAndReadsOnTheServer) {
    const auto config = vocentest::testConfig();
    C2L_REQ_LOGIN_T request;
    request.userID = "alice";
    request.appKey = config.appKey;
    MsgSn writer(256);
    request.Sn(writer);
    const platform::Bytes packet = finish(writer);

    EXPECT_EQ(packet, cat({hex("00 40 00 98 3a"), bytes("3000"), hex("01"), hex("05"),
                           bytes("alice"), hex("00"), hex("24"), bytes(config.appKey), hex("0e"),
                           bytes("ios client 2.3")}));

    standin::StandInPacketCodec server(config);
    std::string error;
    auto decoded = server.decode(packet, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->command, standin::command::kLogin);
    EXPECT_EQ(decoded->flag, 0);
    auto login = standin::readLoginRequest(decoded->body);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->version, "3000");
    EXPECT_EQ(login->loginKind, 1);
    EXPECT_EQ(login->userID, "alice");
    EXPECT_EQ(login->password, "");
    EXPECT_EQ(login->appKey, config.appKey);
    EXPECT_EQ(login->clientDesc, "ios client 2.3");
}

TEST(VocenLoginPackets, LoginRequestsTravelPlainEvenWithAKeyQueryOff) {
    // The login chain runs before any session key exists; the writer with no key in force
    // leaves the flag at 0.
    vocentest::ScopedEncryKey none(std::nullopt);
    C2U_REQ_LOGIN_T request;
    MsgSn writer(256);
    request.Sn(writer);
    EXPECT_EQ(writer.Finish(), 5 + 4 + 4 + 32);
    EXPECT_EQ(writer.packet()[0], 0);
}

TEST(VocenLoginPackets, UserServerLoginIsByteExactAndReadsOnTheServer) {
    const std::string userKey = vocentest::testUserKey();
    C2U_REQ_LOGIN_T request;
    std::copy(userKey.begin(), userKey.end(), request.key.begin());
    MsgSn writer(256);
    request.Sn(writer);
    const platform::Bytes packet = finish(writer);

    EXPECT_EQ(packet,
              cat({hex("00 28 00 9a 3a"), bytes("3000"), hex("03"), bytes("iOS"), bytes(userKey)}));

    standin::StandInPacketCodec server(vocentest::testConfig());
    auto decoded = server.decode(packet);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->command, standin::command::kUserLogin);
    auto login = standin::readUserLoginRequest(decoded->body);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->version, "3000");
    EXPECT_EQ(login->terminalName, "iOS");
    EXPECT_EQ(login->key, bytes(userKey));
}

TEST(VocenLoginPackets, LoginAnswerFromTheServerReadsWhole) {
    const std::string userKey = vocentest::testUserKey();
    const platform::Bytes packet = standin::StandInPacketCodec::encodePlain(
        standin::command::kLoginAnswer,
        standin::loginAnswerBody(0, "10.0.0.7", 9000, userKey, "http://portal.test:8001/"));
    // Byte for byte what the protocol lays out.
    EXPECT_EQ(packet,
              cat({hex("00 4c 00 99 3a 00"), bytes("10.0.0.7"), platform::Bytes(8, 0), hex("2823"),
                   bytes(userKey), hex("18"), bytes("http://portal.test:8001/")}));

    const auto answer = readAnswer<L2C_RESP_LOGIN_T>(packet);
    EXPECT_EQ(answer.head.msgID, 15001);
    EXPECT_TRUE(answer.succeeded());
    EXPECT_EQ(answer.userServerText(), "10.0.0.7");
    EXPECT_EQ(answer.userPort, 9000);
    EXPECT_EQ(answer.userKeyText(), userKey);
    EXPECT_EQ(answer.portalURL, "http://portal.test:8001/");
}

TEST(VocenLoginPackets, RefusedLoginAnswerIsNotASuccess) {
    const auto answer = readAnswer<L2C_RESP_LOGIN_T>(standin::StandInPacketCodec::encodePlain(
        15001, standin::loginAnswerBody(3, "", 0, "", "")));
    EXPECT_FALSE(answer.truncated);
    EXPECT_EQ(answer.result, 3);
    EXPECT_FALSE(answer.succeeded());
}

TEST(VocenLoginPackets, LoginAnswerCutBeforeTheUserKeyEndsIsRefusedAndAfterItLacksOnlyThePortal) {
    const std::string userKey = vocentest::testUserKey();
    const platform::Bytes whole = standin::StandInPacketCodec::encodePlain(
        15001, standin::loginAnswerBody(0, "10.0.0.7", 9000, userKey, "p/"));
    // Head 5, result 1, address 16, port 2, user key 32: the portal URL starts at byte 56.
    const std::size_t portalStart = 56;
    ASSERT_EQ(whole.size(), portalStart + 3);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        platform::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const auto answer = readAnswer<L2C_RESP_LOGIN_T>(cut);
        const bool complete = size >= portalStart;
        EXPECT_EQ(answer.truncated, !complete) << size;
        EXPECT_EQ(answer.succeeded(), complete) << size;
        if (complete) {
            EXPECT_EQ(answer.userServerText(), "10.0.0.7") << size;
            EXPECT_EQ(answer.userPort, 9000) << size;
            EXPECT_EQ(answer.userKeyText(), userKey) << size;
            EXPECT_EQ(answer.portalURL, "") << size;
        }
    }
    // A body that ends right after the result: the fields stay as preset.
    platform::Bytes afterResult(whole.begin(), whole.begin() + 6);
    const auto answer = readAnswer<L2C_RESP_LOGIN_T>(afterResult);
    EXPECT_EQ(answer.userServerText(), "");
    EXPECT_EQ(answer.userPort, 0);
    EXPECT_EQ(answer.userKeyText(), "");
}

TEST(VocenLoginPackets, ResultAnswersReadTheirResultAndRefuseWhenItIsMissing) {
    struct Case {
        platform::Bytes packet;
        bool truncated;
        int result;
    };
    const std::vector<Case> cases = {
        {standin::StandInPacketCodec::encodePlain(15003, standin::resultAnswerBody(0)), false, 0},
        {standin::StandInPacketCodec::encodePlain(15003, standin::resultAnswerBody(2)), false, 2},
        {standin::StandInPacketCodec::encodePlain(15003, {}), true, 0},
    };
    for (const auto& c : cases) {
        const auto answer = readAnswer<U2C_RESP_LOGIN_T>(c.packet);
        EXPECT_EQ(answer.head.msgID, 15003);
        EXPECT_EQ(answer.truncated, c.truncated);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.succeeded(), !c.truncated && c.result == 0);
    }
    const auto logout = readAnswer<U2C_RESP_LOGOUT_T>(
        standin::StandInPacketCodec::encodePlain(15005, standin::resultAnswerBody(1)));
    EXPECT_EQ(logout.head.msgID, 15005);
    EXPECT_EQ(logout.result, 1);
}

TEST(VocenLoginPackets, EncipheredLogoutAndKeepAliveReachTheServerAsHeads) {
    const auto config = vocentest::testConfig();
    const std::string userKey = vocentest::testUserKey();
    standin::StandInPacketCodec server(config);
    ASSERT_TRUE(server.enableCipher(bytes(userKey)));
    for (std::uint16_t command : {std::uint16_t{15004}, std::uint16_t{15006}}) {
        MsgSn writer(256);
        writer << msg_head{0, 0, command};
        const auto packet = finish(writer, vocentest::derivedKey(config, userKey));
        ASSERT_EQ(packet.size(), 13u);
        auto decoded = server.decode(packet);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->command, command);
        EXPECT_EQ(decoded->flag, 1);
        EXPECT_TRUE(decoded->body.empty());
    }
}

TEST(VocenLoginPackets, ServerWithoutTheConstantCannotDeriveAKey) {
    vocen::VocenConfig unset;
    standin::StandInPacketCodec server(unset);
    EXPECT_FALSE(unset.hasCipherConstant());
    EXPECT_FALSE(server.enableCipher(bytes(vocentest::testUserKey())));
    EXPECT_FALSE(server.cipherOn());
}
