#pragma once
// Device: the facts about the phone that the screens branch on (model, OS version, screen size,
// languages). On Linux there is no phone, so they come from a device profile, a Value
// dictionary that is a setting; tests switch profiles to take the OS 6 or 3.5-inch branches.
//
// Profile keys (any missing one keeps its default):
//   "model"               "iPhone"            what the platform calls the model
//   "machine"             "iPhone6,2"         the hardware identifier (uname's machine field)
//   "modelName"           from "machine"      marketing name ("iPhone 5S"); looked up when absent
//   "name"                "iPhone"            the user's name for the device
//   "systemName"          "iPhone OS"
//   "systemVersion"       "7.0"
//   "screenWidth", "screenHeight"  320, 568   main screen bounds in points
//   "screenScale"         2
//   "preferredLanguages"  ["zh-Hans", "en"]
//   "identifierForVendor" (none)              a fixed identifier; otherwise see below
// All members are thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class Device {
  public:
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    // An OS 7 phone with a 4-inch screen.
    static Value defaultProfile();
    // Keys given override the defaults; a non-dictionary restores the defaults.
    static void setProfile(const Value& profile);
    static Value profile();

    static std::string model();
    static std::string machine();
    static std::string modelName();
    static std::string name();
    static std::string systemName();
    static std::string systemVersion();
    // The version text's leading number: 7.0 for "7.0.4".
    static double systemVersionNumber();
    static Size screenSize();
    static double screenScale();
    // Screen size in pixels (points times scale).
    static Size screenPixels();
    static std::vector<std::string> preferredLanguages();
    // Whether the platform's own texts are shown in Simplified Chinese: the first preferred
    // language is "zh-Hans" or one of its regional forms, a bare "zh", or a mainland or
    // Singapore region ("zh-CN", "zh_SG"). Otherwise they are shown in English.
    static bool readsSimplifiedChinese();
    // The platform text in the device's language: `chinese` where it reads Simplified Chinese.
    static std::string localized(std::string_view english, std::string_view chinese);

    // A stable identifier of this installation: the profile's "identifierForVendor" when it has
    // one; otherwise read from (or first written to) the store file when one is set, so it
    // survives restarts; otherwise one random identifier per process.
    static std::string identifierForVendor();
    static void setIdentifierStorePath(std::string path);

    // The device-model lookup: hardware identifier to marketing name ("iPhone5,3" ->
    // "iPhone 5C", "x86_64" -> "iPhone Simulator"); an unknown identifier is returned as is.
    static std::string modelNameForMachine(std::string_view machine);
};

}  // namespace platform
