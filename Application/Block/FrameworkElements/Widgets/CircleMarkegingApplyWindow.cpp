#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"

#include <algorithm>
#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventList.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouch.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using namespace platform::ui;
using platform::Value;

namespace application {

namespace {

Size mainWindowSize() {
    if (auto delegate = UIApplication::sharedApplication().delegate()) {
        if (auto window = delegate->window()) return window->frame().size;
    }
    return UIScreen::mainScreen().bounds().size;
}

std::string counterText(int used, int of) {
    return std::to_string(used) + "/" + std::to_string(of);
}

}  // namespace

CircleMarkegingApplyWindow::CircleMarkegingApplyWindow(const Rect& frame, int type)
    : UIWindow(frame), type_(type) {}

CircleMarkegingApplyWindow::~CircleMarkegingApplyWindow() = default;

std::shared_ptr<CircleMarkegingApplyWindow> CircleMarkegingApplyWindow::create(int type) {
    auto window =
        std::make_shared<CircleMarkegingApplyWindow>(UIScreen::mainScreen().bounds(), type);
    window->build();
    return window;
}

void CircleMarkegingApplyWindow::build() {
    const Size size = mainWindowSize();
    width_ = size.width;
    height_ = size.height;
    setWindowLevel(UIWindowLevelAlert);

    auto backdrop = UIView::create(Rect(0, 0, width_, height_ + 40));
    backdrop->setBackgroundColor(UIColor(0, 0, 0, 0.45));
    addSubview(backdrop);

    myView_ = UIView::create(Rect(0.1 * width_, 0.15 * height_, 0.8 * width_, 0.4 * height_));
    myView_->setBackgroundColor(UIColor::fromHex("0xF2F2F2"));
    myView_->layer().setCornerRadius(4);
    myView_->setClipsToBounds(true);
    const double e = std::floor(0.8 * width_);

    messageLabel_ = UILabel::create(Rect(0, 0, e, 40));
    messageLabel_->setText("提示");
    messageLabel_->setFont(UIFont::systemFont(16));
    messageLabel_->setTextColor(UIColor::whiteColor());
    messageLabel_->setBackgroundColor(UIColor::black());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    myView_->addSubview(messageLabel_);

    if (type_ == kMessageType) {
        contentLabel_ = UILabel::create(Rect(marginX_, 40, e - 20, 0.4 * height_ - 90));
        contentLabel_->setBackgroundColor(UIColor::clear());
        contentLabel_->setFont(UIFont::systemFont(18));
        contentLabel_->setTextColor(UIColor(0.5, 0.5, 0.5, 1));
        contentLabel_->setNumberOfLines(0);
        contentLabel_->setContentMode(ContentMode::Center);
        myView_->addSubview(contentLabel_);
    } else if (type_ == kCommentType) {
        characterCount_ = kMaxCharacters;
        textView_ = std::make_shared<UITextView>(Rect(marginX_, 40, e - 20, 0.4 * height_ - 96));
        textView_->setPlaceholder("请输入评论内容，不超过" + std::to_string(kMaxCharacters) +
                                  "字。");
        textView_->setFont(UIFont::systemFont(15));
        textView_->setScrollEnabled(true);
        textView_->setShowsHorizontalScrollIndicator(false);
        textView_->setBackgroundColor(UIColor::clear());
        textView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                       UIViewAutoresizingFlexibleHeight);
        textView_->setDelegate(std::static_pointer_cast<CircleMarkegingApplyWindow>(
            std::static_pointer_cast<UIView>(shared_from_this())));
        myView_->addSubview(textView_);
        const Rect box = textView_->frame();
        characterCountLabel_ = UILabel::create(
            Rect(box.origin.x + box.size.width - 45, box.origin.y + box.size.height - 12, 45, 18));
        characterCountLabel_->setTextAlignment(TextAlignment::Right);
        characterCountLabel_->setFont(UIFont::systemFont(11));
        characterCountLabel_->setTextColor(UIColor::fromHex("0x666666"));
        characterCountLabel_->setBackgroundColor(UIColor::clear());
        characterCountLabel_->setText(counterText(0, characterCount_));
        myView_->addSubview(characterCountLabel_);
    }

