#pragma once
// VocenCAXException: a failed platform audio call inside the audio classes: what was being done
// and the status the platform answered. It never leaves those classes: they catch it, print it
// and report a plain result to their caller.

#include <cstdint>
#include <cstring>

namespace vocen {

struct VocenCAXException {
    VocenCAXException(const char* operation, std::int32_t status) : mStatus(status) {
        mOperation[0] = '\0';
        if (operation) {
            std::strncpy(mOperation, operation, sizeof mOperation - 1);
            mOperation[sizeof mOperation - 1] = '\0';
        }
    }

    char mOperation[256];
    std::int32_t mStatus;
};

}  // namespace vocen
