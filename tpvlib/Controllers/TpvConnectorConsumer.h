#pragma once
// TpvConnectorConsumer: what views and table cells that run their own requests and image loads
// share (TpvConnectorConsumerView, the shell's base cells). It hears its connectors' reports
// and keeps their error texts, and it receives pictures from the shared image cache; every
// image URL goes to the screen (imageDisplayerDelegate) so that the screen can cancel the
// loads when it goes away. When the object goes away it detaches from the cache.
//
// A failed request shows connectionErrorMsg as one error banner below the navigation bar when
// a text was set; the network texts follow the screens' rules (-1009 "networkUnstableMsg",
// -1001 "timeoutMsg"). Image reports are empty here: subclasses show the pictures, after asking
// currentUrlMatch whether they still wait for that URL (a reused cell may not).
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"

namespace platform::ui {
class CATransition;
}

namespace tpvlib {

class TpvConnectionTriggerHolderDelegate;
class TpvConnector;
class TpvImageDisplayerDelegate;

class TpvConnectorConsumer : public TpvConnectorDelegate, public TpvImageFetcherDelegate {
  public:
    explicit TpvConnectorConsumer(std::weak_ptr<TpvImageDisplayerDelegate> imageDisplayerDelegate);
    ~TpvConnectorConsumer() override;

    bool currentUrlMatch(const std::string& url) const;
    // A 0.5 s fade for subclasses showing a picture that arrived late.
    static std::shared_ptr<platform::ui::CATransition> imageTransition();

    // Pictures: subclasses show them.
    void imageFetchDone(const platform::graphics::ImagePtr&, const std::string&) override {}
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr&,
                                  const std::string&) override {}
    bool implementsImageFetchStarted() const override { return true; }
    void imageFetchStarted(const std::string&) override {}
    bool implementsImageFetchFailed() const override { return true; }
    void imageFetchFailed(const std::optional<platform::URLError>&, const std::string&) override {}

    // Connector reports.
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;
    void traceParserXMLErrorMessage(const std::string& message, const std::string& url) override;
    bool implementsParserConnectionError() const override { return true; }
    void parserConnectionError(const platform::URLError& error) override;
    bool implementsSaveShowAlertFlag() const override { return true; }
    void saveShowAlertFlag(bool showAlertMsg) override { showAlert = showAlertMsg; }
    // False once a text is known (taking the platform's error description when there is one).
    bool connectionMessageIsEmpty(const std::optional<platform::URLError>& error);

    std::weak_ptr<TpvImageDisplayerDelegate> imageDisplayerDelegate;
    bool showAlert = false;
    std::map<std::string, std::string> errorMsgDic;
    std::string connectionErrorMsg;
    std::vector<std::string> imageUrls;

  protected:
    // Makes urls the ones waited for, registers each with the screen and asks the shared cache
    // for it with `self` (this object) as the caller.
    void requestImages(const std::vector<std::string>& urls, bool forceNew,
                       const std::shared_ptr<TpvImageFetcherDelegate>& self);
    // Hands the connector to the holder under the URL, when there is a holder.
    static void holdConnector(const std::weak_ptr<TpvConnectionTriggerHolderDelegate>& holder,
                              const std::string& url,
                              const std::shared_ptr<TpvConnector>& connector);
};

}  // namespace tpvlib
