/*
 * Edits one text property of a chat group in a box that grows with its text, with a character
 * counter and a clear button. The member type picks the property: it decides the text shown, the
 * length limit and the setter used on saving. The opener creates the editor with a record, sets
 * type and then calls updateInfo, which loads the view and builds the controls. Every change of
 * text passes through the counter and the height calculation. Saving writes the text into the
 * shared record, posts the whole record, and a result of 200 leaves the screen.
 */
#include "Application/Project/Controller/Communication/CommunicatGroupPropertyInfoViewController.h"

#include <cmath>

#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using datastore::ChatGroupDataModal;
using platform::Value;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::ui::Rect;
using platform::ui::UIColor;

namespace {

// Height of the text wrapped at width, capped at 1000. Empty text gives 0, which
// changeTextViewHeight counts as one line.
double textHeight(const std::string& text, const Font& font, double width) {
    if (text.empty()) return 0;
    return tpvlib::TpvCommonUtils::sizeForText(text, font, platform::graphics::Size{width, 1000},
                                               LineBreakMode::TailTruncation)
        .height;
}

// Counter text, for example 12 used of 20 gives "12/20".
std::string count(std::size_t used, int limit) {
    return std::to_string(used) + "/" + std::to_string(limit);
}

}  // namespace

// The editor holds the record only weakly, so the caller must keep it alive. Once it is gone, the
// box opens empty and saving sends nothing.
std::shared_ptr<CommunicatGroupPropertyInfoViewController>
CommunicatGroupPropertyInfoViewController::create(
    const std::shared_ptr<ChatGroupDataModal>& dataModal) {
    auto editor = std::make_shared<CommunicatGroupPropertyInfoViewController>();
    editor->dataModal_ = dataModal;
    return editor;
}

CommunicatGroupPropertyInfoViewController::CommunicatGroupPropertyInfoViewController()
    : TpvRootViewController(nullptr) {}

// Limits are in UTF-16 units, the unit the counter and the cut use. Type 2, the description, takes
// the default of 200. The type numbers must stay in step with fieldForType and the switch in
// loadUpdateChatGroup.
int CommunicatGroupPropertyInfoViewController::limitForType(int t) {
    switch (t) {
        case 1: return 20;
        case 3: return 15;
        case 4: return 20;
        case 5: return 20;
        default: return 200;
    }
}

std::optional<std::string> CommunicatGroupPropertyInfoViewController::fieldForType(
    const ChatGroupDataModal& record, int t) {
    switch (t) {
        case 1: return record.groupName();
        case 3: return record.groupPhone();
        case 4: return record.groupEmail();
        case 5: return record.groupWebsite();
        default: return record.groupDescription();
    }
}

// The request carries the complete record and not just the edited property, so the other fields go
// out with their present values. A field without a value is sent as an empty string.
Value CommunicatGroupPropertyInfoViewController::updateChatGroupSpecial(
    const ChatGroupDataModal& record) {
    auto text = [](const std::optional<std::string>& v) { return Value(v.value_or("")); };
    return Value::dictionary({{"groupId", record.groupId()},
                              {"groupName", text(record.groupName())},
                              {"groupImage", text(record.groupImage())},
                              {"groupDescription", text(record.groupDescription())},
                              {"groupPhone", text(record.groupPhone())},
                              {"groupEmail", text(record.groupEmail())},
                              {"groupWebsite", text(record.groupWebsite())},
                              {"invitationPublicLevel", record.invitationPublicLevel()}});
}

std::string CommunicatGroupPropertyInfoViewController::updateChatGroupURL() {
    return platform::Settings::instance().string("chatGroupServiceBaseURL") +
           "/chatgroupService/UpdateChatGroup";
}

void CommunicatGroupPropertyInfoViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(title());
    // The view keeps this closure and the controller keeps the view, so a strong capture would
    // form a cycle and the editor would never be freed.
    std::weak_ptr<CommunicatGroupPropertyInfoViewController> weak =
        sharedAs<CommunicatGroupPropertyInfoViewController>();
    CommonMethod::viewAddGuestureRecognizer(view(), weak, [weak](platform::ui::UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
    // A starting value only: updateInfo replaces it with the limit for the type once the view has
    // loaded.
    macCharacterCount = 200;
    initNavButton();
}

void CommunicatGroupPropertyInfoViewController::initNavButton() {
    std::weak_ptr<CommunicatGroupPropertyInfoViewController> weak =
        sharedAs<CommunicatGroupPropertyInfoViewController>();
    auto item = platform::ui::UIBarButtonItem::withTitle(
        kSaveTitle, platform::ui::UIBarButtonItemStyle::Plain, weak,
        [weak](platform::ui::UIBarButtonItem&) {
            if (auto self = weak.lock()) self->rightNavButtonClicked();
        });
    // From system version 7 on, the tint colours the button's title; before that it coloured the
    // button's background.
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 7) item->setTintColor(UIColor::whiteColor());
    navigationItem()->setRightBarButtonItem(item);
}

