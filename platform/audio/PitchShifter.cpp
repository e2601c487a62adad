#include "platform/audio/PitchShifter.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform::audio {

namespace {

// The packaged SoundTouch is built for fast floating point, and loading such a library switches
// the whole process to flushing subnormal results to zero and reading subnormal inputs as zero.
// Every double in the program (JSON numbers included) would lose its smallest values. The mode
// is put back once the library has loaded, and the fast mode is set only while the shifter
// itself computes, as the library was built to run.
#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned kFlushModes = 0x8000u /* flush to zero */ | 0x0040u /* denormals are zero */;
unsigned floatMode() { return _mm_getcsr(); }
void setFloatMode(unsigned mode) { _mm_setcsr(mode); }
#elif defined(__aarch64__)
constexpr unsigned long kFlushModes = 1ul << 24;  // FPCR.FZ
unsigned long floatMode() {
    unsigned long mode;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
void setFloatMode(unsigned long mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
#else
constexpr unsigned kFlushModes = 0;
unsigned floatMode() { return 0; }
void setFloatMode(unsigned) {}
#endif

// Runs while static objects are made, after the libraries this program links have loaded:
// a program starts without the flush modes, so they can only come from such a library.
const bool kFloatModeRestored = [] {
    setFloatMode(floatMode() & ~kFlushModes);
    return true;
}();

// The shifter's own work in the mode the library was built for; the caller's mode after.
class FastFloatScope {
  public:
    FastFloatScope() : saved_(floatMode()) { setFloatMode(saved_ | kFlushModes); }
    ~FastFloatScope() { setFloatMode(saved_); }
    FastFloatScope(const FastFloatScope&) = delete;
    FastFloatScope& operator=(const FastFloatScope&) = delete;

  private:
    decltype(floatMode()) saved_;
};

}  // namespace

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
    FastFloatScope fast;
    impl_->touch.putSamples(impl_->scratch.data(), static_cast<unsigned>(count));
}

int PitchShifter::numSamples() const { return static_cast<int>(impl_->touch.numSamples()); }

int PitchShifter::receiveSamples(std::int16_t* out, int maxCount) {
    if (!out || maxCount <= 0) return 0;
    impl_->scratch.resize(static_cast<std::size_t>(maxCount) * impl_->channels);
    int got = 0;
    {
        FastFloatScope fast;
        got = static_cast<int>(
            impl_->touch.receiveSamples(impl_->scratch.data(), static_cast<unsigned>(maxCount)));
    }
    auto total = static_cast<std::size_t>(got) * impl_->channels;
    for (std::size_t i = 0; i < total; ++i) {
        float v = std::lround(impl_->scratch[i] * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    return got;
}

void PitchShifter::clear() { impl_->touch.clear(); }

}  // namespace platform::audio
