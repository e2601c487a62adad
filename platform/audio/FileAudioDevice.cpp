#include "platform/audio/FileAudioDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/audio/AudioStreamBasicDescription.h"

namespace platform::audio {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr std::size_t kWavHeaderSize = 44;

bool isWav(const std::vector<std::uint8_t>& file) {
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WAVE", 4) == 0;
}

// Finds the PCM samples of a WAV file and checks that they are what the capture expects. A file
// that is cut short or lies about its chunk sizes is refused rather than read past its end.
Status wavSamples(const std::vector<std::uint8_t>& file, const AudioStreamBasicDescription& format,
                  std::size_t& offset, std::size_t& length) {
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint8_t* chunk = file.data() + at;
        std::size_t size = le32(chunk + 4);
        std::size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > file.size()) return kStatusUnsupportedFormat;
            const std::uint8_t* f = file.data() + body;
            std::uint16_t audioFormat = le16(f);
            std::uint16_t channels = le16(f + 2);
            std::uint32_t rate = le32(f + 4);
            std::uint16_t bits = le16(f + 14);
            if (audioFormat != 1 || channels != format.channelsPerFrame || bits != 16 ||
                rate != static_cast<std::uint32_t>(format.sampleRate)) {
                return kStatusUnsupportedFormat;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return kStatusUnsupportedFormat;
            offset = body;
            // A header written before its data was complete may claim more than is there.
            length = std::min(size, file.size() - body);
            return kStatusOK;
        }
        if (size > file.size() - body) break;
        at = body + size + (size & 1);
    }
    return kStatusUnsupportedFormat;
}

}  // namespace

struct FileAudioDevice::Impl {
    std::string inputPath;
    std::string outputPath;
    FileType outputType;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool inputLoaded = false;
    std::vector<std::uint8_t> input;
    std::size_t inputBegin = 0;
    std::size_t inputEnd = 0;
    std::size_t position = 0;  // bytes of samples delivered so far
    std::optional<std::size_t> limit;
    bool interrupted = false;
    bool readerWaiting = false;

    std::FILE* output = nullptr;
    AudioStreamBasicDescription outputFormat;
    std::size_t written = 0;

    void updateWavHeader() {
        if (!output || outputType != FileType::Wav) return;
        std::uint8_t h[kWavHeaderSize];
        std::memcpy(h, "RIFF", 4);
        putLe32(h + 4, static_cast<std::uint32_t>(36 + written));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        putLe32(h + 16, 16);
        putLe16(h + 20, 1);
        putLe16(h + 22, static_cast<std::uint16_t>(outputFormat.channelsPerFrame));
        auto rate = static_cast<std::uint32_t>(outputFormat.sampleRate);
        putLe32(h + 24, rate);
        putLe32(h + 28, rate * outputFormat.bytesPerFrame);
        putLe16(h + 32, static_cast<std::uint16_t>(outputFormat.bytesPerFrame));
        putLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        putLe32(h + 40, static_cast<std::uint32_t>(written));
        long end = std::ftell(output);
        std::fseek(output, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, output);
        std::fseek(output, end, SEEK_SET);
    }
};

FileAudioDevice::FileAudioDevice(std::string inputPath, std::string outputPath, FileType outputType)
    : impl_(std::make_unique<Impl>()) {
    impl_->inputPath = std::move(inputPath);
    impl_->outputPath = std::move(outputPath);
    impl_->outputType = outputType;
}

FileAudioDevice::~FileAudioDevice() {
    if (impl_->output) {
        impl_->updateWavHeader();
        std::fclose(impl_->output);
    }
}

Status FileAudioDevice::openInput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    std::lock_guard lock(impl_->mutex);
    if (impl_->inputPath.empty()) return kStatusDeviceError;
    if (!impl_->inputLoaded) {
        std::ifstream in(impl_->inputPath, std::ios::binary);
        if (!in) return kStatusDeviceError;
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        std::size_t offset = 0;
        std::size_t length = file.size();
        if (isWav(file)) {
            Status status = wavSamples(file, format, offset, length);
            if (status != kStatusOK) return status;
        }
        // Whole frames only: half a sample would shift every later one.
        length -= length % format.bytesPerFrame;
        impl_->input = std::move(file);
        impl_->inputBegin = offset;
        impl_->inputEnd = offset + length;
        impl_->inputLoaded = true;
    }
    impl_->interrupted = false;
    return kStatusOK;
}

std::size_t FileAudioDevice::read(std::uint8_t* destination, std::size_t size) {
    std::unique_lock lock(impl_->mutex);
    Impl& d = *impl_;
    auto available = [&d]() -> std::size_t {
        std::size_t total = d.inputEnd - d.inputBegin;
        std::size_t end = d.limit ? std::min(*d.limit, total) : total;
        return end > d.position ? end - d.position : 0;
    };
    while (!d.interrupted && available() == 0) {
        d.readerWaiting = true;
        d.changed.notify_all();
        d.changed.wait(lock);
    }
    d.readerWaiting = false;
    if (d.interrupted) return 0;
    std::size_t n = std::min(size, available());
    std::memcpy(destination, d.input.data() + d.inputBegin + d.position, n);
    d.position += n;
    return n;
}

void FileAudioDevice::interruptInput() {
    std::lock_guard lock(impl_->mutex);
    impl_->interrupted = true;
    impl_->changed.notify_all();
}

void FileAudioDevice::closeInput() { interruptInput(); }

Status FileAudioDevice::openOutput(const AudioStreamBasicDescription& format) {
    if (!format.isSigned16BitPCM()) return kStatusUnsupportedFormat;
    std::lock_guard lock(impl_->mutex);
    Impl& d = *impl_;
    if (d.outputPath.empty()) return kStatusDeviceError;
    if (!d.output) {
        d.output = std::fopen(d.outputPath.c_str(), "w+b");
        if (!d.output) return kStatusDeviceError;
        d.outputFormat = format;
        d.written = 0;
        if (d.outputType == FileType::Wav) {
            std::uint8_t blank[kWavHeaderSize] = {};
            std::fwrite(blank, 1, sizeof blank, d.output);
            d.updateWavHeader();
        }
    } else if (!(format == d.outputFormat)) {
        return kStatusUnsupportedFormat;
    }
    return kStatusOK;
}

void FileAudioDevice::write(const std::uint8_t* source, std::size_t size) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->output || size == 0) return;
    impl_->written += std::fwrite(source, 1, size, impl_->output);
}

void FileAudioDevice::closeOutput() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->output) return;
    impl_->updateWavHeader();
    std::fflush(impl_->output);
}

void FileAudioDevice::setInputLimit(std::optional<std::size_t> bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->limit = bytes;
    impl_->readerWaiting = false;
    impl_->changed.notify_all();
}

bool FileAudioDevice::waitForInputStall(double timeoutSeconds) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                   [this] { return impl_->readerWaiting; });
}

std::size_t FileAudioDevice::inputPosition() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->position;
}

std::size_t FileAudioDevice::bytesWritten() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->written;
}

}  // namespace platform::audio
