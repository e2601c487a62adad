#pragma once
// What the login screen tells the application delegate: the member is logged in and the
// directory is loaded (loginSuccessful; the answer is not used), or its connection failed
// (closeSplash).

namespace application {

class LoginViewController;

class UserLoginViewControllerDelegate {
  public:
    virtual ~UserLoginViewControllerDelegate() = default;
    virtual bool loginSuccessful(LoginViewController& sender) = 0;
    virtual void closeSplash() = 0;
};

}  // namespace application