    if (type_ == kFormType) {
        formTable_ = std::make_shared<UITableView>(Rect(0, kFormTop, e, 80), UITableViewStyle::Plain);
        formTable_->setShowsVerticalScrollIndicator(false);
        formTable_->setBackgroundColor(UIColor::clear());
        formTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        myView_->addSubview(formTable_);
    }

    const double l = std::floor((e - 10 - 2 * marginX_) / 2);
    std::weak_ptr<CircleMarkegingApplyWindow> weak =
        std::static_pointer_cast<CircleMarkegingApplyWindow>(
            std::static_pointer_cast<UIView>(shared_from_this()));
    auto makeButton = [&](Rect frame, const UIColor& color, const char* title,
                          void (CircleMarkegingApplyWindow::*action)()) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(frame);
        button->setBackgroundColor(UIColor::whiteColor());
        button->setBackgroundImage(CommonMethod::createImageWithColor(color), UIControlStateNormal);
        button->setTitle(title, UIControlStateNormal);
        button->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
        myView_->addSubview(button);
        return button;
    };
    cancelButton_ = makeButton(Rect(marginX_, 61, l, 35), UIColor::fromHex("0x333333"), "取消",
                               &CircleMarkegingApplyWindow::pressCancelButton);
    okButton_ = makeButton(Rect(l + marginX_ + 10, 61, l, 35), UIColor(1, 0, 0, 1), "确定",
                           &CircleMarkegingApplyWindow::pressOKButton);

    activityIndicator_ =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    activityIndicator_->setFrame(Rect(105, 75, 50, 50));
    myView_->addSubview(activityIndicator_);
    addSubview(myView_);
}

void CircleMarkegingApplyWindow::placeButtonsAt(double y) {
    for (const auto& button : {cancelButton_, okButton_}) {
        Rect frame = button->frame();
        frame.origin.y = y;
        button->setFrame(frame);
    }
}

void CircleMarkegingApplyWindow::fitCardAndBackdrop(double coverHeightLess) {
    if (cardBackdrop_) cardBackdrop_->removeFromSuperview();
    UIImagePtr plain =
        CommonMethod::createImageWithColor(UIColor::fromHex("0xF2F2F2"), Rect(0, 0, 100, 30));
    if (plain) plain = plain->withCapInsets(EdgeInsets{30, 100, 0, 0});
    cardBackdrop_ = std::make_shared<UIImageView>(plain);
    Rect cover = myView_->bounds();
    cover.size.height = std::max(0.0, cover.size.height - coverHeightLess);
    cardBackdrop_->setFrame(cover);
    myView_->insertSubview(cardBackdrop_, 0);
}

void CircleMarkegingApplyWindow::setMessage(const std::string& message, const std::string& title) {
    if (!contentLabel_) return;
    contentLabel_->setText(message);
    contentLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setText(title);
    Rect frame = contentLabel_->frame();
    const Size measured = tpvlib::TpvCommonUtils::sizeForText(
        message, contentLabel_->font(), Size(frame.size.width, 1e9),
        platform::graphics::LineBreakMode::CharWrap);
    frame.origin.y += 15;
    frame.size.height = std::min(measured.height, frame.size.height + 20);
    frame.size.width = myView_->frame().size.width - 2 * frame.origin.x;
    contentLabel_->setFrame(frame);
    placeButtonsAt(frame.maxY() + 2 * marginY_);
    Rect card = myView_->frame();
    card.size.height = okButton_->frame().maxY() + marginY_;
    card.origin.y = (height_ - card.size.height) / 2;
    myView_->setFrame(card);
    fitCardAndBackdrop(0);
}

