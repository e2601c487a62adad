#pragma once
// FileAudioDevice: a device over files, for tests and for processing recordings offline.
// Capture reads a raw PCM file or a WAV file (told apart by the RIFF header; a WAV file must
// match the capture format). It delivers as fast as it is read, and once the input is used up
// it waits like a quiet microphone. Playback writes the PCM it is given to a raw or WAV file
// (the WAV header is brought up to date whenever output closes and when the device goes away).
//
// For tests that need to stop a recording at a known point, setInputLimit() holds capture back
// after a number of bytes, and waitForInputStall() waits until capture is waiting for more, at
// which point every buffer read before has been handed to the queue's handler and returned.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

class FileAudioDevice : public AudioDevice {
  public:
    enum class FileType { Raw, Wav };

    // Either path may be empty: opening that side then fails with kStatusDeviceError.
    FileAudioDevice(std::string inputPath, std::string outputPath,
                    FileType outputType = FileType::Raw);
    ~FileAudioDevice() override;
    FileAudioDevice(const FileAudioDevice&) = delete;
    FileAudioDevice& operator=(const FileAudioDevice&) = delete;

    // Capture side. The input file is read whole at the first openInput().
    Status openInput(const AudioStreamBasicDescription& format) override;
    std::size_t read(std::uint8_t* destination, std::size_t size) override;
    void interruptInput() override;
    void closeInput() override;

    // Playback side. The output file is created (emptied) at the first openOutput() and then
    // grows with every later playback.
    Status openOutput(const AudioStreamBasicDescription& format) override;
    void write(const std::uint8_t* source, std::size_t size) override;
    void closeOutput() override;

    // Thread-safe test controls. No limit (nullopt) lets the whole input through.
    void setInputLimit(std::optional<std::size_t> bytes);
    bool waitForInputStall(double timeoutSeconds);
    std::size_t inputPosition() const;
    std::size_t bytesWritten() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
