#pragma once
// TzFTPTask: transfer items moved one after another as one task of the FTP task queue: its
// identity, its total size (the sum of the items' fileSize, recomputed whenever the list is set),
// the bytes moved as last computed, the item being moved, the direction of the item last started
// and the task's state (a TzFTPTransferState; Unknown at creation).
//
// The item list is replaced, never changed in place, under a lock of its own.
//
// Archived as one dictionary with the keys, in order, "taskID", "taskSize", "finishedSize",
// "currentItemIndex", "transferType", "transferState" and "transferItemArray" (each item as the
// item archives itself); reading it back recomputes taskSize from the items.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace training {

class TzFTPTransferItem;

class TzFTPTask {
  public:
    using Items = std::vector<std::shared_ptr<TzFTPTransferItem>>;

    // Identity: the current time in seconds since 1 January 2001 ("%f").
    TzFTPTask();

    const std::string& taskID() const { return taskID_; }
    std::uint64_t taskSize() const;
    std::uint64_t finishedSize() const { return finishedSize_; }
    void setFinishedSize(std::uint64_t size) { finishedSize_ = size; }
    std::int32_t currentItemIndex() const { return currentItemIndex_; }
    void setCurrentItemIndex(std::int32_t index) { currentItemIndex_ = index; }
    std::int32_t transferType() const { return transferType_; }
    void setTransferType(std::int32_t type) { transferType_ = type; }
    std::int32_t transferState() const { return transferState_; }
    void setTransferState(std::int32_t state) { transferState_ = state; }

    Items transferItemArray() const;
    // Replaces the list and recomputes taskSize.
    void setTransferItemArray(Items items);
    // Recomputes taskSize from the items' fileSize as they stand now.
    void recomputeTaskSize();

    // Sets the item's direction from its URLs and appends it. Always true.
    bool addTransferItem(const std::shared_ptr<TzFTPTransferItem>& item);
    // Takes the item (the same object) out when the list holds it. Always true.
    bool removeTransferItem(const std::shared_ptr<TzFTPTransferItem>& item);
    // The item at currentItemIndex; nothing outside the list.
    std::shared_ptr<TzFTPTransferItem> currentTransferItem() const;
    bool isTaskChangeable() const { return true; }
    static std::int32_t transferTypeForItem(const TzFTPTransferItem& item);

    platform::Value encodeWithCoder() const;
    static std::shared_ptr<TzFTPTask> initWithCoder(const platform::Value& archive);

  private:
    std::string taskID_;
    std::uint64_t taskSize_ = 0;
    std::uint64_t finishedSize_ = 0;
    std::int32_t currentItemIndex_ = 0;
    std::int32_t transferType_ = -1;
    std::int32_t transferState_ = 1;
    mutable std::mutex itemsMutex_;
    Items items_;
};

}  // namespace training
