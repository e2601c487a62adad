#pragma once
// CircleMarketingMemberListViewController: the members signed up for one event as a grid of
// avatar tiles, four to a row. Each appearance asks for the first page of members again and
// shows a freshly built grid in a new scroll area; a tapped avatar opens that member's
// information page. Main thread only; create with std::make_shared.

#include <cstdint>
#include <memory>
#include <vector>

#include "Application/Project/Controller/CircleMarketing/CircleMarketingMemberBriefView.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class EventApplyMemberList;
}
namespace platform::ui {
class UIScrollView;
}

namespace application {

class CircleMarketingMemberListViewController
    : public tpvlib::TpvRootViewController,
      public CircleMarketingMemberBriefViewDelegate,
      public CommunicationPersonalInfoViewControllerDelegate {
  public:
    // initWithMOC:parentVC:eventId: (the parent is not kept).
    CircleMarketingMemberListViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::int32_t eventId);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadListData(std::int32_t triggerType, bool forNew);
    void configureMOCFetchConditions() override;

    std::shared_ptr<platform::ui::UIScrollView> initScrollView();
    static std::shared_ptr<platform::ui::UIScrollView> initScrollView(
        const platform::ui::Rect& frame, const platform::ui::Size& contentSize);
    std::shared_ptr<platform::ui::UIView> initMemberList(
        const std::vector<std::shared_ptr<datastore::EventApplyMemberList>>& members,
        std::size_t count);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    void memberHeaderBriefViewClicked(CircleMarketingMemberBriefView& view,
                                      std::int32_t userID) override;

    std::int32_t eventId = 0;
    int marginX = 10;
    std::shared_ptr<platform::ui::UIScrollView> scrollView;
    std::shared_ptr<platform::ui::UIView> memberGrid;
};

}  // namespace application