void CircleMarkegingApplyWindow::resetContentView(const std::string& title) {
    messageLabel_->setText(title);
    placeButtonsAt(myView_->frame().size.height - okButton_->frame().size.height - 10);
    fitCardAndBackdrop(30);
}

void CircleMarkegingApplyWindow::updateInfo(const std::shared_ptr<datastore::EntityObject>& event) {
    if (type_ != kFormType) return;
    event_ = event;
    questions_.clear();
    if (auto* entry = dynamic_cast<datastore::EventList*>(event.get()))
        questions_ = entry->eventApplyList();
    else if (auto* detail = dynamic_cast<datastore::EventDetailList*>(event.get()))
        questions_ = detail->eventApplyList();
    std::stable_sort(questions_.begin(), questions_.end(), [](const auto& a, const auto& b) {
        return a->applyId() < b->applyId();
    });
    messageLabel_->setText("报名信息");
    if (!formTable_) return;
    auto self = std::static_pointer_cast<CircleMarkegingApplyWindow>(
        std::static_pointer_cast<UIView>(shared_from_this()));
    formCells_.clear();
    Rect table = formTable_->frame();
    table.size.width = myView_->frame().size.width - 2 * table.origin.x;
    table.size.height = CircleMarkegingApplyWindowCell::kRowHeight * questions_.size();
    formTable_->setFrame(table);
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        formCells_.push_back(CircleMarkegingApplyWindowCell::create(
            UITableViewCellStyle::Default, "apply_cell", questions_[i],
            NSIndexPath::indexPathForRow(static_cast<int>(i), 0), table.size.width, self));
    }
    formTable_->setDataSource(self);
    formTable_->setDelegate(self);
    formTable_->reloadData();
    placeButtonsAt(formTable_->frame().maxY() + marginY_);
    Rect card = myView_->frame();
    card.size.height = okButton_->frame().maxY() + marginY_;
    card.origin.y = (height_ - card.size.height) / 2;
    myView_->setFrame(card);
    fitCardAndBackdrop(0);
}

int CircleMarkegingApplyWindow::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(formCells_.size());
}

std::shared_ptr<UITableViewCell> CircleMarkegingApplyWindow::tableViewCellForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= formCells_.size())
        return nullptr;
    return formCells_[indexPath.row];
}

std::vector<std::shared_ptr<datastore::EventApplyList>> CircleMarkegingApplyWindow::formAnswers() {
    std::vector<std::shared_ptr<datastore::EventApplyList>> answers;
    for (const auto& cell : formCells_)
        if (auto item = cell->getApplyList()) answers.push_back(item);
    return answers;
}

void CircleMarkegingApplyWindow::show() {
    selfWhileShown_ = std::static_pointer_cast<CircleMarkegingApplyWindow>(
        std::static_pointer_cast<UIView>(shared_from_this()));
    makeKeyAndVisible();
    auto pop = CAKeyframeAnimation::animationWithKeyPath("transform");
    pop->values = {Value(1.2), Value(1.05), Value(1.0)};
    pop->keyTimes = {0, 0.5, 1};
    pop->setDuration(kAnimationDuration);
    pop->setFillMode(kCAFillModeForwards);
    pop->setRemovedOnCompletion(false);
    myView_->layer().addAnimation(pop, "showAlert");
}

void CircleMarkegingApplyWindow::dismiss(int type) {
    if (closing_) return;
    closing_ = true;
    if (textView_) textView_->resignFirstResponder();
    if (editingRow_ >= 0 && static_cast<std::size_t>(editingRow_) < formCells_.size())
        formCells_[editingRow_]->valueTextField->resignFirstResponder();
    resignKeyWindow();
    auto self = std::static_pointer_cast<CircleMarkegingApplyWindow>(
        std::static_pointer_cast<UIView>(shared_from_this()));
    UIView::animateWithDuration(kAnimationDuration, [self] { self->setAlpha(0); });
    auto bounce = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    bounce->values = {Value(1.0), Value(1.1), Value(0.5), Value(0.0)};
    bounce->keyTimes = {0, 1.0 / 3, 2.0 / 3, 1};
    bounce->setDuration(kAnimationDuration);
    bounce->setFillMode(kCAFillModeForwards);
    bounce->setRemovedOnCompletion(false);
    bounce->setDelegate(self);
    myView_->layer().addAnimation(bounce, "bounce");
    dismissCustomizedAlertAnimationIsOverWithUIView(nullptr, type);
}

