#pragma once
// PulseAudioDevice: the machine's default microphone and speaker, through the sound server's
// simple API (a PulseAudio server, or PipeWire's PulseAudio service; ALSA-only machines usually
// run one of them).
//
// systemDevice() is what the app installs at launch: it asks, within a short bound and without
// starting a server of its own, whether a sound server answers; when one does it returns a
// PulseAudioDevice on that server, otherwise a NullAudioDevice, so that a machine without sound
// (a build server, a container) still runs the app, recording silence and playing nowhere.
//
// Capture: read() blocks while the server records, in 20 ms steps, so interruptInput() ends a
// waiting read within one step. Playback: write() hands the PCM to a writer thread of the device
// and returns at once, as the output queue needs. closeOutput() with blocks still waiting to
// be written (the queue was stopped at once) drops what the server has not played; with every
// block handed over (the sound came to its end) it lets the server play the rest out, in the
// background.
//
// A device's streams are opened at openInput()/openOutput() and closed at the matching close;
// input and output are separate streams and may run at the same time.

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

class PulseAudioDevice : public AudioDevice {
  public:
    // The server's name as libpulse writes it ("unix:/run/user/1000/pulse/native"); empty for
    // the default server.
    explicit PulseAudioDevice(std::string server = {});
    ~PulseAudioDevice() override;
    PulseAudioDevice(const PulseAudioDevice&) = delete;
    PulseAudioDevice& operator=(const PulseAudioDevice&) = delete;

    // Connects to the default server (never spawning one) for at most timeoutSeconds. On success
    // server receives the name of the server that answered; otherwise error says why.
    static bool probeServer(double timeoutSeconds, std::string& server, std::string& error);
    // The device of this machine (see above). why, when given, receives one line saying which
    // device was chosen and, for the null device, why.
    static std::shared_ptr<AudioDevice> systemDevice(std::string* why = nullptr);

    Status openInput(const AudioStreamBasicDescription& format) override;
    std::size_t read(std::uint8_t* destination, std::size_t size) override;
    void interruptInput() override;
    void closeInput() override;

    Status openOutput(const AudioStreamBasicDescription& format) override;
    void write(const std::uint8_t* source, std::size_t size) override;
    void closeOutput() override;

    const std::string& server() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
