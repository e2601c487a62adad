#pragma once
// The developer's debug output (whole server replies and the like): never the terminal. Each
// line, its secrets masked as in every log line (LogRedaction.h), is appended to the debug log
// file when one is set, and goes nowhere otherwise. Lines from different threads never
// interleave.

#include <filesystem>
#include <string_view>

namespace platform {

void debugLog(std::string_view line);

// The file debugLog() appends to, made the user's alone; an empty path turns the debug log off.
// False (and the debug log off) when the file cannot be opened.
bool setDebugLogFile(const std::filesystem::path& file);

}  // namespace platform
