// Remembered login and session values: the remembered-login store over real files of a fresh
// app home (user defaults and the credential file), read back after a restart; the session
// values holder and its test sign-in against a stand-in HTTP server.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Utils/DataProvider.h"
#include "Application/Project/Utils/ProjectUserDefaults.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/FileCredentialStore.h"
#include "platform/uikit/UIApplication.h"
#include "testing/DebugLogEntries.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/TemporaryFolder.h"

namespace fs = std::filesystem;
using application::AppManager;
using application::DataProvider;
using application::ProjectUserDefaults;
using platform::UserDefaults;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

using Text = std::optional<std::string>;

// Everything these tests touch beyond the files is process-wide: the application object, the
// session holder, the main run loop, the standard user defaults and AppManager. The fixture resets
// the first two before and after each test, so that a value or delegate left by one test cannot
// decide the next.
class AppRememberedLoginTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::ui::UIApplication::resetForTesting();
        DataProvider::instance()->reset();
    }
    void TearDown() override {
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        DataProvider::instance()->reset();
        AppTest::TearDown();
    }

    // Builds a new store on each call, so two calls within a test share only the process-wide
    // values and the files. A failed creation is recorded with its error text but does not stop
    // the test, and the caller then gets a null pointer.
    static std::shared_ptr<ProjectUserDefaults> store() {
        std::string error;
        auto created = ProjectUserDefaults::create(&error);
        EXPECT_TRUE(created) << error;
        return created;
    }
    // As after a restart: the process's values are gone, the files remain.
    static void restart() {
        // Both resets are needed. With either one left out, a later read could be answered from
        // memory and would prove nothing about the files.
        AppManager::instance().reset();
        UserDefaults::resetStandard();
    }
    // The files under the app home that hold the text.
    std::vector<std::string> filesHolding(const std::string& text) const {
        // Reads each file whole, as bytes, and looks for the exact run of characters, so an
        // encoded or sealed copy is not found; a caller that cares about an encoded form must
        // search for that form too. Returning the paths lets a failed comparison with an empty
        // list name the offending files.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home_.root())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            if (s.str().find(text) != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }
};

TEST_F(AppRememberedLoginTest, PropertiesComeFromTheBundlesList) {
    auto defaults = store();
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->appProps().isDictionary());
    EXPECT_EQ(defaults->valueForAppProperty("appName"), Value("Lorvo"));
    EXPECT_EQ(defaults->valueForAppProperty("propertiesVersion"), Value(1));
    // An unknown name gives an absent value, not an error.
    EXPECT_TRUE(defaults->valueForAppProperty("noSuchProperty").isAbsent());

    // The slot for a user-defaults object is the owner's; the store's values stay standard.
    auto own = std::make_shared<UserDefaults>(home_.root() / "other.defaults");
    defaults->setDefaults(own);
    EXPECT_EQ(defaults->defaults(), own);
    defaults->rememberUsername("li", "pw");
    EXPECT_EQ(UserDefaults::standard().stringForKey("username"), "li");
    EXPECT_EQ(own->stringForKey("username"), std::nullopt);
}

