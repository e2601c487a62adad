// The movie player's decoding on GStreamer: a playbin whose video ends in an app sink that
// hands pictures in the drawing layer's pixel format to the listener, and whose audio ends
// in an app sink that hands 16-bit PCM to it, both paced by the pipeline's clock, so a picture
// or a block of sound reaches the listener when it falls due. Bus messages are read as they are
// posted (a sync handler), so no GLib main loop is needed.
//
// This file is the only one that sees a GStreamer header, and the library it is built into is
// loaded only when a player is made.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <libyuv/convert_argb.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/services/MediaPipeline.h"

namespace {

using platform::MediaPipeline;
using platform::MediaPipelineListener;
using Event = MediaPipelineListener::Event;
using Failure = MediaPipelineListener::Failure;

// playbin's flags: video and audio; no subtitles, no visualisation, no volume element, and the
// decoders' own formats, since the sinks below convert once themselves.
constexpr unsigned kPlayFlags = (1u << 0) | (1u << 1) | (1u << 5) | (1u << 6);

// The decoders' usual I420 goes through as it is and is turned into pixels here (libyuv, far
// quicker than the converter); any other format is converted to I420 or BGRA first.
constexpr const char* kVideoSink =
    "videoconvert name=convert ! video/x-raw,format=(string){ I420, BGRA } ! "
    "appsink name=sink sync=true max-buffers=2 enable-last-sample=false";
constexpr const char* kAudioSink =
    "audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved ! "
    "appsink name=sink sync=true max-buffers=8 enable-last-sample=false";

// Picture buffers for converted pictures, used again once the images made from them are let
// go, so a playing video neither allocates nor faults in a picture's memory each frame.
class PictureBuffers : public std::enable_shared_from_this<PictureBuffers> {
  public:
    static constexpr std::size_t kKeptIdle = 4;

    // words pixels, to be written once and then only read; given back when the last holder
    // of the returned pointer lets it go (on any thread).
    std::pair<std::uint32_t*, std::shared_ptr<const std::uint32_t>> take(std::size_t words) {
        std::unique_ptr<std::vector<std::uint32_t>> buffer;
        {
            std::lock_guard lock(mutex_);
            while (!idle_.empty() && !buffer) {
                buffer = std::move(idle_.back());
                idle_.pop_back();
                if (buffer->size() != words) buffer.reset();  // from before a size change
            }
        }
        if (!buffer) buffer = std::make_unique<std::vector<std::uint32_t>>(words);
        std::uint32_t* data = buffer->data();
        auto* raw = buffer.release();
        std::shared_ptr<const std::uint32_t> held(
            data, [self = shared_from_this(), raw](const std::uint32_t*) { self->giveBack(raw); });
        return {data, std::move(held)};
    }

  private:
    void giveBack(std::vector<std::uint32_t>* buffer) {
        std::unique_ptr<std::vector<std::uint32_t>> owned(buffer);
        std::lock_guard lock(mutex_);
        if (idle_.size() < kKeptIdle) idle_.push_back(std::move(owned));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> idle_;
};

// libyuv's coefficients for the picture's colour matrix and range (BT.601 when it names none
// libyuv knows).
const libyuv::YuvConstants* yuvConstants(const GstVideoColorimetry& colour) {
    const bool full = colour.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (colour.matrix) {
        case GST_VIDEO_COLOR_MATRIX_BT709:
            return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
        default:
            return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

bool initialise(std::string* error) {
    static std::once_flag once;
    static bool ready = false;
    static std::string why;
    std::call_once(once, [] {
        GError* failure = nullptr;
        ready = gst_init_check(nullptr, nullptr, &failure);
        // Streaming threads come from GLib's thread pools, which keep finished threads waiting
        // for work; a closed player leaves none behind.
        g_thread_pool_set_max_unused_threads(0);
        if (!ready) {
            why = failure ? failure->message : "GStreamer cannot be initialised";
            if (failure) g_error_free(failure);
        }
    });
    if (!ready && error) *error = why;
    return ready;
}

Failure classify(GError* error) {
    if (!error) return Failure::Other;
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
            case GST_RESOURCE_ERROR_NOT_FOUND:
            case GST_RESOURCE_ERROR_OPEN_READ:
            case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            case GST_RESOURCE_ERROR_READ:
            case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
                return Failure::NotFound;
            default:
                return Failure::Other;
        }
    }
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return Failure::MissingCodec;
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
            case GST_STREAM_ERROR_CODEC_NOT_FOUND:
                return Failure::MissingCodec;
            case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            case GST_STREAM_ERROR_WRONG_TYPE:
            case GST_STREAM_ERROR_DEMUX:
            case GST_STREAM_ERROR_FORMAT:
                return Failure::NotMedia;
            default:
                return Failure::Other;
        }
    }
    return Failure::Other;
}

