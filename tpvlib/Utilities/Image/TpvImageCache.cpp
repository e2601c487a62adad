#include "tpvlib/Utilities/Image/TpvImageCache.h"

#include <algorithm>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/ImageIO.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/Image/TpvImageFetcher.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace tpvlib {

using platform::graphics::ImagePtr;

namespace {

constexpr const char* kInsertSql = "INSERT OR REPLACE INTO images VALUES(?,?,?)";
constexpr const char* kSelectSql = "SELECT image FROM images WHERE url=?";
constexpr const char* kDeleteSql = "DELETE FROM images WHERE url=?;";
constexpr const char* kPurgeSql = "DELETE FROM images where updated_at < ?;";

ImagePtr decodePicture(const platform::Bytes& bytes) {
    if (bytes.empty()) return nullptr;
    return platform::graphics::ImageIO::decode(bytes);
}

}  // namespace

// Passes the fetchers' reports on to the cache while it exists. The fetchers hold their
// delegate strongly, and the cache holds its fetchers: reporting through the cache itself would
// keep a cache with waiting loads alive for ever.
class TpvImageCache::FetcherDelegate : public TpvConnectorDelegate {
  public:
    explicit FetcherDelegate(std::weak_ptr<TpvImageCache> cache) : cache_(std::move(cache)) {}

    void connectStarted(const std::string& url, std::int32_t contentType) override {
        if (auto cache = cache_.lock()) cache->connectStarted(url, contentType);
    }
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override {
        if (auto cache = cache_.lock()) cache->connectDone(data, url, contentType);
    }
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override {
        if (auto cache = cache_.lock()) cache->connectFailed(error, url, contentType);
    }
    void connectCancelled(const std::string& url, std::int32_t contentType) override {
        if (auto cache = cache_.lock()) cache->connectCancelled(url, contentType);
    }

  private:
    std::weak_ptr<TpvImageCache> cache_;
};

std::shared_ptr<TpvImageCache> TpvImageCache::create() {
    std::shared_ptr<TpvImageCache> cache(new TpvImageCache());
    cache->fetcherDelegate_ = std::make_shared<FetcherDelegate>(cache);
    return cache;
}

TpvImageCache::TpvImageCache() = default;

TpvImageCache::~TpvImageCache() {
    // A running load holds itself alive until its exchange ends: stop each one. Their cancel
    // reports find no cache any more and go nowhere.
    auto pending = std::move(pendingDic_);
    pendingDic_.clear();
    for (const auto& [url, fetcher] : pending) {
        if (fetcher->imageBeingLoaded(url)) fetcher->cancelConnection();
    }
}

// ---- Requests ----

void TpvImageCache::fetchImage(const std::string& url,
                               const std::shared_ptr<TpvImageFetcherDelegate>& caller,
                               bool forceNew) {
    if (forceNew) {
        imageDic_.erase(url);
    } else if (ImagePtr image = fetchImageFromCache(url)) {
        if (caller) caller->imageFetchFromeCacheDone(image, url);
        return;
    }
    if (url.empty()) return;

    std::shared_ptr<TpvImageFetcher> fetcher;
    if (auto it = findPending(url); it != pendingDic_.end()) {
        fetcher = it->second;
    } else {
        fetcher = TpvImageFetcher::create(fetcherDelegate_, FETCH_IMAGE_TY);
        pendingDic_.emplace_back(url, fetcher);
    }
    if (caller) callerDic_[url].push_back(Caller{caller, caller.get()});

    if (pendingDic_.size() <= kMaxPendingLoads) fetcher->fetchImage(url, false);
}

