#pragma once
// MediaPipeline: what the movie player asks of the media library (libpelmar-media.so, on
// GStreamer), and what the library reports back. The library is loaded only when a player is
// made (MediaLibrary.h); this header is all the two sides share, so it holds nothing but
// abstract classes and plain data, and the library needs no symbol of the program.
//
// Threads: the listener's calls come from the library's streaming threads (never the main
// thread's run loop); the listener hands what it gets over to the main thread itself and must
// not block for long. The pipeline's own calls are made on the main thread. Destroying the
// pipeline stops it and joins its threads: no listener call runs once the destructor returns.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// One decoded picture: width * height premultiplied 0xAARRGGBB words, rows packed, top row
// first (the drawing layer's own format), and its time in the stream. The words are the
// library's own picture buffer, not a copy: the pointer keeps it, and its deleter gives it back
// to the library (on whichever thread lets the last reference go).
struct MediaVideoFrame {
    int width = 0;
    int height = 0;
    double seconds = 0;
    std::shared_ptr<const std::uint32_t> pixels;
};

class MediaPipelineListener {
  public:
    enum class Event {
        Prerolled,  // the first picture is ready (paused) or playback reached PLAYING
        Playing,
        Paused,
        Ended,   // end of stream
        Failed,  // `failure` and `detail` say why; the pipeline stays stopped
        SeekDone,
    };
    enum class Failure {
        None,
        NotFound,      // no such file or address, or it cannot be read
        NotMedia,      // the bytes are no stream the framework knows
        MissingCodec,  // a stream whose decoder is not installed
        Other,
    };
    virtual ~MediaPipelineListener() = default;
    virtual void videoFrame(MediaVideoFrame frame) = 0;
    // Interleaved signed 16-bit little-endian samples, as they fall due in real time.
    virtual void audioFormat(int sampleRate, int channels) = 0;
    virtual void audioSamples(const std::uint8_t* data, std::size_t size, double seconds) = 0;
    virtual void event(Event event, Failure failure, const std::string& detail) = 0;
};

class MediaPipeline {
  public:
    virtual ~MediaPipeline() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Seconds from the start; a seek while paused shows the picture at that time.
    virtual void seek(double seconds) = 0;
    // Negative while unknown.
    virtual double position() const = 0;
    virtual double duration() const = 0;
};

// The library's entry point (C linkage, found by name): a pipeline for the URI (file:// or
// http(s)://) reporting to the listener, which must outlive it; paused, prerolling. Null with
// the reason when the media framework cannot start at all (a bad file is reported later,
// through the listener).
using CreateMediaPipelineFunction = MediaPipeline* (*)(const char* uri,
                                                       MediaPipelineListener* listener,
                                                       std::string* error);
inline constexpr const char* kCreateMediaPipelineSymbol = "pelmarCreateMediaPipeline";

}  // namespace platform
