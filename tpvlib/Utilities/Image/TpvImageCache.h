#pragma once
// TpvImageCache: where every picture shown by URL comes from. A request is answered from
// memory, then from the `images` table of the application's database, and otherwise by loading
// the URL with a TpvImageFetcher; the picture then goes to every caller waiting for that URL.
// Downloaded bytes are kept in the table, so pictures survive restarts; the terminate clean-up
// deletes rows stored more than 30 days ago, however often they were shown since.
//
// Loads: one fetcher per URL. At most six URLs are pending (waiting and loading counted
// together, the new one included) when a request starts its load; beyond that the load waits,
// and each load that ends starts the next waiting one. Callers asking for a URL that is
// already pending join its list and are all told when it ends.
//
// Outcomes: bytes that decode as a picture are stored in the table with the current time, sent
// to the callers (imageFetchDone, in the order they asked) and kept in memory. Bytes that do
// not decode are neither stored nor reported, and their callers stay registered. A failed load
// reports imageFetchFailed. A cancelled load forgets its callers.
//
// A cache that goes away stops the loads it has running.
//
// Memory is trimmed only on a memory warning (pictures that no view holds any more) and by
// the terminate clean-up (all of it).
//
// Callers are not kept alive: the cache holds them weakly and skips any that went away; a
// caller going away should still call clearCallerFromCache or removeDelegate for its URLs.
// Values reach the database only as bound statement parameters. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

struct sqlite3;

namespace tpvlib {

class TpvImageFetcher;
class TpvImageFetcherDelegate;
class TpvStatement;

class TpvImageCache : public TpvConnectorDelegate,
                      public std::enable_shared_from_this<TpvImageCache> {
  public:
    // Concurrent loads started by requests.
    static constexpr std::size_t kMaxPendingLoads = 6;
    // Rows older than this many calendar days go at the terminate clean-up.
    static constexpr int kKeepDays = 30;

    static std::shared_ptr<TpvImageCache> create();
    TpvImageCache(const TpvImageCache&) = delete;
    TpvImageCache& operator=(const TpvImageCache&) = delete;
    ~TpvImageCache() override;

    // The one request: with forceNew the memory copy is dropped and the URL loaded again (the
    // table row stays until the new bytes replace it); otherwise a picture in memory or in the
    // table is reported at once with imageFetchFromeCacheDone. An empty URL loads nothing.
    void fetchImage(const std::string& url, const std::shared_ptr<TpvImageFetcherDelegate>& caller,
                    bool forceNew);
    // After the load of url ended: drops url from the pending loads and starts the next
    // waiting one with callers, if any.
    void fetchPendingImage(const std::string& url);
    // Cancels the pending load of each URL (a waiting one keeps waiting).
    void cancelPendingImageLoadProcess(const std::vector<std::string>& urls);
    // The same for a screen's URL dictionary: its values are the URLs.
    void cancelPendingImageLoadProcess(const std::map<std::string, std::string>& urlDic);
    // Forgets the URL's callers and its pending load, stopping the load when it runs (the
    // free place goes to a waiting one); nothing for an empty URL.
    void clearCallerFromCache(const std::string& url);
    // Removes every entry of caller from the URL's list (the list goes when it is empty).
    // Takes the bare address so that a caller can call it from its destructor.
    void removeDelegate(const TpvImageFetcherDelegate* caller, const std::string& url);

    // Memory only.
    void saveImageIntoCache(const std::string& url, platform::graphics::ImagePtr image);
    platform::graphics::ImagePtr getImage(const std::string& url) const;
    void clearAllCache();
    void clearAllCachedImages();
    // Memory, else the table (then kept in memory too); nullptr when neither has it.
    platform::graphics::ImagePtr fetchImageFromCache(const std::string& url);

    // The table: store bytes under url with the current time (true when stored); read and
    // decode the stored bytes (nullptr when absent or not a picture); delete the row (true
    // when the delete ran to its end, else logged).
    bool insertImageIntoDB(const platform::Bytes& data, const std::string& url);
    platform::graphics::ImagePtr fetchImageFromDB(const std::string& url);
    bool deleteImageFromDB(const std::string& url);

    // The terminate clean-up: empties memory and deletes the rows stored before the moment
    // 30 calendar days before now. Also lets go of the kept statements, so that the database
    // can close at once after it.
    void clearAllCachedAndLocalImages();
    // Drops from memory every picture nothing but the cache holds; pictures views still show
    // stay.
    void didReceiveMemoryWarning();

    // The fetchers' reports.
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;

    // What is going on, for the screens' diagnostics and the tests.
    std::vector<std::string> pendingUrls() const;
    std::shared_ptr<TpvImageFetcher> pendingFetcher(const std::string& url) const;
    // Entries in the URL's caller list (a caller may be in it twice); 0 when there is none.
    std::size_t callerCount(const std::string& url) const;
    bool hasCallerList(const std::string& url) const;
    std::size_t imageCount() const { return imageDic_.size(); }

  private:
    class FetcherDelegate;
    struct Caller {
        std::weak_ptr<TpvImageFetcherDelegate> ref;
        const TpvImageFetcherDelegate* address = nullptr;
    };
    using CallerList = std::vector<Caller>;
    // A statement kept for the run, with the handle it was prepared on.
    struct KeptStatement {
        std::unique_ptr<TpvStatement> statement;
        sqlite3* handle = nullptr;
    };

    TpvImageCache();
    std::vector<std::shared_ptr<TpvImageFetcherDelegate>> liveCallers(const std::string& url) const;
    std::vector<std::pair<std::string, std::shared_ptr<TpvImageFetcher>>>::iterator findPending(
        const std::string& url);
    void erasePending(const std::string& url);
    TpvStatement* keptStatement(KeptStatement& kept, const char* sql);

    std::unordered_map<std::string, platform::graphics::ImagePtr> imageDic_;
    std::unordered_map<std::string, CallerList> callerDic_;
    // In the order the URLs were first asked for: the order waiting loads start in.
    std::vector<std::pair<std::string, std::shared_ptr<TpvImageFetcher>>> pendingDic_;
    // Every fetcher reports to the cache through this, which does not keep the cache alive.
    std::shared_ptr<FetcherDelegate> fetcherDelegate_;
    KeptStatement insertStatement_;
    KeptStatement selectStatement_;
};

}  // namespace tpvlib
