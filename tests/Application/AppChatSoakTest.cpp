// A soak of the member's chat through the app's chat bridge and its cache against the sandbox's
// messaging servers, with faults on the test clock: the member's connection dropped while
// messages are on their way, answers withheld until the kit gives up on them, and the kit's own
// reconnection pending while the bridge logs in again. Three members chat in one group and
// privately: the member under test (10001, the app), a second member on a raw connection (10003)
// and the sandbox's member who answers every text (10002).
//
// At the end the server's record of what it accepted is the truth: every message of the
// member's chats is stored exactly once in the member's chat cache and delivered once to the
// other member; every message the member sent ended, sent or reported failed, exactly once;
// none is waiting and none is stored twice.
//
// 40 rounds (about 300 messages) with a fixed seed; PELMAR_CHAT_SOAK_ROUNDS asks for more.
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Communication/iChatListeners.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "Vocen/VocenMessage.h"
#include "platform/uikit/UITextField.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using application::CommunicatChatViewController;
using application::iChatInstance;
namespace cmd = vocen::cmd;

namespace {

constexpr const char* kMe = "10001";
constexpr const char* kAnswerer = "10002";
constexpr const char* kOtherMember = "10003";
constexpr const char* kGroup = "9001";
// The server's clock runs this far ahead of the device's.
constexpr std::uint32_t kServerAhead = 37;

// What the member heard of each of its sends, by text.
class SendOutcomes : public application::iChatConversationListener {
  public:
    void onSendMessage(const application::ChatMessagePtr& m, bool result) override {
        (result ? sent : failed)[m->text().value_or("")]++;
    }
    std::map<std::string, int> sent, failed;
};

std::string textOf(const standin::StandInUserServer::Logged& m) {
    auto content = standin::readContent(m.type, m.content);
    return content ? content->text : std::string();
}

class AppChatSoakTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        auto& users = sandbox->userServer();
        users.setKeepHistory(true);
        users.setGroupMembers(kGroup, {kMe, kAnswerer, kOtherMember});
        users.acceptUserKey(kOtherKey, kOtherMember);
        other = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        ASSERT_TRUE(other->logIn(users.port(), kOtherKey));
    }

    void TearDown() override {
        other.reset();
        AppSandboxChatTest::TearDown();
    }

    static bool kitAtRest() {
        auto hub = vocen::VocenMFoundation::existingMFd();
        return vocen::VocenMLogin::sharedInstance()->state() == vocen::VocenMLogin::kLoggedIn &&
               vocen::VocenMSingleChat::defalutSc()->pendingCount() == 0 &&
               vocen::VocenMGroup::defaultGroup()->pendingCount() == 0 && hub &&
               hub->network()->httpRequestCount() == 0;
    }

    // The other member's packets: what was delivered to him, by text, and his answers.
    void readOther(int answers) {
        while (answers > 0) {
            auto packet = other->readPacket(5);
            ASSERT_TRUE(packet) << "the other member heard nothing back";
            noteForOther(*packet);
            if (packet->command == cmd::U2C_RESP_SHORT_MSG ||
                packet->command == cmd::U2C_RESP_GROUP_SENDMSG)
                --answers;
        }
    }
    void noteForOther(const standin::StandInPacket& packet) {
        if (packet.command == cmd::U2C_NOTIFY_SHORT_MSG) {
            auto m = standin::readShortMessageNotify(packet.body);
            ASSERT_TRUE(m);
            deliveredToOther[standin::readContent(m->contentType, m->content)->text]++;
        } else if (packet.command == cmd::U2C_NOTIFY_GROUP_RECVTMSG) {
            auto m = standin::readGroupMessageNotify(packet.body);
            ASSERT_TRUE(m);
            deliveredToOther[standin::readContent(m->contentType, m->content)->text]++;
        }
    }

    // A text from the member, as the chat screen sends it: the group's through the screen's
    // input bar, a private one the way the screen sends and stores it.
    void sendToGroup(CommunicatChatViewController& screen, const std::string& words) {
        mine.push_back(words);
        screen.chatContentTextField()->setText(words);
        screen.sendButtonClicked();
        // Refused at once (not logged in): the screen keeps the text and logs in again.
        if (!screen.chatContentTextField()->text().empty()) {
            refused.insert(words);
            screen.chatContentTextField()->setText("");
        }
    }
    void sendToOther(const std::string& words) {
        mine.push_back(words);
        auto m = vocen::VocenAPI::sendTextToUser(words, kOtherMember);
        if (!m) {
            refused.insert(words);
            iChatInstance::instance()->imRelogin();
            return;
        }
        datastore::PelmarDBManager::instance().insertChatIntoDB(*m, std::string(kOtherMember), 1);
    }

    // Every message of the member's chats that the server accepted.
    std::vector<standin::StandInUserServer::Logged> membersChats() const {
        std::vector<standin::StandInUserServer::Logged> out;
        for (const auto& m : sandbox->userServer().history()) {
            if ((m.group && m.targetID == kGroup) ||
                (!m.group && (m.senderID == kMe || m.targetID == kMe)))
                out.push_back(m);
        }
        return out;
    }

    const std::string kOtherKey = "0773e7b0a0c0d0e0f00112233445566a";
    std::unique_ptr<standin::StandInPeerClient> other;
    std::map<std::string, int> deliveredToOther;
    std::vector<std::string> mine;
    std::set<std::string> refused;
};

