#pragma once
// EditViewController: edits one value of the feedback form, the phone number (isPhone) or the
// e-mail address. Its OK button on the right of the navigation bar stores the text (an
// empty text included) in FeedEdit and goes back; the back button goes back without storing.
// Main thread only; create with std::make_shared.

#include <memory>
#include <string>
#include <utility>

#include "platform/uikit/UITextField.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class EditViewController : public tpvlib::TpvRootViewController,
                           public platform::ui::UITextFieldDelegate {
  public:
    EditViewController();

    void viewDidLoad() override;
    void initEditView();
    // Stores the text and goes back.
    void leftNavButtonClicked();
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    void setIsPhone(bool phone) { isPhone = phone; }
    void setTitleString(std::string title) { titleString = std::move(title); }

    bool isPhone = false;
    std::string titleString;
    std::shared_ptr<platform::ui::UITextField> tf;
};

}  // namespace application
