#pragma once
// ScreenShots: pictures of what a test's screen shows, for a person to look at. A test calls
// captureIfRequested("LoginScreen_AfterTap") at the moments worth seeing; nothing happens
// unless the environment variable PELMAR_SCREENSHOT_DIR names a folder, in which case the
// whole screen (windows, status bar, alerts) is written there as a PNG. writeScreen and
// writeView write on every call, to a path the caller chooses. The pictures are drawn with the
// texts filling the boxes the installed text measurer laid out (a test's deterministic measurer
// too), so that what the layout gave room for is seen whole.

#include <string>

namespace platform::ui {
class UIView;
}

namespace testing {

class ScreenShots {
  public:
    static constexpr const char* kDirectoryVariable = "PELMAR_SCREENSHOT_DIR";

    // The folder asked for in the environment, or empty when none is.
    static std::string requestedDirectory();
    // The path written, or empty when no folder is asked for or writing failed (then `error`
    // says why).
    static std::string captureIfRequested(const std::string& name, std::string* error = nullptr);

    static bool writeScreen(const std::string& path, std::string* error = nullptr);
    static bool writeView(platform::ui::UIView& view, const std::string& path,
                          std::string* error = nullptr);

    // A file name made from a free-form name: letters, digits, '-', '_' and '.' are kept,
    // anything else (path separators included) becomes '_', and ".png" is added.
    static std::string fileNameFor(const std::string& name);
};

}  // namespace testing
