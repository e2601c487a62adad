#include "Application/Project/Controller/Me/FeedQuestionViewController.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/Me/EditViewController.h"
#include "Application/Project/Controller/Me/FeedEdit.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using platform::graphics::Font;
using tpvlib::TpvTextPool;

namespace {

double keyboardDuration(const platform::Notification& note) {
    const Value& d = note.userInfo[UIKeyboardAnimationDurationUserInfoKey];
    return d.isNumber() ? d.doubleValue() : UIKeyboard::kAnimationDuration;
}

std::shared_ptr<UIView> blankLeftView() {
    auto blank = UIView::create(Rect(0, 0, 8, 30));
    blank->setUserInteractionEnabled(false);
    return blank;
}

}  // namespace

FeedQuestionViewController::FeedQuestionViewController() : TpvRootViewController(nullptr) {}

FeedQuestionViewController::~FeedQuestionViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void FeedQuestionViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    initData();
    initViews();
    initControls();
    std::weak_ptr<FeedQuestionViewController> weak = sharedAs<FeedQuestionViewController>();
    auto& center = platform::NotificationCenter::defaultCenter();
    auto shown = [weak](const platform::Notification& note) {
        if (auto self = weak.lock()) self->keyboardWillShow(keyboardDuration(note));
    };
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, shown);
    center.addObserver(this, UIKeyboardWillChangeFrameNotification, nullptr, shown);
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr,
                       [weak](const platform::Notification& note) {
                           if (auto self = weak.lock())
                               self->keyboardWillHide(keyboardDuration(note));
                       });
    setTitle(kTitle);
    CommonMethod::viewAddGuestureRecognizer(view(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->hideKeyboard();
    });
}

void FeedQuestionViewController::viewWillAppear(bool animated) {
    TpvRootViewController::viewWillAppear(animated);
    feedTable->reloadData();
}

void FeedQuestionViewController::initData() { titleArr = {"电话", "邮箱"}; }

void FeedQuestionViewController::initViews() {
    const double width = view()->frame().size.width;
    std::weak_ptr<FeedQuestionViewController> weak = sharedAs<FeedQuestionViewController>();
    feedTable = UITableView::create(Rect(12, 0, width - 24, 211), UITableViewStyle::Grouped);
    feedTable->setBackgroundColor(UIColor::clear());
    feedTable->setBackgroundView(nullptr);
    feedTable->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    feedTable->setShowsVerticalScrollIndicator(false);
    feedTable->setScrollEnabled(false);
    feedTable->setDataSource(weak);
    feedTable->setDelegate(std::weak_ptr<UITableViewDelegate>(weak));
    view()->addSubview(feedTable);

    footerView = UIView::create(Rect(0, 0, width, 100));
    footerView->setBackgroundColor(UIColor::clear());
}

