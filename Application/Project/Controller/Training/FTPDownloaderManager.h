#pragma once
// FTPDownloaderManager: the one place that holds the chapter downloads, for the whole run: one
// transfer per chapter file, keyed by the chapter's local path and made on first request from a
// DownloadInfo (later records for the same key get the same transfer and are not kept). It is
// the delegate of every transfer it made and passes each report on, unfiltered, to every
// registered listener in registration order; listeners pick their own by the item.
//
// Before passing a report on, the manager records it in the local database for the chapter of
// the transfer that sent it (found by the transfer's identity, never by file name): progress as
// the finished share and sizes, Finished as downloaded, Failed as no progress (the transfer
// removed the partial file). Rows only display what is stored, so a row that was reused for
// another chapter, or that no longer exists, loses nothing.
//
// A chapter's entry lasts until the chapter's download is deleted (removeTransferByUniqueKey,
// after the transfer was stopped): the next request for that file makes a new transfer, so the
// chapter can be downloaded again in the same run.
//
// Listeners are owned (each at most once) until they unregister. A listener may call the
// manager, register or unregister from inside a report: a report reaches each listener that
// was registered before it and is still registered when its turn comes, once.
//
// Main thread: the transfers' reports arrive there and the rows and screens call from there.
// One re-entrant lock guards the tables, the list and the fan-out.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Training/DownloadInfo.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace training {

class TzFTPAccount;
class TzFTPTransferItem;

class FTPDownloaderManager : public TzFTPTransferDelegate,
                             public std::enable_shared_from_this<FTPDownloaderManager> {
  public:
    // The size a new chapter item starts with (164.5 MiB) until the server announces the real
    // one when the stream opens.
    static constexpr std::uint64_t kPlaceholderFileSize = 172534528;

    static std::shared_ptr<FTPDownloaderManager> instance();

    void registerListener(const std::shared_ptr<TzFTPTransferDelegate>& listener);
    void unRegisterListener(const TzFTPTransferDelegate* listener);

    // The transfer of the record's key, made on first request; nothing when the record's
    // remote path is not an FTP address (and nothing is kept then).
    std::shared_ptr<TzFTPTransfer> getTransferByDownloadInfo(
        const std::shared_ptr<DownloadInfo>& info);
    // Forgets the transfer and the record of the key (a deleted download). The transfer's
    // reports still under way reach the listeners, and are no longer recorded.
    void removeTransferByUniqueKey(const std::string& key);
    // A new item from the record (its address normalised, escaped; the local folder made as
    // one level when missing).
    std::shared_ptr<TzFTPTransferItem> getTransferItem(const DownloadInfo& info);
    // A new transfer of the item whose delegate is the manager.
    std::shared_ptr<TzFTPTransfer> getTransferByItem(
        const std::shared_ptr<TzFTPTransferItem>& item);

    std::map<std::string, std::shared_ptr<TzFTPTransfer>> transferListDict() const;
    std::map<std::string, std::shared_ptr<DownloadInfo>> downloadInfoDict() const;
    std::vector<std::shared_ptr<TzFTPTransferDelegate>> listenerArray() const;
    const std::shared_ptr<TzFTPAccount>& defaultFTPAccount() const { return defaultFTPAccount_; }

    std::shared_ptr<DownloadInfo> getDownloadInfoByUniqueKey(const std::string& key) const;
    std::map<std::string, std::shared_ptr<DownloadInfo>> getAllDownloadingChapter() const;
    bool isDownloading(const std::string&) const { return false; }
    // A chapter's address as the application server writes it, with "\" between the host and
    // the path and between folders, as FTP URL text: every "\" becomes "/". The one place that
    // does it; the manager applies it to every record it makes an item from.
    static std::string normalizeChapterAddress(const std::string& address);
    // The file URL of the name inside Documents; nothing unless it is one plain file name.
    static std::optional<std::string> localFileURLForRemoteFileName(const std::string& name);

    // Fan-out of the transfers' reports.
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

  private:
    FTPDownloaderManager();
    template <class Send>
    void fanOut(const Send& send);
    std::shared_ptr<DownloadInfo> infoOfTransfer(const TzFTPTransfer& transfer) const;
    void recordState(const TzFTPTransfer& transfer, const TzFTPTransferItem& item);
    void recordProgress(const TzFTPTransfer& transfer, const TzFTPTransferItem& item);
    bool isRegistered(const TzFTPTransferDelegate* listener) const;

    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<TzFTPTransferDelegate>> listeners_;
    std::map<std::string, std::shared_ptr<TzFTPTransfer>> transfers_;
    std::map<std::string, std::shared_ptr<DownloadInfo>> infos_;
    std::shared_ptr<TzFTPAccount> defaultFTPAccount_;
};

// Passes the manager's reports on to a listener the manager must not keep alive (a screen that
// listens only while shown): the manager owns this forwarder, the forwarder only points at the
// screen.
class WeakTransferListener : public TzFTPTransferDelegate {
  public:
    explicit WeakTransferListener(std::weak_ptr<TzFTPTransferDelegate> target)
        : target_(std::move(target)) {}
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override {
        if (auto target = target_.lock()) target->tzFTPTransfer(transfer, item, error);
    }
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override {
        if (auto target = target_.lock()) target->tzFTPTransfer(transfer, item);
    }

  private:
    std::weak_ptr<TzFTPTransferDelegate> target_;
};

}  // namespace training