void TpvImageCache::fetchPendingImage(const std::string& url) {
    erasePending(url);
    for (std::size_t i = 0; i < pendingDic_.size();) {
        const std::string waitingUrl = pendingDic_[i].first;
        auto callers = callerDic_.find(waitingUrl);
        if (callers == callerDic_.end()) {
            pendingDic_.erase(pendingDic_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Callers that went away without saying so count as gone.
        std::erase_if(callers->second, [](const Caller& c) { return c.ref.expired(); });
        if (callers->second.empty()) {
            callerDic_.erase(callers);
            pendingDic_.erase(pendingDic_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        std::shared_ptr<TpvImageFetcher> fetcher = pendingDic_[i].second;
        if (!fetcher->imageBeingLoaded(waitingUrl)) {
            fetcher->fetchImage(waitingUrl, false);
            return;
        }
        ++i;
    }
}

void TpvImageCache::cancelPendingImageLoadProcess(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        auto it = findPending(url);
        if (it == pendingDic_.end()) continue;
        // Held here: the cancel report removes it from the pending loads.
        std::shared_ptr<TpvImageFetcher> fetcher = it->second;
        fetcher->cancelConnection();
    }
}

void TpvImageCache::cancelPendingImageLoadProcess(
    const std::map<std::string, std::string>& urlDic) {
    std::vector<std::string> urls;
    urls.reserve(urlDic.size());
    for (const auto& entry : urlDic) urls.push_back(entry.second);
    cancelPendingImageLoadProcess(urls);
}

void TpvImageCache::clearCallerFromCache(const std::string& url) {
    if (url.empty()) return;
    callerDic_.erase(url);
    auto it = findPending(url);
    if (it == pendingDic_.end()) return;
    std::shared_ptr<TpvImageFetcher> fetcher = it->second;
    pendingDic_.erase(it);
    // Nobody waits for the picture any more: a load under way is stopped, or its connection
    // would keep it going (and alive) to the end. Its cancel report hands the free place to a
    // waiting load.
    if (fetcher->imageBeingLoaded(url)) fetcher->cancelConnection();
}

void TpvImageCache::removeDelegate(const TpvImageFetcherDelegate* caller, const std::string& url) {
    auto it = callerDic_.find(url);
    if (it == callerDic_.end()) return;
    std::erase_if(it->second, [caller](const Caller& c) { return c.address == caller; });
    if (it->second.empty()) callerDic_.erase(it);
}

// ---- Memory ----

void TpvImageCache::saveImageIntoCache(const std::string& url, ImagePtr image) {
    if (!image) return;
    imageDic_[url] = std::move(image);
}

ImagePtr TpvImageCache::getImage(const std::string& url) const {
    auto it = imageDic_.find(url);
    return it == imageDic_.end() ? nullptr : it->second;
}

void TpvImageCache::clearAllCache() { imageDic_.clear(); }

void TpvImageCache::clearAllCachedImages() { imageDic_.clear(); }

ImagePtr TpvImageCache::fetchImageFromCache(const std::string& url) {
    if (ImagePtr image = getImage(url)) return image;
    ImagePtr image = fetchImageFromDB(url);
    if (image) saveImageIntoCache(url, image);
    return image;
}

void TpvImageCache::didReceiveMemoryWarning() {
    std::vector<std::string> unused;
    for (const auto& [url, image] : imageDic_) {
        if (image.use_count() == 1) unused.push_back(url);
    }
    for (const std::string& url : unused) imageDic_.erase(url);
}

// ---- The table ----

TpvStatement* TpvImageCache::keptStatement(KeptStatement& kept, const char* sql) {
    sqlite3* handle = TpvDBConnection::sharedHandle();
    // A statement of a handle that was closed (or replaced) must go, or it keeps that file
    // open; it is made again on the handle now open.
    if (kept.statement && kept.handle != handle) kept = KeptStatement{};
    if (!kept.statement && handle) {
        kept.statement = TpvDBConnection::statementWithQuery(sql);
        kept.handle = handle;
    }
    return kept.statement ? kept.statement.get() : nullptr;
}

bool TpvImageCache::insertImageIntoDB(const platform::Bytes& data, const std::string& url) {
    TpvStatement* statement = keptStatement(insertStatement_, kInsertSql);
    if (!statement || !statement->isPrepared()) return false;
    statement->bindString(url, 1);
    statement->bindData(data, 2);
    statement->bindDouble(platform::Clock::now(), 3);
    int rc = statement->step();
    statement->reset();
    return rc == TpvStatement::kDone;
}

ImagePtr TpvImageCache::fetchImageFromDB(const std::string& url) {
    TpvStatement* statement = keptStatement(selectStatement_, kSelectSql);
    if (!statement || !statement->isPrepared()) return nullptr;
    statement->bindString(url, 1);
    platform::Bytes bytes;
    if (statement->step() == TpvStatement::kRow) bytes = statement->getData(0);
    statement->reset();
    return decodePicture(bytes);
}

bool TpvImageCache::deleteImageFromDB(const std::string& url) {
    std::unique_ptr<TpvStatement> statement = TpvDBConnection::statementWithQuery(kDeleteSql);
    if (statement) statement->bindString(url, 1);
    if (!statement || statement->step() != TpvStatement::kDone) {
        TPV_LOG("delete image for url: %s failed", url.c_str());
        return false;
    }
    return true;
}

void TpvImageCache::clearAllCachedAndLocalImages() {
    clearAllCachedImages();
    insertStatement_ = KeptStatement{};
    selectStatement_ = KeptStatement{};

    platform::Calendar calendar;
    double cutoff =
        calendar.addingDays(platform::Date{platform::Clock::now()}, -kKeepDays).secondsSince1970;
    std::unique_ptr<TpvStatement> statement = TpvDBConnection::statementWithQuery(kPurgeSql);
    if (statement) statement->bindDouble(cutoff, 1);
    if (!statement || statement->step() != TpvStatement::kDone) TPV_LOG("delete all images");
}

// ---- The fetchers' reports ----

std::vector<std::shared_ptr<TpvImageFetcherDelegate>> TpvImageCache::liveCallers(
    const std::string& url) const {
    std::vector<std::shared_ptr<TpvImageFetcherDelegate>> callers;
    auto it = callerDic_.find(url);
    if (it == callerDic_.end()) return callers;
    for (const Caller& c : it->second) {
        if (auto caller = c.ref.lock()) callers.push_back(std::move(caller));
    }
    return callers;
}

void TpvImageCache::connectStarted(const std::string& url, std::int32_t /*contentType*/) {
    for (const auto& caller : liveCallers(url)) {
        if (caller->implementsImageFetchStarted()) caller->imageFetchStarted(url);
    }
}

void TpvImageCache::connectDone(const platform::Bytes& data, const std::string& url,
                                std::int32_t /*contentType*/) {
    // Held for the length of the report: the callers may call back into the cache.
    std::shared_ptr<TpvImageCache> self = shared_from_this();
    if (ImagePtr image = decodePicture(data)) {
        insertImageIntoDB(data, url);
        for (const auto& caller : liveCallers(url)) caller->imageFetchDone(image, url);
        callerDic_.erase(url);
        saveImageIntoCache(url, image);
    }
    fetchPendingImage(url);
}

void TpvImageCache::connectFailed(const std::optional<platform::URLError>& error,
                                  const std::string& url, std::int32_t /*contentType*/) {
    std::shared_ptr<TpvImageCache> self = shared_from_this();
    fetchPendingImage(url);
    std::vector<std::shared_ptr<TpvImageFetcherDelegate>> callers = liveCallers(url);
    callerDic_.erase(url);
    for (const auto& caller : callers) {
        if (caller->implementsImageFetchFailed()) caller->imageFetchFailed(error, url);
    }
}

void TpvImageCache::connectCancelled(const std::string& url, std::int32_t /*contentType*/) {
    // A fetcher cancelled before its turn reports no URL: it keeps waiting.
    if (url.empty()) return;
    // The fetcher has stopped already: forget it with its callers.
    callerDic_.erase(url);
    erasePending(url);
    // The cancelled load's place goes to a waiting one, so that loads still waiting (another
    // screen's) do not stall when every running load was cancelled.
    fetchPendingImage(url);
}

// ---- Bookkeeping ----

std::vector<std::pair<std::string, std::shared_ptr<TpvImageFetcher>>>::iterator
TpvImageCache::findPending(const std::string& url) {
    return std::find_if(pendingDic_.begin(), pendingDic_.end(),
                        [&url](const auto& entry) { return entry.first == url; });
}

void TpvImageCache::erasePending(const std::string& url) {
    if (auto it = findPending(url); it != pendingDic_.end()) pendingDic_.erase(it);
}

std::vector<std::string> TpvImageCache::pendingUrls() const {
    std::vector<std::string> urls;
    urls.reserve(pendingDic_.size());
    for (const auto& entry : pendingDic_) urls.push_back(entry.first);
    return urls;
}

std::shared_ptr<TpvImageFetcher> TpvImageCache::pendingFetcher(const std::string& url) const {
    for (const auto& entry : pendingDic_) {
        if (entry.first == url) return entry.second;
    }
    return nullptr;
}

std::size_t TpvImageCache::callerCount(const std::string& url) const {
    auto it = callerDic_.find(url);
    return it == callerDic_.end() ? 0 : it->second.size();
}

bool TpvImageCache::hasCallerList(const std::string& url) const { return callerDic_.contains(url); }

}  // namespace tpvlib
