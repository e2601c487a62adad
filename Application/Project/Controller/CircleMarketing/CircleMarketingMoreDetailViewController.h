#pragma once
// CircleMarketingMoreDetailViewController: an event's full description, its HTML shown in a
// web view with no base address and without running the page's scripts. Main thread only; create
// with std::make_shared.

#include <memory>
#include <string>

#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIWebView;
}

namespace application {

class CircleMarketingMoreDetailViewController : public tpvlib::TpvRootViewController {
  public:
    // initWithMOC:content:
    CircleMarketingMoreDetailViewController(Context moc, std::string content);
    void viewDidLoad() override;

    std::shared_ptr<platform::ui::UIWebView> webview;
    std::string content;
};

}  // namespace application
