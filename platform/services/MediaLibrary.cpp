#include "platform/services/MediaLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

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
    // Then the program's library search path (its run path among it), read from the loader
    // rather than left to dlopen: a sanitizer runtime that wraps dlopen would make the search
    // its own library's.
    if (void* program = ::dlopen(nullptr, RTLD_NOW)) {
        Dl_serinfo size{};
        if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
            auto* info = static_cast<Dl_serinfo*>(std::malloc(size.dls_size));
            if (info) {
                info->dls_size = size.dls_size;
                info->dls_cnt = size.dls_cnt;
                if (::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
                    for (unsigned i = 0; i < info->dls_cnt; ++i)
                        candidates.push_back((std::filesystem::path(info->dls_serpath[i].dls_name) /
                                              MediaLibrary::kFileName)
                                                 .string());
                }
                std::free(info);
            }
        }
        ::dlclose(program);
    }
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
