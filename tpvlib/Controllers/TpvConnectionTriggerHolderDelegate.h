#pragma once
// TpvConnectionTriggerHolderDelegate: what a screen offers the views and cells inside it that
// run requests of their own. The view stays the delegate of its connector but hands the
// connector over, so that the screen can cancel it when it goes away.

#include <memory>
#include <string>

namespace tpvlib {

class TpvConnector;

class TpvConnectionTriggerHolderDelegate {
  public:
    virtual ~TpvConnectionTriggerHolderDelegate() = default;
    // Keeps the connector under its URL until the holder cancels all its connectors; an empty
    // URL keeps nothing.
    virtual void registerRequestUrl(const std::string& url,
                                    const std::shared_ptr<TpvConnector>& connFacade) = 0;
};

}  // namespace tpvlib