class GstMediaPipeline final : public MediaPipeline {
  public:
    GstMediaPipeline(GstElement* playbin, MediaPipelineListener* listener)
        : playbin_(playbin), listener_(listener) {}

    bool build(const char* uri, std::string* error) {
        GError* failure = nullptr;
        GstElement* video = gst_parse_bin_from_description(kVideoSink, TRUE, &failure);
        if (!video) return fail(failure, error);
        GstElement* audio = gst_parse_bin_from_description(kAudioSink, TRUE, &failure);
        if (!audio) {
            gst_object_unref(video);
            return fail(failure, error);
        }
        connectSink(video, &GstMediaPipeline::onVideo, &GstMediaPipeline::onVideoPreroll);
        connectSink(audio, &GstMediaPipeline::onAudio, nullptr);
        g_object_set(playbin_, "uri", uri, "flags", kPlayFlags, "video-sink", video, "audio-sink",
                     audio, nullptr);
        bus_ = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus_, &GstMediaPipeline::onMessage, this, nullptr);
        if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE &&
            !failed_.load()) {
            // Errors come through the bus first; this covers a failure that posted none.
            report(Event::Failed, Failure::Other, "the pipeline cannot start");
        }
        return true;
    }

    ~GstMediaPipeline() override {
        // Joins every streaming thread: no listener call after this.
        gst_element_set_state(playbin_, GST_STATE_NULL);
        if (bus_) {
            gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
            gst_object_unref(bus_);
        }
        gst_object_unref(playbin_);
    }

    void play() override {
        if (failed_.load()) return;
        gst_element_set_state(playbin_, GST_STATE_PLAYING);
    }
    void pause() override {
        if (failed_.load()) return;
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
    }
    void seek(double seconds) override {
        if (failed_.load()) return;
        const auto at = static_cast<gint64>(std::max(0.0, seconds) * GST_SECOND);
        seeking_.store(true);
        gst_element_seek_simple(
            playbin_, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at);
    }
    double position() const override {
        gint64 at = -1;
        if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &at) || at < 0) return -1;
        return static_cast<double>(at) / GST_SECOND;
    }
    double duration() const override {
        gint64 length = -1;
        if (!gst_element_query_duration(playbin_, GST_FORMAT_TIME, &length) || length < 0)
            return -1;
        return static_cast<double>(length) / GST_SECOND;
    }

  private:
    static bool fail(GError* failure, std::string* error) {
        if (error) *error = failure ? failure->message : "the sinks cannot be built";
        if (failure) g_error_free(failure);
        return false;
    }

    void connectSink(GstElement* bin, GstFlowReturn (*sample)(GstAppSink*, gpointer),
                     GstFlowReturn (*preroll)(GstAppSink*, gpointer)) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = sample;
        callbacks.new_preroll = preroll;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        gst_object_unref(sink);
    }

    void report(Event event, Failure failure = Failure::None, const std::string& detail = {}) {
        if (event == Event::Failed) failed_.store(true);
        listener_->event(event, failure, detail);
    }

    // Hands the picture over as the drawing layer's pixels: an I420 picture converted into one
    // of the picture buffers; a BGRA one without a copy, the listener's frame keeping the
    // sample (and its buffer mapped) until the last image made from it is let go.
    void deliverPicture(GstSample* sample) {
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo info;
        if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
        struct Held {
            GstSample* sample;
            GstVideoFrame mapped;
        };
        auto* held = new Held{gst_sample_ref(sample), {}};
        if (!gst_video_frame_map(&held->mapped, &info, buffer, GST_MAP_READ)) {
            gst_sample_unref(held->sample);
            delete held;
            return;
        }
        auto release = [](Held* h) {
            gst_video_frame_unmap(&h->mapped);
            gst_sample_unref(h->sample);
            delete h;
        };
        platform::MediaVideoFrame frame;
        frame.width = GST_VIDEO_INFO_WIDTH(&info);
        frame.height = GST_VIDEO_INFO_HEIGHT(&info);
        frame.seconds = GST_BUFFER_PTS_IS_VALID(buffer)
                            ? static_cast<double>(GST_BUFFER_PTS(buffer)) / GST_SECOND
                            : -1;
        const auto* source =
            static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&held->mapped, 0));
        const std::size_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&held->mapped, 0);
        const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
        if (GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_I420) {
            // libyuv's "ARGB" is these words: B, G, R, A in memory, alpha 255.
            auto [pixels, kept] =
                buffers_->take(static_cast<std::size_t>(frame.width) * frame.height);
            const auto plane = [&](int i) {
                return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&held->mapped, i));
            };
            const auto pitch = [&](int i) { return GST_VIDEO_FRAME_PLANE_STRIDE(&held->mapped, i); };
            const int failed = libyuv::I420ToARGBMatrix(
                plane(0), pitch(0), plane(1), pitch(1), plane(2), pitch(2),
                reinterpret_cast<std::uint8_t*>(pixels), frame.width * 4,
                yuvConstants(GST_VIDEO_INFO_COLORIMETRY(&info)), frame.width, frame.height);
            release(held);
            if (failed) return;
            frame.pixels = std::move(kept);
        } else if (stride == row && reinterpret_cast<std::uintptr_t>(source) % 4 == 0) {
            std::shared_ptr<Held> keeper(held, release);
            frame.pixels = std::shared_ptr<const std::uint32_t>(
                keeper, reinterpret_cast<const std::uint32_t*>(source));
        } else {
            // Rows with padding: copied into packed rows.
            auto packed = std::make_shared<std::vector<std::uint32_t>>(
                static_cast<std::size_t>(frame.width) * frame.height);
            auto* target = reinterpret_cast<std::uint8_t*>(packed->data());
            for (int y = 0; y < frame.height; ++y)
                std::memcpy(target + row * static_cast<std::size_t>(y),
                            source + stride * static_cast<std::size_t>(y), row);
            release(held);
            frame.pixels = std::shared_ptr<const std::uint32_t>(packed, packed->data());
        }
        listener_->videoFrame(std::move(frame));
    }

    static GstFlowReturn onVideo(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        static_cast<GstMediaPipeline*>(data)->deliverPicture(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    static GstFlowReturn onVideoPreroll(GstAppSink* sink, gpointer data) {
        // The picture a paused pipeline shows: the first one, or the one a seek lands on.
        GstSample* sample = gst_app_sink_pull_preroll(sink);
        if (!sample) return GST_FLOW_EOS;
        static_cast<GstMediaPipeline*>(data)->deliverPicture(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstFlowReturn onAudio(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstMediaPipeline*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstStructure* format = gst_sample_get_caps(sample)
                                   ? gst_caps_get_structure(gst_sample_get_caps(sample), 0)
                                   : nullptr;
        int rate = 0, channels = 0;
        if (buffer && format && gst_structure_get_int(format, "rate", &rate) &&
            gst_structure_get_int(format, "channels", &channels)) {
            if (rate != self->audioRate_ || channels != self->audioChannels_) {
                self->audioRate_ = rate;
                self->audioChannels_ = channels;
                self->listener_->audioFormat(rate, channels);
            }
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const double at = GST_BUFFER_PTS_IS_VALID(buffer)
                                      ? static_cast<double>(GST_BUFFER_PTS(buffer)) / GST_SECOND
                                      : -1;
                self->listener_->audioSamples(map.data, map.size, at);
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstMediaPipeline*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_EOS:
                self->report(Event::Ended);
                break;
            case GST_MESSAGE_ERROR: {
                if (self->failed_.load()) break;
                GError* error = nullptr;
                gchar* debug = nullptr;
                gst_message_parse_error(message, &error, &debug);
                std::string detail = error ? error->message : "unknown error";
                if (debug && *debug) detail += std::string(" (") + debug + ")";
                Failure kind = classify(error);
                // A decoder that is not installed is reported as such even when the stream
                // error that follows from it comes first.
                if (self->missingPlugin_.load()) kind = Failure::MissingCodec;
                if (error) g_error_free(error);
                g_free(debug);
                self->report(Event::Failed, kind, detail);
                break;
            }
            case GST_MESSAGE_ELEMENT:
                // A stream whose decoder is not installed: the rest might play, but a movie
                // without its pictures (or sound) is not what the member asked for.
                if (gst_message_has_name(message, "missing-plugin") &&
                    !self->missingPlugin_.exchange(true) && !self->failed_.load()) {
                    const GstStructure* s = gst_message_get_structure(message);
                    const gchar* name = s ? gst_structure_get_string(s, "name") : nullptr;
                    self->report(Event::Failed, Failure::MissingCodec,
                                 std::string("no decoder for ") + (name ? name : "a stream"));
                }
                break;
            case GST_MESSAGE_STATE_CHANGED: {
                if (GST_MESSAGE_SRC(message) != GST_OBJECT(self->playbin_)) break;
                GstState from, to, pending;
                gst_message_parse_state_changed(message, &from, &to, &pending);
                if (from == GST_STATE_READY && to == GST_STATE_PAUSED) {
                    self->report(Event::Prerolled);
                } else if (to == GST_STATE_PLAYING) {
                    self->report(Event::Playing);
                } else if (from == GST_STATE_PLAYING && to == GST_STATE_PAUSED) {
                    self->report(Event::Paused);
                }
                break;
            }
            case GST_MESSAGE_ASYNC_DONE:
                if (self->seeking_.exchange(false)) self->report(Event::SeekDone);
                break;
            default:
                break;
        }
        return GST_BUS_DROP;
    }

    GstElement* playbin_;
    GstBus* bus_ = nullptr;
    std::shared_ptr<PictureBuffers> buffers_ = std::make_shared<PictureBuffers>();
    MediaPipelineListener* listener_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> missingPlugin_{false};
    std::atomic<bool> seeking_{false};
    // Touched by the audio streaming thread only.
    int audioRate_ = 0;
    int audioChannels_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) MediaPipeline* pelmarCreateMediaPipeline(
    const char* uri, MediaPipelineListener* listener, std::string* error) {
    if (!uri || !listener) {
        if (error) *error = "no address or no listener";
        return nullptr;
    }
    if (!initialise(error)) return nullptr;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        if (error) *error = "GStreamer's playbin is not installed (gstreamer1.0-plugins-base)";
        return nullptr;
    }
    auto* pipeline =
        new GstMediaPipeline(static_cast<GstElement*>(gst_object_ref_sink(playbin)), listener);
    if (!pipeline->build(uri, error)) {
        delete pipeline;
        return nullptr;
    }
    return pipeline;
}
