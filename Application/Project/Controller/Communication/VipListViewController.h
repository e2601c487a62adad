#pragma once
// VipListViewController: the customers of the customer service that the local store knows, one
// row each with the head image, the name, the preview and time of the conversation's last
// message and the number of unread messages. A row opens the conversation
// (VipChatViewController).
//
// It asks the message service for the newest page of messages (time 0, 20 messages) whenever
// it comes into view, when the application becomes active and when the push listener reports a
// new customer-service message, stores the answer and then shows the customers from the store.
// Until the first answer it shows no rows, whatever the store holds. A reply whose status is
// not 200 shows "actionFaildMsg" and leaves the rows as they were.
//
// While visible it is registered with the push listener. It is the consumer screen's "客服" tab,
// which registers and unregisters it as it does the order tab. Main thread only; create with
// std::make_shared.

#include <cstdint>
#include <memory>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Communication/VipListCell.h"
#include "Application/Project/Controller/Consumer/ConsumerTab.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Model/VipObject.h"

namespace application {

class VipListViewController : public BaseListViewController,
                              public VipListCellDelegate,
                              public PushListener::ServiceScreen,
                              public ConsumerTab {
  public:
    static constexpr double kRowHeight = 64;
    static constexpr int kPageSize = 20;

    // initWithMOC:parentVC:
    VipListViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent);
    ~VipListViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void registerListener() override;
    void unRegisterListener() override;
    void didBecomeActive();
    void hasNewMessage() override;

    void loadListData(std::int32_t triggerType, bool forNew) override;
    void configureMOCFetchConditions() override;
    void getVipLists();
    void reloadWXMessageData();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& indexPath) override;
    std::shared_ptr<platform::ui::UITableViewCell> drawEventCell(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath);

    void startToChat(VipListCell& cell, const datastore::VipObject& vip,
                     std::int32_t newMessageCount) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    const std::vector<datastore::VipObject>& vipArrays() const { return vipArrays_; }

  private:
    std::vector<datastore::VipObject> vipArrays_;
    bool observingActive_ = false;
};

}  // namespace application
