#pragma once
// TpvImageFetcher: the connector that loads one picture for the image cache. It is an ordinary
// TpvConnector (the cache is its delegate, its content type FETCH_IMAGE_TY) that also remembers
// which URLs it was handed, so the cache can tell a load that is waiting for its turn from one
// that has started.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tpvlib/Network/TpvConnector.h"

namespace tpvlib {

class TpvConnectorDelegate;

// The content type of the image cache's loads; screens use 0 to 74.
inline constexpr std::int32_t FETCH_IMAGE_TY = 1111;

class TpvImageFetcher : public TpvConnector {
  public:
    static std::shared_ptr<TpvImageFetcher> create(std::shared_ptr<TpvConnectorDelegate> delegate,
                                                   std::int32_t interactionContentType);
    // Public for make_shared; use create().
    TpvImageFetcher(std::shared_ptr<TpvConnectorDelegate> delegate,
                    std::int32_t interactionContentType);

    // Records url and starts an asynchronous GET of it; nothing for an empty URL.
    void fetchImage(const std::string& url, bool showAlertMsg);
    // Whether url was handed to this fetcher (its load has started).
    bool imageBeingLoaded(const std::string& url) const;
    // Kept for callers of the fetcher's interface; a load is stopped with cancelConnection.
    void cancelFetchImage(const std::string& url);

    const std::map<std::string, std::string>& urlDic() const { return urlDic_; }

  private:
    std::map<std::string, std::string> urlDic_;
};

}  // namespace tpvlib
