/*
 * Turns events of a transfer into delegate calls made later from the main run loop. countProgress
 * gathers byte counts until a step is due and then goes through reportProgress; state changes and
 * failures go out through report, with error records built by transferError. Each posted task
 * holds the transfer and the item strongly, so both outlive the wait, and looks the delegate up
 * only when it runs.
 */
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferReports.h"

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/RunLoop.h"

namespace training {

using platform::RunLoop;

namespace {

std::string errorMessage(int code) {
    switch (code) {
        case TzFTPErrorOpenStream:
            return "Open Stream Error,Make sure you have the right access";
        case TzFTPErrorShutdownByUser:
            return "Transfer Shutdown By User";
        case TzFTPErrorRemoteRead:
            return "Remote File Read Error";
        case TzFTPErrorLocalRead:
            return "Local File Read Error";
        case TzFTPErrorLocalWrite:
            return "Local File Write Error";
        case TzFTPErrorLocalNotFound:
            return "Local File Not Found";
        case TzFTPErrorNoMoreBytes:
            return "No More Bytes For Read";
        default:
            return {};
    }
}

}  // namespace

TzFTPError transferError(int code) {
    return TzFTPDownloader::errorWithCode(code, errorMessage(code));
}

void TzFTPTransferReports::report(const std::optional<TzFTPError>& error) {
    // The item is shared, not copied: the delegate sees its state as it is when the task runs,
    // while the error is captured by value.
    auto transfer = owner.lock();
    if (!transfer) return;
    auto keepItem = item;
    RunLoop::main().post([transfer, keepItem, error] {
        if (auto delegate = transfer->delegate())
            delegate->tzFTPTransfer(*transfer, *keepItem, error);
    });
}

void TzFTPTransferReports::reportProgress() {
    auto transfer = owner.lock();
    if (!transfer) return;
    auto keepItem = item;
    RunLoop::main().post([transfer, keepItem] {
        if (auto delegate = transfer->delegate()) delegate->tzFTPTransfer(*transfer, *keepItem);
    });
}

void TzFTPTransferReports::countProgress(std::uint64_t bytes, float step) {
    accumulator += static_cast<std::uint32_t>(bytes);
    std::uint64_t fileSize = item->fileSize();
    // With a step of 0.006 and an item of 10,000,000 bytes, 32,768 bytes give about 0.0033 and
    // stay silent; a second piece makes 65,536, about 0.0066, and reports. A size of 0 must not
    // reach the division.
    bool due = fileSize == 0
                   ? accumulator > 0
                   : static_cast<float>(accumulator) / static_cast<float>(fileSize) >= step;
    if (due) {
        accumulator = 0;
        reportProgress();
    }
}

}  // namespace training
