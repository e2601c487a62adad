// The reply parser hands the directory's page count to the session state of the shell.

#include <gtest/gtest.h>

#include <string_view>

#include "AppTestEnvironment.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "testing/TextBytes.h"

namespace {

class AppReplyParser : public AppTest {};

using ::testing::bytes;

TEST_F(AppReplyParser, DirectoryPageCountLandsInTheSessionState) {
    auto& manager = application::AppManager::instance();
    auto context = platform::ManagedObjectContext::create();
    EXPECT_EQ(datastore::JSONParser::parserResponseJsonData(
                  bytes(R"({"code":"200","totalPage":"7","content":{"userList":[]}})"),
                  datastore::LOAD_USER_PROFILE_TY, context, nullptr, "http://127.0.0.1/u", 0),
              200);
    EXPECT_EQ(manager.userPageNoCount(), 7);

    // A failed page leaves the count alone.
    EXPECT_EQ(datastore::JSONParser::parserResponseJsonData(
                  bytes(R"({"code":"500","totalPage":"2"})"), datastore::LOAD_USER_PROFILE_TY,
                  context, nullptr, "http://127.0.0.1/u", 0),
              -1);
    EXPECT_EQ(manager.userPageNoCount(), 7);
}

}  // namespace
