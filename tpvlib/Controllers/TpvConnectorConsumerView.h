#pragma once
// TpvConnectorConsumerView: the base of views that run their own requests and image loads
// inside a screen (an image wall, for instance). The view hears its connectors' reports and
// receives its pictures itself, but hands every connector (connectTriggerDelegate) and every
// image URL (imageDisplayerDelegate) to its screen, so that the screen cancels them when it
// goes away. Without a holder the requests still run; nobody cancels them then.
//
// A failed request shows connectionErrorMsg as one error banner when a text was set; the
// network texts follow the screens' rules (-1009 "networkUnstableMsg", -1001 "timeoutMsg").
// Views are shared-owned (std::make_shared). Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"

namespace platform::ui {
class CATransition;
}

namespace tpvlib {

class TpvAsyncConnectorFacade;
class TpvConnectionTriggerHolderDelegate;
class TpvImageDisplayerDelegate;
class TpvLabel;

class TpvConnectorConsumerView : public platform::ui::UIView,
                                 public TpvConnectorDelegate,
                                 public TpvImageFetcherDelegate {
  public:
    TpvConnectorConsumerView(
        const platform::ui::Rect& frame,
        std::weak_ptr<TpvImageDisplayerDelegate> imageDisplayerDelegate,
        std::weak_ptr<TpvConnectionTriggerHolderDelegate> connectTriggerDelegate);
    ~TpvConnectorConsumerView() override;

    std::shared_ptr<TpvAsyncConnectorFacade> setupAsyncConnectorForUrl(const std::string& url,
                                                                       std::int32_t contentType);
    // An empty list changes nothing; otherwise the URLs become the ones the view waits for.
    void fetchImage(const std::vector<std::string>& urls, bool forceNew);
    bool currentUrlMatchView(const std::string& url) const;
    // A 0.5 s fade for subclasses showing a loaded picture.
    static std::shared_ptr<platform::ui::CATransition> imageTransition();
    std::shared_ptr<TpvLabel> initLabel(const platform::ui::Rect& frame,
                                        const platform::ui::UIColor& textColor,
                                        const platform::ui::UIColor& shadowColor,
                                        const platform::ui::UIFont& font);

    // Pictures: subclasses show them.
    void imageFetchDone(const platform::graphics::ImagePtr&, const std::string&) override {}
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr&,
                                  const std::string&) override {}
    bool implementsImageFetchStarted() const override { return true; }
    void imageFetchStarted(const std::string&) override {}
    bool implementsImageFetchFailed() const override { return true; }
    void imageFetchFailed(const std::optional<platform::URLError>&, const std::string&) override {}

    // Connector reports; the connector stays with the holder until it cancels them all.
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
    bool connectionMessageIsEmpty(const std::optional<platform::URLError>& error);

    std::weak_ptr<TpvImageDisplayerDelegate> imageDisplayerDelegate;
    std::weak_ptr<TpvConnectionTriggerHolderDelegate> connectTriggerDelegate;
    bool showAlert = false;
    std::map<std::string, std::string> errorMsgDic;
    std::string connectionErrorMsg;
    std::vector<std::string> imageUrls;
    std::vector<std::shared_ptr<TpvLabel>> labelsContainer;
};

}  // namespace tpvlib
