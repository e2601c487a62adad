#include "KexIOSLib/network/KxlURLRequest.h"

namespace KexIOSLib::network {

using platform::URLRequest;

namespace {

URLRequest make(const std::string& url, const char* method, double timeout) {
    URLRequest request(url, timeout);
    request.setHTTPMethod(method);
    return request;
}

void attachBody(URLRequest& request, const platform::Bytes& body) {
    request.setHTTPBody(body);
    request.setValue(std::to_string(body.size()), "Content-Length");
}

URLRequest jsonPost(const std::string& url, const std::optional<platform::Bytes>& data,
                    double timeout) {
    URLRequest request = make(url, "POST", timeout);
    if (data) {
        attachBody(request, *data);
        request.setValue("text/json", "Content-Type");
    }
    return request;
}

std::string appendingPathComponent(const std::string& url, const std::string& component) {
    if (url.empty() || url.back() == '/') return url + component;
    return url + "/" + component;
}

}  // namespace

URLRequest GETRequestForURL(const std::string& url) { return make(url, "GET", kShortTimeout); }
URLRequest POSTRequestForURL(const std::string& url) { return make(url, "POST", kShortTimeout); }
URLRequest POSTRequestForURL(const std::string& url, const std::optional<platform::Bytes>& data) {
    return jsonPost(url, data, kShortTimeout);
}
URLRequest GETRequestToURL(const std::string& url) { return make(url, "GET", kLongTimeout); }
URLRequest POSTRequestToURL(const std::string& url) { return make(url, "POST", kLongTimeout); }
URLRequest POSTRequestToURL(const std::string& url, const std::optional<platform::Bytes>& data) {
    return jsonPost(url, data, kLongTimeout);
}

URLRequest POSTRequestToWCFServiceAtURL(const std::string& url,
                                        const std::optional<platform::Bytes>& data) {
    URLRequest request = make(url, "POST", kLongTimeout);
    request.setValue("application/json", "Accept");
    request.setValue("application/json", "Content-type");
    if (data) attachBody(request, *data);
    return request;
}

URLRequest POSTRequestToWCFServiceAtURL(const std::string& url) {
    return POSTRequestToWCFServiceAtURL(url, std::nullopt);
}

URLRequest POSTRequestToWCFServiceAtURL(const std::string& url, const std::string& method,
                                        const std::optional<platform::Bytes>& data) {
    return POSTRequestToWCFServiceAtURL(appendingPathComponent(url, method), data);
}

URLRequest POSTRequestToWCFServiceAtURLJSONParam(const std::string& url, const std::string& method,
                                                 const platform::Value& param) {
    std::optional<platform::Bytes> body;
    if (!param.isNil()) {
        const std::string json = param.toJSON();
        body = platform::Bytes(json.begin(), json.end());
    }
    return POSTRequestToWCFServiceAtURL(url, method, body);
}

std::string requestDescription(const URLRequest& request) {
    const platform::Bytes& body = request.httpBody();
    const std::string text =
        body.empty() ? std::string("<EMPTY BODY>") : std::string(body.begin(), body.end());
    return request.httpMethod() + " '" + request.url() + "' body[" + text + "]";
}

}  // namespace KexIOSLib::network
