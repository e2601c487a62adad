#include "testing/ScreenShots.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIViewRenderer.h"

namespace testing {

namespace {

// A picture for people is drawn with its texts filling the boxes the installed measurer laid
// out (a test's deterministic measurer included), not cut short by the real fonts' widths.
class DrawnToTheLayout {
  public:
    DrawnToTheLayout() : before_(platform::graphics::TextMeasurer::drawsToInstalledMeasurer()) {
        platform::graphics::TextMeasurer::setDrawsToInstalledMeasurer(true);
    }
    ~DrawnToTheLayout() { platform::graphics::TextMeasurer::setDrawsToInstalledMeasurer(before_); }
    DrawnToTheLayout(const DrawnToTheLayout&) = delete;
    DrawnToTheLayout& operator=(const DrawnToTheLayout&) = delete;

  private:
    bool before_;
};

}  // namespace

std::string ScreenShots::requestedDirectory() {
    const char* dir = std::getenv(kDirectoryVariable);
    return dir ? std::string(dir) : std::string();
}

std::string ScreenShots::fileNameFor(const std::string& name) {
    std::string out;
    for (char c : name) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
        out += keep ? c : '_';
    }
    // No hidden files and no "." or ".." names.
    std::size_t dots = out.find_first_not_of('.');
    out = dots == std::string::npos ? std::string() : out.substr(dots);
    if (out.empty()) out = "screen";
    return out + ".png";
}

std::string ScreenShots::captureIfRequested(const std::string& name, std::string* error) {
    std::string dir = requestedDirectory();
    if (dir.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create " + dir + ": " + ec.message();
        return {};
    }
    std::string path = (std::filesystem::path(dir) / fileNameFor(name)).string();
    return writeScreen(path, error) ? path : std::string();
}

bool ScreenShots::writeScreen(const std::string& path, std::string* error) {
    DrawnToTheLayout drawn;
    return platform::ui::UIViewRenderer::writeScreenPNG(path, 0, error);
}

bool ScreenShots::writeView(platform::ui::UIView& view, const std::string& path,
                            std::string* error) {
    DrawnToTheLayout drawn;
    return platform::ui::UIViewRenderer::writePNG(view, path, 0, error);
}

}  // namespace testing