TEST_F(AppRememberedLoginTest, NoUsableListGivesNoStore) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no list at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
        {"not a list", "appName = Lorvo"},
        {"an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a list written for one case cannot be found by the
        // next; the "missing" case depends on its folder being empty.
        testing_support::TemporaryFolder bundle;
        if (c.content) {
            ASSERT_TRUE(
                testing_support::TemporaryFolder::writeFile(bundle / "Pelmar.plist", c.content));
        }
        platform::Bundle::setMainBundlePath(bundle.path());
        std::string error;
        EXPECT_EQ(ProjectUserDefaults::create(&error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // The folders of the loop no longer exist here, so the bundle path is replaced before the last
    // creation, which must fail with an error text as well.
    platform::Bundle::setMainBundlePath("");
    std::string error;
    EXPECT_EQ(ProjectUserDefaults::create(&error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AppRememberedLoginTest, RememberedAcrossARestartWithThePasswordOnlyInTheCredentialFile) {
    const std::string secret = "Pa55-w0rd-remembered";
    {
        // The capture lives only in this block, around the write, so the lines searched are those
        // logged while the login is being remembered.
        testing::LogCapture log;
        ASSERT_TRUE(store()->rememberCustomerName("Acme 公司", "li.lei", secret));
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos);
    }
    restart();

    auto defaults = store();
    EXPECT_EQ(defaults->usernameRemembered(), "li.lei");
    EXPECT_EQ(defaults->customerNameRemembered(), "Acme 公司");
    EXPECT_EQ(defaults->passwordRemembered(), secret);

    EXPECT_EQ(UserDefaults::standard().objectForKey("password"), Value());
    // The credential file is there, sealed: no file holds the password's text...
    fs::path credentials = platform::AppHome::library() / "Credentials";
    EXPECT_TRUE(fs::exists(credentials / platform::FileCredentialStore::kDataFileName));
    EXPECT_EQ(filesHolding(secret), std::vector<std::string>{});
    // ...while the names are plainly in the user defaults file.
    EXPECT_FALSE(filesHolding("li.lei").empty());
    // A store over that folder alone gives the password back.
    platform::FileCredentialStore direct(credentials.string());
    // Reads past the store by service and item name. Both names are part of what is kept on disk:
    // with either one changed, a password remembered earlier would no longer be found.
    EXPECT_EQ(direct.get(AppManager::kCredentialService, "password"), secret);
}

// The two calls forget differently. rememberUsername with a name keeps it and replaces or removes
// the password; without a name it drops both, and it leaves the customer alone either way.
// rememberCustomerName needs both customer and name, and otherwise drops all three. For example,
// "li" without a password over the old login leaves "li", no password and "old-co".
TEST_F(AppRememberedLoginTest, ForgettingRemovesWhatTheRulesSay) {
    struct Case {
        const char* name;
        bool customerCall;
        // An optional tells a missing value from an empty one, and the cases show that an empty
        // name or customer counts as missing. In the wanted values, nothing means that the item
        // must be gone.
        Text customer, user, password;
        Text wantUser, wantPassword, wantCustomer;
    };
    const Case cases[] = {
        {"name and password", false, {}, "li", "pw2", "li", "pw2", "old-co"},
        {"name without password", false, {}, "li", {}, "li", {}, "old-co"},
        {"no name but a password", false, {}, {}, "pw2", {}, {}, "old-co"},
        {"empty name", false, {}, "", "pw2", {}, {}, "old-co"},
        {"customer, name, password", true, "co", "li", "pw2", "li", "pw2", "co"},
        {"customer and name only", true, "co", "li", {}, "li", {}, "co"},
        {"name but no customer", true, {}, "li", "pw2", {}, {}, {}},
        {"empty customer", true, "", "li", "pw2", {}, {}, {}},
        {"customer but no name", true, "co", {}, "pw2", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // All three items are filled first. Without them, an expected "nothing" would hold even if
        // the call removed nothing.
        ASSERT_TRUE(store()->rememberCustomerName("old-co", "old", "old-pw")) << c.name;
        restart();
        bool kept = c.customerCall ? store()->rememberCustomerName(c.customer, c.user, c.password)
                                   : store()->rememberUsername(c.user, c.password);
        // True also when the call only removed things: the result tells that the change was
        // stored, not that a login is now remembered.
        EXPECT_TRUE(kept) << c.name;
        restart();
        auto defaults = store();
        EXPECT_EQ(defaults->usernameRemembered(), c.wantUser) << c.name;
        EXPECT_EQ(defaults->passwordRemembered(), c.wantPassword) << c.name;
        EXPECT_EQ(defaults->customerNameRemembered(), c.wantCustomer) << c.name;
    }
}

TEST_F(AppRememberedLoginTest, OnePasswordItemWithTheSessionsRememberedLogin) {
    ASSERT_TRUE(store()->rememberUsername("li", "shared-pw"));
    restart();
    // Loads the session's own remembered login. It finds the password the store wrote, because
    // both use the same credential item.
    AppManager::instance().getUserInfoFromLocal();
    EXPECT_EQ(AppManager::instance().passwd(), "shared-pw");
    // The user names are under different keys and stay apart.
    EXPECT_EQ(AppManager::instance().username(), std::nullopt);

    // A logout drops the password and keeps the names.
    AppManager::instance().setPasswd(std::nullopt);
    // Saving with no password set removes the shared item, so the store loses its password too,
    // while its name under a separate key stays.
    AppManager::instance().saveUserInfoIntoLocal();
    restart();
    auto defaults = store();
    EXPECT_EQ(defaults->passwordRemembered(), std::nullopt);
    EXPECT_EQ(defaults->usernameRemembered(), "li");
}

TEST_F(AppRememberedLoginTest, AFailingCredentialStoreIsReportedWithoutTheSecret) {
    // A folder that cannot be made: its parent is a plain file.
    fs::path blocker = home_.root() / "blocker";
    // The temporary stream closes at the end of this statement, so the blocking file exists before
    // the credential store tries to make a folder beneath it.
    std::ofstream(blocker) << "x";
    AppManager::instance().setCredentialStore(
        std::make_shared<platform::FileCredentialStore>((blocker / "Credentials").string()));
    testing::LogCapture log;
    const std::string secret = "never-in-a-log-1";
    // False reports the failed password alone; the name is written all the same, as the reads
    // below show.
    EXPECT_FALSE(store()->rememberUsername("li", secret));
    EXPECT_EQ(testing::countDebugLogEntries("Remembering the credential item password failed"), 1u);
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos);
    EXPECT_EQ(filesHolding(secret), std::vector<std::string>{});
    // The name is still remembered; the password reads as nothing.
    auto defaults = store();
    EXPECT_EQ(defaults->usernameRemembered(), "li");
    EXPECT_EQ(defaults->passwordRemembered(), std::nullopt);
}

// ---- Session values ----

TEST_F(AppRememberedLoginTest, OneHolderForTheWholeProcess) {
    // One slot per thread, all made beforehand: each thread writes only its own element and the
    // vector never grows, so no lock is needed. The slots are read only after every thread is
    // joined.
    std::vector<DataProvider*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = DataProvider::instance().get(); });
    for (std::thread& t : threads) t.join();
    DataProvider* first = DataProvider::instance().get();
    // Without this check, a null from every call would pass the comparison below.
    ASSERT_NE(first, nullptr);
    for (DataProvider* p : seen) EXPECT_EQ(p, first);

    DataProvider::instance()->setSessionId("s-1");
    DataProvider::instance()->setUserId("u-1");
    DataProvider::instance()->setPersonId("p-1");
    DataProvider::instance()->setDeviceConnectionIdentifier("abc");
    const DataProvider& again = *DataProvider::instance();
    EXPECT_EQ(again.sessionId(), "s-1");
    EXPECT_EQ(again.userId(), "u-1");
    EXPECT_EQ(again.personId(), "p-1");
    EXPECT_EQ(again.deviceConnectionIdentifier(), "abc");
    EXPECT_EQ(again.username(), std::nullopt);
    EXPECT_EQ(again.MOC(), nullptr);
}

// Counts the calls instead of opening the home page, so a test can tell one arrival from two
// without building screens.
class HomeCountingDelegate : public application::BaseAppDelegate {
  public:
    void goHomePage() override { ++homes; }
    int homes = 0;
};

class AppTestSignInTest : public AppRememberedLoginTest {
  protected:
    // The base goes first because it resets the application and the holder; the delegate and
    // settings are put in place on the clean state. If the server is not running, the fatal check
    // ends the setup and the test body is skipped.
    void SetUp() override {
        AppRememberedLoginTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        delegate = std::make_shared<HomeCountingDelegate>();
        platform::ui::UIApplication::sharedApplication().setDelegate(delegate);
        platform::Settings& settings = platform::Settings::instance();
        settings.set("testServerBaseURL", server.baseURL());
        settings.set("testSignInPath", "/phone_controller?action=signin");
        // The account holds characters that mean something in a query. Sent unescaped,
        // "tester&admin=1" would arrive as the user name "tester" and a separate field "admin"
        // with the value 1.
        settings.set("testAccountUserName", "tester&admin=1");
        settings.set("testAccountPassword", password);
    }

    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    std::shared_ptr<HomeCountingDelegate> delegate;
    const std::string password = "p@ss w%rd=1";
};

TEST_F(AppTestSignInTest, SignsInWithTheConfiguredAccountThenGoesHomeWhateverTheAnswer) {
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"accepted", Reply::text("<response>ok</response>")},
        {"refused", Reply::text("no", 500)},
        {"connection dropped", Reply::closed()},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        server.route("GET", "/phone_controller", c.reply);
        delegate->homes = 0;
        testing::LogCapture log;
        // True means only that the sign-in was started: it is also returned in the cases where the
        // server then refuses or drops the connection. The outcome comes later, through the main
        // loop.
        ASSERT_TRUE(DataProvider::instance()->signIn()) << c.name;
        EXPECT_EQ(DataProvider::instance()->hostUrl(), server.baseURL()) << c.name;
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->homes > 0; }))
            << c.name;
        // The wait above ends at the first arrival home. Running the loop until idle gives a
        // second, unwanted arrival the chance to show in the count.
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(delegate->homes, 1) << c.name;

        // A dropped connection may be tried once more by the transport; every try is the same.
        ASSERT_GE(server.requestCount(), 1u) << c.name;
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.path, "/phone_controller") << c.name;
            // The configured path already carries "action=signin", so the other fields have to be
            // added to an existing query. The values are compared decoded, which shows that the
            // escaping survives the round trip.
            EXPECT_EQ(request.queryItems, (testing::HttpStandInServer::Fields{
                                              {"action", "signin"},
                                              {"username", "tester&admin=1"},
                                              {"password", password},
                                              {"locale", "en"},
                                              {"plat", "iPhone"},
                                              {"version", "1.1.9"},
                                              {"device_token", ""},
                                              {"channel", "1"},
                                          }))
                << c.name;
        }
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find(password), std::string::npos) << c.name;
            // The password as it looks inside a URL: "@" becomes "%40". A logged request address
            // would hold this form and slip past the plain search.
            EXPECT_EQ(line.find("p%40ss"), std::string::npos) << c.name;
        }
        EXPECT_EQ(filesHolding("p%40ss"), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(filesHolding(password), std::vector<std::string>{}) << c.name;
    }
}

