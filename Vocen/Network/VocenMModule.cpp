#include "Vocen/Network/VocenMModule.h"

#include <array>
#include <mutex>

namespace vocen {
namespace {

std::mutex gMutex;
std::array<std::shared_ptr<VocenMModule>, 4> gModules;

}  // namespace

void setVocenModule(VocenModuleKind kind, std::shared_ptr<VocenMModule> module) {
    std::lock_guard lock(gMutex);
    gModules[static_cast<std::size_t>(kind)] = std::move(module);
}

std::shared_ptr<VocenMModule> vocenModule(VocenModuleKind kind) {
    std::lock_guard lock(gMutex);
    return gModules[static_cast<std::size_t>(kind)];
}

}  // namespace vocen
