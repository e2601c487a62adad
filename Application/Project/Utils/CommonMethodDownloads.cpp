// CommonMethod: local picture names and the resumable picture download.

#include <fstream>
#include <map>
#include <system_error>

#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/DownloadRequestDelegate.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/security/Digest.h"

namespace fs = std::filesystem;

namespace application {
namespace {

// Longest file name most file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kKeptNameBytes = 200;

std::string flattened(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/' || c == ':' || c == '.' || c == '\0') c = '_';
    }
    return out;
}

// One running download per local file; callers asking for the same file join it.
class Download : public platform::URLConnectionDelegate,
                 public std::enable_shared_from_this<Download> {
  public:
    Download(std::string path) : path_(std::move(path)), tmp_(path_ + ".tmp") {}

    static std::map<std::string, std::shared_ptr<Download>>& running() {
        static auto* m = new std::map<std::string, std::shared_ptr<Download>>();
        return *m;
    }

    void addDelegate(std::weak_ptr<DownloadRequestDelegate> d) {
        delegates_.push_back(std::move(d));
    }

    void start(const std::string& url) {
        std::error_code ec;
        fs::create_directories(fs::path(path_).parent_path(), ec);
        platform::URLRequest request(platform::strings::percentEscape(url));
        auto size = fs::file_size(tmp_, ec);
        if (!ec && size > 0) {
            resumeFrom_ = size;
            request.setValue("bytes=" + std::to_string(size) + "-", "Range");
        }
        connection_ = platform::URLConnection::create(std::move(request), shared_from_this());
        connection_->start();
    }

    void didReceiveResponse(platform::URLConnection&,
                            const platform::HTTPURLResponse& response) override {
        int status = response.statusCode();
        if (status == 206 && resumeFrom_ > 0) {
            out_.open(tmp_, std::ios::binary | std::ios::app);
        } else if (status >= 200 && status < 300) {
            out_.open(tmp_, std::ios::binary | std::ios::trunc);
        } else {
            refused_ = status;
        }
    }

    void didReceiveData(platform::URLConnection&, const platform::Bytes& data) override {
        if (out_.is_open()) {
            out_.write(reinterpret_cast<const char*>(data.data()),
                       static_cast<std::streamsize>(data.size()));
        }
    }

    void didFinishLoading(platform::URLConnection&) override {
        bool ok = out_.is_open() && out_.good();
        if (out_.is_open()) out_.close();
        std::error_code ec;
        if (ok) fs::rename(tmp_, path_, ec);
        if (!ok || ec) {
            platform::log("Picture download to " + path_ + " failed" +
                          (refused_ ? " with status " + std::to_string(refused_) : ""));
            end(false);
            return;
        }
        end(true);
    }

    void didFailWithError(platform::URLConnection&, const platform::URLError& error) override {
        if (out_.is_open()) out_.close();
        platform::log("Picture download to " + path_ + " failed: " + error.description);
        end(false);
    }

  private:
    void end(bool finished) {
        auto self = shared_from_this();
        running().erase(path_);
        connection_.reset();
        for (auto& weak : delegates_) {
            auto d = weak.lock();
            if (!d) continue;
            if (finished) {
                d->requestFinished(path_);
            } else {
                d->requestFailed(path_);
            }
        }
    }

    std::string path_;
    std::string tmp_;
    std::uintmax_t resumeFrom_ = 0;
    int refused_ = 0;
    std::ofstream out_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::vector<std::weak_ptr<DownloadRequestDelegate>> delegates_;
};

}  // namespace

std::string CommonMethod::getLocalImageFolder() {
    return (platform::AppHome::documents() / "image").string();
}

std::string CommonMethod::getLocalDownloadFolder() {
    return (platform::AppHome::documents() / "download").string();
}

std::optional<std::string> CommonMethod::getLocalDownloadFileName(
    const std::optional<std::string>& url, std::string_view id) {
    if (!url) return std::nullopt;
    std::string name = flattened(*url) + "_" + flattened(id);
    if (name.size() > kMaxNameBytes) {
        std::string digest = platform::Digest::md5Hex(std::string_view(name));
        std::size_t cut = kKeptNameBytes;
        // Never cut a character of a non-ASCII URL in two.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut) + "_" + digest;
    }
    return (fs::path(getLocalImageFolder()) / name).string();
}

void CommonMethod::loadImageWithURL(const std::string& url,
                                    std::weak_ptr<DownloadRequestDelegate> delegate,
                                    const std::string& localName,
                                    const std::function<void()>& finished) {
    std::error_code ec;
    if (fs::exists(localName, ec)) {
        if (finished) finished();
        return;
    }
    auto& running = Download::running();
    if (auto it = running.find(localName); it != running.end()) {
        it->second->addDelegate(std::move(delegate));
        return;
    }
    auto download = std::make_shared<Download>(localName);
    download->addDelegate(std::move(delegate));
    running[localName] = download;
    download->start(url);
}

}  // namespace application
