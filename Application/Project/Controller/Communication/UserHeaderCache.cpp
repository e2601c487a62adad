#include "Application/Project/Controller/Communication/UserHeaderCache.h"

namespace application {

UserHeaderCache& UserHeaderCache::instance() {
    // A function-local static is made once, under the compiler's lock.
    static UserHeaderCache cache;
    return cache;
}

void UserHeaderCache::addImageCache(const std::string& path,
                                    const platform::graphics::ImagePtr& image) {
    if (path.empty() || !image) return;
    headerCacheDictionary_[path] = image;
}

platform::graphics::ImagePtr UserHeaderCache::getImageCache(const std::string& path) const {
    auto found = headerCacheDictionary_.find(path);
    return found == headerCacheDictionary_.end() ? nullptr : found->second;
}

}  // namespace application
