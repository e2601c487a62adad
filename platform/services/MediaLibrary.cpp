#include "platform/services/MediaLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/services/MediaPipeline.h"

namespace platform {

namespace {

std::mutex gMutex;
bool gTried = false;
CreateMediaPipelineFunction gCreate = nullptr;
std::string gWhyNot;

void load() {
    gTried = true;
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back((self.parent_path() / MediaLibrary::kFileName).string());
    candidates.emplace_back(MediaLibrary::kFileName);
    std::string reasons;
    for (const std::string& candidate : candidates) {
        if (candidate.find('/') != std::string::npos && !std::filesystem::exists(candidate, ec))
            continue;
        // Every symbol bound now, so a library that does not fit fails here, not at its first
        // call; its own symbols stay out of the process's global scope.
        void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            reasons += std::string(reasons.empty() ? "" : "; ") + (why ? why : candidate);
            continue;
        }
        auto create = reinterpret_cast<CreateMediaPipelineFunction>(
            ::dlsym(library, kCreateMediaPipelineSymbol));
        if (!create) {
            reasons += std::string(reasons.empty() ? "" : "; ") + candidate + " has no " +
                       kCreateMediaPipelineSymbol;
            ::dlclose(library);
            continue;
        }
        // The handle stays open for the life of the process: the media framework keeps
        // threads and types of its own that must not lose their code.
        gCreate = create;
        return;
    }
    gWhyNot = "the media library cannot be loaded: " + reasons;
}

}  // namespace

std::unique_ptr<MediaPipeline> MediaLibrary::createPipeline(const std::string& uri,
                                                            MediaPipelineListener& listener,
                                                            std::string* error) {
    CreateMediaPipelineFunction create = nullptr;
    {
        std::lock_guard lock(gMutex);
        if (!gTried) load();
        create = gCreate;
        if (!create) {
            if (error) *error = gWhyNot;
            return nullptr;
        }
    }
    std::string why;
    std::unique_ptr<MediaPipeline> pipeline(create(uri.c_str(), &listener, &why));
    if (!pipeline && error) *error = why;
    return pipeline;
}

bool MediaLibrary::isLoaded() {
    std::lock_guard lock(gMutex);
    return gCreate != nullptr;
}

}  // namespace platform
