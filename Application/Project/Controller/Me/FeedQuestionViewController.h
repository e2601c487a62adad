#pragma once
// FeedQuestionViewController: the "问题反馈" screen of the More menu. The member writes a
// suggestion in the text view (which shows a prompt until it is first tapped), sees the phone
// and e-mail rows and fields, and taps "提交": the text is posted to UserService/feedback and a
// confirmation shown on success. The untouched prompt (or an empty text) is not feedback: the
// member is asked to write something and nothing is sent.
//
// While the keyboard is up for a field the view is lifted, and it goes back to the origin it
// had before when the keyboard hides, however many times the keyboard comes and goes; editing
// the text view moves nothing. Main thread only; create with std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "Application/UI/KeyboardLift.h"

namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

class FeedQuestionViewController : public tpvlib::TpvRootViewController,
                                   public platform::ui::UITableViewDataSource,
                                   public platform::ui::UITableViewDelegate,
                                   public platform::ui::UITextViewDelegate,
                                   public platform::ui::UITextFieldDelegate,
                                   public CustomeAlertViewDelegate {
  public:
    static constexpr const char* kTitle = "问题反馈";
    static constexpr const char* kPrompt = "请填写您的建议和意见！";
    static constexpr const char* kContactPrompt = "请留下您的联系方式，我们将尽快回复您的反馈！";
    static constexpr const char* kThanksTitle = "温馨提示";
    static constexpr const char* kThanksTip = "您的问题反馈我们已经收到，我们将尽快联系您！";
    static constexpr double kKeyboardLift = 50;

    FeedQuestionViewController();
    ~FeedQuestionViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void initData();
    void initViews();
    void initControls();
    void hideKeyboard();

    void commit();
    void submitFeedback(bool, bool);

    // Table.
    int numberOfSectionsInTableView(platform::ui::UITableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::UITableView&,
                                                                int section) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& path) override;
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView&,
                                                            int section) override;
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& tableView,
                                          const platform::ui::NSIndexPath& path) override;

    // Text view and fields.
    void textViewDidBeginEditing(platform::ui::UITextView& textView) override;
    void textViewDidEndEditing(platform::ui::UITextView& textView) override;
    bool textViewShouldChangeTextInRange(platform::ui::UITextView& textView,
                                         platform::ui::NSRange range,
                                         const std::string& text) override;
    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    void CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>& alert) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<platform::ui::UITextView> contentTextView;
    std::shared_ptr<platform::ui::UITextField> phoneField;
    std::shared_ptr<platform::ui::UITextField> mailField;
    std::shared_ptr<platform::ui::UITableView> feedTable;
    std::shared_ptr<platform::ui::UIButton> commitButton;
    std::shared_ptr<platform::ui::UIView> footerView;
    std::vector<std::string> titleArr;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    // The confirmation while it shows.
    std::shared_ptr<CustomeAlertView> thanksAlert;

  private:
    void keyboardWillShow(double duration);
    void keyboardWillHide(double duration);

    std::shared_ptr<platform::ui::UITableViewCell> contentCell_;
    bool editingText_ = false;
    // The member has tapped into the text view at least once (the prompt is gone).
    bool textTouched_ = false;
    KeyboardLift keyboardLift_{kKeyboardLift};
};

}  // namespace application
