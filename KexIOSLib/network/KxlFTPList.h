#pragma once
// KxlFTPList: the listing of an FTP folder (a URL ending in "/") or the size of an FTP file.
// startReceive() runs the exchange on a thread of its own and delivers its events to the run
// loop of the calling thread: the size the server gives (resourceSize, -1 when it gives none),
// then the listing's bytes, parsed into entries as they arrive (dictionaries of the platform's
// listing parser: "name", "type", "size", ...). An error ends the listing ("Failed to open
// stream" in the log). waitForFinishingReceiving() turns the loop in 0.5 s slices until the
// listing has ended. Names come as the server sent them, read as UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace KexIOSLib::network {

class KxlFTPList {
  public:
    // Runs a listing of the URL to its end; the size the server gave, -1 when none.
    static std::int64_t sizeOfFileAtURL(const std::string& url);

    explicit KxlFTPList(std::string url);
    ~KxlFTPList();
    KxlFTPList(const KxlFTPList&) = delete;
    KxlFTPList& operator=(const KxlFTPList&) = delete;

    // Nothing while receiving already.
    void startReceive();
    void stopReceive();
    bool isReceiving() const;
    void waitForFinishingReceiving();

    const std::vector<platform::Value>& listEntries() const { return listEntries_; }
    std::int64_t resourceSize() const { return resourceSize_; }
    const std::string& resourceURL() const { return url_; }
    const platform::Bytes& listData() const { return listData_; }

  private:
    struct Shared;
    void received(const platform::Bytes& data);
    void parse();

    std::string url_;
    std::shared_ptr<Shared> shared_;
    std::vector<platform::Value> listEntries_;
    platform::Bytes listData_;
    std::int64_t resourceSize_ = -1;
};

}  // namespace KexIOSLib::network
