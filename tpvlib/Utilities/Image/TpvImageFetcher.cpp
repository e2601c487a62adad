#include "tpvlib/Utilities/Image/TpvImageFetcher.h"

#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace tpvlib {

std::shared_ptr<TpvImageFetcher> TpvImageFetcher::create(
    std::shared_ptr<TpvConnectorDelegate> delegate, std::int32_t interactionContentType) {
    return std::make_shared<TpvImageFetcher>(std::move(delegate), interactionContentType);
}

TpvImageFetcher::TpvImageFetcher(std::shared_ptr<TpvConnectorDelegate> delegate,
                                 std::int32_t interactionContentType)
    : TpvConnector(std::move(delegate), interactionContentType) {}

void TpvImageFetcher::fetchImage(const std::string& url, bool showAlertMsg) {
    if (url.empty()) return;
    urlDic_[url] = url;
    asyncGet(url, showAlertMsg);
}

bool TpvImageFetcher::imageBeingLoaded(const std::string& url) const {
    return urlDic_.contains(url);
}

void TpvImageFetcher::cancelFetchImage(const std::string& url) { (void)url; }

}  // namespace tpvlib
