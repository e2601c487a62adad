#pragma once
// UserHeaderCache: the process-wide cache of members' pictures in memory, by the path of the
// picture's file, so that a picture read once is not read from disk again. Entries stay for
// the life of the process. Made once, on first use, under a lock; the cache itself is used on
// the main thread only.

#include <map>
#include <string>

#include "platform/graphics/Image.h"

namespace application {

class UserHeaderCache {
  public:
    static UserHeaderCache& instance();

    void addImageCache(const std::string& path, const platform::graphics::ImagePtr& image);
    // The picture kept for the path, or null.
    platform::graphics::ImagePtr getImageCache(const std::string& path) const;
    std::size_t size() const { return headerCacheDictionary_.size(); }
    // Forgets every picture, as at start (tests).
    void resetForTesting() { initData(); }

    UserHeaderCache(const UserHeaderCache&) = delete;
    UserHeaderCache& operator=(const UserHeaderCache&) = delete;

  private:
    UserHeaderCache() { initData(); }
    void initData() { headerCacheDictionary_.clear(); }

    std::map<std::string, platform::graphics::ImagePtr> headerCacheDictionary_;
};

}  // namespace application
