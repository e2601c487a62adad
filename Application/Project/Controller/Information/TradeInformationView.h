#pragma once
// TradeInformationView: the information home's panel of the three newest listed information
// items of the context ("● title" rows) with a "更多 >" area at its top right that leads to the
// full list. Taps go to the delegate. Main thread only; create with create().

#include <memory>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class InformationList;
}
namespace platform {
class ManagedObjectContext;
}

namespace application {

class TradeInformationViewDelegate {
  public:
    virtual ~TradeInformationViewDelegate() = default;
    virtual void tradeInformationViewDidTapped() {}
    virtual void tradeInformationViewTappedWithInformationList(
        const std::shared_ptr<datastore::InformationList>& item) {
        (void)item;
    }
};

class TradeInformationView : public platform::ui::UIView,
                             public platform::ui::UITableViewDataSource,
                             public platform::ui::UITableViewDelegate {
  public:
    static constexpr std::size_t kMaxRows = 3;
    static constexpr double kRowHeight = 25;
    static constexpr const char* kMoreText = "更多 >";

    explicit TradeInformationView(const platform::ui::Rect& frame);
    // initWithFrame: / initWithFrame:MOC:
    static std::shared_ptr<TradeInformationView> create(
        const platform::ui::Rect& frame,
        std::shared_ptr<platform::ManagedObjectContext> moc = nullptr);

    void loadInformation();
    void buttonTapped();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return kRowHeight;
    }
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;

    std::shared_ptr<platform::ui::UITableView> mainTable;
    std::weak_ptr<TradeInformationViewDelegate> delegate;
    std::shared_ptr<platform::ManagedObjectContext> MOC;
    std::vector<std::shared_ptr<datastore::InformationList>> infoLists;

  private:
    void buildViews();
};

}  // namespace application
