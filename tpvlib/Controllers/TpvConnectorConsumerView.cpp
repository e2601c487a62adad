#include "tpvlib/Controllers/TpvConnectorConsumerView.h"

#include "platform/uikit/CAAnimation.h"
#include "tpvlib/Controllers/TpvConnectionTriggerHolderDelegate.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace tpvlib {

using namespace platform::ui;

namespace {
constexpr int kErrorMessageType = 3;
constexpr double kImageFadeDuration = 0.5;
}  // namespace

TpvConnectorConsumerView::TpvConnectorConsumerView(
    const Rect& frame, std::weak_ptr<TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<TpvConnectionTriggerHolderDelegate> holder)
    : UIView(frame),
      imageDisplayerDelegate(std::move(displayer)),
      connectTriggerDelegate(std::move(holder)) {}

TpvConnectorConsumerView::~TpvConnectorConsumerView() {
    labelsContainer.clear();
    // The cache keeps its callers weakly, but their lists would linger until the load ends.
    for (const auto& url : imageUrls) TpvImageManager::instance().clearCallerFromCache(url);
}

std::shared_ptr<TpvAsyncConnectorFacade> TpvConnectorConsumerView::setupAsyncConnectorForUrl(
    const std::string& url, std::int32_t contentType) {
    auto facade =
        TpvAsyncConnectorFacade::create(sharedAs<TpvConnectorConsumerView>(), contentType);
    if (auto holder = connectTriggerDelegate.lock()) holder->registerRequestUrl(url, facade);
    return facade;
}

void TpvConnectorConsumerView::fetchImage(const std::vector<std::string>& urls, bool forceNew) {
    if (urls.empty()) return;
    imageUrls = urls;
    auto self = sharedAs<TpvConnectorConsumerView>();
    for (const auto& url : urls) {
        if (auto displayer = imageDisplayerDelegate.lock()) displayer->registerImageUrl(url);
        TpvImageManager::instance().fetchImage(url, self, forceNew);
    }
}

bool TpvConnectorConsumerView::currentUrlMatchView(const std::string& url) const {
    for (const auto& u : imageUrls)
        if (u == url) return true;
    return false;
}

std::shared_ptr<CATransition> TpvConnectorConsumerView::imageTransition() {
    auto transition = std::make_shared<CATransition>();
    transition->setDuration(kImageFadeDuration);
    transition->type = kCATransitionFade;
    return transition;
}

std::shared_ptr<TpvLabel> TpvConnectorConsumerView::initLabel(const Rect& frame,
                                                              const UIColor& textColor,
                                                              const UIColor& shadowColor,
                                                              const UIFont& font) {
    auto label = TpvLabel::create(frame, textColor, shadowColor, font);
    labelsContainer.push_back(label);
    return label;
}

void TpvConnectorConsumerView::connectStarted(const std::string&, std::int32_t) {
    connectionErrorMsg.clear();
}

void TpvConnectorConsumerView::connectDone(const platform::Bytes&, const std::string& url,
                                           std::int32_t) {
    if (!url.empty()) errorMsgDic.erase(url);
}

void TpvConnectorConsumerView::connectCancelled(const std::string&, std::int32_t) {}

void TpvConnectorConsumerView::connectFailed(const std::optional<platform::URLError>&,
                                             const std::string&, std::int32_t) {
    if (!connectionErrorMsg.empty()) {
        TpvUIUtils::showNotificationOnTopWithMsg(connectionErrorMsg, kErrorMessageType, true);
    }
}

void TpvConnectorConsumerView::traceParserXMLErrorMessage(const std::string& message,
                                                          const std::string& url) {
    if (!url.empty()) errorMsgDic[url] = message;
}

void TpvConnectorConsumerView::parserConnectionError(const platform::URLError& error) {
    if (error.code == platform::URLError::kNotConnectedToInternet) {
        connectionErrorMsg = TpvTextPool::textForKey("networkUnstableMsg");
    } else if (error.code == platform::URLError::kTimedOut) {
        connectionErrorMsg = TpvTextPool::textForKey("timeoutMsg");
    }
}

bool TpvConnectorConsumerView::connectionMessageIsEmpty(
    const std::optional<platform::URLError>& error) {
    if (!connectionErrorMsg.empty()) return false;
    if (!error) return true;
    connectionErrorMsg = error->description;
    return false;
}

}  // namespace tpvlib
