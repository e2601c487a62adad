#include "tpvlib/Utilities/Image/TpvImageManager.h"

#include "tpvlib/Utilities/Image/TpvImageCache.h"

namespace tpvlib {

TpvImageManager& TpvImageManager::instance() {
    // Never destroyed: views may still reach it while the process ends.
    static TpvImageManager* shared = new TpvImageManager();
    return *shared;
}

const std::shared_ptr<TpvImageCache>& TpvImageManager::imageCache() {
    if (!imageCache_) imageCache_ = TpvImageCache::create();
    return imageCache_;
}

void TpvImageManager::fetchImage(const std::string& url,
                                 const std::shared_ptr<TpvImageFetcherDelegate>& caller,
                                 bool forceNew) {
    imageCache()->fetchImage(url, caller, forceNew);
}

void TpvImageManager::cancelPendingImageLoadProcess(const std::vector<std::string>& urls) {
    imageCache()->cancelPendingImageLoadProcess(urls);
}

void TpvImageManager::cancelPendingImageLoadProcess(
    const std::map<std::string, std::string>& urlDic) {
    imageCache()->cancelPendingImageLoadProcess(urlDic);
}

void TpvImageManager::clearCallerFromCache(const std::string& url) {
    imageCache()->clearCallerFromCache(url);
}

void TpvImageManager::clearAllCachedImages() { imageCache()->clearAllCachedImages(); }

void TpvImageManager::clearAllCachedAndLocalImages() {
    imageCache()->clearAllCachedAndLocalImages();
}

void TpvImageManager::clearImageCacheForHandleMemoryWarning() {
    imageCache()->didReceiveMemoryWarning();
}

platform::graphics::ImagePtr TpvImageManager::getImage(const std::string& url) {
    return imageCache()->getImage(url);
}

void TpvImageManager::saveImageIntoCache(const std::string& url,
                                         platform::graphics::ImagePtr image) {
    imageCache()->saveImageIntoCache(url, std::move(image));
}

void TpvImageManager::removeDelegate(const TpvImageFetcherDelegate* caller,
                                     const std::string& url) {
    imageCache()->removeDelegate(caller, url);
}

void TpvImageManager::resetForTesting() { imageCache_.reset(); }

}  // namespace tpvlib
