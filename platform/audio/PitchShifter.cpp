#include "platform/audio/PitchShifter.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace platform::audio {

struct PitchShifter::Impl {
    soundtouch::SoundTouch touch;
    int channels = 1;
    std::vector<soundtouch::SAMPLETYPE> scratch;
};

PitchShifter::PitchShifter() : impl_(std::make_unique<Impl>()) {}
PitchShifter::~PitchShifter() = default;

std::unique_ptr<PitchShifter> PitchShifter::create() {
    std::unique_ptr<PitchShifter> shifter(new (std::nothrow) PitchShifter());
    return shifter;
}

void PitchShifter::setChannels(int channels) {
    if (channels < 1) return;
    impl_->channels = channels;
    impl_->touch.setChannels(static_cast<unsigned>(channels));
}

void PitchShifter::setSampleRate(int sampleRate) {
    if (sampleRate > 0) impl_->touch.setSampleRate(static_cast<unsigned>(sampleRate));
}

void PitchShifter::setTempoChange(float percent) { impl_->touch.setTempoChange(percent); }
void PitchShifter::setPitchSemiTones(float semitones) { impl_->touch.setPitchSemiTones(semitones); }
void PitchShifter::setRateChange(float percent) { impl_->touch.setRateChange(percent); }

bool PitchShifter::setSetting(Setting setting, int value) {
    return impl_->touch.setSetting(static_cast<int>(setting), value);
}

void PitchShifter::putSamples(const std::int16_t* samples, int count) {
    if (!samples || count <= 0) return;
    auto total = static_cast<std::size_t>(count) * impl_->channels;
    impl_->scratch.resize(total);
    for (std::size_t i = 0; i < total; ++i) impl_->scratch[i] = samples[i] / 32768.0f;
    impl_->touch.putSamples(impl_->scratch.data(), static_cast<unsigned>(count));
}

int PitchShifter::numSamples() const { return static_cast<int>(impl_->touch.numSamples()); }

int PitchShifter::receiveSamples(std::int16_t* out, int maxCount) {
    if (!out || maxCount <= 0) return 0;
    impl_->scratch.resize(static_cast<std::size_t>(maxCount) * impl_->channels);
    int got = static_cast<int>(
        impl_->touch.receiveSamples(impl_->scratch.data(), static_cast<unsigned>(maxCount)));
    auto total = static_cast<std::size_t>(got) * impl_->channels;
    for (std::size_t i = 0; i < total; ++i) {
        float v = std::lround(impl_->scratch[i] * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    return got;
}

void PitchShifter::clear() { impl_->touch.clear(); }

}  // namespace platform::audio