TEST_F(AppChatSoakTest, EveryMessageIsStoredOnceOrReportedFailedWhateverTheConnectionDoes) {
    int rounds = 40;
    if (const char* asked = std::getenv("PELMAR_CHAT_SOAK_ROUNDS")) rounds = std::atoi(asked);
    auto outcomes = std::make_shared<SendOutcomes>();
    auto bridge = iChatInstance::instance();
    bridge->dologin(kMe);
    ASSERT_TRUE(waitFor([&] { return bridge->isInChat() && kitAtRest(); }));
    bridge->registerListener(outcomes);

    auto group = moc->insert<datastore::ChatGroupDataModal>(
        datastore::ChatGroupDataModal::kEntityName);
    group->setGroupId(9001);
    group->setGroupName("试验群");
    group->setCanChat(1);
    group->setCanViewLog(1);
    group->setGroupType(1);
    group->setUserStatus(1);
    auto screen = CommunicatChatViewController::createForGroup(group, application::ChatTypeGroup,
                                                               moc);
    push(screen);

    auto& users = sandbox->userServer();
    std::mt19937 random(44);
    int drops = 0, lateAnswers = 0, relogsOverAReconnect = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round's session has held a while (one lost right at its login waits the kit's
        // back-off instead, which the session tests look at).
        platform::RunLoop::main().advance(vocen::VocenMLogin::kSettledSession +
                                          std::uniform_int_distribution<int>(0, 2)(random));
        users.setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()) + kServerAhead);
        const int fault = std::uniform_int_distribution<int>(0, 9)(random);
        const std::string r = std::to_string(round);

        // The other member writes first, so his answers are never the ones withheld.
        ASSERT_TRUE(other->sendGroupMessage(kGroup, 0, standin::textContent("他-" + r)));
        ASSERT_TRUE(other->sendShortMessage(kMe, 0, standin::textContent("他私-" + r)));
        readOther(2);

        if (fault == 1) {
            // Answers withheld: the kit gives up on them after 20 s, closes, and the bridge
            // logs in again.
            users.holdAnswers(cmd::C2U_REQ_SHORT_MSG);
            users.holdAnswers(cmd::C2U_REQ_GROUP_SENDMSG);
        }
        sendToGroup(*screen, "我-" + r + "-1");
        sendToOther("我私-" + r);
        sendToGroup(*screen, "我-" + r + "-2");
        platform::RunLoop::main().runUntilIdle();

        if (fault == 0 && users.connectionOf(kMe)) {
            // Dropped while the texts are on their way.
            ++drops;
            users.drop(*users.connectionOf(kMe));
        } else if (fault == 1) {
            ++lateAnswers;
            ASSERT_TRUE(waitFor([&] { return users.heldCount() >= 1; }));
            platform::RunLoop::main().advance(23.5);
            ASSERT_TRUE(waitFor([] {
                return vocen::VocenMSingleChat::defalutSc()->pendingCount() == 0 &&
                       vocen::VocenMGroup::defaultGroup()->pendingCount() == 0;
            }));
            users.stopHolding(cmd::C2U_REQ_SHORT_MSG);
            users.stopHolding(cmd::C2U_REQ_GROUP_SENDMSG);
            users.releaseHeld();
        } else if (fault == 2 && users.connectionOf(kMe)) {
            // The relogin after a drop hangs on the user server until it fails late; the kit
            // schedules its own reconnection, and before it runs the member sends (refused),
            // which has the bridge log in again.
            ++relogsOverAReconnect;
            users.holdAnswers(cmd::C2U_REQ_LOGIN);
            users.drop(*users.connectionOf(kMe));
            ASSERT_TRUE(waitFor([&] { return users.heldCount() >= 1; }));
            platform::RunLoop::main().advance(23.5);
            ASSERT_TRUE(waitFor([] {
                return vocen::VocenMLogin::sharedInstance()->isReconnectScheduled();
            }));
            users.stopHolding(cmd::C2U_REQ_LOGIN);
            users.releaseHeld();
            sendToGroup(*screen, "我-" + r + "-重连中");
            platform::RunLoop::main().advance(6);
        }
        ASSERT_TRUE(waitFor([] { return kitAtRest(); })) << "fault " << fault;
    }
    EXPECT_GT(drops, 0);
    EXPECT_GT(lateAnswers, 0);
    EXPECT_GT(relogsOverAReconnect, 0);

    // The answering member has answered every group text; then one more relogin fetches what
    // the last drop may have kept from the member.
    auto answered = [&] {
        std::set<std::string> texts;
        for (const auto& m : users.history()) texts.insert(textOf(m));
        for (const auto& m : users.history())
            if (m.group && m.senderID != kAnswerer && !texts.count("收到：" + textOf(m)))
                return false;
        return true;
    };
    ASSERT_TRUE(waitFor(answered));
    ASSERT_TRUE(users.connectionOf(kMe));
    const auto logins = users.count(cmd::C2U_REQ_LOGIN);
    users.drop(*users.connectionOf(kMe));
    ASSERT_TRUE(waitFor([&] { return users.count(cmd::C2U_REQ_LOGIN) > logins && kitAtRest(); }));
    const auto accepted = membersChats();
    ASSERT_TRUE(waitFor([&] {
        for (const auto& m : accepted)
            if (storedRows(textOf(m)) == 0) return false;
        return true;
    }));

    // Stored once at the member, and delivered once to the other member when it was his.
    std::set<std::string> acceptedTexts;
    for (const auto& m : accepted) {
        const std::string words = textOf(m);
        acceptedTexts.insert(words);
        EXPECT_EQ(storedRows(words), 1) << words;
    }
    while (auto packet = other->readPacket(0.3)) noteForOther(*packet);
    for (const auto& m : users.history()) {
        const bool his = m.group ? m.targetID == kGroup && m.senderID != kOtherMember
                                 : m.targetID == kOtherMember;
        if (his) {
            EXPECT_EQ(deliveredToOther[textOf(m)], 1) << textOf(m);
        }
    }
    // Each of the member's texts ended once: sent, or reported failed (refused at once, or
    // failed later); one reported sent was accepted by the server.
    int failures = 0;
    for (const auto& words : mine) {
        const int ends = outcomes->sent[words] + outcomes->failed[words] +
                         static_cast<int>(refused.count(words));
        EXPECT_EQ(ends, 1) << words;
        if (outcomes->sent[words]) {
            EXPECT_TRUE(acceptedTexts.count(words)) << words;
        }
        if (!outcomes->sent[words]) ++failures;
        // A text never accepted is not kept: one refused at once was never stored, and one
        // whose failure came later left the chat cache with it, as it was not said.
        if (!acceptedTexts.count(words)) {
            EXPECT_EQ(storedRows(words), 0) << words;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(vocen::VocenMSingleChat::defalutSc()->pendingCount(), 0u);
    EXPECT_EQ(vocen::VocenMGroup::defaultGroup()->pendingCount(), 0u);
    auto doubles = tpvlib::TpvDBConnection::statementWithQuery(
        "select text from chats group by text, receiverID having count(*) > 1");
    std::vector<std::string> storedTwice;
    while (doubles->step() == tpvlib::TpvStatement::kRow)
        storedTwice.push_back(doubles->getString(0).value_or(""));
    EXPECT_EQ(storedTwice, std::vector<std::string>{});

    // The open chat shows each of its messages once, those the server dated in date order (the
    // member's own texts sent from here carry the device's time and stand after what was shown
    // when they were sent).
    std::set<std::string> shown;
    std::int32_t lastDate = 0;
    for (const auto& m : screen->allMessages()) {
        EXPECT_TRUE(shown.insert(m->text().value_or("")).second) << *m->text();
        if (m->msgid() == 0 && m->senderID() == std::optional<std::string>("10001")) continue;
        EXPECT_GE(m->date(), lastDate);
        lastDate = m->date();
    }
    RecordProperty("messages", static_cast<int>(users.history().size()));
    bridge->unRegisterListener(outcomes.get());
}

}  // namespace
