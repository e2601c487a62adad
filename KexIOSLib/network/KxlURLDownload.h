#pragma once
// KxlURLDownload: a file download that blocks its caller: the body is written to the local file
// as it arrives (replacing the file), while the calling thread's run loop turns in 0.5 s slices.
// Each piece and the end post "KxlNOTIFICATION_NETWORK" with the download as sender, for
// progress displays. A failure gives false with the error (domain "TrelNetwork" code 2 when the
// request cannot be made); the local file may then be incomplete.
//
// initWithURL:dir: names the file by the URL's last path component (escapes decoded); a URL
// whose last component is empty, ".", "..", holds an escaped "/" or a malformed escape names no
// file in the folder and fails with code 2 rather than writing outside it.
//
// The synchronous form runs the exchange on the calling thread's loop; the asynchronous form on
// an operation queue of its own (writes and notifications happen there) while the caller waits.

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib::network {

inline constexpr const char* kNetworkNotification = "KxlNOTIFICATION_NETWORK";

class KxlURLDownload {
  public:
    static std::unique_ptr<KxlURLDownload> initWithURL(const std::string& url,
                                                       const std::string& dir);
    KxlURLDownload(std::string url, std::string localFile);
    ~KxlURLDownload();
    KxlURLDownload(const KxlURLDownload&) = delete;
    KxlURLDownload& operator=(const KxlURLDownload&) = delete;

    bool downloadSynchronizedlly();
    bool downloadAsynchronizedlly();

    std::optional<platform::URLError> error() const;
    const std::string& localfile() const { return localFile_; }
    std::int64_t remoteFileSize() const { return remoteFileSize_; }
    std::int64_t receivedDataLength() const { return receivedDataLength_; }
    bool finished() const { return finished_; }
    std::int64_t fileSizeInKB() const { return remoteFileSize_ / 1024; }
    std::int64_t downloadedLengthInKB() const { return receivedDataLength_ / 1024; }
    // Percent of the expected size; 0 while the size is 0.
    float downloadProgress() const;

  private:
    class Listener;
    bool checkRequest();
    platform::URLRequest request() const;
    bool openOutput();
    void received(const platform::Bytes& data);
    void stopWithError(std::optional<platform::URLError> error);
    void waitWhileOpen();

    std::string url_;
    std::string localFile_;
    std::ofstream output_;
    std::atomic<bool> outputOpen_{false};
    mutable std::mutex lock_;
    std::optional<platform::URLError> error_;
    std::atomic<std::int64_t> remoteFileSize_{0};
    std::atomic<std::int64_t> receivedDataLength_{0};
    std::atomic<bool> finished_{false};
    std::shared_ptr<Listener> listener_;
};

}  // namespace KexIOSLib::network
