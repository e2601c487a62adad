#pragma once
// ResidentMemory: the process's resident memory as the kernel counts it, for tests that bound
// what an input may cost. resetPeak() starts a new peak (where the kernel allows it; otherwise
// the peak since the process began counts, which only makes a bound stricter).

#include <cstdint>

namespace testing {

class ResidentMemory {
  public:
    static std::int64_t currentBytes();
    static std::int64_t peakBytes();
    static void resetPeak();
    // The address space the process holds (thread stacks included), and its threads.
    static std::int64_t virtualBytes();
    static int threadCount();
    // False under AddressSanitizer: freed blocks stay resident in its quarantine (256 MB by
    // default) and every block carries shadow and redzones, so resident growth says nothing
    // about what an input cost there. Bounds on growth are checked in the plain build.
    static bool growthIsMeaningful();
};

// Measures the peak growth of resident memory over its life.
class ResidentPeakWatch {
  public:
    ResidentPeakWatch();
    // How far the peak rose above what was resident when the watch began.
    std::int64_t growthBytes() const;

  private:
    std::int64_t start_ = 0;
};

}  // namespace testing
