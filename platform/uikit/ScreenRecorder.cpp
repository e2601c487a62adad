#include "platform/uikit/ScreenRecorder.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <system_error>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIViewRenderer.h"

namespace platform::ui {

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

struct ScreenRecorder::Impl : RunLoop::Embedded {
    std::filesystem::path folder;
    double minimumInterval = 0.25;
    std::size_t keep = 200;
    graphics::ImagePtr last;
    std::deque<std::filesystem::path> written;
    std::size_t count = 0;
    bool dirty = true;
    double lastRender = -1e9;

    double prepare(bool activity, double plannedWait, std::vector<pollfd>&) override {
        dirty |= activity;
        if (!dirty) return -1;
        double since = steadySeconds() - lastRender;
        if (since < minimumInterval) return minimumInterval - since;  // come back for it
        if (plannedWait > 0) record();
        return -1;
    }
    bool dispatch(const std::vector<pollfd>&) override { return false; }

    bool record() {
        dirty = false;
        lastRender = steadySeconds();
        std::string error;
        auto image = UIViewRenderer::renderScreen(0, &error);
        if (!image) return false;
        std::size_t bytes =
            static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
        if (last && last->pixelWidth() == image->pixelWidth() &&
            last->pixelHeight() == image->pixelHeight() &&
            std::memcmp(last->pixels(), image->pixels(), bytes) == 0)
            return false;
        last = image;
        char name[32];
        std::snprintf(name, sizeof name, "screen-%06zu.png", ++count);
        std::filesystem::path path = folder / name;
        if (!graphics::ImageIO::writePNG(*image, path.string(), &error)) {
            log("ScreenRecorder: cannot write " + path.string() + ": " + error);
            return false;
        }
        written.push_back(path);
        while (written.size() > keep) {
            std::error_code ec;
            std::filesystem::remove(written.front(), ec);
            written.pop_front();
        }
        return true;
    }
};

ScreenRecorder::ScreenRecorder() : impl_(std::make_unique<Impl>()) {}

ScreenRecorder::~ScreenRecorder() { RunLoop::main().setEmbedded(nullptr); }

std::unique_ptr<ScreenRecorder> ScreenRecorder::start(std::filesystem::path folder,
                                                      double minimumInterval, std::size_t keep) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        log("ScreenRecorder: cannot make " + folder.string() + ": " + ec.message());
        return nullptr;
    }
    // Pictures of an earlier run would read as this run's.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("screen-", 0) == 0 && entry.path().extension() == ".png")
            std::filesystem::remove(entry.path(), ec);
    }
    std::unique_ptr<ScreenRecorder> recorder(new ScreenRecorder());
    recorder->impl_->folder = std::move(folder);
    recorder->impl_->minimumInterval = minimumInterval;
    recorder->impl_->keep = std::max<std::size_t>(keep, 1);
    RunLoop::main().setEmbedded(recorder->impl_.get());
    return recorder;
}

bool ScreenRecorder::recordNow() { return impl_->record(); }
std::size_t ScreenRecorder::filesWritten() const { return impl_->count; }
const std::filesystem::path& ScreenRecorder::folder() const { return impl_->folder; }

}  // namespace platform::ui