double CommunicatGroupPropertyInfoViewController::lineHeight(double width) const {
    return textHeight(kLineProbe, Font::systemFont(16), width);
}

// Set type before this call, since text and limit are chosen from it here. Call it once per
// editor: each call adds a new set of controls over the earlier ones.
void CommunicatGroupPropertyInfoViewController::updateInfo(
    const std::shared_ptr<ChatGroupDataModal>&) {
    // The first to ask for the view: the view loads here, before the text and limit are set.
    auto root = view();
    const double L = lineHeight(280);
    // Falls back to the loaded view's width while screenSize is not filled in.
    const double windowWidth = screenSize.width > 0 ? screenSize.width : root->bounds().size.width;

    backgroundView_ = std::make_shared<platform::ui::UIView>(
        Rect(marginX, marginY, windowWidth - 2 * marginX, 2 * L));
    backgroundView_->layer().setCornerRadius(5);
    backgroundView_->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(backgroundView_);

    const double boxWidth = backgroundView_->frame().size.width;
    // Leaves room for the clear icon on the right. With a box 300 wide and marginX 10, the text
    // view is 265 wide and ends at 275, and the icon covers 280 to 294.
    contentTextView_ = std::make_shared<platform::ui::UITextView>(
        Rect(10, 0, boxWidth - 2 * marginX - 15, 2 * L));
    contentTextView_->setFont(Font::systemFont(16));
    contentTextView_->setTextColor(UIColor::white(1.0 / 3.0));
    contentTextView_->setBackgroundColor(UIColor::clear());
    contentTextView_->setDelegate(sharedAs<CommunicatGroupPropertyInfoViewController>());
    contentTextView_->setReturnKeyType(platform::ui::UIReturnKeyType::Done);
    contentTextView_->setEditable(true);
    backgroundView_->addSubview(contentTextView_);

    const Rect tv = contentTextView_->frame();
    const double iconX = tv.origin.x + tv.size.width + 5, iconY = (2 * L - 14) / 2;
    uiBtnClose_ = std::make_shared<platform::ui::UIButton>(Rect(iconX, iconY, 14, 14));
    uiBtnClose_->setImage(platform::ui::imageNamed("btn_close.png"),
                          platform::ui::UIControlStateNormal);
    backgroundView_->addSubview(uiBtnClose_);
    // A larger transparent target over the small icon.
    clearButton_ = std::make_shared<platform::ui::UIButton>(Rect(iconX - 20, iconY - 10, 54, 34));
    clearButton_->setBackgroundColor(UIColor::clear());
    std::weak_ptr<CommunicatGroupPropertyInfoViewController> weak =
        sharedAs<CommunicatGroupPropertyInfoViewController>();
    clearButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->onClearContent();
    }, platform::ui::UIControlEventTouchUpInside);
    // Added after the icon so that it lies on top and receives the taps; the icon button has no
    // action of its own.
    backgroundView_->addSubview(clearButton_);

    // A provisional position: changeTextViewHeight, called below, moves the label to suit the
    // final box height.
    characterCountLabel_ = platform::ui::UILabel::create(
        Rect(0, tv.origin.y + tv.size.height - 10, tv.size.width, 30));
    characterCountLabel_->setBackgroundColor(UIColor::clear());
    characterCountLabel_->setFont(Font::systemFont(15));
    characterCountLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    characterCountLabel_->setTextColor(UIColor::fromHex("666666"));
    backgroundView_->addSubview(characterCountLabel_);

    if (auto record = dataModal_.lock())
        contentTextView_->setText(fieldForType(*record, type).value_or(""));
    macCharacterCount = limitForType(type);
    // UIKit does not report text set from code to textViewDidChange, so counter and height are
    // refreshed by hand here and in onClearContent.
    showCount();
    changeTextViewHeight(*contentTextView_);
    contentTextView_->becomeFirstResponder();
}

// Counts UTF-16 units, so an emoji outside the basic plane counts as 2.
void CommunicatGroupPropertyInfoViewController::showCount() {
    if (!characterCountLabel_ || !contentTextView_) return;
    characterCountLabel_->setText(
        count(platform::ui::utf16Length(contentTextView_->text()), macCharacterCount));
}

void CommunicatGroupPropertyInfoViewController::changeTextViewHeight(
    platform::ui::UITextView& textView) {
    const double width = textView.frame().size.width - 10;
    const double T = textHeight(textView.text(), textView.font(), width);
    const double L = textHeight(kLineProbe, textView.font(), width);
    // Whole lines, rounded down. With a line height of 19, a text 57 high gives n = 3 and a box of
    // 77, while empty or single-line text gives n = 1 and a box of 38.
    int n = L > 0 ? static_cast<int>(T / L) : 0;
    if (n == 0) n = 1;
    // From 8 lines on the frames keep the height they had, and the text scrolls inside the box.
    if (n < 8) {
        const double height = n != 1 ? T + 20 : 2 * L;
        Rect t = textView.frame();
        t.size.height = height;
        textView.setFrame(t);
        if (backgroundView_) {
            Rect b = backgroundView_->frame();
            b.size.height = height;
            backgroundView_->setFrame(b);
        }
    }
    // Must follow the resizing, because the label is placed from the box's current height.
    updateCharacterCount();
}

