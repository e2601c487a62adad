#pragma once
// PitchShifter: changes the pitch and tempo of 16-bit PCM on its way through. Samples put in
// come out after the processing latency; numSamples() tells how many are ready.

#include <cstdint>
#include <memory>

namespace platform::audio {

class PitchShifter {
  public:
    enum Setting : int { UseAntiAliasFilter = 0, AntiAliasFilterLength = 1, UseQuickSeek = 2 };

    // Null when the processor cannot be made.
    static std::unique_ptr<PitchShifter> create();
    ~PitchShifter();
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    void setChannels(int channels);
    void setSampleRate(int sampleRate);
    // Percent change of speed: 0 keeps it, 50 plays half again as fast.
    void setTempoChange(float percent);
    void setPitchSemiTones(float semitones);
    void setRateChange(float percent);
    bool setSetting(Setting setting, int value);

    // counts are in sample frames (one sample per channel).
    void putSamples(const std::int16_t* samples, int count);
    int numSamples() const;
    int receiveSamples(std::int16_t* out, int maxCount);
    // Drops everything held inside.
    void clear();

  private:
    PitchShifter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
