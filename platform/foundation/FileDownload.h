#pragma once
// FileDownload: an HTTP download straight into a file, resumable. Bytes arrive in a temporary
// file beside the destination; a later download with the same temporary file asks only for
// what is missing (a Range request) and appends, or starts over when the server sends the
// whole file again. Only when the exchange ends with the whole body is the temporary file moved
// to the destination, so the destination never holds part of a file.
//
// Runs on the run loop of the thread that starts it and reports there, once, to its delegate:
// requestFinished after the file is in place, or requestFailed (network failure, a status other
// than 200 or 206, a file that cannot be written, a file that grows past maximumBytes, an
// exchange that passes its deadline). The delegate is not owned; a download keeps
// itself alive until its report or cancel(). A failed download leaves the temporary file for
// the next attempt, except after a refused range, when it is removed so the next one starts
// over.
//
// A download started for a temporary file that a running download on the same thread is
// already writing joins that one instead of writing the file a second time: start() returns the
// running download and its report reaches every delegate (and cancel() stops it for all).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/ByteCaps.h"

namespace platform {

class FileDownload;

class FileDownloadDelegate {
  public:
    virtual ~FileDownloadDelegate() = default;
    virtual void requestFinished(FileDownload& download) = 0;
    virtual void requestFailed(FileDownload& download, const std::string& reason) = 0;
};

class FileDownload : public std::enable_shared_from_this<FileDownload> {
  public:
    static std::shared_ptr<FileDownload> start(std::string url, std::filesystem::path destination,
                                               std::filesystem::path temporaryPath,
                                               std::weak_ptr<FileDownloadDelegate> delegate,
                                               double timeoutInterval = 30,
                                               std::int64_t maximumBytes = caps::kPackageBytes,
                                               double deadline = caps::kPackageDeadline);
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Stops for good: nothing is reported; the temporary file stays for a later resume.
    void cancel();

    const std::string& url() const;
    const std::filesystem::path& destination() const;
    const std::filesystem::path& temporaryPath() const;
    // The reply's status (0 before one arrived).
    int statusCode() const;
    // Bytes in the temporary file so far, those of an earlier attempt included.
    std::uint64_t bytesInFile() const;
    // Whether this attempt continued an earlier one.
    bool resumed() const;
    bool isRunning() const;

  private:
    FileDownload();
    struct Impl;
    class Listener;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