void CommunicatGroupPropertyInfoViewController::updateCharacterCount() {
    if (!characterCountLabel_ || !backgroundView_) return;
    Rect c = characterCountLabel_->frame();
    const Rect b = backgroundView_->frame();
    c.origin.y = b.origin.y + b.size.height - 10;
    characterCountLabel_->setFrame(c);
}

bool CommunicatGroupPropertyInfoViewController::textViewShouldChangeTextInRange(
    platform::ui::UITextView& textView, platform::ui::NSRange range, const std::string& text) {
    // Lets backspace through when the text is already at its limit. It comes before the other
    // tests, which would refuse a deletion there.
    if (range.length == 1) return true;
    // The Done key arrives as a line break; it closes the keyboard and is not inserted.
    if (text == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    // Judges by where the edit starts, not by the resulting length. With a limit of 20 and 20
    // units present, typing at position 5 is allowed and typing at the end is refused. What is
    // allowed here may overshoot, and textViewDidChange cuts it.
    if (range.location < static_cast<std::size_t>(macCharacterCount)) return true;
    return platform::ui::utf16Length(textView.text()) <
           static_cast<std::size_t>(macCharacterCount);
}

void CommunicatGroupPropertyInfoViewController::textViewDidChange(
    platform::ui::UITextView& textView) {
    // Cuts from the end: a letter typed into the middle of a full text pushes out the last one.
    // This comes before the counter and the height so that both see the final text.
    if (platform::ui::utf16Length(textView.text()) > static_cast<std::size_t>(macCharacterCount))
        textView.setText(platform::ui::utf16Prefix(textView.text(),
                                                   static_cast<std::size_t>(macCharacterCount)));
    showCount();
    changeTextViewHeight(textView);
}

// Empties only the box; the record keeps its value until the user saves.
void CommunicatGroupPropertyInfoViewController::onClearContent() {
    if (!contentTextView_) return;
    contentTextView_->setText("");
    showCount();
    changeTextViewHeight(*contentTextView_);
}

void CommunicatGroupPropertyInfoViewController::viewTapped() {
    if (contentTextView_) contentTextView_->resignFirstResponder();
}

void CommunicatGroupPropertyInfoViewController::rightNavButtonClicked() {
    loadUpdateChatGroup();
    // Posted after loadUpdateChatGroup has written the new text into the record, so observers that
    // read the record find it there. The server's answer arrives later, in connectDone.
    platform::NotificationCenter::defaultCenter().post(iChatInstance::kRefreshGroupNotification,
                                                       nullptr);
}

void CommunicatGroupPropertyInfoViewController::loadUpdateChatGroup() {
    auto record = dataModal_.lock();
    if (!record) return;
    const std::string text = contentTextView_ ? contentTextView_->text() : std::string();
    // The record must be changed before the body is built, because updateChatGroupSpecial reads
    // every field back from it.
    switch (type) {
        case 1: record->setGroupName(text); break;
        case 2: record->setGroupDescription(text); break;
        case 3: record->setGroupPhone(text); break;
        case 4: record->setGroupEmail(text); break;
        case 5: record->setGroupWebsite(text); break;
        default: break;
    }
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    // The common block is left out altogether when it is null, not sent as a null entry.
    if (!common.isNull()) body.set("common", common);
    body.set("special", updateChatGroupSpecial(*record));
    const std::string json = body.toJSON();
    const std::string url = updateChatGroupURL();
    currentType = datastore::UPDATE_CHAT_GROUP_TY;
    setupAsyncConnectorForUrl(url, datastore::UPDATE_CHAT_GROUP_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void CommunicatGroupPropertyInfoViewController::connectStarted(const std::string& url,
                                                               std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CommunicatGroupPropertyInfoViewController::connectDone(const platform::Bytes& data,
                                                            const std::string& url,
                                                            std::int32_t contentType) {
    if (contentType == datastore::UPDATE_CHAT_GROUP_TY) {
        const std::int32_t result = datastore::JSONParser::parserResponseJsonData(
            data, contentType, MOC, this, url);
        // Any other result leaves the editor open with the typed text, so the user can save again.
        if (result == 200) {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
                tpvlib::TpvTextPool::textForKey("更新成功"), 1, true);
            back();
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void CommunicatGroupPropertyInfoViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // The general failure text is used only when the error brings no message, and is set before
    // the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
