#include "Vocen/VocenLog.h"

#include "platform/foundation/LogRedaction.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace vocen {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

VocenLogSink& sinkSlot() {
    static VocenLogSink sink;
    return sink;
}

}  // namespace

void vocenLog(std::string_view unmasked) {
    // Lines may carry portal addresses and answers: session ids and keys are masked.
    // No line runs past the log's bound.
    const std::string masked = platform::logSafeText(unmasked);
    const std::string_view line = masked;
    VocenLogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(line);
        return;
    }
    std::string text(line);
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

VocenLogSink setVocenLogSink(VocenLogSink sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(sinkSlot(), std::move(sink));
}

}  // namespace vocen
