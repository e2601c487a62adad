// The sandbox as a service a member may leave running for days: its portal shows a chat's history
// only to the chat's own members, pages it without skipping or repeating the newest page, keeps
// what it holds bounded, and its HTTP servers serve any number of connections in flat threads
// and memory, whatever a handler does.
#include <cstdint>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "platform/security/Base64.h"
#include "testing/HttpStandInServer.h"
#include "testing/ResidentMemory.h"
#include "testing/sandbox/SandboxService.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"

namespace {

using platform::Value;

struct Answer {
    int status = 0;
    std::string body;
};

Answer sandboxPost(const std::string& url, const std::string& body, const std::string& uid = {},
                   const std::string& key = {}) {
    platform::URLRequest request(url, 10);
    request.setHTTPMethod("POST");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue("close", "Connection");  // each exchange a connection of its own
    if (!uid.empty()) request.setValue(uid, "UID");
    if (!key.empty()) request.setValue(key, "UKEY");
    request.setHTTPBody(body);
    const auto result = platform::URLConnection::sendSynchronousRequest(request);
    Answer answer;
    if (result.response) answer.status = result.response->statusCode();
    answer.body.assign(result.data.begin(), result.data.end());
    return answer;
}

// The texts of a history answer, oldest first ("?" for what is not a text).
std::vector<std::string> textsOf(const Answer& answer) {
    std::vector<std::string> out;
    const auto parsed = Value::fromJSON(answer.body);
    if (!parsed || !parsed->isDictionary()) return {"<not a page>"};
    const Value& list = (*parsed)["msgList"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]["msgType"].intValue() != 0) {
            out.push_back("?");
            continue;
        }
        const auto bytes = platform::Base64::decode(list[i]["msgContent"].stringValue());
        out.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "<bad>");
    }
    return out;
}

class SandboxServiceTest : public AppSandboxChatTest {
  protected:
    // A user key for each sample member, as the login server would hand out.
    std::string keyOf(const std::string& member) {
        std::string key = "sandbox-service-test-key-" + member;
        key.resize(32, '-');
        sandbox->userServer().acceptUserKey(key, member);
        return key;
    }

    Answer history(const std::string& asker, const std::string& form) {
        return sandboxPost(sandbox->portal().baseURL() + "GetChatMsgHistory", form, asker,
                           keyOf(asker));
    }
};

// Every chat's history goes to its own members only: a group's to the group's members, a
// one-to-one chat's to its two members; a third member gets no message of it, whether he names
// the peer, the other member or a group's number as his peer.
TEST_F(SandboxServiceTest, AChatsHistoryGoesToItsOwnMembersOnly) {
    const std::vector<std::string> welcome = {"大家好，欢迎加入会员群。",
                                              "谢谢！下周的活动安排出来了吗？",
                                              "周三下午两点，地点另行通知。"};
    const std::vector<std::string> meeting = {"明天的会议记得带资料。", "好的，没问题。"};
    struct Case {
        const char* asker;
        const char* form;
        int status;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // Members.
        {"10001", "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0", 200, welcome},
        {"10003", "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0", 200, welcome},
        {"10001", "ReceiverID=10002&ReceiverType=0&count=20", 200, meeting},
        {"10002", "ReceiverID=10001&ReceiverType=0&count=20", 200, meeting},
        // Others.
        {"10004", "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0", 403, {}},
        {"10003", "ReceiverID=10002&ReceiverType=0&count=20", 200, {}},
        {"10003", "ReceiverID=10001&ReceiverType=0&count=20", 200, {}},
        {"10004", "ReceiverID=501&ReceiverType=0&count=20", 200, {}},
        {"10004", "ReceiverID=10002&ReceiverType=3&count=20&LastMsgID=0", 403, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asker) + " " + c.form);
        const Answer answer = history(c.asker, c.form);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(textsOf(answer), c.texts);
        }
        if (c.status != 200) {
            EXPECT_EQ(answer.body, "");
        }
    }

    // A member who leaves the group no longer reads it; messages said later in a chat go to its
    // members only, as the samples do.
    sandbox->userServer().setGroupMembers("501", {"10001", "10002"});
    EXPECT_EQ(history("10003", "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=0").status, 403);
    standin::StandInPeerClient zhang(vocen::vocenConfig());
    ASSERT_TRUE(zhang.logIn(sandbox->userServer().port(), keyOf("10003")));
    ASSERT_TRUE(zhang.sendShortMessage("10001", 0, standin::textContent("只给王小明")));
    ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 1; }));
    EXPECT_EQ(textsOf(history("10001", "ReceiverID=10003&ReceiverType=0&count=20")),
              std::vector<std::string>{"只给王小明"});
    EXPECT_EQ(textsOf(history("10002", "ReceiverID=10003&ReceiverType=0&count=20")),
              std::vector<std::string>{});
    EXPECT_EQ(textsOf(history("10002", "ReceiverID=10001&ReceiverType=0&count=20")), meeting);
}

