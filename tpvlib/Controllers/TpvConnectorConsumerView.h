#pragma once
// TpvConnectorConsumerView: the base of views that run their own requests and image loads
// inside a screen (an image wall, for instance). The view hears its connectors' reports and
// receives its pictures itself, but hands every connector (connectTriggerDelegate) and every
// image URL (imageDisplayerDelegate) to its screen, so that the screen cancels them when it
// goes away. Without a holder the requests still run; nobody cancels them then. The reports
// and error texts are TpvConnectorConsumer's.
// Views are shared-owned (std::make_shared). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"
#include "tpvlib/Controllers/TpvConnectorConsumer.h"

namespace tpvlib {

class TpvAsyncConnectorFacade;
class TpvConnectionTriggerHolderDelegate;
class TpvImageDisplayerDelegate;
class TpvLabel;

class TpvConnectorConsumerView : public platform::ui::UIView, public TpvConnectorConsumer {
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
    bool currentUrlMatchView(const std::string& url) const { return currentUrlMatch(url); }
    std::shared_ptr<TpvLabel> initLabel(const platform::ui::Rect& frame,
                                        const platform::ui::UIColor& textColor,
                                        const platform::ui::UIColor& shadowColor,
                                        const platform::ui::UIFont& font);

    // Free for subclasses; the view itself never reads it.
    bool connectionCancelled = false;
    std::weak_ptr<TpvConnectionTriggerHolderDelegate> connectTriggerDelegate;
    std::vector<std::shared_ptr<TpvLabel>> labelsContainer;
};

}  // namespace tpvlib
