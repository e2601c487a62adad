#include "platform/foundation/FileDownload.h"

#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// Downloads under way on this thread's run loop, by temporary file: two writers of one file
// would interleave their bytes, so a second request for it joins the first.
thread_local std::map<fs::path, std::weak_ptr<FileDownload>> tRunning;
}  // namespace

struct FileDownload::Impl {
    std::string url;
    fs::path destination;
    fs::path temporary;
    std::vector<std::weak_ptr<FileDownloadDelegate>> delegates;
    std::shared_ptr<URLConnection> connection;
    std::ofstream out;
    std::uint64_t offset = 0;  // bytes already in the temporary file when we asked
    std::uint64_t written = 0;
    int status = 0;
    bool resumed = false;
    bool writing = false;
    bool writeFailed = false;
    bool finished = false;
};

class FileDownload::Listener : public URLConnectionDelegate {
  public:
    explicit Listener(std::shared_ptr<FileDownload> owner) : owner_(std::move(owner)) {}

    void didReceiveResponse(URLConnection&, const HTTPURLResponse& response) override {
        Impl& d = *owner_->impl_;
        d.status = response.statusCode();
        std::ios::openmode mode = std::ios::binary | std::ios::out;
        if (d.status == 206 && d.offset > 0) {
            d.resumed = true;
            mode |= std::ios::app;
        } else if (d.status == 200) {
            d.offset = 0;  // the whole file again: start over
            mode |= std::ios::trunc;
        } else {
            return;  // not a body worth keeping
        }
        std::error_code ec;
        createPrivateFolders(d.temporary.parent_path(), ec);
        preparePrivateFile(d.temporary);
        d.out.open(d.temporary, mode);
        d.writing = d.out.is_open();
        d.writeFailed = !d.writing;
    }

    void didReceiveData(URLConnection&, const Bytes& data) override {
        Impl& d = *owner_->impl_;
        if (!d.writing) return;
        d.out.write(reinterpret_cast<const char*>(data.data()),
                    static_cast<std::streamsize>(data.size()));
        if (!d.out) {
            d.writeFailed = true;
            d.writing = false;
        } else {
            d.written += data.size();
        }
    }

    void didFinishLoading(URLConnection&) override {
        Impl& d = *owner_->impl_;
        if (d.out.is_open()) d.out.close();
        if (d.status == 416) {
            std::error_code ec;
            fs::remove(d.temporary, ec);
            return report("the server refused the range; the next attempt starts over");
        }
        if (d.status != 200 && d.status != 206)
            return report("HTTP status " + std::to_string(d.status));
        if (d.writeFailed) return report("the file could not be written");
        std::error_code ec;
        createPrivateFolders(d.destination.parent_path(), ec);
        fs::rename(d.temporary, d.destination, ec);
        if (ec) return report("the file could not be moved into place: " + ec.message());
        report({});
    }

    void didFailWithError(URLConnection&, const URLError& error) override {
        Impl& d = *owner_->impl_;
        if (d.out.is_open()) d.out.close();
        if (error.code == URLError::kDataLengthExceedsMaximum) {
            // Nothing of a file past its cap is kept: the next attempt starts over.
            std::error_code ec;
            fs::remove(d.temporary, ec);
        }
        report(error.description.empty() ? URLError::descriptionForCode(error.code)
                                         : error.description);
    }

  private:
    void report(const std::string& failure) {
        std::shared_ptr<FileDownload> owner = std::move(owner_);
        Impl& d = *owner->impl_;
        d.finished = true;
        d.connection.reset();
        tRunning.erase(d.temporary);
        for (const auto& weak : std::vector(d.delegates)) {
            std::shared_ptr<FileDownloadDelegate> delegate = weak.lock();
            if (!delegate) continue;
            if (failure.empty())
                delegate->requestFinished(*owner);
            else
                delegate->requestFailed(*owner, failure);
        }
    }

    std::shared_ptr<FileDownload> owner_;
};

FileDownload::FileDownload() : impl_(std::make_unique<Impl>()) {}
FileDownload::~FileDownload() = default;

std::shared_ptr<FileDownload> FileDownload::start(std::string url, fs::path destination,
                                                  fs::path temporaryPath,
                                                  std::weak_ptr<FileDownloadDelegate> delegate,
                                                  double timeoutInterval,
                                                  std::int64_t maximumBytes, double deadline) {
    auto running = tRunning.find(temporaryPath);
    if (running != tRunning.end()) {
        std::shared_ptr<FileDownload> current = running->second.lock();
        if (current && current->isRunning() && current->impl_->destination == destination) {
            current->impl_->delegates.push_back(std::move(delegate));
            return current;
        }
    }
    std::shared_ptr<FileDownload> download(new FileDownload());
    Impl& d = *download->impl_;
    d.url = std::move(url);
    d.destination = std::move(destination);
    d.temporary = std::move(temporaryPath);
    d.delegates.push_back(std::move(delegate));
    tRunning[d.temporary] = download;
    std::error_code ec;
    std::uintmax_t existing = fs::file_size(d.temporary, ec);
    d.offset = ec ? 0 : existing;

    URLRequest request(d.url, timeoutInterval);
    if (d.offset > 0) request.setValue("bytes=" + std::to_string(d.offset) + "-", "Range");
    // The cap is the whole file's: what an earlier attempt wrote counts. (A server that sends
    // the whole file again instead of the range gets the part's room only; that attempt then
    // fails and the next one, with the part removed, starts over.)
    const std::int64_t room = maximumBytes - static_cast<std::int64_t>(d.offset);
    request.setMaximumBodyBytes(room > 0 ? room : 1);
    request.setExchangeDeadline(deadline);
    d.connection = URLConnection::create(std::move(request), std::make_shared<Listener>(download));
    d.connection->start();
    return download;
}

void FileDownload::cancel() {
    if (impl_->connection) tRunning.erase(impl_->temporary);
    if (impl_->connection) impl_->connection->cancel();
    impl_->connection.reset();
    if (impl_->out.is_open()) impl_->out.close();
    impl_->finished = true;
}

const std::string& FileDownload::url() const { return impl_->url; }
const fs::path& FileDownload::destination() const { return impl_->destination; }
const fs::path& FileDownload::temporaryPath() const { return impl_->temporary; }
int FileDownload::statusCode() const { return impl_->status; }
std::uint64_t FileDownload::bytesInFile() const { return impl_->offset + impl_->written; }
bool FileDownload::resumed() const { return impl_->resumed; }
bool FileDownload::isRunning() const { return impl_->connection && !impl_->finished; }

}  // namespace platform
