#pragma once
// TzFTPTransferReports: what one run of a transfer (a download or an upload) tells the
// transfer's delegate: a change of the item's state (with the error record when it failed),
// and progress once another step of the file has moved. Both are posted to the main run loop, so the thread that moves the bytes never
// calls the delegate itself; a transfer already gone hears nothing.

#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"

namespace training {

class TzFTPTransfer;
class TzFTPTransferItem;

// The error record a transfer reports for `code`, with the module's words for it (none for a
// code the module does not describe).
TzFTPError transferError(int code);

struct TzFTPTransferReports {
    std::weak_ptr<TzFTPTransfer> owner;
    std::shared_ptr<TzFTPTransferItem> item;
    std::uint32_t accumulator = 0;  // bytes moved since the last progress report

    void report(const std::optional<TzFTPError>& error);
    void reportProgress();
    // Adds `bytes`; reports progress when they reach `step` of the item's size (any bytes at
    // all when the size is not known).
    void countProgress(std::uint64_t bytes, float step);
};

}  // namespace training
