#pragma once
// The owner of a one-button notice hears here that its OK button was pressed; the notice is
// closing and the owner lets go of it.

#include <memory>

namespace application {

class CustomeAlertView;

class CustomeAlertViewDelegate {
  public:
    virtual ~CustomeAlertViewDelegate() = default;
    virtual void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) = 0;
};

}  // namespace application
