#include "Vocen/Network/VocenMModule.h"

#include <array>
#include <mutex>

#include "Vocen/Network/VocenHttpRequest.h"

namespace vocen {
namespace {

std::mutex gMutex;
std::array<std::shared_ptr<VocenMModule>, 4> gModules;
std::shared_ptr<VocenMHttpHandler> gHttpHandler;

}  // namespace

void setVocenModule(VocenModuleKind kind, std::shared_ptr<VocenMModule> module) {
    std::lock_guard lock(gMutex);
    gModules[static_cast<std::size_t>(kind)] = std::move(module);
}

std::shared_ptr<VocenMModule> vocenModule(VocenModuleKind kind) {
    std::lock_guard lock(gMutex);
    return gModules[static_cast<std::size_t>(kind)];
}

void setVocenHttpHandler(std::shared_ptr<VocenMHttpHandler> handler) {
    std::lock_guard lock(gMutex);
    gHttpHandler = std::move(handler);
}

std::shared_ptr<VocenMHttpHandler> vocenHttpHandler() {
    std::lock_guard lock(gMutex);
    return gHttpHandler;
}

}  // namespace vocen
