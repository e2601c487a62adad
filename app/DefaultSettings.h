#pragma once
// The program's settings with their default values. main() registers them with
// platform::Settings before the settings file is read; the file overrides any of them.
// The stand-in servers of the tests read the same keys, so both sides of an exchange agree.

namespace platform {
class Value;
}

namespace app {

platform::Value defaultSettings();

}  // namespace app