// A page asked before a message number the chat does not hold is no page at all, never the
// newest page again (which the app would merge as if older); a known number pages before it.
TEST_F(SandboxServiceTest, APageBeforeAnUnknownMessageNumberIsEmpty) {
    const std::string group = "ReceiverID=501&ReceiverType=3&count=20&LastMsgID=";
    EXPECT_EQ(
        textsOf(history("10001", group + "3")),
        (std::vector<std::string>{"大家好，欢迎加入会员群。", "谢谢！下周的活动安排出来了吗？"}));
    for (const char* unknown : {"999999", "4", "-1", "x"}) {
        SCOPED_TRACE(unknown);
        const Answer answer = history("10001", group + unknown);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(textsOf(answer), std::vector<std::string>{});
    }
}

// A page gives every entry as it was kept: its number, sender, date, type and content byte for
// byte, whatever the content's length (Base64 with one, two or no padding characters) and
// whatever characters the sender's id holds.
TEST_F(SandboxServiceTest, APageGivesEachMessageAsKept) {
    struct Case {
        const char* sender;
        std::int32_t date;
        std::uint8_t type;
        std::string content;
    };
    const Case cases[] = {
        {"10002", 1797000001, 0, ""},
        {"10002", 1797000002, 0, "a"},
        {"10003", 1797000003, 1, "ab"},
        {"10004", 1797000004, 0, "abc"},
        {"we\"ird\\id\n", 1797000005, 0, std::string("\0\xff\x01\x02", 4)},
        {"10002", 1797000006, 3, "是的，好"},
    };
    auto& history = sandbox->userServer().chatHistory();
    const auto chat = standin::StandInChatHistory::Chat::ofGroup("501");
    std::vector<std::int32_t> numbers;
    for (const Case& c : cases)
        numbers.push_back(
            history.append(chat, {0, c.sender, c.date, c.type, standin::textContent(c.content)})
                .value_or(0));
    const std::string form = "ReceiverID=501&ReceiverType=3&count=" +
                             std::to_string(std::size(cases)) + "&LastMsgID=0";
    const Answer answer = this->history("10001", form);
    ASSERT_EQ(answer.status, 200);
    const auto parsed = Value::fromJSON(answer.body);
    ASSERT_TRUE(parsed) << answer.body;
    const Value& list = (*parsed)["msgList"];
    ASSERT_EQ(list.size(), std::size(cases)) << answer.body;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(list[i]["msgID"].intValue(), numbers[i]);
        EXPECT_EQ(list[i]["senderID"].stringValue(), c.sender);
        EXPECT_EQ(list[i]["senderDate"].intValue(), c.date);
        EXPECT_EQ(list[i]["msgType"].intValue(), c.type);
        const auto bytes = platform::Base64::decode(list[i]["msgContent"].stringValue());
        ASSERT_TRUE(bytes) << list[i]["msgContent"].stringValue();
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.content);
    }
}

// A chat keeps its newest messages (StandInChatHistory::kMaxKept), not every message ever said;
// the pages still run back to the oldest kept one, and a page before a forgotten one is empty.
TEST_F(SandboxServiceTest, AChatKeepsItsNewestMessagesOnly) {
    constexpr std::size_t kept = standin::StandInChatHistory::kMaxKept;
    const std::size_t said = kept + 50;
    standin::StandInPeerClient zhang(vocen::vocenConfig());
    ASSERT_TRUE(zhang.logIn(sandbox->userServer().port(), keyOf("10003")));
    for (std::size_t i = 1; i <= said; ++i)
        ASSERT_TRUE(zhang.sendGroupMessage("502", 0, standin::textContent(std::to_string(i))));
    // The answers tell when the server has taken them all.
    std::size_t answered = 0;
    while (answered < said) {
        auto packet = zhang.readPacket(10);
        ASSERT_TRUE(packet);
        if (packet->command == standin::command::kGroupMessageAnswer) ++answered;
    }
    const auto keptMessages = sandbox->userServer().history();
    ASSERT_EQ(keptMessages.size(), kept);
    EXPECT_EQ(keptMessages.front().content, standin::textContent("51"));
    EXPECT_EQ(keptMessages.back().content, standin::textContent(std::to_string(said)));

    // The oldest kept one is a page's end: before it come the samples.
    const std::string before = "ReceiverID=502&ReceiverType=3&count=3&LastMsgID=";
    const auto page =
        textsOf(history("10001", before + std::to_string(keptMessages.front().msgID)));
    EXPECT_EQ(page, (std::vector<std::string>{"本月的采购单已经提交。", "?", "?"}));
    const std::int32_t forgotten = keptMessages.front().msgID - 1;
    EXPECT_EQ(textsOf(history("10001", before + std::to_string(forgotten))),
              std::vector<std::string>{});
}

