#pragma once
// The kit's console lines ("error decrypt" and the like). They go to stderr unless a sink is
// set: the embedding application can route them into its own log, and tests capture them.
// Each call is one whole line. Never pass key material or user keys.

#include <functional>
#include <string_view>

namespace vocen {

using VocenLogSink = std::function<void(std::string_view line)>;

void vocenLog(std::string_view line);

// Replaces where lines go; an empty function restores stderr. Returns the previous sink.
VocenLogSink setVocenLogSink(VocenLogSink sink);

}  // namespace vocen
