#pragma once
// The network helpers' log: one level shared by every class of the folder (bits: 1 error,
// 2 warning, 4 info, 8 verbose; 15 at start). Their lines are all error lines, written only
// while bit 1 is set, as "[ERROR][<file>:<line>]: <message>" to the platform's log and, once
// KxlLoggingCofiguration has set it up, to the rotating log file. Messages never carry
// secrets: bodies and URLs of failed exchanges are the caller's to keep out.

#include <string>

namespace KexIOSLib::network {

inline constexpr int kLogFlagError = 1;
inline constexpr int kLogFlagWarning = 2;
inline constexpr int kLogFlagInfo = 4;
inline constexpr int kLogFlagVerbose = 8;

int libraryLogLevel();
void setLibraryLogLevel(int level);

// Writes one error line for the source file (its name only) and line.
void logError(const char* file, int line, const std::string& message);

}  // namespace KexIOSLib::network

#define KXL_LOG_ERROR(message) ::KexIOSLib::network::logError(__FILE__, __LINE__, (message))
