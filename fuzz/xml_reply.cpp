// The post service's XML replies. The first input byte picks the content type the request was
// tagged with (the tag list, favourites, the old event list, or a type without a handler); the
// rest is the reply body. Any body is taken in or refused without a crash, and whatever the tag
// list took in saves.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "DataStore/Parser/XMLParser.h"
#include "FuzzCheck.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace {

constexpr const char* kUrl = "http://127.0.0.1/post/tags";
std::filesystem::path gHome;

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(gHome, ec);
}

// Failure banners and alerts need a key window.
class AppDelegate : public platform::ui::UIApplicationDelegate {
  public:
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }
    std::shared_ptr<platform::ui::UIWindow> window_ =
        platform::ui::UIWindow::create(platform::ui::Rect(0, 0, 320, 480));
};

// A screen waiting for the reply: takes the reported error texts.
class Screen : public tpvlib::TpvConnectorDelegate {
  public:
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override {}
    void connectCancelled(const std::string&, std::int32_t) override {}
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {}
    void traceParserXMLErrorMessage(const std::string&, const std::string& url) override {
        FUZZ_CHECK(url == kUrl);
    }
};

std::shared_ptr<AppDelegate> gApp;
Screen gScreen;

constexpr std::int32_t kTypes[] = {datastore::LOAD_POST_TAG_TY, datastore::FAVORITE_POST_TY,
                                   datastore::UNFAVORITE_POST_TY, 4, 5, 27, 28, 33};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmar-fuzz-home-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    gHome = pattern;
    std::atexit(removeHome);
    FUZZ_CHECK(platform::AppHome::setRoot(gHome));
    platform::Clock::setManual(1386466867.0);
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
    datastore::EntityModel::registerEntities();
    gApp = std::make_shared<AppDelegate>();
    platform::ui::UIApplication::sharedApplication().setDelegate(gApp);
    gApp->window_->makeKeyAndVisible();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t type = kTypes[data[0] % std::size(kTypes)];
    platform::Bytes body(data + 1, data + size);
    auto context = platform::ManagedObjectContext::create();
    (void)datastore::XMLParser::parserResponseXml(body, type, context, &gScreen, kUrl);
    FUZZ_CHECK(datastore::JSONParser::saveMOC(context) == 200);
    // Banners, alerts and their timers do not pile up from one input to the next.
    tpvlib::TpvUIUtils::resetForTesting();
    platform::RunLoop::main().reset();
    return 0;
}
