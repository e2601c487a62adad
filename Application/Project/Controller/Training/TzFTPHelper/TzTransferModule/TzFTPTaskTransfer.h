#pragma once
// TzFTPTaskTransfer: moves the items of one task, one after another, through one downloader
// (every download item) and one uploader (every upload item), each made on first need, and
// reports the task's progress and state to its delegate (not owned). It is the delegate of the
// transfers it starts, which report on the main thread.
//
// The task takes the state of its current item; after an item finished the next one starts,
// and after the last one the task is Finished (its size then recomputed from the items, whose
// sizes may have changed since the list was set, for instance by the size a server announced).
// Progress goes out each time 0.6 % of the task's size has moved since the last report, or when
// the reporting item is complete.

#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace training {

class TzFTPTask;
class TzFTPTaskTransfer;

class TzFTPTaskTransferDelegate {
  public:
    virtual ~TzFTPTaskTransferDelegate() = default;
    // taskTransfer:progressChangedForTask:
    virtual void taskTransfer(TzFTPTaskTransfer& transfer, TzFTPTask& task) = 0;
    // taskTransfer:transferStateDidChangedForTask:error:
    virtual void taskTransfer(TzFTPTaskTransfer& transfer, TzFTPTask& task,
                              const std::optional<TzFTPError>& error) = 0;
};

class TzFTPTaskTransfer final : public TzFTPTransferDelegate,
                                public std::enable_shared_from_this<TzFTPTaskTransfer> {
  public:
    static constexpr float kProgressStep = 0.006f;

    static std::shared_ptr<TzFTPTaskTransfer> create();

    const std::shared_ptr<TzFTPTask>& task() const { return task_; }
    // Replaced only by a task with another taskID (or when there is none).
    void setTask(std::shared_ptr<TzFTPTask> task);
    std::shared_ptr<TzFTPTaskTransferDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TzFTPTaskTransferDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<TzFTPTransfer>& ftpDownloader() const { return downloader_; }
    const std::shared_ptr<TzFTPTransfer>& ftpUploader() const { return uploader_; }

    // Always true; starts the current item unless the task is transferring.
    bool start();
    bool pause();
    bool resume();
    bool stop();

    // Starts the current item; false past the end of the list or when its start failed.
    bool transferCurrentItem();
    std::shared_ptr<TzFTPTransferItem> currentTransferItem() const;
    // The downloader or uploader for the item's direction (made on first need); nothing for
    // an item with no direction.
    std::shared_ptr<TzFTPTransfer> transferForItem(const TzFTPTransferItem& item);
    static std::int32_t transferingStateForItem(const TzFTPTransferItem& item);
    static std::uint64_t finishedSizeForTask(const TzFTPTask& task);
    static std::int32_t transferTypeForItem(const TzFTPTransferItem& item);

    // As the item transfers' delegate.
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

  private:
    TzFTPTaskTransfer() = default;
    std::shared_ptr<TzFTPTask> task_;
    std::weak_ptr<TzFTPTaskTransferDelegate> delegate_;
    std::shared_ptr<TzFTPTransfer> downloader_;
    std::shared_ptr<TzFTPTransfer> uploader_;
    std::uint32_t accumulator_ = 0;
};

}  // namespace training
