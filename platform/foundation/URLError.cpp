#include "platform/foundation/URLError.h"

#include <string_view>
#include <utility>

#include "platform/services/Device.h"

namespace platform {

namespace {

struct Descriptions {
    int code;
    const char* english;
    const char* simplifiedChinese;
};

// The platform's own sentences for each code, as the phone shows them in English and in
// Simplified Chinese. The last row answers every code not listed.
constexpr Descriptions kDescriptions[] = {
    {URLError::kCancelled, "cancelled", "已取消"},
    {URLError::kBadURL, "bad URL", "错误的 URL"},
    {URLError::kTimedOut, "The request timed out.", "请求超时。"},
    {URLError::kUnsupportedURL, "unsupported URL", "不支持的 URL"},
    {URLError::kCannotFindHost, "A server with the specified hostname could not be found.",
     "未能找到使用指定主机名的服务器。"},
    {URLError::kCannotConnectToHost, "Could not connect to the server.", "未能连接到服务器。"},
    {URLError::kNetworkConnectionLost, "The network connection was lost.", "网络连接已中断。"},
    {URLError::kHTTPTooManyRedirects, "too many HTTP redirects", "HTTP 重定向过多"},
    {URLError::kNotConnectedToInternet, "The Internet connection appears to be offline.",
     "似乎已断开与互联网的连接。"},
    {URLError::kAppTransportSecurityRequiresSecureConnection,
     "The resource could not be loaded because the App Transport Security policy requires the "
     "use of a secure connection.",
     "因为应用传输安全策略要求使用安全连接，所以无法载入资源。"},
    {URLError::kDataLengthExceedsMaximum, "resource exceeds maximum size", "资源超过最大大小"},
    {URLError::kCannotDecodeContentData, "cannot decode raw data", "无法解码原始数据"},
    {URLError::kSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made.",
     "发生了 SSL 错误，无法建立与服务器的安全连接。"},
    {URLError::kUnknown, "unknown error", "未知错误"},
};

}  // namespace

URLError URLError::make(int code, std::string failingURL, std::string detail) {
    URLError error;
    error.code = code;
    error.description = descriptionForCode(code);
    error.failingURL = std::move(failingURL);
    error.detail = std::move(detail);
    return error;
}

std::string URLError::descriptionForCode(int code) {
    const Descriptions* found = &kDescriptions[std::size(kDescriptions) - 1];
    for (const Descriptions& d : kDescriptions) {
        if (d.code == code) {
            found = &d;
            break;
        }
    }
    return Device::readsSimplifiedChinese() ? found->simplifiedChinese : found->english;
}

}  // namespace platform