void FeedQuestionViewController::initControls() {
    const double width = view()->frame().size.width;
    const Rect table = feedTable->frame();
    std::weak_ptr<FeedQuestionViewController> weak = sharedAs<FeedQuestionViewController>();

    auto prompt =
        std::make_shared<UILabel>(Rect(15, table.origin.y + table.size.height + 5, width - 30, 40));
    prompt->setFont(Font::systemFont(13));
    prompt->setTextColor(UIColor::fromHex("0x333333"));
    prompt->setNumberOfLines(0);
    prompt->setBackgroundColor(UIColor::clear());
    prompt->setText(kContactPrompt);
    prompt->sizeToFit();
    view()->addSubview(prompt);

    std::shared_ptr<UILabel> labels[2];
    double top = prompt->frame().origin.y + prompt->frame().size.height + 15;
    for (int i = 0; i < 2; ++i) {
        labels[i] = std::make_shared<UILabel>(Rect(30, top, 0, 0));
        labels[i]->setFont(Font::systemFont(17));
        labels[i]->setTextColor(UIColor::black());
        labels[i]->setTextAlignment(TextAlignment::Left);
        labels[i]->setText(titleArr[i]);
        labels[i]->sizeToFit();
        view()->addSubview(labels[i]);
        top = labels[i]->frame().origin.y + labels[i]->frame().size.height + 15;
    }
    const Rect first = labels[0]->frame();
    const double x = std::floor(first.origin.x + first.size.width + 5);
    const char* placeholders[2] = {"请输入电话", "请输入邮箱"};
    for (int i = 0; i < 2; ++i) {
        const Rect l = labels[i]->frame();
        auto field = std::make_shared<UITextField>(
            Rect(x, std::floor(l.origin.y + (l.size.height - 30) / 2), width - x - 20, 30));
        field->setPlaceholder(placeholders[i]);
        field->setFont(Font::systemFont(17));
        field->setTextAlignment(TextAlignment::Left);
        field->setBackgroundColor(UIColor::clear());
        field->setTextColor(UIColor::fromHex("0x999999"));
        field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        field->setLeftView(blankLeftView());
        field->setLeftViewMode(UITextFieldViewMode::Always);
        // Older systems keep their own blue caret.
        if (tpvlib::TpvCommonUtils::currentOSVersion() >= 7)
            field->setTintColor(UIColor::white(2.0 / 3.0));
        field->setDelegate(weak);
        view()->addSubview(field);
        (i == 0 ? phoneField : mailField) = field;
    }

    const Rect p = phoneField->frame(), m = mailField->frame();
    auto box = UIView::create(
        Rect(15, p.origin.y - 5, width - 30, (m.origin.y + m.size.height + 10) - p.origin.y));
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer().setCornerRadius(4);
    box->layer().setShadowColor(UIColor::white(1.0 / 3.0));
    box->layer().setShadowOffset(Size(0, 0));
    box->layer().setShadowOpacity(0.4);
    box->layer().setShadowRadius(1);
    view()->addSubview(box);
    view()->sendSubviewToBack(box);
    const Rect b = box->frame();
    auto line = UIView::create(Rect(b.origin.x, b.origin.y + b.size.height / 2, b.size.width, 1));
    line->setBackgroundColor(UIColor::fromHex("0xbcbcbc"));
    view()->addSubview(line);

    commitButton = UIButton::buttonWithType(UIButtonType::Custom);
    commitButton->setFrame(
        Rect(b.origin.x - 2, b.origin.y + b.size.height + 20, b.size.width + 4, 50));
    commitButton->setBackgroundImage(imageNamed("button_commit.png"), UIControlStateNormal);
    commitButton->setTitle("提交", UIControlStateNormal);
    commitButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    commitButton->titleLabel()->setFont(Font::systemFont(19));
    commitButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->commit();
        },
        UIControlEventTouchUpInside);
    view()->addSubview(commitButton);
}

void FeedQuestionViewController::hideKeyboard() {
    if (contentTextView) contentTextView->resignFirstResponder();
    phoneField->resignFirstResponder();
    mailField->resignFirstResponder();
}

// ---- Table ----

int FeedQuestionViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    return section == 0 ? 1 : 2;
}

std::optional<std::string> FeedQuestionViewController::tableViewTitleForHeaderInSection(
    UITableView&, int section) {
    if (section == 1) return std::string(kContactPrompt);
    return std::nullopt;
}

std::optional<double> FeedQuestionViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& path) {
    return path.section == 0 ? 171.0 : 44.0;
}

std::optional<double> FeedQuestionViewController::tableViewHeightForFooterInSection(UITableView&,
                                                                                    int section) {
    if (section == 1) return footerView->frame().size.height;
    return std::nullopt;
}

std::shared_ptr<UIView> FeedQuestionViewController::tableViewViewForFooterInSection(UITableView&,
                                                                                    int section) {
    return section == 1 ? footerView : nullptr;
}

