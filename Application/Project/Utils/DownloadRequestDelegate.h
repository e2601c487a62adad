#pragma once
// DownloadRequestDelegate: told on the main thread when a file download started through
// CommonMethod::loadImageWithURL has ended. Delegates are not owned by the download.

#include <string>

namespace application {

class DownloadRequestDelegate {
  public:
    virtual ~DownloadRequestDelegate() = default;
    // The file is complete at its local path.
    virtual void requestFinished(const std::string& localPath) = 0;
    // The download failed or was refused; a partial file is kept for the next attempt.
    virtual void requestFailed(const std::string& /*localPath*/) {}
};

}  // namespace application
