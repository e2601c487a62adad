#pragma once
// TpvConnector: one HTTP exchange for one requester (a screen, a view, the image cache, a
// utility class), reported through TpvConnectorDelegate with the request URL and the
// requester's content type.
//
// Use: create the connector with its delegate and content type, then call exactly one send.
//   auto c = TpvConnector::create(screen, LOGIN_TY);
//   c->post(url, jsonBytes);
// Asynchronous sends (asyncGet, post, postImageWithUrl) run on the calling thread's run loop,
// which in this program is always the main one; they end in exactly one final report. While
// an exchange is under way the URL connection (and, for a GET, its 31 s banner timer) keeps
// the connector alive, so a caller may drop its reference after sending. The delegate is held
// strongly until connectDone or connectFailed has been delivered, then released.
//
// Blocking sends (syncPostParamDic, syncPostData, syncGet) wait on the calling thread (the log
// uploader's) and return the body of a 200 reply, else nothing.
//
// URLs are escaped here: characters that may not stand in a URL are percent-escaped as UTF-8,
// while reserved characters and "%" keep their meaning, so escapes already present stay single.
// Every request times out after 30 s without data.
//
// Failures are written to the debug log with this file's name and line; password-like values
// in those lines are masked (TpvLogRedactor).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {
class Timer;
class URLConnection;
struct URLError;
}  // namespace platform

namespace tpvlib {

class TpvConnectorDelegate;

class TpvConnector : public std::enable_shared_from_this<TpvConnector> {
  public:
    static constexpr const char* kFormBoundary = "TPV_FORM_BOUNDARY_iOS";
    static constexpr double kTimeoutInterval = 30;
    // A GET still receiving this long after it started shows the time-out banner.
    static constexpr double kBannerTimeInterval = 31;

    static std::shared_ptr<TpvConnector> create(std::shared_ptr<TpvConnectorDelegate> delegate,
                                                std::int32_t interactionContentType);
    // Public for the facades' make_shared; use create() or a facade's create.
    TpvConnector(std::shared_ptr<TpvConnectorDelegate> delegate,
                 std::int32_t interactionContentType);
    virtual ~TpvConnector();
    TpvConnector(const TpvConnector&) = delete;
    TpvConnector& operator=(const TpvConnector&) = delete;

    // Asynchronous GET. An empty URL does nothing. While an exchange is under way it only
    // reports connectStarted again (with the running URL); the running exchange goes on.
    // showAlertMsg asks for the time-out and network-failure banners.
    void asyncGet(const std::string& url, bool showAlertMsg);
    // Asynchronous POST of a JSON body. Nothing happens for an empty URL or while under way.
    void post(const std::string& url, const platform::Bytes& data);
    // Asynchronous POST of a multipart body built with kFormBoundary.
    void postImageWithUrl(const std::string& url, const platform::Bytes& data);
    // Blocking multipart POST of string fields (assembleContentData).
    std::optional<platform::Bytes> syncPostParamDic(const std::string& url,
                                                    const platform::Value& paramDic);
    // Blocking POST of a ready multipart body.
    std::optional<platform::Bytes> syncPostData(const std::string& url,
                                                const platform::Bytes& data);
    // Blocking GET; the URL is used as given, not escaped.
    std::optional<platform::Bytes> syncGet(const std::string& url);
    // Stops the running exchange and reports connectCancelled; the delegate is kept.
    void cancelConnection();
    // One blocking GET to an address no server answers, outcome ignored: it only wakes the
    // data connection.
    void activeGPRSThread();

    // The LF form of the multipart fields (string values, in the dictionary's key order).
    static std::string convertParaToHttpBodyStr(const platform::Value& paramDic);
    // That text as UTF-8 followed by the closing boundary line.
    static platform::Bytes assembleContentData(const platform::Value& paramDic);

    std::shared_ptr<TpvConnectorDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<TpvConnectorDelegate> delegate);
    std::int32_t statusCode() const { return statusCode_; }
    bool getMethod() const { return getMethod_; }
    const platform::Bytes& receivedData() const { return receivedData_; }
    const std::string& requestUrl() const { return requestUrl_; }
    void setRequestUrl(std::string url) { requestUrl_ = std::move(url); }
    // The last POST body as text with line feeds as "^||^"; nothing when it is not UTF-8.
    const std::optional<std::string>& postParam() const { return postParam_; }
    void setPostParam(std::optional<std::string> param) { postParam_ = std::move(param); }
    std::int32_t interactionContentType() const { return interactionContentType_; }
    const std::shared_ptr<platform::URLConnection>& conn() const { return conn_; }
    const std::shared_ptr<platform::Timer>& connectionTimer() const { return connectionTimer_; }
    // An asynchronous exchange is under way.
    bool isUnderway() const { return conn_ != nullptr; }
    bool running() const { return running_; }
    bool showAlertMsg() const { return showAlertMsg_; }
    // A request whose address itself carries a secret (a login sent as query parameters) is
    // named in the log lines as "(address withheld)" instead of its URL.
    void setWithholdsUrlFromLog(bool withhold) { withholdsUrl_ = withhold; }
    bool withholdsUrlFromLog() const { return withholdsUrl_; }

  protected:
    void prepare();
    void connectionStopHandler();
    void asyncTimeoutHandler();
    void syncTimeoutHandler();
    void connectionFinish();
    void connectionDidFailWithError(const platform::URLError& error);
    void parserResponse(const platform::Bytes& data, const platform::URLError* error,
                        bool showAlertMsg, bool sync);
    void handleNoResponseStatus(int statusCode);
    void showConnectionErrorMsgAndReleaseResource(const platform::URLError* error);
    void releaseResource();
    void traceLogIfNecessary(const platform::URLError* error);

  private:
    class Listener;
    friend class Listener;
    void startPost(const std::string& url, const platform::Bytes& data, bool json);
    std::optional<platform::Bytes> sendBlockingPost(const std::string& url,
                                                    const platform::Bytes& body);
    void handleBlockingResult(int statusCode, const platform::Bytes& data,
                              const platform::URLError* error);
    // The request URL for the log: secrets masked, then percent escapes decoded (decoding
    // first would let an escaped "&" cut a masked value short).
    std::string loggedUrl() const;
    std::string loggedFailingUrl(const std::string& url) const;

    std::shared_ptr<TpvConnectorDelegate> delegate_;
    std::int32_t statusCode_ = 0;
    bool getMethod_ = false;
    platform::Bytes receivedData_;
    std::string requestUrl_;
    std::optional<std::string> postParam_;
    std::int32_t interactionContentType_ = 0;
    std::shared_ptr<platform::URLConnection> conn_;
    std::shared_ptr<platform::Timer> connectionTimer_;
    bool running_ = false;
    bool syncConnectionDone_ = false;
    bool showAlertMsg_ = false;
    bool withholdsUrl_ = false;
};

}  // namespace tpvlib