std::shared_ptr<UITableViewCell> FeedQuestionViewController::tableViewCellForRowAtIndexPath(
    UITableView&, const NSIndexPath& path) {
    std::weak_ptr<FeedQuestionViewController> weak = sharedAs<FeedQuestionViewController>();
    if (path.section == 0) {
        // One cell holds the text view for the screen's life, so its text survives reloads.
        if (!contentCell_) {
            contentCell_ = UITableViewCell::create(UITableViewCellStyle::Value1, "feed_cell");
            contentCell_->setSelectionStyle(UITableViewCellSelectionStyle::None);
            auto background = std::make_shared<UIImageView>(imageNamed("bg_3.png"));
            contentCell_->setBackgroundView(background);
            contentCell_->setBackgroundColor(UIColor::clear());
            contentTextView = std::make_shared<UITextView>(Rect(16, 16, 268, 139));
            contentTextView->setFont(Font::systemFont(16));
            contentTextView->setTextColor(UIColor::fromHex("0x999999"));
            contentTextView->setReturnKeyType(UIReturnKeyType::Done);
            contentTextView->setText(kPrompt);
            if (tpvlib::TpvCommonUtils::currentOSVersion() >= 7)
                contentTextView->setTintColor(UIColor::white(2.0 / 3.0));
            contentTextView->setDelegate(std::weak_ptr<UITextViewDelegate>(weak));
            contentCell_->contentView()->addSubview(contentTextView);
        }
        return contentCell_;
    }
    auto cell = UITableViewCell::create(UITableViewCellStyle::Value1, "contact_cell");
    cell->textLabel()->setText(titleArr[path.row]);
    const auto& value = path.row == 0 ? FeedEdit::shared().phone() : FeedEdit::shared().email();
    cell->detailTextLabel()->setText(value && !value->empty() ? *value : "请输入");
    cell->detailTextLabel()->setTextColor(UIColor::fromHex("0x999999"));
    cell->detailTextLabel()->setFont(Font::systemFont(16));
    return cell;
}

void FeedQuestionViewController::tableViewDidSelectRowAtIndexPath(UITableView&,
                                                                  const NSIndexPath& path) {
    if (path.section != 1) return;
    auto editor = std::make_shared<EditViewController>();
    editor->setIsPhone(path.row == 0);
    CommonMethod::pushViewController(editor, true);
}

// ---- Editing ----

void FeedQuestionViewController::textViewDidBeginEditing(UITextView& textView) {
    editingText_ = true;
    textTouched_ = true;
    textView.setText("");
}

void FeedQuestionViewController::textViewDidEndEditing(UITextView&) { editingText_ = false; }

bool FeedQuestionViewController::textViewShouldChangeTextInRange(UITextView& textView, NSRange,
                                                                 const std::string& text) {
    if (text == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

bool FeedQuestionViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

// A field's keyboard lifts the view; the origin it had is kept and given back on hiding, so
// repeated show and hide cycles leave the view where it started.
void FeedQuestionViewController::keyboardWillShow(double duration) {
    if (!editingText_) keyboardLift_.lift(view(), duration);
}

void FeedQuestionViewController::keyboardWillHide(double duration) {
    keyboardLift_.restore(view(), duration);
}

// ---- Submission ----

void FeedQuestionViewController::commit() { submitFeedback(true, true); }

void FeedQuestionViewController::submitFeedback(bool, bool) {
    const std::string text = contentTextView ? contentTextView->text() : std::string();
    if (!textTouched_ || text.empty()) {
        UIAlertView::create(TpvTextPool::textForKey("commonWarning"), std::string(kPrompt), {},
                            TpvTextPool::textForKey("sureTitle"))
            ->show();
        return;
    }
    Value body = Value::dictionary();
    body.set("common", AppManager::instance().common());
    body.set("special", Value::dictionary({{"feedback", text}}));
    const std::string url =
        platform::Settings::instance().string("appServerBaseURL") + "/UserService/feedback";
    const std::string json = body.toJSON();
    setupAsyncConnectorForUrl(url, datastore::SUBMIT_FEEDBACK_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void FeedQuestionViewController::CustomeAlertViewDismiss(const std::shared_ptr<CustomeAlertView>&) {
    thanksAlert.reset();
}

void FeedQuestionViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, type);
}

void FeedQuestionViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                             std::int32_t type) {
    if (type == datastore::SUBMIT_FEEDBACK_TY) {
        const auto status =
            datastore::JSONParser::parserResponseJsonData(data, type, nullptr, this, url);
        if (status == 200) {
            thanksAlert = CommonMethod::showAlert(sharedAs<FeedQuestionViewController>(),
                                                  kThanksTitle, kThanksTip);
        }
    }
    TpvRootViewController::connectDone(data, url, type);
}

void FeedQuestionViewController::connectFailed(const std::optional<platform::URLError>& error,
                                               const std::string& url, std::int32_t type) {
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