void CircleMarkegingApplyWindow::touchesEnded(const UITouchList& touches, const UIEvent&) {
    // A touch that ends on the popup itself (backdrop, card, title, message) cancels; the
    // buttons and the text box keep theirs, even when they pass them on.
    for (const auto& touch : touches) {
        for (auto v = touch ? touch->view() : nullptr; v; v = v->superview()) {
            if (dynamic_cast<UIControl*>(v.get()) || dynamic_cast<UITextView*>(v.get())) return;
        }
    }
    dismiss(kCancel);
}

void CircleMarkegingApplyWindow::showCustomizedAlertAnimationIsOverWithUIView(UIView&) {
    platform::log("showCustomizedAlertAnimationIsOverWithUIView");
}

void CircleMarkegingApplyWindow::dismissCustomizedAlertAnimationIsOverWithUIView(UIView*,
                                                                                 int type) {
    platform::log("dismissCustomizedAlertAnimationIsOverWithUIView");
    auto d = applyDelegate();
    if (!d) return;
    auto self = std::static_pointer_cast<CircleMarkegingApplyWindow>(
        std::static_pointer_cast<UIView>(shared_from_this()));
    if (type == kOK) {
        if (!d->implementsDismiss()) return;
        if (d->implementsDidEndEditing())
            d->circleMarketingApplyWindowDidEndEditing(
                self, textView_ ? std::optional<std::string>(textView_->text()) : std::nullopt);
        d->circleMarkegingApplyWindowDismiss(self, formAnswers());
    } else if (type == kCancel && d->implementsCancelDismiss()) {
        d->circleMarkegingApplyWindowCancelDismiss(self);
    }
}

void CircleMarkegingApplyWindow::animationDidStop(CAAnimation&, bool) {
    // Off the screen for good, whether the bounce ran to its end or was cut short: the popup is
    // closed either way, and the delegate has long had its answer.
    setHidden(true);
}

void CircleMarkegingApplyWindow::setHidden(bool hidden) {
    UIWindow::setHidden(hidden);
    if (!hidden || !selfWhileShown_) return;
    // Possibly the last reference: nothing of the popup is touched after it goes.
    auto last = std::move(selfWhileShown_);
}

void CircleMarkegingApplyWindow::textViewDidBeginEditing(UITextView& textView) {
    textView.setText("");
    textViewDidChange(textView);
}

void CircleMarkegingApplyWindow::textViewDidEndEditing(UITextView& textView) {
    textView.resignFirstResponder();
}

bool CircleMarkegingApplyWindow::textViewShouldChangeTextInRange(UITextView& textView,
                                                                 NSRange range,
                                                                 const std::string&) {
    if (range.location < static_cast<std::size_t>(kMaxCharacters)) return true;
    return utf16Length(textView.text()) < static_cast<std::size_t>(kMaxCharacters);
}

void CircleMarkegingApplyWindow::textViewDidChange(UITextView& textView) {
    long remaining = kMaxCharacters - static_cast<long>(utf16Length(textView.text()));
    if (remaining < 0) {
        textView.setText(utf16Prefix(textView.text(), kMaxCharacters));
        remaining = 0;
    }
    if (!characterCountLabel_) return;
    characterCountLabel_->setText(
        counterText(kMaxCharacters - static_cast<int>(remaining), kMaxCharacters));
    characterCountLabel_->setTextColor(remaining >= 20 ? UIColor::fromHex("0x666666")
                                                       : UIColor(1.0, 0.5, 0.0, 1));
}

}  // namespace application
