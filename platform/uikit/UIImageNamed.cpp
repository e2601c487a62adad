#include "platform/uikit/UIImageNamed.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageIO.h"

namespace platform::ui {

namespace {

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

// Failures are cached too (as null), so a missing picture is looked for and logged once.
std::map<std::string, UIImagePtr, std::less<>>& cache() {
    static auto* c = new std::map<std::string, UIImagePtr, std::less<>>();
    return *c;
}

UIImagePtr load(const std::string& name) {
    auto bundle = Bundle::mainBundle();
    if (!bundle) return nullptr;
    bool hasType = name.find('.') != std::string::npos;
    auto path = bundle->pathForResource(name, hasType ? "" : "png");
    if (!path) {
        log("imageNamed: no picture named " + name);
        return nullptr;
    }
    std::string error;
    auto image = graphics::ImageIO::decodeFile(*path, 0, &error);
    if (!image) log("imageNamed: " + name + ": " + error);
    return image;
}

}  // namespace

UIImagePtr imageNamed(std::string_view name) {
    if (name.empty()) return nullptr;
    std::lock_guard lock(cacheMutex());
    auto& c = cache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    std::string key(name);
    UIImagePtr image = load(key);
    c.emplace(std::move(key), image);
    return image;
}

void clearNamedImages() {
    std::lock_guard lock(cacheMutex());
    cache().clear();
}

}  // namespace platform::ui
