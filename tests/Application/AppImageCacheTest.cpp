// The application's memory warning and termination reach the shared image cache: the warning
// drops pictures no view holds (and the web pages' stored responses), termination deletes table
// rows stored more than 30 days ago while the database is still open.

#include <string>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/Image/TpvImageCache.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using platform::ui::UIApplication;
using tpvlib::TpvDBConnection;
using tpvlib::TpvImageManager;

namespace {

// Closes the database as the data stores will, writing down when.
class ClosingDelegate : public application::BaseAppDelegate {
  public:
    int rowsWhenClosing = -1;

  protected:
    void closeDataStores() override {
        auto count = TpvDBConnection::statementWithQuery("SELECT count(*) FROM images");
        if (count && count->step() == tpvlib::TpvStatement::kRow)
            rowsWhenClosing = count->getInt32(0);
        count.reset();
        TpvDBConnection::closeDB();
    }
};

class AppImageCacheTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        UIApplication::resetForTesting();
        TpvImageManager::instance().resetForTesting();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        TpvImageManager::instance().resetForTesting();
        TpvDBConnection::closeDB();
        UIApplication::resetForTesting();
        AppTest::TearDown();
    }
};

TEST_F(AppImageCacheTest, MemoryWarningAndTerminationCleanTheSharedImageCache) {
    const double day = 24 * 60 * 60;
    platform::Clock::setManual(1386466867.0);
    auto cache = TpvImageManager::instance().imageCache();
    auto png = *ImageIO::encodePNG(*Image::filled(Color::black(), 2, 2));
    ASSERT_TRUE(cache->insertImageIntoDB(png, "http://old"));
    platform::Clock::advanceTo(platform::Clock::now() + 2 * day);
    ASSERT_TRUE(cache->insertImageIntoDB(png, "http://recent"));
    platform::Clock::advanceTo(platform::Clock::now() + 29 * day);

    auto held = cache->fetchImageFromCache("http://old");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(cache->fetchImageFromCache("http://recent"), nullptr);
    ClosingDelegate app;
    app.applicationDidReceiveMemoryWarning(UIApplication::sharedApplication());
    EXPECT_EQ(cache->getImage("http://old"), held);
    EXPECT_EQ(cache->getImage("http://recent"), nullptr);

    app.applicationWillTerminate(UIApplication::sharedApplication());
    EXPECT_EQ(app.rowsWhenClosing, 1);
    EXPECT_EQ(cache->imageCount(), 0u);
    EXPECT_EQ(TpvDBConnection::sharedHandle(), nullptr);
}

TEST_F(AppImageCacheTest, MemoryWarningEmptiesTheStoredResponses) {
    // The installed web engine's response store (the desktop window installs WebKit's).
    int emptied = 0;
    platform::ui::UIWebView::setResponseCacheClearer([&] { ++emptied; });
    ClosingDelegate app;
    app.applicationDidReceiveMemoryWarning(UIApplication::sharedApplication());
    EXPECT_EQ(emptied, 1);
    app.applicationWillTerminate(UIApplication::sharedApplication());
    EXPECT_EQ(emptied, 1);
    platform::ui::UIWebView::setResponseCacheClearer(nullptr);
}

}  // namespace
