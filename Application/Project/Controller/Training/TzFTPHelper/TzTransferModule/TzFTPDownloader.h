#pragma once
// TzFTPDownloader: copies one remote file (the item's srcURL, an ftp:// address) to a local
// file (the path of its destURL), continuing a partial download where it stands, on a worker
// thread of its own ("DownloadQueue") whose run loop carries the FTP stream's events.
//
// The bytes go to a temporary file beside the destination (temporaryPath) and the destination
// appears only when the file is whole: when the size the server announced is reached, or, when
// it announced none, at the end of the stream (the item's fileSize, a placeholder perhaps,
// then becomes what arrived). A stream that ends short of the announced size fails (309).
// A new start asks the server for the bytes from the local size on (the temporary file's, or a
// finished destination's) and appends them.
//
// States and reports as the module's states say: start -> Downloading (reported at once);
// pause -> Paused, the stream detached from the worker's loop with its connection kept, and the
// worker kept alive so that resume() goes on where it stood; resume -> Downloading; stop ->
// Stopped with error 302; a failure -> Failed with its error (301 stream, 303 read, 307 local
// write, 309 no more bytes, -1103 past the byte cap). After Stopped or Failed the local files
// are gone (plain files only; nothing else at those paths is ever removed) and finishedSize is
// 0. Every report is queued to the main thread and keeps the downloader alive until it has
// run; progress is reported each time 0.6 % of fileSize has arrived since the last report.
//
// start(), pause(), resume() and stop() are called on one thread (the main thread in the app)
// and set the item's new state before they return, so the caller reads it at once (a row's
// button reads "Resume" right after Pause); the stream follows on the worker. A server that
// sends nothing for kIdleTimeout seconds (platform::Clock) fails the download (301), so a
// transfer never stays Downloading for ever. The worker ends with
// its transfer (finished, failed, stopped), with the next start, or with the downloader, which
// then leaves a partial temporary file for a later start to continue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace training {

class TzFTPDownloader final : public TzFTPTransfer {
  public:
    static constexpr const char* kQueueLabel = "DownloadQueue";
    // What one bytes-available event takes from the stream at most; the stream tells again
    // while more waits.
    static constexpr std::size_t kReadSize = 32768;
    static constexpr float kProgressStep = 0.006f;
    static constexpr double kIdleTimeout = 60;

    static std::shared_ptr<TzFTPDownloader> create();
    ~TzFTPDownloader() override;

    // False only when no read stream could be made for the source URL (nothing reported).
    bool start() override;
    bool pause() override;
    bool resume() override;
    bool stop() override;

    // The most bytes one file may have (platform::caps::kPackageBytes): a size announced
    // above it, or bytes received past it (the partial file counted), fail the download with
    // error platform::URLError::kDataLengthExceedsMaximum. Test control: another cap, read
    // when a download starts.
    static void setMaximumBytesForTesting(std::int64_t bytes);

    // Size of a local file; 0 when it cannot be read.
    static std::uint64_t fileSizeAtPath(const std::string& path);
    static TzFTPError errorWithCode(int code, const std::optional<std::string>& msg);
    // Trimmed text as an FTP URL: "ftp://" added when it has no "://"; nothing when empty or
    // of another scheme.
    static std::optional<std::string> smartURLForString(const std::string& text);
    // Where the bytes of the destination gather until it is whole.
    static std::string temporaryPath(const std::string& destinationPath);

  private:
    TzFTPDownloader();
    struct Run;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace training
