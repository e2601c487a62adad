#pragma once
// The FTP transfer module's shared values: the direction of a transfer, the states of an item
// (one bit each, so that sets of states are tested with a mask) and the error record every
// transfer reports its failures with.

#include <cstdint>
#include <optional>
#include <string>

namespace training {

enum TzFTPTransferType : std::int32_t {
    TzFTPTransferTypeNone = -1,
    TzFTPTransferTypeUpload = 1,
    TzFTPTransferTypeDownload = 2,
};

enum TzFTPTransferState : std::int32_t {
    TzFTPTransferStateUnknown = 1,
    TzFTPTransferStateReady = 2,
    TzFTPTransferStatePending = 4,
    TzFTPTransferStateUploading = 8,
    TzFTPTransferStateDownloading = 16,
    TzFTPTransferStatePaused = 32,
    TzFTPTransferStateStopped = 64,
    TzFTPTransferStateFailed = 128,
    TzFTPTransferStateFinished = 256,
};

// Whether the state is one of the set of states in `mask`. 0 (never started) and -1 (a reset
// chapter) are no state: they are in no set, whatever bits they carry.
inline constexpr bool isStateIn(std::int32_t state, std::int32_t mask) {
    return state > 0 && (state & mask) != 0;
}

// Uploading or Downloading.
inline constexpr std::int32_t kTzFTPTransferringMask = 0x18;
inline constexpr bool isTransferring(std::int32_t state) {
    return isStateIn(state, kTzFTPTransferringMask);
}

inline constexpr const char* kTzFTPErrorDomain = "TzFTPHelperErrorForiOS";
inline constexpr const char* kTzFTPErrorMsgKey = "errorMsg";

enum TzFTPErrorCode : int {
    TzFTPErrorOpenStream = 301,
    TzFTPErrorShutdownByUser = 302,
    TzFTPErrorRemoteRead = 303,
    TzFTPErrorLocalRead = 306,
    TzFTPErrorLocalWrite = 307,
    TzFTPErrorLocalNotFound = 308,
    TzFTPErrorNoMoreBytes = 309,
};

// A failure a transfer reports: the module's domain, a code above and its message (the text
// kept under "errorMsg" in the platform's error record; empty when none was given).
struct TzFTPError {
    std::string domain = kTzFTPErrorDomain;
    int code = 0;
    std::string errorMsg;
};

}  // namespace training
