#pragma once
// CommunicatGroupPropertyInfoViewController: edits one text property of a chat group (name,
// description, phone, e-mail or website, by type 1 to 5) in a white rounded box that grows with
// its text up to 8 lines, with a clear button and a "used/allowed" counter (lengths in UTF-16
// units). "保存" writes the text into the group record, sends UpdateChatGroup with all of the
// group's fields and asks the chat group list to refresh; a successful reply shows a banner and
// goes back. The record keeps the new text whatever the reply; nothing is written to the local
// database (the group list's next reload replaces the record).
//
// The opener sets the title, the type and (for the name) the delegate, then calls updateInfo()
// before pushing the editor.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChatGroupDataModal;
}
namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

class CommunicatGroupPropertyInfoViewControllerDelegate {
  public:
    virtual ~CommunicatGroupPropertyInfoViewControllerDelegate() = default;
    virtual void contentChanged(bool changed) = 0;
};

class CommunicatGroupPropertyInfoViewController : public tpvlib::TpvRootViewController,
                                                  public platform::ui::UITextViewDelegate,
                                                  public platform::ui::UITextFieldDelegate {
  public:
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kLineProbe = "啊";

    // initWithDataModal: (the record is not owned by the editor; the page keeps it).
    static std::shared_ptr<CommunicatGroupPropertyInfoViewController> create(
        const std::shared_ptr<datastore::ChatGroupDataModal>& dataModal);
    CommunicatGroupPropertyInfoViewController();

    // The limit of a property type; any other type edits the description's limit, 200.
    static int limitForType(int type);
    // The record's field of a type (the description for any other type).
    static std::optional<std::string> fieldForType(const datastore::ChatGroupDataModal& record,
                                                   int type);
    // The "special" half of UpdateChatGroup: all eight keys, a field the group list did not
    // supply sent as "".
    static platform::Value updateChatGroupSpecial(const datastore::ChatGroupDataModal& record);
    // The address UpdateChatGroup goes to.
    static std::string updateChatGroupURL();

    void viewDidLoad() override;
    void initNavButton();
    void updateInfo(const std::shared_ptr<datastore::ChatGroupDataModal>& record);

    void rightNavButtonClicked();
    void loadUpdateChatGroup();
    void viewTapped();
    void onClearContent();
    void changeTextViewHeight(platform::ui::UITextView& textView);
    void updateCharacterCount();

    bool textViewShouldChangeTextInRange(platform::ui::UITextView& textView,
                                         platform::ui::NSRange range,
                                         const std::string& text) override;
    void textViewDidChange(platform::ui::UITextView& textView) override;
    void textFieldDidEndEditing(platform::ui::UITextField&) override {}

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::weak_ptr<CommunicatGroupPropertyInfoViewControllerDelegate> delegate;
    int type = 0;
    int marginX = 10;
    int marginY = 10;
    int macCharacterCount = 200;

    const std::shared_ptr<platform::ui::UIView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<platform::ui::UITextView>& contentTextView() const {
        return contentTextView_;
    }
    const std::shared_ptr<platform::ui::UIButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<platform::ui::UILabel>& characterCountLabel() const {
        return characterCountLabel_;
    }

  private:
    double lineHeight(double width) const;
    void showCount();

    std::shared_ptr<platform::ui::UIView> backgroundView_;
    std::shared_ptr<platform::ui::UITextView> contentTextView_;
    std::shared_ptr<platform::ui::UIButton> uiBtnClose_;
    std::shared_ptr<platform::ui::UIButton> clearButton_;
    std::shared_ptr<platform::ui::UILabel> characterCountLabel_;
    std::weak_ptr<datastore::ChatGroupDataModal> dataModal_;
    int spacing_ = 10;
};

}  // namespace application
