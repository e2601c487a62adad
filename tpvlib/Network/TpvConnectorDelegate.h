#pragma once
// TpvConnectorDelegate: what a requester hears about one HTTP exchange of a TpvConnector.
// Every report carries the request URL as the requester gave it and the requester's content
// type, so one delegate can run several exchanges at once and tell them apart.
//
// Order: connectStarted, then exactly one final report: connectDone (status 200 with a body),
// connectFailed (a network failure with the platform's error, or any other reply with no
// error) or connectCancelled (after the requester cancelled). Reports arrive on the main run
// loop, one at a time. The connector holds its delegate until connectDone or connectFailed has
// been delivered.
//
// parserConnectionError and saveShowAlertFlag are sent only to delegates that say they
// implement them (the implements... questions), as the platform asked before sending.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/URLError.h"
#include "platform/foundation/Value.h"

namespace tpvlib {

class TpvConnectorDelegate {
  public:
    virtual ~TpvConnectorDelegate() = default;

    // The four main reports; the connector sends them to every delegate.
    virtual void connectStarted(const std::string& url, std::int32_t contentType) = 0;
    virtual void connectDone(const platform::Bytes& data, const std::string& url,
                             std::int32_t contentType) = 0;
    virtual void connectCancelled(const std::string& url, std::int32_t contentType) = 0;
    virtual void connectFailed(const std::optional<platform::URLError>& error,
                               const std::string& url, std::int32_t contentType) = 0;

    // A screen's own variant of the done report; never sent by the connector.
    virtual void connectDoneCloseAsyncLoadingView(const platform::Bytes& data,
                                                  const std::string& url, std::int32_t contentType,
                                                  bool closeAsyncLoadingView) {
        (void)data, (void)url, (void)contentType, (void)closeAsyncLoadingView;
    }
    // The reply parsers report a reply they could not read, or its error description.
    virtual void traceParserXMLErrorMessage(const std::string& message, const std::string& url) {
        (void)message, (void)url;
    }

    // Sent just before connectFailed for a network failure, when implemented.
    virtual bool implementsParserConnectionError() const { return false; }
    virtual void parserConnectionError(const platform::URLError& error) { (void)error; }
    // Sent when an asynchronous GET starts, with the caller's wish for failure banners, when
    // implemented.
    virtual bool implementsSaveShowAlertFlag() const { return false; }
    virtual void saveShowAlertFlag(bool showAlertMsg) { (void)showAlertMsg; }

    // Part of the screens' session-renewal road; the connector never sends it.
    virtual void registerSessionExpiredForUrl(const std::string& url, std::int32_t requestType) {
        (void)url, (void)requestType;
    }
};

}  // namespace tpvlib
