#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTask.h"

#include <algorithm>
#include <cstdio>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "platform/foundation/Clock.h"

namespace training {

namespace {
// Seconds between 1970 and the platform's reference date, 1 January 2001 UTC.
constexpr double kReferenceDateOffset = 978307200.0;
}  // namespace

TzFTPTask::TzFTPTask() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", platform::Clock::now() - kReferenceDateOffset);
    taskID_ = text;
}

std::uint64_t TzFTPTask::taskSize() const {
    std::lock_guard lock(itemsMutex_);
    return taskSize_;
}

TzFTPTask::Items TzFTPTask::transferItemArray() const {
    std::lock_guard lock(itemsMutex_);
    return items_;
}

void TzFTPTask::setTransferItemArray(Items items) {
    std::lock_guard lock(itemsMutex_);
    items_ = std::move(items);
    taskSize_ = 0;
    for (const auto& item : items_) taskSize_ += item ? item->fileSize() : 0;
}

void TzFTPTask::recomputeTaskSize() { setTransferItemArray(transferItemArray()); }

bool TzFTPTask::addTransferItem(const std::shared_ptr<TzFTPTransferItem>& item) {
    if (!item) return true;
    item->setTransferType(transferTypeForItem(*item));
    Items items = transferItemArray();
    items.push_back(item);
    setTransferItemArray(std::move(items));
    return true;
}

bool TzFTPTask::removeTransferItem(const std::shared_ptr<TzFTPTransferItem>& item) {
    Items items = transferItemArray();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    setTransferItemArray(std::move(items));
    return true;
}

std::shared_ptr<TzFTPTransferItem> TzFTPTask::currentTransferItem() const {
    std::lock_guard lock(itemsMutex_);
    if (currentItemIndex_ < 0 || currentItemIndex_ >= static_cast<std::int32_t>(items_.size())) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(currentItemIndex_)];
}

std::int32_t TzFTPTask::transferTypeForItem(const TzFTPTransferItem& item) {
    return TzFTPTransferItem::transferTypeForItem(item);
}

platform::Value TzFTPTask::encodeWithCoder() const {
    platform::Value archive = platform::Value::dictionary();
    archive.set("taskID", taskID_);
    archive.set("taskSize", static_cast<std::int64_t>(taskSize()));
    archive.set("finishedSize", static_cast<std::int64_t>(finishedSize_));
    archive.set("currentItemIndex", currentItemIndex_);
    archive.set("transferType", transferType_);
    archive.set("transferState", transferState_);
    platform::Value items = platform::Value::array();
    for (const auto& item : transferItemArray()) {
        if (item) items.append(item->encodeWithCoder());
    }
    archive.set("transferItemArray", items);
    return archive;
}

std::shared_ptr<TzFTPTask> TzFTPTask::initWithCoder(const platform::Value& archive) {
    if (!archive.isDictionary()) return nullptr;
    auto task = std::make_shared<TzFTPTask>();
    if (const std::string* id = archive["taskID"].string()) task->taskID_ = *id;
    task->finishedSize_ = static_cast<std::uint64_t>(archive["finishedSize"].intValue());
    task->currentItemIndex_ = static_cast<std::int32_t>(archive["currentItemIndex"].intValue());
    task->transferType_ = static_cast<std::int32_t>(archive["transferType"].intValue());
    task->transferState_ = static_cast<std::int32_t>(archive["transferState"].intValue());
    Items items;
    const platform::Value& stored = archive["transferItemArray"];
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (auto item = TzFTPTransferItem::initWithCoder(stored[i])) items.push_back(item);
    }
    task->setTransferItemArray(std::move(items));
    return task;
}

}  // namespace training
