#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTaskTransfer.h"

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTask.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"

namespace training {

std::shared_ptr<TzFTPTaskTransfer> TzFTPTaskTransfer::create() {
    return std::shared_ptr<TzFTPTaskTransfer>(new TzFTPTaskTransfer());
}

void TzFTPTaskTransfer::setTask(std::shared_ptr<TzFTPTask> task) {
    if (task_ && task && task_->taskID() == task->taskID()) return;
    task_ = std::move(task);
}

std::shared_ptr<TzFTPTransferItem> TzFTPTaskTransfer::currentTransferItem() const {
    return task_ ? task_->currentTransferItem() : nullptr;
}

std::shared_ptr<TzFTPTransfer> TzFTPTaskTransfer::transferForItem(const TzFTPTransferItem& item) {
    switch (item.transferType()) {
        case TzFTPTransferTypeDownload:
            if (!downloader_) downloader_ = TzFTPDownloader::create();
            return downloader_;
        case TzFTPTransferTypeUpload:
            if (!uploader_) uploader_ = TzFTPUploader::create();
            return uploader_;
        default:
            return nullptr;
    }
}

std::int32_t TzFTPTaskTransfer::transferingStateForItem(const TzFTPTransferItem& item) {
    return item.transferType() == TzFTPTransferTypeUpload ? TzFTPTransferStateUploading
                                                          : TzFTPTransferStateDownloading;
}

std::uint64_t TzFTPTaskTransfer::finishedSizeForTask(const TzFTPTask& task) {
    std::uint64_t sum = 0;
    for (const auto& item : task.transferItemArray()) sum += item ? item->finishedSize() : 0;
    return sum;
}

std::int32_t TzFTPTaskTransfer::transferTypeForItem(const TzFTPTransferItem& item) {
    return TzFTPTransferItem::transferTypeForItem(item);
}

bool TzFTPTaskTransfer::transferCurrentItem() {
    if (!task_) return false;
    auto item = currentTransferItem();
    if (!item) return false;
    auto transfer = transferForItem(*item);
    if (!transfer) return false;
    transfer->setTransferItem(item);
    transfer->setDelegate(weak_from_this());
    bool started = transfer->start();
    task_->setTransferType(item->transferType());
    task_->setTransferState(item->transferState());
    return started;
}

bool TzFTPTaskTransfer::start() {
    if (!task_ || isTransferring(task_->transferState())) return true;
    if (transferCurrentItem()) {
        if (auto item = currentTransferItem()) {
            task_->setTransferState(transferingStateForItem(*item));
        }
    }
    return true;
}

bool TzFTPTaskTransfer::pause() {
    if (!task_ || !isTransferring(task_->transferState())) return false;
    auto item = currentTransferItem();
    auto transfer = item ? transferForItem(*item) : nullptr;
    if (!transfer || !transfer->pause()) return false;
    task_->setTransferState(TzFTPTransferStatePaused);
    return true;
}

bool TzFTPTaskTransfer::resume() {
    if (!task_ || task_->transferState() != TzFTPTransferStatePaused) return false;
    auto item = currentTransferItem();
    auto transfer = item ? transferForItem(*item) : nullptr;
    if (!transfer) return false;
    // A transfer that never had this item (the task came back from the archive) starts it
    // anew; it goes on from what the other side already holds.
    bool ok = transfer->transferItem() == item ? transfer->resume() : transferCurrentItem();
    if (!ok) return false;
    task_->setTransferState(transferingStateForItem(*item));
    return true;
}

bool TzFTPTaskTransfer::stop() {
    if (!task_) return false;
    if (task_->transferState() == TzFTPTransferStateStopped) return true;
    auto item = currentTransferItem();
    auto transfer = item ? transferForItem(*item) : nullptr;
    if (transfer && transfer->transferItem() != item) transfer->setTransferItem(item);
    if (transfer) transfer->setDelegate(weak_from_this());
    if (!transfer || !transfer->stop()) return false;
    task_->setFinishedSize(0);
    task_->setCurrentItemIndex(0);
    task_->setTransferState(TzFTPTransferStateStopped);
    return true;
}

void TzFTPTaskTransfer::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item) {
    if (!task_ || !isTransferring(task_->transferState())) return;
    std::uint64_t before = task_->finishedSize();
    std::uint64_t now = finishedSizeForTask(*task_);
    task_->setFinishedSize(now);
    if (now > before) accumulator_ += static_cast<std::uint32_t>(now - before);
    std::uint64_t taskSize = task_->taskSize();
    bool due = taskSize == 0 ? accumulator_ > 0
                             : static_cast<float>(accumulator_) / static_cast<float>(taskSize) >=
                                   kProgressStep;
    if (!due && item.finishedSize() < item.fileSize()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    accumulator_ = 0;
    auto keepTask = task_;
    delegate->taskTransfer(*this, *keepTask);
}

void TzFTPTaskTransfer::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item,
                                      const std::optional<TzFTPError>& error) {
    if (!task_) return;
    auto keepTask = task_;
    auto keepSelf = shared_from_this();
    // A report of an item that is not the task's current one (a stop of an earlier task's item
    // arriving late) only concerns that item.
    auto current = currentTransferItem();
    if (item.transferState() == TzFTPTransferStateFinished) {
        if (current.get() != &item) return;
        task_->setCurrentItemIndex(task_->currentItemIndex() + 1);
        task_->setFinishedSize(finishedSizeForTask(*task_));
        if (task_->currentItemIndex() <
            static_cast<std::int32_t>(task_->transferItemArray().size())) {
            transferCurrentItem();
            return;
        }
        // Every item says it is whole: the task is, whatever the sizes given at the start.
        task_->recomputeTaskSize();
        task_->setTransferState(TzFTPTransferStateFinished);
    } else {
        if (current && current.get() != &item) return;
        task_->setTransferState(item.transferState());
    }
    if (auto delegate = delegate_.lock()) delegate->taskTransfer(*this, *keepTask, error);
}

}  // namespace training
