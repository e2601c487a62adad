#pragma once
// TpvImageFetcherDelegate: what a view or cell implements to receive pictures by URL from the
// shared image cache (TpvImageCache). Every report names the URL asked for, so one caller can
// wait for several pictures at once.
//
// imageFetchFromeCacheDone arrives at once, inside the request, when the picture was already in
// memory or in the database; imageFetchDone arrives later, on the main run loop, when a load
// ended with bytes that are a picture. imageFetchStarted and imageFetchFailed are optional: the
// cache sends them only to callers that say they implement them.
//
// The cache does not keep its callers alive. A caller that goes away while it waits should
// tell the cache (TpvImageCache::clearCallerFromCache or removeDelegate); one that does not is
// simply skipped.

#include <optional>
#include <string>

#include "platform/foundation/URLError.h"
#include "platform/graphics/Image.h"

namespace tpvlib {

class TpvImageFetcherDelegate {
  public:
    virtual ~TpvImageFetcherDelegate() = default;

    // A load of url finished and its bytes decoded as a picture.
    virtual void imageFetchDone(const platform::graphics::ImagePtr& image,
                                const std::string& url) = 0;
    // The picture was found in memory or in the database.
    virtual void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                          const std::string& url) = 0;

    // The load of url started (and again when url is asked for while it loads).
    virtual bool implementsImageFetchStarted() const { return false; }
    virtual void imageFetchStarted(const std::string& url) { (void)url; }
    // The load failed: the platform's error for a network failure, no error for any other
    // unsuccessful reply.
    virtual bool implementsImageFetchFailed() const { return false; }
    virtual void imageFetchFailed(const std::optional<platform::URLError>& error,
                                  const std::string& url) {
        (void)error, (void)url;
    }
};

}  // namespace tpvlib
