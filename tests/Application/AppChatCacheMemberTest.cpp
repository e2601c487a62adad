// The customer-service cache below the shell learns the member from the session state: a
// message from the service is stored to whoever is logged in at that moment, and the
// conversation is read with that member as "me".

#include "AppTestEnvironment.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Model/QMessageObject.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using application::AppManager;
using datastore::MessageList;
using datastore::MessageListCache;
using tpvlib::TpvDBConnection;

namespace {

class AppChatCacheMemberTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        TpvDBConnection::closeDB();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        AppTest::TearDown();
    }

    static void storeFromService(const std::string& id, const std::string& millis) {
        MessageList entry;
        entry.setMessageId(id);
        entry.setVipId("vip1");
        entry.setText("hello " + id);
        entry.setTimestamp(millis);
        MessageListCache().upinsertMessageIntoDB(entry);
    }
};

TEST_F(AppChatCacheMemberTest, ServiceMessagesGoToTheMemberLoggedInAtTheTime) {
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    ASSERT_EQ(manager.userId(), "-1");
    storeFromService("before", "1000");
    manager.setUserId(std::string("88"));
    storeFromService("after", "2000");

    auto conversation = MessageListCache().getAllMessagesByVipIdAndMe("vip1");
    ASSERT_EQ(conversation.size(), 1u);
    EXPECT_EQ(conversation[0]->text(), "hello after");
    EXPECT_EQ(conversation[0]->receiverID(), "88");

    manager.setUserId(std::string("-1"));
    conversation = MessageListCache().getAllMessagesByVipIdAndMe("vip1");
    ASSERT_EQ(conversation.size(), 1u);
    EXPECT_EQ(conversation[0]->text(), "hello before");
}

}  // namespace
