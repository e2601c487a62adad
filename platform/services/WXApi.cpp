#include "platform/services/WXApi.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/graphics/ImageIO.h"

namespace platform {
namespace {

struct State {
    std::mutex mutex;
    std::string appId;
    bool installed = false;
    std::vector<WXApi::SentRequest> sent;
    std::vector<std::string> handled;
};

State& state() {
    static State s;
    return s;
}

bool withinLimits(const SendMessageToWXReq& r) {
    if (r.bText) return !r.text.empty();
    const WXMediaMessage& m = r.message;
    if (m.title.size() > WXApi::kMaxTitleBytes) return false;
    if (m.description.size() > WXApi::kMaxDescriptionBytes) return false;
    if (m.thumbData.size() > WXApi::kMaxThumbBytes) return false;
    if (!m.mediaObject) return false;
    return m.mediaObject->fileData.size() <= WXApi::kMaxFileDataBytes;
}

}  // namespace

bool WXMediaMessage::setThumbImage(const std::shared_ptr<const graphics::Image>& image) {
    if (!image) return false;
    std::optional<graphics::ImageIO::Bytes> jpeg = graphics::ImageIO::encodeJPEG(*image, 0.7);
    if (!jpeg) return false;
    thumbData = std::move(*jpeg);
    return true;
}

bool WXApi::registerApp(const std::string& appId) {
    if (appId.empty()) return false;
    std::lock_guard lock(state().mutex);
    state().appId = appId;
    return true;
}

std::string WXApi::registeredAppId() {
    std::lock_guard lock(state().mutex);
    return state().appId;
}

bool WXApi::isWXAppInstalled() {
    std::lock_guard lock(state().mutex);
    return state().installed;
}

bool WXApi::isWXAppSupportApi() { return isWXAppInstalled(); }

bool WXApi::sendReq(const SendMessageToWXReq& request) {
    std::lock_guard lock(state().mutex);
    bool accepted = !state().appId.empty() && state().installed && withinLimits(request);
    state().sent.push_back({request, accepted});
    return accepted;
}

bool WXApi::handleOpenURL(const std::string& url) {
    std::lock_guard lock(state().mutex);
    if (state().appId.empty() || url.rfind(state().appId + "://", 0) != 0) return false;
    state().handled.push_back(url);
    return true;
}

bool WXApi::handleOpenURL(const std::string& url, WXApiDelegate* delegate) {
    if (!handleOpenURL(url)) return false;
    if (!delegate) return true;
    BaseResp resp;
    resp.kind = BaseResp::Kind::SendMessageToWX;
    static constexpr std::string_view kErrCode = "errCode=";
    const std::size_t query = url.find('?');
    for (std::size_t at = url.find(kErrCode); query != std::string::npos && at != std::string::npos;
         at = url.find(kErrCode, at + 1)) {
        const char before = url[at - 1];
        if (at <= query || (before != '?' && before != '&')) continue;
        resp.errCode = std::atoi(url.c_str() + at + kErrCode.size());
        break;
    }
    delegate->onResp(resp);
    return true;
}

void WXApi::setInstalled(bool installed) {
    std::lock_guard lock(state().mutex);
    state().installed = installed;
}

std::vector<WXApi::SentRequest> WXApi::sentRequests() {
    std::lock_guard lock(state().mutex);
    return state().sent;
}

std::vector<std::string> WXApi::handledURLs() {
    std::lock_guard lock(state().mutex);
    return state().handled;
}

void WXApi::reset() {
    std::lock_guard lock(state().mutex);
    state().appId.clear();
    state().installed = false;
    state().sent.clear();
    state().handled.clear();
}

}  // namespace platform
