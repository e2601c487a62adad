#pragma once
// TzFTPTransferItem: one file to move between the app and an FTP server: where the bytes come
// from and go to (URL texts: an ftp:// address and a file:// URL), the sizes, the direction
// (recomputed from both URLs whenever one changes; set directly, it holds until the next URL
// change), the state and the account.
//
// Sizes and state are written by a transfer's worker thread and read on the main thread in the
// reports; each field is read and written whole (atomically), and nothing relies on two fields
// being read at one moment. URLs, name and account are set before a transfer starts.
//
// Archived (encodeWithCoder) as one dictionary with the keys, in order, "itemID", "itemName"
// (the name as read, so a fallback name is stored), "srcURL", "destURL", "fileSize",
// "finishedSize", "transferType", "transferState" and "account"; reading it back keeps the
// stored direction over the one the URLs would give.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace training {

class TzFTPAccount;

class TzFTPTransferItem {
  public:
    // A new item: its id is the current time in seconds since 1 January 2001 ("%f"); no
    // state, no direction, sizes 0, no account.
    TzFTPTransferItem();

    const std::string& itemID() const { return itemID_; }
    // The name, or, when none was set (or an empty one), the last path component of srcURL,
    // which is then kept as the name.
    std::string itemName();
    void setItemName(std::optional<std::string> name) { itemName_ = std::move(name); }

    const std::string& srcURL() const { return srcURL_; }
    const std::string& destURL() const { return destURL_; }
    void setSrcURL(std::string url);
    void setDestURL(std::string url);

    std::uint64_t fileSize() const { return fileSize_.load(); }
    void setFileSize(std::uint64_t size) { fileSize_.store(size); }
    std::uint64_t finishedSize() const { return finishedSize_.load(); }
    void setFinishedSize(std::uint64_t size) { finishedSize_.store(size); }
    std::int32_t transferType() const { return transferType_.load(); }
    void setTransferType(std::int32_t type) { transferType_.store(type); }
    std::int32_t transferState() const { return transferState_.load(); }
    void setTransferState(std::int32_t state) { transferState_.store(state); }

    const std::shared_ptr<TzFTPAccount>& account() const { return account_; }
    void setAccount(std::shared_ptr<TzFTPAccount> account) { account_ = std::move(account); }

    // 2 when srcURL's scheme is "ftp", else 1 when destURL's is, else -1.
    static std::int32_t transferTypeForItem(const TzFTPTransferItem& item);

    platform::Value encodeWithCoder();
    static std::shared_ptr<TzFTPTransferItem> initWithCoder(const platform::Value& archive);

    // file:// URL text of a local path, and the path of such a URL (nothing for other URLs).
    static std::string fileURLWithPath(const std::string& path);
    static std::optional<std::string> pathOfFileURL(const std::string& url);

  private:
    std::string itemID_;
    std::optional<std::string> itemName_;
    std::string srcURL_;
    std::string destURL_;
    std::atomic<std::uint64_t> fileSize_{0};
    std::atomic<std::uint64_t> finishedSize_{0};
    std::atomic<std::int32_t> transferType_{0};
    std::atomic<std::int32_t> transferState_{0};
    std::shared_ptr<TzFTPAccount> account_;
};

}  // namespace training
