#pragma once
// ScreenRecorder: what a headless run shows, as PNG files. Installed on the main run loop, it
// renders the screen (UIViewRenderer::renderScreen) when the loop is about to sleep after doing
// something, at most every `minimumInterval` seconds, and writes a new file only when the
// picture changed: screen-000001.png, screen-000002.png, ... in its folder. Only the newest
// `keep` files are kept, so a long run does not fill the disk.
//
// It takes the run loop's embedded-loop place (RunLoop::setEmbedded), which the desktop window
// uses when there is one; the two are never installed together. Main thread only.

#include <cstddef>
#include <filesystem>
#include <memory>

namespace platform::ui {

class ScreenRecorder {
  public:
    static std::unique_ptr<ScreenRecorder> start(std::filesystem::path folder,
                                                 double minimumInterval = 0.25,
                                                 std::size_t keep = 200);
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Renders now and writes a file when the picture changed; returns whether it wrote one.
    bool recordNow();
    std::size_t filesWritten() const;
    const std::filesystem::path& folder() const;

  private:
    ScreenRecorder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
