#pragma once
// FTPHelper: the shared helper that moves files over FTP for the run loop of the thread that
// starts a transfer: the download of one remote file into the local download folder
// (Documents/download), for the pages that show zip packages; the listing of a remote folder;
// the upload of a local file and of bytes under a file name into the folder urlString names.
// Transfers need uname, pword and urlString set (empty texts count as set).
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
// list() reads the folder's listing (urlString should end in "/") entry by entry, each entry a
// dictionary of the platform's listing parser ("name", "type", "size", "mode", "owner",
// "group", "modDate", "link"); it ends in receivedListing with every entry, or in listingFailed
// (a stream error, a silent server, data that is no listing).
//
// put() and updateByData() store the bytes as urlString + "/" + the file name, which must be a
// plain file name; the bytes move on a thread of their own and the outcome comes back on the
// starting thread's run loop: dataUploadFinished with the bytes sent once the server has the
// whole file, or dataUploadFailed with a text saying why (a stream error as
// "CFReadStreamGetError returned (domain, code)\n", a source that cannot be read, a refused
// start).
//
// Each transfer carries one stream record (MyStreamInfoCreate, MyStreamInfoDestroy) handed to
// its stream callback (MyDownloadCallBack, MyDirectoryListingCallBack, MyUploadCallBack); the
// bodies MySimpleDownload, MySimpleDirectoryListing, MySimpleUpload and MySimpleUploadByData
// start them. An upload's bytes go out in one exchange on a thread of its own (there is no
// write stream to register a client with); its end or failure reaches MyUploadCallBack on the
// starting thread's run loop.
//
// Diagnostic lines go to the platform log. Main thread (or one thread with a run loop).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/Value.h"

namespace training {

// Every operation is optional: a delegate hears what it overrides.
class FTPHelperDelegate {
  public:
    virtual ~FTPHelperDelegate() = default;
    virtual void receivedListing(const std::vector<platform::Value>&) {}
    virtual void downloadFinished() {}
    // The bytes sent.
    virtual void dataUploadFinished(float) {}
    // bytes written / announced size, 0 to 1.
    virtual void progressAtPercent(float) {}
    virtual void listingFailed() {}
    virtual void dataDownloadFailed(const std::string&) {}
    virtual void dataUploadFailed(const std::string&) {}
    // Never sent.
    virtual void credentialsMissing() {}
};

class FTPHelper {
  public:
    static constexpr double kIdleTimeout = 60;
    static constexpr std::size_t kBufferSize = 32768;

    static FTPHelper& sharedInstance();
    // fetch(path) on the shared helper.
    static void download(const std::string& path);
    // urlString = address, then list(), on the shared helper.
    static void list(const std::string& address);
    // put(fileURL) on the shared helper.
    static void upload(const std::string& fileURL);
    // updateByData(data, fileName) on the shared helper.
    static void uploadByData(const platform::Bytes& data, const std::string& fileName);
    // One line of a listing entry, ls style: mode, owner, group, size, date and time, name,
    // " -> " and the link's target; each part only when the entry has it.
    static std::string textForDirectoryListing(const platform::Value& entry);

    // Settings of the next transfer; they stay until overwritten. Empty texts count as set;
    // an empty user name logs in anonymously.
    std::optional<std::string> urlString;
    std::optional<std::string> uname;
    std::optional<std::string> pword;
    // Set by every download start to the download folder + the path; nothing reads it.
    std::optional<std::string> filePath;
    // The entries of the listing last started, as they arrive.
    std::vector<platform::Value> fileListings;
    std::shared_ptr<FTPHelperDelegate> delegate;
    bool isBusy = false;
    // The most bytes one download may bring (platform/foundation/ByteCaps.h): a file announced
    // larger, or one that keeps coming past it, fails with the URL system's text for
    // kDataLengthExceedsMaximum and leaves nothing behind. Read when a download starts.
    std::int64_t maximumBytes = platform::caps::kPackageBytes;

    void fetch(const std::string& path);
    void list();
    // The local file of a file:// URL.
    void put(const std::string& fileURL);
    void updateByData(const platform::Bytes& data, const std::string& fileName);

    // One non-empty name that is not "." or "..", without "/", "\" or NUL.
    static bool isPlainFileName(std::string_view name);
    // Where a download of that local file gathers its bytes.
    static std::string temporaryPath(const std::string& localPath);

    FTPHelper(const FTPHelper&) = delete;
    FTPHelper& operator=(const FTPHelper&) = delete;

  private:
    FTPHelper() = default;
};

}  // namespace training
