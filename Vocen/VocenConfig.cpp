#include "Vocen/VocenConfig.h"

#include <mutex>

namespace vocen {
namespace {

std::mutex gConfigMutex;

VocenConfig& processConfig() {
    static VocenConfig config;
    return config;
}

}  // namespace

VocenConfig vocenConfig() {
    std::lock_guard lock(gConfigMutex);
    return processConfig();
}

void setVocenConfig(VocenConfig config) {
    std::lock_guard lock(gConfigMutex);
    processConfig() = std::move(config);
}

}  // namespace vocen
