#pragma once
// ConsumerTab: what the consumer screen asks of the screen of each of its tabs. The tab
// screens' views are plain subviews of the consumer screen, so it registers the shown tab with
// the push listener when it appears and unregisters it when it goes.

namespace application {

class ConsumerTab {
  public:
    virtual ~ConsumerTab() = default;
    virtual void registerListener() = 0;
    virtual void unRegisterListener() = 0;
};

}  // namespace application
