#pragma once
// TpvImageManager: the front of the one image cache of the run. Views, cells and screens ask it
// for pictures and hand it their URLs to cancel or forget; each call goes to the shared
// instance's cache (see TpvImageCache for what each does). The application calls
// clearImageCacheForHandleMemoryWarning on a memory warning and clearAllCachedAndLocalImages
// when it terminates, before the database closes.
//
// The shared instance is made on first use (thread-safe) and lives for the whole run; its
// cache is made on first use too. Main thread only apart from instance().

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace tpvlib {

class TpvImageCache;
class TpvImageFetcherDelegate;

class TpvImageManager {
  public:
    static TpvImageManager& instance();

    const std::shared_ptr<TpvImageCache>& imageCache();

    void fetchImage(const std::string& url, const std::shared_ptr<TpvImageFetcherDelegate>& caller,
                    bool forceNew);
    void cancelPendingImageLoadProcess(const std::vector<std::string>& urls);
    void cancelPendingImageLoadProcess(const std::map<std::string, std::string>& urlDic);
    void clearCallerFromCache(const std::string& url);
    void clearAllCachedImages();
    void clearAllCachedAndLocalImages();
    void clearImageCacheForHandleMemoryWarning();
    platform::graphics::ImagePtr getImage(const std::string& url);
    void saveImageIntoCache(const std::string& url, platform::graphics::ImagePtr image);
    void removeDelegate(const TpvImageFetcherDelegate* caller, const std::string& url);

    // Tests only: the next use makes a fresh cache, as a new run would.
    void resetForTesting();

    TpvImageManager(const TpvImageManager&) = delete;
    TpvImageManager& operator=(const TpvImageManager&) = delete;

  private:
    TpvImageManager() = default;
    ~TpvImageManager() = default;

    std::shared_ptr<TpvImageCache> imageCache_;
};

}  // namespace tpvlib
