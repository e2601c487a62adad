#pragma once
// BaseUITableViewCell: the base of list rows that load their own pictures and may run their
// own requests. Every image URL goes to the screen (the displayer) and every connector to the
// screen's holder, so popping the screen cancels them; the reports and error texts are
// TpvConnectorConsumer's. A reused cell waits only for the URLs of its last fetchImage.
// Shared-owned (std::make_shared); main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Controllers/TpvConnectorConsumer.h"

namespace platform {
class ManagedObjectContext;
}
namespace platform::ui {
class UILabel;
}
namespace tpvlib {
class TpvConnectionTriggerHolderDelegate;
class TpvConnector;
class TpvImageDisplayerDelegate;
}  // namespace tpvlib

namespace application {

class BaseUITableViewCell : public platform::ui::UITableViewCell,
                            public tpvlib::TpvConnectorConsumer {
  public:
    using ConnectionAction = std::function<void(tpvlib::TpvConnector&, const std::string& url)>;

    explicit BaseUITableViewCell(
        platform::ui::UITableViewCellStyle style = platform::ui::UITableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    BaseUITableViewCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
                        std::weak_ptr<platform::ManagedObjectContext> MOC);
    BaseUITableViewCell(
        platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
        std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> connectionTriggerHolderDelegate,
        std::weak_ptr<platform::ManagedObjectContext> MOC);

    // The URLs become the ones the cell waits for (an empty list: none), each registered with
    // the screen and asked of the shared image cache.
    void fetchImage(const std::vector<std::string>& urls, bool forceNew);
    // False for an empty URL.
    bool currentUrlMatchCell(const std::string& url) const;
    // Hands the connector to the holder under the URL, then runs the action (a GET, a POST...)
    // on it with the URL.
    void requestConnection(const std::string& url,
                           const std::shared_ptr<tpvlib::TpvConnector>& connFacade,
                           const ConnectionAction& connectionAction);

    // Hooks: the list calls hideLabelShadow just before the row is selected.
    virtual void hideLabelShadow() {}
    virtual void showLabelShadow() {}
    static void removeLabelShadowForHighlight(platform::ui::UILabel& label);
    static void addLabelShadowForHighlight(platform::ui::UILabel& label);

    // The grey board look of a 320-point row of height h with a disclosure indicator.
    void setCellStyle(double cellHeight);

    std::int32_t currentType = 0;
    std::weak_ptr<platform::ManagedObjectContext> MOC;
    std::weak_ptr<tpvlib::TpvConnectionTriggerHolderDelegate> connectionTriggerHolderDelegate;
};

}  // namespace application
