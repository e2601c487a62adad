#pragma once
// The platform layer's own diagnostic lines (a corrupt preferences file, a failed write of the
// app home). They go to stderr unless a sink is set: the app routes them into its debug log and
// tests capture them. Each call is one whole line; lines from different threads never
// interleave, because the sink is called under one lock. A sink that logs again from inside
// itself writes that nested line straight to stderr instead of deadlocking.
// Never pass secrets (passwords, keys, session tokens) to log().

#include <functional>
#include <string_view>

namespace platform {

using LogSink = std::function<void(std::string_view line)>;

// Writes one line (a trailing newline, if any, is dropped).
void log(std::string_view line);

// Replaces where lines go; an empty function restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace platform
