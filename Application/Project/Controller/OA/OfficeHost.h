#pragma once
// OfficeHost: what the office screens ask of the home container that shows them. The login form
// asks it to show the portal once a login succeeded; the portal puts its home button on the
// container's navigation item (the office screens are children of the container, not pushed).
// Main thread only.

#include <memory>

namespace platform::ui {
class UINavigationItem;
}

namespace application {

class OfficeHost {
  public:
    virtual ~OfficeHost() = default;
    // Replaces the office tab's login form by the portal.
    virtual void selectOADetail() = 0;
    // The navigation item whose right button the portal sets; null when there is none.
    virtual std::shared_ptr<platform::ui::UINavigationItem> officeNavigationItem() = 0;
};

}  // namespace application
