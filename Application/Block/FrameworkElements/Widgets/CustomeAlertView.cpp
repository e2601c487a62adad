#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/CustomeAlertViewDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimation.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using namespace platform::ui;
using platform::Value;

namespace application {

namespace {

// The size of the app's main window, or of the screen before there is one.
Size mainWindowSize() {
    if (auto delegate = UIApplication::sharedApplication().delegate()) {
        if (auto window = delegate->window()) return window->frame().size;
    }
    return UIScreen::mainScreen().bounds().size;
}

std::string textOf(const Value& info, const char* key) {
    const std::string* s = info[key].string();
    return s ? *s : std::string();
}

}  // namespace

CustomeAlertView::CustomeAlertView(const Rect& frame) : UIWindow(frame) {}

CustomeAlertView::~CustomeAlertView() = default;

std::shared_ptr<CustomeAlertView> CustomeAlertView::create() {
    auto alert = std::make_shared<CustomeAlertView>(UIScreen::mainScreen().bounds());
    alert->build();
    return alert;
}

void CustomeAlertView::build() {
    Size size = mainWindowSize();
    width_ = size.width;
    height_ = size.height;
    setWindowLevel(UIWindowLevelAlert);

    auto backdrop = UIView::create(Rect(0, 0, width_, height_ + 40));
    backdrop->setBackgroundColor(UIColor(0, 0, 0, 0.3));
    addSubview(backdrop);

    myView_ = UIView::create(Rect(0.1 * width_, 0.2 * height_, 0.8 * width_, 0.4 * height_));
    myView_->setBackgroundColor(std::nullopt);
    const double d = std::floor(0.8 * width_);

    messageLabel_ = UILabel::create(Rect(0, 0, d, 30));
    messageLabel_->setText("提示");
    messageLabel_->setFont(UIFont::systemFont(21));
    messageLabel_->setTextColor(UIColor::whiteColor());
    messageLabel_->setBackgroundColor(UIColor::black());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    myView_->addSubview(messageLabel_);

    tipLabel_ = UILabel::create(Rect(marginX_, 51, d, 80));
    tipLabel_->setFont(UIFont::systemFont(17));
    tipLabel_->setTextColor(UIColor::fromHex(kTipColor));
    tipLabel_->setBackgroundColor(UIColor::clear());
    myView_->addSubview(tipLabel_);

    okButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    okButton_->setFrame(Rect(marginX_, 51, d - 2 * marginX_, 39));
    okButton_->setBackgroundColor(UIColor::whiteColor());
    okButton_->setBackgroundImage(imageNamed(kOkImage), UIControlStateNormal);
    okButton_->setTitle("确定", UIControlStateNormal);
    std::weak_ptr<CustomeAlertView> weak =
        std::static_pointer_cast<CustomeAlertView>(shared_from_this());
    okButton_->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->pressoKButton();
        },
        UIControlEventTouchUpInside);
    myView_->addSubview(okButton_);

    activityIndicator_ =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    activityIndicator_->setFrame(Rect(105, 75, 50, 50));
    myView_->addSubview(activityIndicator_);

    animation_ = CustomizedAlertAnimation::customizedAlertAnimationWithUIview(myView_);
    animation_->setDelegate(weak);
    addSubview(myView_);
}

void CustomeAlertView::setTitleText(const Value& info) {
    messageLabel_->setText(textOf(info, kTitleKey));
}

void CustomeAlertView::updateInfo(const Value& info) {
    setTitleText(info);
    tipLabel_->setText(textOf(info, kTipKey));
    adjustHeight();
}

void CustomeAlertView::updateInfoWithColor(const Value& info) {
    const Value& pieces = info[kTipArrayKey];
    std::string whole;
    if (pieces.isArray()) {
        for (std::size_t i = 0; i < pieces.size(); ++i) whole += textOf(pieces[i], kTipKey);
    }
    std::vector<UILabel::TextRun> runs;
    if (pieces.isArray()) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string piece = textOf(pieces[i], kTipKey);
            std::optional<UIColor> color;
            if (const std::string* hex = pieces[i][kColorKey].string()) {
                color = UIColor::parseHex(*hex);
            }
            if (piece.empty() || !color) continue;  // nothing to colour
            std::size_t at = whole.find(piece);
            if (at == std::string::npos) continue;
            NSRange range{utf16Length(std::string_view(whole).substr(0, at)), utf16Length(piece)};
            // A later piece with the same text wins, as it would by painting over the earlier.
            runs.insert(runs.begin(), UILabel::TextRun{range, color, std::nullopt});
        }
    }
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 6.0f) {
        tipLabel_->setAttributedText(whole, std::move(runs));
    } else {
        tipLabel_->setText(whole);
    }
    setTitleText(info);
    adjustHeight();
}

void CustomeAlertView::adjustHeight() {
    Rect tip = tipLabel_->frame();
    tipLabel_->setFrame(Rect(tip.origin.x, tip.origin.y, 0.8 * width_ - 20, tip.size.height));
    tipLabel_->setNumberOfLines(0);
    tipLabel_->sizeToFit();
    tip = tipLabel_->frame();

    Rect ok = okButton_->frame();
    ok.origin.y = tip.maxY() + marginY_;
    okButton_->setFrame(ok);

    Rect card = myView_->frame();
    card.size.height = ok.maxY() + marginY_;
    card.origin.y = (height_ - card.size.height) / 2;
    myView_->setFrame(card);

    if (cardBackdrop_) cardBackdrop_->removeFromSuperview();
    UIImagePtr white =
        CommonMethod::createImageWithColor(UIColor::whiteColor(), Rect(0, 0, 100, 30));
    if (white) white = white->withCapInsets(EdgeInsets{30, 100, 0, 0});
    cardBackdrop_ = std::make_shared<UIImageView>(white);
    cardBackdrop_->setFrame(myView_->bounds());
    myView_->insertSubview(cardBackdrop_, 0);
}

void CustomeAlertView::show() {
    selfWhileShown_ = std::static_pointer_cast<CustomeAlertView>(shared_from_this());
    makeKeyAndVisible();
}

void CustomeAlertView::setHidden(bool hidden) {
    UIWindow::setHidden(hidden);
    if (!hidden || !selfWhileShown_) return;
    // Possibly the last reference: nothing of the notice is touched after it goes.
    auto last = std::move(selfWhileShown_);
}

void CustomeAlertView::dismiss(int type) {
    resignKeyWindow();
    animation_->dismissAlertAnimation(type);
}

void CustomeAlertView::pressoKButton() { dismiss(2); }

void CustomeAlertView::showCustomizedAlertAnimationIsOverWithUIView(UIView&) {
    platform::log("showCustomizedAlertAnimationIsOverWithUIView");
}

void CustomeAlertView::dismissCustomizedAlertAnimationIsOverWithUIView(UIView*, int) {
    platform::log("dismissCustomizedAlertAnimationIsOverWithUIView");
    auto self = std::static_pointer_cast<CustomeAlertView>(shared_from_this());
    if (auto d = delegate()) d->CustomeAlertViewDismiss(self);
    // The owner has had its say; from here only its own reference keeps the notice up.
    selfWhileShown_.reset();
}

}  // namespace application
