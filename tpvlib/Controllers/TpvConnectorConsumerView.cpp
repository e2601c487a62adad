#include "tpvlib/Controllers/TpvConnectorConsumerView.h"

#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"

namespace tpvlib {

using namespace platform::ui;

TpvConnectorConsumerView::TpvConnectorConsumerView(
    const Rect& frame, std::weak_ptr<TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<TpvConnectionTriggerHolderDelegate> holder)
    : UIView(frame),
      TpvConnectorConsumer(std::move(displayer)),
      connectTriggerDelegate(std::move(holder)) {}

TpvConnectorConsumerView::~TpvConnectorConsumerView() { labelsContainer.clear(); }

std::shared_ptr<TpvAsyncConnectorFacade> TpvConnectorConsumerView::setupAsyncConnectorForUrl(
    const std::string& url, std::int32_t contentType) {
    auto facade =
        TpvAsyncConnectorFacade::create(sharedAs<TpvConnectorConsumerView>(), contentType);
    holdConnector(connectTriggerDelegate, url, facade);
    return facade;
}

void TpvConnectorConsumerView::fetchImage(const std::vector<std::string>& urls, bool forceNew) {
    if (urls.empty()) return;
    requestImages(urls, forceNew, sharedAs<TpvConnectorConsumerView>());
}

std::shared_ptr<TpvLabel> TpvConnectorConsumerView::initLabel(const Rect& frame,
                                                              const UIColor& textColor,
                                                              const UIColor& shadowColor,
                                                              const UIFont& font) {
    auto label = TpvLabel::create(frame, textColor, shadowColor, font);
    labelsContainer.push_back(label);
    return label;
}

}  // namespace tpvlib
