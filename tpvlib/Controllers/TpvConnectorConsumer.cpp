#include "tpvlib/Controllers/TpvConnectorConsumer.h"

#include "platform/uikit/CAAnimation.h"
#include "tpvlib/Controllers/TpvConnectionTriggerHolderDelegate.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace tpvlib {

namespace {
constexpr int kErrorMessageType = 3;
constexpr double kImageFadeDuration = 0.5;
}  // namespace

TpvConnectorConsumer::TpvConnectorConsumer(std::weak_ptr<TpvImageDisplayerDelegate> displayer)
    : imageDisplayerDelegate(std::move(displayer)) {}

TpvConnectorConsumer::~TpvConnectorConsumer() {
    // The cache keeps its callers weakly, but their lists would linger until the load ends.
    for (const auto& url : imageUrls) TpvImageManager::instance().clearCallerFromCache(url);
}

void TpvConnectorConsumer::requestImages(const std::vector<std::string>& urls, bool forceNew,
                                         const std::shared_ptr<TpvImageFetcherDelegate>& self) {
    imageUrls = urls;
    for (const auto& url : urls) {
        if (auto displayer = imageDisplayerDelegate.lock()) displayer->registerImageUrl(url);
        TpvImageManager::instance().fetchImage(url, self, forceNew);
    }
}

void TpvConnectorConsumer::holdConnector(
    const std::weak_ptr<TpvConnectionTriggerHolderDelegate>& holder, const std::string& url,
    const std::shared_ptr<TpvConnector>& connector) {
    if (auto h = holder.lock()) h->registerRequestUrl(url, connector);
}

bool TpvConnectorConsumer::currentUrlMatch(const std::string& url) const {
    for (const auto& u : imageUrls)
        if (u == url) return true;
    return false;
}

std::shared_ptr<platform::ui::CATransition> TpvConnectorConsumer::imageTransition() {
    auto transition = std::make_shared<platform::ui::CATransition>();
    transition->setDuration(kImageFadeDuration);
    transition->type = platform::ui::kCATransitionFade;
    return transition;
}

void TpvConnectorConsumer::connectStarted(const std::string&, std::int32_t) {
    connectionErrorMsg.clear();
}

void TpvConnectorConsumer::connectDone(const platform::Bytes&, const std::string& url,
                                       std::int32_t) {
    if (!url.empty()) errorMsgDic.erase(url);
}

void TpvConnectorConsumer::connectCancelled(const std::string&, std::int32_t) {}

void TpvConnectorConsumer::connectFailed(const std::optional<platform::URLError>&,
                                         const std::string&, std::int32_t) {
    if (!connectionErrorMsg.empty()) {
        TpvUIUtils::showNotificationOnTopWithMsg(connectionErrorMsg, kErrorMessageType, true);
    }
}

void TpvConnectorConsumer::traceParserXMLErrorMessage(const std::string& message,
                                                      const std::string& url) {
    if (!url.empty()) errorMsgDic[url] = message;
}

void TpvConnectorConsumer::parserConnectionError(const platform::URLError& error) {
    if (error.code == platform::URLError::kNotConnectedToInternet) {
        connectionErrorMsg = TpvTextPool::textForKey("networkUnstableMsg");
    } else if (error.code == platform::URLError::kTimedOut) {
        connectionErrorMsg = TpvTextPool::textForKey("timeoutMsg");
    }
}

bool TpvConnectorConsumer::connectionMessageIsEmpty(
    const std::optional<platform::URLError>& error) {
    if (!connectionErrorMsg.empty()) return false;
    if (!error) return true;
    connectionErrorMsg = error->description;
    return false;
}

}  // namespace tpvlib
