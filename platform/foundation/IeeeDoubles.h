#pragma once
// ScopedIeeeDoubles: while one lives, the calling thread's floating-point unit reads and
// produces subnormal numbers as IEEE 754 says. A library loaded into the process can switch
// that off for every thread: Debian's SoundTouch is built with -ffast-math, whose start-up code
// sets "denormals are zero" and "flush to zero", and then a subnormal compares equal to 0 and
// std::to_chars writes it as "0". Code that must keep every double exact (writing numbers as
// text) runs under this guard. Only x86's SSE unit has these modes; elsewhere it does nothing.

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace platform {

class ScopedIeeeDoubles {
  public:
#if defined(__SSE2__)
    ScopedIeeeDoubles() : saved_(_mm_getcsr()) {
        if (saved_ & kNonIeeeBits) _mm_setcsr(saved_ & ~kNonIeeeBits);
    }
    ~ScopedIeeeDoubles() {
        if (saved_ & kNonIeeeBits) _mm_setcsr(saved_);
    }
#endif
    ScopedIeeeDoubles(const ScopedIeeeDoubles&) = delete;
    ScopedIeeeDoubles& operator=(const ScopedIeeeDoubles&) = delete;

  private:
#if defined(__SSE2__)
    static constexpr unsigned kNonIeeeBits = 0x8040;  // flush to zero (15), denormals are zero (6)
    unsigned saved_;
#endif
};

}  // namespace platform
