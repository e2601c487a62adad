// Program entry: loads the settings and prepares the app home, then hands the process over to
// the view layer with BaseAppDelegate as the application delegate. The application runs until
// it is terminated (SIGINT and SIGTERM terminate it too): will-terminate, then exit status 0.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Information/InformationViewController.h"
#include "app/DefaultSettings.h"
#include "app/ScreenLog.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseAudioDevice.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/CameraDevice.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/window/WindowLoader.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

// Seconds from the start of the run loop to the question whether a sound server answers.
constexpr double kSoundServerProbeDelay = 1.0;

// Loads the settings and prepares the app home; false (with the reason printed) when the
// program cannot start.
bool configure(int argc, char** argv) {
    platform::Settings& settings = platform::Settings::instance();
    settings.registerDefaults(app::defaultSettings());
    std::string error;
    if (!settings.loadFromArguments(argc, argv, &error)) {
        std::fprintf(stderr, "pelmar: %s\n", error.c_str());
        return false;
    }
    std::string home = settings.string("appHome");
    if (!home.empty()) {
        if (!platform::AppHome::setRoot(home, &error)) {
            std::fprintf(stderr, "pelmar: app home %s: %s\n", home.c_str(), error.c_str());
            return false;
        }
    } else {
        platform::AppHome::root();  // creates the default home
    }
    platform::Bundle::setMainBundlePath(settings.string("bundlePath"));
    // The developer's debug output (whole replies, secrets masked) goes to a file of the app
    // home, never to the terminal.
    std::error_code ec;
    const std::filesystem::path logs = platform::AppHome::library() / "Logs";
    platform::createPrivateFolders(logs, ec);
    platform::setDebugLogFile(logs / "debug.log");
    // There is no phone here: the device the screens see is the one the settings describe.
    platform::Device::setProfile(platform::Value::dictionary({
        {"machine", settings.value("deviceMachine")},
        {"modelName", settings.value("deviceModelName")},
        {"systemVersion", settings.value("deviceOSVersion")},
        {"screenWidth", settings.value("screenWidth")},
        {"screenHeight", settings.value("screenHeight")},
        {"preferredLanguages", platform::Value::array({settings.value("preferredLanguage")})},
    }));
    // The phone has a camera only where the machine has one: the setting can turn it on, never
    // make one up.
    platform::ui::UIImagePickerController::setCameraAvailable(
        settings.boolean("deviceCamera") && platform::CameraDevice::machineHasCamera());
    return true;
}

int main(int argc, char** argv) {
    if (!configure(argc, argv)) return 2;
    // With a display, and without --headless, the screens appear in a desktop window. Headless
    // (or when the window cannot open), each screen shown goes to a PNG and a line on the output.
    app::ScreenLog screens(app::screenFolderFromArguments(argc, argv), stdout);
    platform::window::openUnlessHeadless(argc, argv, [&screens] {
        std::string error;
        if (!screens.start(&error)) std::fprintf(stderr, "pelmar: screens: %s\n", error.c_str());
    });
    // Voice messages record from and play to the machine's sound server; a machine without one
    // gets the silent device, and voice messages still record (silence) and play (nowhere).
    // The server is asked for a moment after the first screen, well within the splash's
    // time: the launch neither waits for its answer nor loads its client libraries before it
    // shows something. The question (up to 2 s for a server that does not answer) is asked
    // on a thread of its own, so the main loop keeps drawing the launch picture's fade.
    platform::Timer::scheduled(kSoundServerProbeDelay, false, [](platform::Timer&) {
        platform::dispatch::globalQueue()->async([] {
            auto device = platform::audio::PulseAudioDevice::systemDevice();
            platform::dispatch::mainQueue()->async([device = std::move(device)] {
                platform::audio::AudioSession::shared().setDevice(device);
            });
        });
    });
    try {
        application::CommunicationListViewController::registerAsChatTab();
        application::InformationViewController::registerAsHomepage();
        return platform::ui::UIApplicationMain(argc, argv,
                                               std::make_shared<application::BaseAppDelegate>());
    } catch (const std::exception& e) {
        // An exception that escapes the run loop ends the program quietly, after a line in the
        // error log; anything that is not a std::exception goes on unhandled.
        TPV_LOG("Uncaught exception: %s", e.what());
        return 0;
    }
}
