#include "Application/Project/Controller/Training/FTPDownloaderManager.h"

#include <algorithm>
#include <filesystem>

#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Strings.h"

namespace training {

FTPDownloaderManager::FTPDownloaderManager()
    : defaultFTPAccount_(std::make_shared<TzFTPAccount>()) {}

std::shared_ptr<FTPDownloaderManager> FTPDownloaderManager::instance() {
    static std::shared_ptr<FTPDownloaderManager> manager(new FTPDownloaderManager());
    return manager;
}

void FTPDownloaderManager::registerListener(
    const std::shared_ptr<TzFTPTransferDelegate>& listener) {
    if (!listener) return;
    std::lock_guard lock(lock_);
    if (!isRegistered(listener.get())) listeners_.push_back(listener);
}

void FTPDownloaderManager::unRegisterListener(const TzFTPTransferDelegate* listener) {
    std::shared_ptr<TzFTPTransferDelegate> released;  // let go of it outside the lock
    std::lock_guard lock(lock_);
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const auto& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    released = *it;
    listeners_.erase(it);
}

bool FTPDownloaderManager::isRegistered(const TzFTPTransferDelegate* listener) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const auto& l) { return l.get() == listener; });
}

std::shared_ptr<TzFTPTransfer> FTPDownloaderManager::getTransferByDownloadInfo(
    const std::shared_ptr<DownloadInfo>& info) {
    if (!info) return nullptr;
    std::lock_guard lock(lock_);
    if (auto it = transfers_.find(info->uniqueKey); it != transfers_.end()) return it->second;
    auto item = getTransferItem(*info);
    auto transfer = getTransferByItem(item);
    if (transfer) {
        transfers_[info->uniqueKey] = transfer;
        infos_[info->uniqueKey] = info;
    }
    return transfer;
}

void FTPDownloaderManager::removeTransferByUniqueKey(const std::string& key) {
    std::shared_ptr<TzFTPTransfer> released;  // let go of it outside the lock
    std::lock_guard lock(lock_);
    if (auto it = transfers_.find(key); it != transfers_.end()) {
        released = it->second;
        transfers_.erase(it);
    }
    infos_.erase(key);
}

std::shared_ptr<TzFTPTransferItem> FTPDownloaderManager::getTransferItem(const DownloadInfo& info) {
    std::lock_guard lock(lock_);
    auto item = std::make_shared<TzFTPTransferItem>();
    item->setSrcURL(platform::strings::percentEscape(normalizeChapterAddress(info.downloadPath)));
    item->setDestURL(TzFTPTransferItem::fileURLWithPath(info.localPath));
    // One level, as the chapter folder sits in a folder made at start.
    std::string folder = std::filesystem::path(info.localPath).parent_path().string();
    if (!folder.empty() && !application::FileUtils::fileExistsAtPath(folder))
        application::FileUtils::mkdir(folder);
    item->setFileSize(kPlaceholderFileSize);
    if (info.userName && info.password) {
        auto account = std::make_shared<TzFTPAccount>();
        account->userName = info.userName;
        account->password = info.password;
        item->setAccount(account);
    } else {
        item->setAccount(defaultFTPAccount_);
    }
    return item;
}

std::shared_ptr<TzFTPTransfer> FTPDownloaderManager::getTransferByItem(
    const std::shared_ptr<TzFTPTransferItem>& item) {
    std::lock_guard lock(lock_);
    auto transfer = TzFTPTransfer::transferWithItem(item);
    if (!transfer) return nullptr;
    transfer->setTransferItem(item);
    transfer->setDelegate(weak_from_this());
    return transfer;
}

std::map<std::string, std::shared_ptr<TzFTPTransfer>> FTPDownloaderManager::transferListDict()
    const {
    std::lock_guard lock(lock_);
    return transfers_;
}

std::map<std::string, std::shared_ptr<DownloadInfo>> FTPDownloaderManager::downloadInfoDict()
    const {
    std::lock_guard lock(lock_);
    return infos_;
}

