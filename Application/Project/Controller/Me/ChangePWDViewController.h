#pragma once
// ChangePWDViewController: the member changes the password. Three secure fields (old, new,
// repeated) are checked here first, each failed check answered by its own message; only then
// are the MD5 digests of the old and new passwords posted to UserService/password. Neither the
// passwords nor their digests are ever written to a log (the connector masks password keys).
// The reply: "200" a success banner and back, "425" the old password was wrong, anything else
// a failure banner. Main thread only; create with std::make_shared.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITextField.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIButton;
}

namespace application {

class ChangePWDViewController : public tpvlib::TpvRootViewController,
                                public platform::ui::UITextFieldDelegate,
                                public platform::ui::UIAlertViewDelegate {
  public:
    static constexpr const char* kAlertTitle = "温馨提示";
    static constexpr const char* kAlertButton = "确定";

    explicit ChangePWDViewController(Context moc);

    void viewDidLoad() override;
    void initData();
    void initSubViews();
    void commitChange();
    void commitNewPwd();
    // The null value or the empty text.
    static bool isNull(const std::optional<std::string>& text);

    bool textFieldShouldBeginEditing(platform::ui::UITextField&) override { return true; }
    void textFieldDidBeginEditing(platform::ui::UITextField& field) override;
    void textFieldDidEndEditing(platform::ui::UITextField& field) override;
    bool textFieldShouldReturn(platform::ui::UITextField& field) override;
    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::array<std::string, 3> labelTitles;
    std::vector<std::shared_ptr<platform::ui::UITextField>> textFields;
    std::weak_ptr<platform::ui::UITextField> currentTextField;
    std::map<std::string, std::string> passDic;
    std::shared_ptr<platform::ui::UIButton> commitButton;

  private:
    void showMessage(const std::string& message);
};

}  // namespace application
