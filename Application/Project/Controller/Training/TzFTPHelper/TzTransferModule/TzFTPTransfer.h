#pragma once
// TzFTPTransfer: the transfer of one item, started, paused, resumed and stopped by its owner,
// reporting through its delegate (not owned). The downloader and the uploader specialise it;
// transferWithItem picks the kind from the item's direction. A new transfer has neither item nor delegate: the
// caller sets both before start().
//
// TzFTPTransferDelegate hears, always on the main thread and after the item's fields were
// updated: every change of the item's state (with the error record when the new state is
// Stopped by stop() or Failed), and progress when enough bytes moved.

#include <memory>
#include <optional>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"

namespace training {

class TzFTPTransfer;
class TzFTPTransferItem;

class TzFTPTransferDelegate {
  public:
    virtual ~TzFTPTransferDelegate() = default;
    // tzFTPTransfer:transferStateDidChangedForItem:error:
    virtual void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                               const std::optional<TzFTPError>& error) = 0;
    // tzFTPTransfer:progressChangedForItem:
    virtual void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) = 0;
};

class TzFTPTransfer : public std::enable_shared_from_this<TzFTPTransfer> {
  public:
    virtual ~TzFTPTransfer() = default;

    // A new downloader for a download item, a new uploader for an upload item; nothing for
    // any other direction.
    static std::shared_ptr<TzFTPTransfer> transferWithItem(
        const std::shared_ptr<TzFTPTransferItem>& item);

    std::shared_ptr<TzFTPTransferDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TzFTPTransferDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<TzFTPTransferItem>& transferItem() const { return transferItem_; }
    void setTransferItem(std::shared_ptr<TzFTPTransferItem> item) {
        transferItem_ = std::move(item);
    }

    virtual bool start() { return true; }
    virtual bool pause() { return true; }
    virtual bool resume() { return true; }
    virtual bool stop() { return true; }

  protected:
    TzFTPTransfer() = default;

  private:
    std::weak_ptr<TzFTPTransferDelegate> delegate_;
    std::shared_ptr<TzFTPTransferItem> transferItem_;
};

}  // namespace training