std::vector<std::shared_ptr<TzFTPTransferDelegate>> FTPDownloaderManager::listenerArray() const {
    std::lock_guard lock(lock_);
    return listeners_;
}

std::shared_ptr<DownloadInfo> FTPDownloaderManager::getDownloadInfoByUniqueKey(
    const std::string& key) const {
    std::lock_guard lock(lock_);
    auto it = infos_.find(key);
    return it == infos_.end() ? nullptr : it->second;
}

std::map<std::string, std::shared_ptr<DownloadInfo>>
FTPDownloaderManager::getAllDownloadingChapter() const {
    return downloadInfoDict();
}

std::string FTPDownloaderManager::normalizeChapterAddress(const std::string& address) {
    std::string normalized = address;
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    return normalized;
}

std::optional<std::string> FTPDownloaderManager::localFileURLForRemoteFileName(
    const std::string& name) {
    if (!FTPHelper::isPlainFileName(name)) return std::nullopt;
    std::string documents = platform::AppHome::documents().string();
    return TzFTPTransferItem::fileURLWithPath(documents + "/" + name);
}

template <class Send>
void FTPDownloaderManager::fanOut(const Send& send) {
    std::lock_guard lock(lock_);
    // Walk a copy: a listener may register or unregister others from inside its report.
    auto snapshot = listeners_;
    for (const auto& listener : snapshot) {
        if (isRegistered(listener.get())) send(*listener);
    }
}

std::shared_ptr<DownloadInfo> FTPDownloaderManager::infoOfTransfer(
    const TzFTPTransfer& transfer) const {
    std::lock_guard lock(lock_);
    for (const auto& [key, candidate] : transfers_) {
        if (candidate.get() != &transfer) continue;
        auto it = infos_.find(key);
        return it == infos_.end() ? nullptr : it->second;
    }
    return nullptr;
}

namespace {

// The course and chapter ids of a record; nothing when it names no chapter.
std::optional<std::pair<std::int32_t, std::int32_t>> chapterOf(const DownloadInfo* info) {
    if (!info || !info->chapterList) return std::nullopt;
    return std::pair{info->chapterList->courseID(), info->chapterList->chapterID()};
}

}  // namespace

void FTPDownloaderManager::recordState(const TzFTPTransfer& transfer,
                                       const TzFTPTransferItem& item) {
    auto ids = chapterOf(infoOfTransfer(transfer).get());
    if (!ids) return;
    auto& db = datastore::PelmarDBManager::instance();
    if (item.transferState() == TzFTPTransferStateFinished) {
        db.updateChapterDownloaded(ids->first, ids->second, 1);
    } else if (item.transferState() == TzFTPTransferStateFailed) {
        db.updateChapterPercentage(ids->first, ids->second, 0, 0,
                                   static_cast<double>(item.fileSize()));
    }
}

void FTPDownloaderManager::recordProgress(const TzFTPTransfer& transfer,
                                          const TzFTPTransferItem& item) {
    auto ids = chapterOf(infoOfTransfer(transfer).get());
    if (!ids || item.fileSize() == 0) return;
    const double fileSize = static_cast<double>(item.fileSize());
    const double finished = static_cast<double>(item.finishedSize());
    datastore::PelmarDBManager::instance().updateChapterPercentage(
        ids->first, ids->second, static_cast<float>(finished / fileSize), finished, fileSize);
}

void FTPDownloaderManager::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                                         const std::optional<TzFTPError>& error) {
    recordState(transfer, item);
    fanOut([&](TzFTPTransferDelegate& listener) { listener.tzFTPTransfer(transfer, item, error); });
}

void FTPDownloaderManager::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) {
    recordProgress(transfer, item);
    fanOut([&](TzFTPTransferDelegate& listener) { listener.tzFTPTransfer(transfer, item); });
}

}  // namespace training
