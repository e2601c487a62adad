#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"

namespace training {

std::shared_ptr<TzFTPTransfer> TzFTPTransfer::transferWithItem(
    const std::shared_ptr<TzFTPTransferItem>& item) {
    if (item && item->transferType() == TzFTPTransferTypeDownload) return TzFTPDownloader::create();
    return nullptr;
}

}  // namespace training