// Uploaded photos are kept up to a bound: the newest stay downloadable, the oldest go.
TEST_F(SandboxServiceTest, UploadedPhotosAreKeptUpToABound) {
    auto& portal = sandbox->portal();
    const std::size_t before = portal.uploadedPhotos().size();
    std::string first;
    std::string last;
    for (std::size_t i = 0; i < standin::StandInPortal::kMaxPhotos + 10; ++i) {
        const std::string url = portal.addPhoto("photo " + std::to_string(i));
        if (i == 0) first = url;
        last = url;
    }
    EXPECT_EQ(portal.uploadedPhotos().size(), standin::StandInPortal::kMaxPhotos);
    EXPECT_GT(before, 0u);
    const std::string key = keyOf("10001");
    EXPECT_EQ(sandboxPost(portal.baseURL() + last, "", "10001", key).body,
              "photo " + std::to_string(standin::StandInPortal::kMaxPhotos + 9));
    EXPECT_EQ(sandboxPost(portal.baseURL() + first, "", "10001", key).status, 404);
}

// The customer-service page keeps its newest messages only: every reply of a customer answers
// the member's message, and past the bound the oldest go, samples first. The page is the
// sandbox's own, on a server of its own with a bound of a dozen messages.
TEST_F(SandboxServiceTest, TheCustomerServiceKeepsItsNewestMessagesOnly) {
    constexpr std::size_t kKept = 12;  // the four samples and eight replies
    testing::HttpStandInServer server;
    testing::addOrderServicePage(server, server.url("/picture.png"), kKept);
    const std::string page = server.url("/Pad/data.aspx?dataType=");
    const std::size_t total = kKept + 20;
    std::string parent = "sample-a-2";
    for (std::size_t i = 1; i <= total; ++i) {
        const Value msg = Value::dictionary({{"MessageId", "member-" + std::to_string(i)},
                                             {"VipId", testing::ServiceSamples::kVipID},
                                             {"ParentMessageId", parent},
                                             {"Text", "第" + std::to_string(i) + "条"}});
        const Answer answer =
            sandboxPost(page + "SetUserMessageData", Value::dictionary({{"msg", msg}}).toJSON());
        ASSERT_EQ(answer.status, 200) << i;
        parent = "sandbox-reply-" + std::to_string(i);  // the customer's reply just made
    }
    platform::URLRequest ask(page + "GetUserMessageList&pageSize=100000", 10);
    const auto result = platform::URLConnection::sendSynchronousRequest(ask);
    const auto listed = Value::fromJSON(std::string(result.data.begin(), result.data.end()));
    ASSERT_TRUE(listed && listed->isDictionary());
    const Value& list = (*listed)["content"]["msgList"];
    ASSERT_EQ(list.size(), kKept);
    EXPECT_EQ(list[0]["MessageId"].stringValue(), "sandbox-reply-21");
    EXPECT_EQ(list[list.size() - 1]["MessageId"].stringValue(),
              "sandbox-reply-" + std::to_string(total));
    EXPECT_EQ(list[list.size() - 1]["Text"].stringValue(), "收到：第" + std::to_string(total) + "条");
}

// A thousand connections one after another: each connection's thread is joined once it ends,
// so neither the threads nor the address space (a thread's stack stays mapped until it is
// joined) grow with them; the server keeps counting requests without keeping them.
TEST_F(SandboxServiceTest, ConnectionsOneAfterAnotherLeaveNoThreadsBehind) {
    testing::HttpStandInServer server;
    server.route("POST", "/ping", testing::HttpStandInServer::Reply::text("pong"));
    ASSERT_EQ(sandboxPost(server.url("/ping"), "warm").body, "pong");
    const int threadsBefore = testing::ResidentMemory::threadCount();
    const std::int64_t addressSpaceBefore = testing::ResidentMemory::virtualBytes();
    constexpr int kConnections = 1000;
    for (int i = 0; i < kConnections; ++i)
        ASSERT_EQ(sandboxPost(server.url("/ping"), "x").status, 200);
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kConnections + 1));
    EXPECT_THROW(server.requests(), std::logic_error) << "nothing was asked to be kept";
    EXPECT_LE(server.connectionThreadCount(), 4u);
    EXPECT_LE(testing::ResidentMemory::threadCount(), threadsBefore + 4);
    // Unjoined, 1000 stacks of 8 MiB would be some 8 GiB of address space. Joined, what grows
    // is the C library's allocation arenas, 64 MiB of address space each, one more whenever a
    // connection's thread finds the others busy: on a loaded machine some 15 of them.
    EXPECT_LT(testing::ResidentMemory::virtualBytes() - addressSpaceBefore,
              std::int64_t{2} << 30);
}

// A handler that fails answers 500 and the server goes on serving, as a real server's does.
TEST_F(SandboxServiceTest, AFailingHandlerAnswers500AndTheServerGoesOn) {
    testing::HttpStandInServer server;
    server.route(
        "POST", "/fails",
        [](const testing::HttpStandInServer::Request&) -> testing::HttpStandInServer::Reply {
            throw std::runtime_error("the handler's own fault");
        });
    server.route("POST", "/ping", testing::HttpStandInServer::Reply::text("pong"));
    EXPECT_EQ(sandboxPost(server.url("/fails"), "").status, 500);
    EXPECT_EQ(sandboxPost(server.url("/ping"), "").body, "pong");
    EXPECT_TRUE(server.isRunning());
}

}  // namespace