// One setting is blank at a time, and the turn leaves "x" in it. The base address comes last on
// purpose of the count: in the first two turns it still points at the running server, so a request
// sent by mistake would arrive there and be counted.
TEST_F(AppTestSignInTest, NothingIsSentWithoutAnAccount) {
    for (const char* key : {"testAccountUserName", "testAccountPassword", "testServerBaseURL"}) {
        platform::Settings::instance().set(key, "");
        EXPECT_FALSE(DataProvider::instance()->signIn()) << key;
        // A request merely queued by the refused call would get its chance to go out here, before
        // the setting is filled again.
        platform::RunLoop::main().runUntilIdle();
        platform::Settings::instance().set(key, "x");
    }
    EXPECT_EQ(server.requestCount(), 0u);
    // A refused sign-in stops before the host address is taken over, whereas a started one has it
    // set as soon as signIn returns.
    EXPECT_EQ(DataProvider::instance()->hostUrl(), std::nullopt);
    EXPECT_EQ(delegate->homes, 0);
}

// Calls the connection callbacks directly, with no network involved. The first and last calls
// carry the same bytes and address and differ only in the content type, so it is the type that
// decides whether the answer leads home. Starting or cancelling a connection must not.
TEST_F(AppTestSignInTest, OnlyTheSignInsAnswerLeadsHome) {
    DataProvider& provider = *DataProvider::instance();
    provider.connectDone(platform::Bytes{'o', 'k'}, "http://x/", 2);
    provider.connectStarted("http://x/", 1);
    provider.connectCancelled("http://x/", 1);
    EXPECT_EQ(delegate->homes, 0);
    provider.connectDone(platform::Bytes{'o', 'k'}, "http://x/", DataProvider::kSignInContentType);
    EXPECT_EQ(delegate->homes, 1);
}

}  // namespace
