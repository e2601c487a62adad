#pragma once
// FTPHelper: the shared helper that downloads one remote file into the local download folder
// (Documents/download) over an FTP stream on the run loop of the thread that starts it, for the
// pages that show zip packages.
//
// download(path) fetches "<urlString>/<path, percent-escaped>" and keeps it in the download
// folder under the last component of that address, decoded, which must be one plain file name
// ("", ".", "..", names holding "/", "\" or NUL are refused). The bytes go to a temporary file
// beside it, and the file appears under its name only when whole: the end of the stream after
// every announced byte (or, with no size announced, the end of the stream) finishes it; a
// stream that breaks or ends short fails and leaves nothing behind.
//
// Each download reports to the delegate set when it started (held until its end), however many
// run at once: progressAtPercent after each bytes-available event when the size is known, then
// exactly one of downloadFinished or dataDownloadFailed (with a text saying why). Everything
// that stops a started download, a start that cannot go ahead included, ends in
// dataDownloadFailed, delivered on the run loop after the call returns. A server that stays
// silent for kIdleTimeout seconds (platform::Clock) fails the download.
//
// Diagnostic lines go to the platform log. Main thread (or one thread with a run loop).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace training {

class FTPHelperDelegate {
  public:
    virtual ~FTPHelperDelegate() = default;
    virtual void downloadFinished() {}
    // bytes written / announced size, 0 to 1.
    virtual void progressAtPercent(float) {}
    virtual void dataDownloadFailed(const std::string&) {}
};

class FTPHelper {
  public:
    static constexpr double kIdleTimeout = 60;
    static constexpr std::size_t kBufferSize = 32768;

    static FTPHelper& sharedInstance();
    // fetch(path) on the shared helper.
    static void download(const std::string& path);

    // Settings of the next transfer; they stay until overwritten. Empty texts count as set;
    // an empty user name logs in anonymously.
    std::optional<std::string> urlString;
    std::optional<std::string> uname;
    std::optional<std::string> pword;
    // Set by every download start to the download folder + the path; nothing reads it.
    std::optional<std::string> filePath;
    std::shared_ptr<FTPHelperDelegate> delegate;
    bool isBusy = false;

    void fetch(const std::string& path);

    // One non-empty name that is not "." or "..", without "/", "\" or NUL.
    static bool isPlainFileName(std::string_view name);
    // Where a download of that local file gathers its bytes.
    static std::string temporaryPath(const std::string& localPath);

    FTPHelper(const FTPHelper&) = delete;
    FTPHelper& operator=(const FTPHelper&) = delete;

  private:
    FTPHelper() = default;
    struct Transfer;
};

}  // namespace training
