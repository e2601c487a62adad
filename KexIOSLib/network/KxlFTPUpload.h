#pragma once
// KxlFTPUpload: stores a local file on an FTP server, blocking the caller: the transfer runs on
// a thread of its own while the calling thread's run loop turns in 0.5 s slices. A missing
// local file fails at once ("File does not exist at '<path>'" in the log) without a
// connection. An upload destroyed while sending is stopped and counts as failed.

#include <atomic>
#include <memory>
#include <string>

namespace KexIOSLib::network {

class KxlFTPUpload {
  public:
    static bool uploadFile(const std::string& localFile, const std::string& remoteFile);
    // The remote file is the folder plus the local file's name.
    static bool uploadFileToRemoteDir(const std::string& localFile, const std::string& remoteDir);

    KxlFTPUpload(std::string localFile, std::string remoteFile);
    static std::unique_ptr<KxlFTPUpload> initWithLocalFileRemoteDir(const std::string& localFile,
                                                                    const std::string& remoteDir);
    ~KxlFTPUpload();
    KxlFTPUpload(const KxlFTPUpload&) = delete;
    KxlFTPUpload& operator=(const KxlFTPUpload&) = delete;

    bool uploadSynchronizedly();
    bool isSending() const { return sending_; }
    const std::string& remoteFile() const { return remoteFile_; }

  private:
    std::string localFile_;
    std::string remoteFile_;
    std::atomic<bool> sending_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace KexIOSLib::network
