#pragma once
// MediaLibrary: how the movie player gets its decoding without the program paying for it at
// launch. The decoding (GStreamer) is a shared library of its own, libpelmar-media.so; it is
// loaded (dlopen) the first time a player asks for a pipeline, so a run that plays no video
// maps no part of the media framework. Found beside the program, else in the program's library
// search path (the build's tests and benchmarks find it through their run path). Main thread.

#include <memory>
#include <string>

namespace platform {

class MediaPipeline;
class MediaPipelineListener;

class MediaLibrary {
  public:
    static constexpr const char* kFileName = "libpelmar-media.so";

    // A pipeline for the URI reporting to the listener (which must outlive it); null with the
    // reason when the library cannot be loaded or the media framework cannot start.
    static std::unique_ptr<MediaPipeline> createPipeline(const std::string& uri,
                                                         MediaPipelineListener& listener,
                                                         std::string* error = nullptr);
    // Whether the library has been loaded into the process.
    static bool isLoaded();
};

}  // namespace platform
