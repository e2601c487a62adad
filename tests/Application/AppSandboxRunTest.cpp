// The app as scripts/run starts it: the sandbox's settings, the screen log writing a picture
// and a line per screen, the sample member logging in, the home container reached.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppStartupFixture.h"
#include "app/ScreenLog.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"

namespace fs = std::filesystem;

TEST_F(AppStartupTest, TheSampleMemberReachesTheHomeScreenWithAPicturePerScreen) {
    testing_support::TemporaryFolder folder;
    // With PELMAR_SCREENSHOT_DIR set the pictures stay there for a person to look at.
    const std::string asked = testing::ScreenShots::requestedDirectory();
    const fs::path pictures =
        asked.empty() ? fs::path(folder.path()) / "screens" : fs::path(asked) / "run";
    fs::remove_all(pictures);
    const fs::path lines = fs::path(folder.path()) / "screens.txt";
    std::FILE* out = std::fopen(lines.c_str(), "w");
    ASSERT_NE(out, nullptr);
    {
        app::ScreenLog screens(pictures, out, 0.25);
        launch();
        std::string error;
        ASSERT_TRUE(screens.start(&error)) << error;
        auto login = endSplash();
        ASSERT_NE(login, nullptr);
        const auto& member = testing::Sandbox::sampleMembers().front();
        logIn(member.loginName, member.password);
        ASSERT_TRUE(waitFor([&] { return homeIsShown(); }));
        // The fade and the title settle, then the log looks once more.
        driver_.settle(1);
        screens.check();
        EXPECT_EQ(screens.lastScreen(), "HomepageContainerViewController");
    }
    std::fclose(out);

    std::ifstream in(lines);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const auto splash = log.find("screen: SplashViewController");
    const auto loginLine = log.find("screen: LoginViewController");
    const auto home = log.find("screen: HomepageContainerViewController");
    ASSERT_NE(splash, std::string::npos) << log;
    ASSERT_NE(loginLine, std::string::npos) << log;
    ASSERT_NE(home, std::string::npos) << log;
    EXPECT_LT(splash, loginLine);
    EXPECT_LT(loginLine, home);
    for (const char* file : {"0001-SplashViewController.png", "0002-LoginViewController.png"})
        EXPECT_GT(fs::file_size(pictures / file), 1000u) << file;
    bool homePicture = false;
    for (const auto& entry : fs::directory_iterator(pictures))
        homePicture |=
            entry.path().filename().string().find("HomepageContainer") != std::string::npos;
    EXPECT_TRUE(homePicture);
}

TEST(AppScreenFolderTest, TheScreensOptionOrTheAppHomeChoosesTheFolder) {
    testing::TempAppHome home;
    char arg0[] = "pelmar", opt[] = "--screens", dir[] = "/tmp/shots", settings[] = "--settings",
         file[] = "x.json";
    char* with[] = {arg0, settings, file, opt, dir, nullptr};
    char* without[] = {arg0, settings, file, nullptr};
    EXPECT_EQ(app::screenFolderFromArguments(5, with), fs::path("/tmp/shots"));
    EXPECT_EQ(app::screenFolderFromArguments(3, without), home.root() / "Screens");
}
