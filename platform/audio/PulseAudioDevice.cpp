#include "platform/audio/PulseAudioDevice.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/audio/NullAudioDevice.h"

namespace platform::audio {

namespace {

constexpr const char* kClientName = "Pelmar";

pa_sample_spec sampleSpec(const AudioStreamBasicDescription& format) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = static_cast<std::uint32_t>(format.sampleRate);
    spec.channels = static_cast<std::uint8_t>(format.channelsPerFrame);
    return spec;
}

// Bytes of the given span of audio, in whole frames and at least one frame.
std::uint32_t bytesFor(const AudioStreamBasicDescription& format, double seconds) {
    auto frames = static_cast<std::uint32_t>(format.sampleRate * seconds);
    return std::max<std::uint32_t>(frames, 1) * format.bytesPerFrame;
}

}  // namespace

struct PulseAudioDevice::Impl {
    std::string server;

    // Capture. readMutex is held for the whole of a read, so a close waits for it.
    std::mutex readMutex;
    pa_simple* input = nullptr;
    std::uint32_t readStep = 0;
    std::atomic<bool> interrupted{false};

    // Playback: blocks wait in pending for the writer thread.
    std::mutex outputMutex;
    std::condition_variable wake;
    std::deque<std::vector<std::uint8_t>> pending;
    bool closing = false;
    bool writing = false;  // the writer thread is inside a block
    pa_simple* output = nullptr;
    std::uint32_t writeStep = 0;
    std::thread writer;

    const char* serverName() const { return server.empty() ? nullptr : server.c_str(); }
    void writeLoop();
};

PulseAudioDevice::PulseAudioDevice(std::string server) : impl_(std::make_unique<Impl>()) {
    impl_->server = std::move(server);
}

PulseAudioDevice::~PulseAudioDevice() {
    closeInput();
    closeOutput();
}

const std::string& PulseAudioDevice::server() const { return impl_->server; }

bool PulseAudioDevice::probeServer(double timeoutSeconds, std::string& server, std::string& error) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) {
        error = "no main loop for the sound server";
        return false;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), kClientName);
    bool ready = false;
    if (!context) {
        error = "no sound-server context";
    } else if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = pa_strerror(pa_context_errno(context));
    } else {
        using SteadyClock = std::chrono::steady_clock;
        const auto deadline =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(timeoutSeconds));
        while (true) {
            pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = pa_strerror(pa_context_errno(context));
                break;
            }
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                              SteadyClock::now());
            if (left.count() <= 0) {
                error = "the sound server did not answer in time";
                break;
            }
            if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
                error = "the sound server's connection failed";
                break;
            }
        }
        if (ready) {
            const char* name = pa_context_get_server(context);
            server = name ? name : "";
        }
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

std::shared_ptr<AudioDevice> PulseAudioDevice::systemDevice(std::string* why) {
    std::string server;
    std::string error;
    if (probeServer(2.0, server, error)) {
        if (why) *why = "sound server " + server;
        return std::make_shared<PulseAudioDevice>(server);
    }
    if (why) *why = "no sound server (" + error + "): recording hears silence, playback is silent";
    return std::make_shared<NullAudioDevice>();
}

Status PulseAudioDevice::openInput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    std::lock_guard lock(impl_->readMutex);
    impl_->interrupted = false;
    if (impl_->input) return kStatusOK;
    pa_sample_spec spec = sampleSpec(format);
    // Small fragments keep the recording moving in 20 ms steps rather than the server's default
    // of up to two seconds.
    impl_->readStep = bytesFor(format, 0.02);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = impl_->readStep;
    int error = 0;
    impl_->input = pa_simple_new(impl_->serverName(), kClientName, PA_STREAM_RECORD, nullptr,
                                 "voice recording", &spec, nullptr, &attr, &error);
    return impl_->input ? kStatusOK : kStatusDeviceError;
}

std::size_t PulseAudioDevice::read(std::uint8_t* destination, std::size_t size) {
    std::lock_guard lock(impl_->readMutex);
    if (!impl_->input) return 0;
    std::size_t got = 0;
    while (got < size && !impl_->interrupted) {
        std::size_t step = std::min<std::size_t>(impl_->readStep, size - got);
        int error = 0;
        if (pa_simple_read(impl_->input, destination + got, step, &error) < 0) break;
        got += step;
    }
    // A read cut short by interruptInput() gives what it has; the queue drops it anyway.
    return got;
}

void PulseAudioDevice::interruptInput() { impl_->interrupted = true; }

void PulseAudioDevice::closeInput() {
    impl_->interrupted = true;
    std::lock_guard lock(impl_->readMutex);
    if (impl_->input) pa_simple_free(impl_->input);
    impl_->input = nullptr;
}

Status PulseAudioDevice::openOutput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    std::lock_guard lock(impl_->outputMutex);
    if (impl_->output) return kStatusOK;
    pa_sample_spec spec = sampleSpec(format);
    // A short target keeps what the server still holds when playback is stopped small; the
    // writer thread rather than the caller waits for room.
    impl_->writeStep = bytesFor(format, 0.05);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesFor(format, 0.15);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    impl_->output = pa_simple_new(impl_->serverName(), kClientName, PA_STREAM_PLAYBACK, nullptr,
                                  "voice playback", &spec, nullptr, &attr, &error);
    if (!impl_->output) return kStatusDeviceError;
    impl_->closing = false;
    impl_->pending.clear();
    impl_->writer = std::thread([this] { impl_->writeLoop(); });
    return kStatusOK;
}

void PulseAudioDevice::Impl::writeLoop() {
    std::unique_lock lock(outputMutex);
    pa_simple* stream = output;  // the stream of this opening; the member is cleared at close
    while (true) {
        wake.wait(lock, [this] { return closing || !pending.empty(); });
        if (closing) return;
        std::vector<std::uint8_t> block = std::move(pending.front());
        pending.pop_front();
        writing = true;
        std::size_t at = 0;
        while (at < block.size() && !closing) {
            std::size_t step = std::min<std::size_t>(writeStep, block.size() - at);
            lock.unlock();
            int error = 0;
            bool written = pa_simple_write(stream, block.data() + at, step, &error) >= 0;
            lock.lock();
            if (!written) break;
            at += step;
        }
        writing = false;
    }
}

void PulseAudioDevice::write(const std::uint8_t* source, std::size_t size) {
    if (size == 0) return;
    std::lock_guard lock(impl_->outputMutex);
    if (!impl_->output || impl_->closing) return;
    impl_->pending.emplace_back(source, source + size);
    impl_->wake.notify_all();
}

void PulseAudioDevice::closeOutput() {
    pa_simple* output = nullptr;
    bool allHandedOver = false;
    {
        std::lock_guard lock(impl_->outputMutex);
        if (!impl_->output) return;
        // With nothing left to write, playback came to its end rather than being cut off.
        allHandedOver = impl_->pending.empty() && !impl_->writing;
        impl_->closing = true;
        impl_->pending.clear();
        impl_->wake.notify_all();
        output = impl_->output;
        impl_->output = nullptr;
    }
    if (impl_->writer.joinable()) impl_->writer.join();
    if (allHandedOver) {
        // What the server still holds is the end of the sound: let it play out, without
        // keeping the caller (the output queue's run loop) waiting for it.
        std::thread([output] {
            int error = 0;
            pa_simple_drain(output, &error);
            pa_simple_free(output);
        }).detach();
        return;
    }
    int error = 0;
    pa_simple_flush(output, &error);
    pa_simple_free(output);
}

}  // namespace platform::audio
