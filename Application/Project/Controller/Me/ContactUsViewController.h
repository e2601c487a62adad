#pragma once
// ContactUsViewController: the static contact page: the client's name, telephone, address,
// postcode and support note (settings contactName, contactPhone, contactAddress,
// contactPostcode, contactSupport) on a background picture. Main thread only; create with
// std::make_shared.

#include <memory>
#include <string>

#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class ContactUsViewController : public tpvlib::TpvRootViewController {
  public:
    ContactUsViewController();

    void viewDidLoad() override;
    void initViews();
    // A wrapped label (up to 20 lines) sized to fit its text, added to the parent.
    std::shared_ptr<platform::ui::UILabel> addContent(
        const std::string& text, const platform::ui::Rect& rect,
        const std::shared_ptr<platform::ui::UIView>& parent);

    std::shared_ptr<platform::ui::UIImageView> background;
};

}  // namespace application
