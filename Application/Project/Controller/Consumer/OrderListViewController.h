#pragma once
// OrderListViewController: the member's orders from the order service (Pad/data.aspx,
// dataType getOrderList, content type 41), newest order date first, 117-point rows and the
// load-older footer. The first page (timestamp 0) is asked whenever the list appears, the app
// becomes active (while the list exists) or the push listener reports a new order (while the
// list is registered, from its appearance to its disappearance, or as the consumer screen's
// shown tab); the footer asks page 2 with the newest stored order time. Every order shown is
// written to the offline database after each good reply; a refused reply says "actionFaildMsg"
// in an information banner, a failed request in the error banner, and the list stays.
// Main thread only; create with create().

#include <cstdint>
#include <memory>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Consumer/ConsumerTab.h"
#include "Application/Project/Utils/PushListener.h"

namespace datastore {
class OrderList;
}

namespace application {

class OrderListViewController : public BaseListViewController,
                                public PushListener::OrderScreen,
                                public ConsumerTab {
  public:
    static constexpr int kPageSize = 10;

    explicit OrderListViewController(Context moc);
    ~OrderListViewController() override;
    // initWithMOC:parentVC:
    static std::shared_ptr<OrderListViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;

    void registerListener() override;
    void unRegisterListener() override;
    void hasNewOrder() override;
    void didBecomeActive();

    std::size_t orderCount() const;
    std::shared_ptr<datastore::OrderList> orderAt(std::size_t index) const;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return 117.0;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView&,
                                          const platform::ui::NSIndexPath&) override {}
    std::shared_ptr<platform::ui::UITableViewCell> drawOrderListCell(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& path);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;
};

}  // namespace application
