#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"

namespace training {

std::shared_ptr<TzFTPTransfer> TzFTPTransfer::transferWithItem(
    const std::shared_ptr<TzFTPTransferItem>& item) {
    if (!item) return nullptr;
    if (item->transferType() == TzFTPTransferTypeDownload) return TzFTPDownloader::create();
    if (item->transferType() == TzFTPTransferTypeUpload) return TzFTPUploader::create();
    return nullptr;
}

}  // namespace training
