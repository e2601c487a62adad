/*
 * Builds and runs the header of a post composer: two category buttons, a tags field and a text box
 * with a button that shows or hides the keyboard. A shared base does the layout and the editing
 * logic, and two variants differ in a lifting flag fixed at construction. Each create() makes the
 * view and then builds its subviews, which everything else relies on. Typed or filled-in text is
 * kept as content and passed to a weakly held editor delegate. Starting to edit passes through
 * hooks, by which the lifting variant slides up, and it slides back when the keyboard button hides
 * the keyboard.
 */
#include "Application/Project/Controller/Business/BizPostHeaderView.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/UIImageButton.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextField.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;

namespace {

// Border grey shared by the tags field and the text box, so the two frames match.
const UIColor kFrameColor = UIColor::fromRGB8(215, 215, 215);

}  // namespace

BizPostHeaderBaseView::BizPostHeaderBaseView(const Rect& frame, const UIColor& topColor,
                                             const UIColor& bottomColor,
                                             std::weak_ptr<ECEditorDelegate> delegate, bool lifts)
    : TpvGradientView(frame, topColor, bottomColor),
      editorDelegate(std::move(delegate)),
      lifts_(lifts) {}

// Must run once, after a shared_ptr owns the view, because the steps call sharedAs to hand out
// pointers to it. A second run would add a second set of subviews. Sizes come from the frame at
// this moment.
void BizPostHeaderBaseView::build() {
    addShadow();
    addCategoryButtons();
    arrangeTagsField();
    arrangeTextView();
}

void BizPostHeaderBaseView::addShadow() {
    const Size s = frame().size;
    CALayer& l = layer();
    // A strip 3 points high just below the bottom edge, 2 points wider on each side: for a width
    // of 320 it runs from x = -2 to 322.
    l.setShadowPath(Rect(-2, s.height, s.width + 4, 3));
    l.setShadowColor(UIColor::white(1.0 / 3.0));
    l.setShadowOffset(Size(0, 0));
    l.setShadowOpacity(0.8);
    // The shadow lies outside the bounds, so clipping to them would hide it.
    l.setMasksToBounds(false);
}

// Both buttons start with the unselected image, and type is left as it was until one of the select
// methods runs.
void BizPostHeaderBaseView::addCategoryButtons() {
    const double w = frame().size.width;
    // The view holds the buttons and they hold their action, so a strong pointer captured there
    // would be a cycle that keeps the view alive.
    std::weak_ptr<BizPostHeaderBaseView> weak = sharedAs<BizPostHeaderBaseView>();
    auto make = [&](double x, const char* titleKey, void (BizPostHeaderBaseView::*action)()) {
        auto button = UIImageButton::create(
            Rect(x, 10, 145, 30), weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            TpvTextPool::textForKey(titleKey), imageNamed("unselected.png"), "", "",
            TpvCommonUtils::boldFontWithSize(14), UIColor::fromRGB8(98, 87, 87),
            UIColor::whiteColor(), UIImageButton::kRounded, EdgeInsets{0, -20, 0, 0},
            EdgeInsets{});
        addSubview(button);
        return button;
    };
    supplyButton = make(10, "supplyLongTitle", &BizPostHeaderBaseView::selectSupply);
    // 155 is the button width of 145 plus a margin of 10: at w = 320 the button spans 165 to 310,
    // mirroring the supply button at 10 to 155.
    demandButton = make(w - 155, "demandLongTitle", &BizPostHeaderBaseView::selectDemand);
}

std::shared_ptr<ECTextField> BizPostHeaderBaseView::makeTagsField(const Rect& frame) {
    return std::make_shared<ECTextField>(frame);
}

std::shared_ptr<ECTextView> BizPostHeaderBaseView::makeTextView(const Rect& frame) {
    return std::make_shared<ECTextView>(frame);
}

// Carries no title because arrangeTextView lays a keyboard picture and an arrow over it.
std::shared_ptr<ECGradientButton> BizPostHeaderBaseView::makeKeyboardButton(const Rect& frame) {
    // Colour type 10, rounding 1; no title, image, colours or font of its own.
    return ECGradientButton::create(frame, {}, nullptr, 10, "", nullptr, std::nullopt,
                                    std::nullopt, TpvCommonUtils::fontWithSize(15), 1,
                                    platform::graphics::EdgeInsets{},
                                    platform::graphics::EdgeInsets{});
}

void BizPostHeaderBaseView::arrangeTagsField() {
    const double w = frame().size.width;
    tagsField = makeTagsField(Rect(10, 50, w - 20, 40));
    tagsField->setFont(TpvCommonUtils::boldFontWithSize(13));
    tagsField->setBackgroundColor(UIColor::whiteColor());
    tagsField->setPlaceholder(TpvTextPool::textForKey("supplyDemandTagPlaceholderTitle"));
    tagsField->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    tagsField->layer().setBorderWidth(1);
    tagsField->layer().setBorderColor(kFrameColor);
    tagsField->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // Only the lifting variant listens to the tags field; otherwise no delegate is set here.
    if (lifts_) tagsField->setDelegate(sharedAs<BizPostHeaderBaseView>());
    addSubview(tagsField);
}

void BizPostHeaderBaseView::arrangeTextView() {
    const Size s = frame().size;
    backgroundView = UIView::create(Rect(10, 100, s.width - 20, s.height - 105));
    backgroundView->setBackgroundColor(UIColor::whiteColor());
    backgroundView->layer().setCornerRadius(8);
    backgroundView->layer().setBorderWidth(2);
    backgroundView->layer().setBorderColor(kFrameColor);
    addSubview(backgroundView);
    const Size b = backgroundView->frame().size;

    // With a 320 by 200 frame the box is 300 by 95. The lifting variant's text view is 90 high and
    // runs under the keyboard button; the other is 66 high and ends where the button begins.
    textView = makeTextView(lifts_ ? Rect(0, 0, b.width, b.height - 5)
                                   : Rect(0, 0, b.width, b.height - 29));
    textView->setDelegate(sharedAs<BizPostHeaderBaseView>());
    textView->setEditable(true);
    textView->setBackgroundColor(UIColor::clear());
    textView->setFont(TpvCommonUtils::fontWithSize(17));
    textView->setPlaceholder(TpvTextPool::textForKey("supplyDemandContentTitle"));
    const Size t = textView->frame().size;
    textView->setContentSize(lifts_ ? t : Size(t.width, t.height - 24));
    backgroundView->addSubview(textView);

    // Sits 5 points from the right and bottom edges of the box. It is added after the text view,
    // so it stays on top where they overlap.
    hideKeyboardButton = makeKeyboardButton(Rect(b.width - 50, b.height - 29, 45, 24));
    std::weak_ptr<BizPostHeaderBaseView> weak = sharedAs<BizPostHeaderBaseView>();
    hideKeyboardButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->hideShowKeyboard();
        },
        UIControlEventTouchUpInside);
    auto keyboard = std::make_shared<UIImageView>(imageNamed("keyboard.png"));
    keyboard->setFrame(Rect(5, 5, 22, 14));
    auto arrow = std::make_shared<UIImageView>(imageNamed("upArrow.png"));
    arrow->setFrame(Rect(31, 5, 10, 14));
    hideKeyboardButton->addSubview(keyboard);
    hideKeyboardButton->addSubview(arrow);
    hideKeyboardButton->setTransform(platform::graphics::AffineTransform::identity());
    hideKeyboardButton->setEnabled(true);
    backgroundView->addSubview(hideKeyboardButton);
}

// Sets both images each time, so choosing one category also clears the other.
void BizPostHeaderBaseView::selectSupply() {
    supplyButton->setImage(imageNamed("selected.png"), UIControlStateNormal);
    demandButton->setImage(imageNamed("unselected.png"), UIControlStateNormal);
    type = kSupply;
}

void BizPostHeaderBaseView::selectDemand() {
    demandButton->setImage(imageNamed("selected.png"), UIControlStateNormal);
    supplyButton->setImage(imageNamed("unselected.png"), UIControlStateNormal);
    type = kDemand;
}

// Empty until arrangeTagsField has created the field.
std::string BizPostHeaderBaseView::tags() const { return tagsField ? tagsField->text() : ""; }

// Counts UTF-16 units, not visible characters: a Chinese character such as 商 counts 1, an emoji
// beyond the basic plane 2. Gives 0 before the text view exists.
std::size_t BizPostHeaderBaseView::charCount() const {
    return textView ? platform::strings::utf16Length(textView->text()) : 0;
}

void BizPostHeaderBaseView::hideShowKeyboard() {
    // textViewShouldBeginEditing resets this, so after a hide it stays true until editing next
    // starts.
    flipTriggeredByButton = true;
    // Read before the flip below, since both the responder call and the hook need the old state.
    const bool wasShowing = keyboardShowing;
    UIView::animateWithDuration(0.2, [this] { keyboardShowing = !keyboardShowing; });
    if (wasShowing)
        textView->resignFirstResponder();
    else
        textView->becomeFirstResponder();
    keyboardFlipped(!wasShowing);
}

// Reached by a tap in the text or through becomeFirstResponder in hideShowKeyboard. After a tap
// keyboardShowing is still false, so the flip happens here; after the button it is already true
// and only the lift remains.
bool BizPostHeaderBaseView::textViewShouldBeginEditing(UITextView&) {
    // Showing the keyboard from here makes the text view ask again: that inner question is
    // already being answered, so the header is lifted once per editing start.
    static thread_local bool answering = false;
    // The flag is shared by all headers on the thread, so it must be cleared on the way out or
    // later editing starts would skip the lift.
    if (answering) return true;
    answering = true;
    // Comes before liftForEditing because it sets the distance the lift uses.
    willBeginEditing();
    if (!keyboardShowing) hideShowKeyboard();
    flipTriggeredByButton = false;
    liftForEditing();
    answering = false;
    return true;
}

void BizPostHeaderBaseView::textViewDidChange(UITextView& view) {
    content_ = view.text();
    if (auto delegate = editorDelegate.lock()) delegate->textChanged(content_);
}

// height is measured from the top of this view. The box keeps its top and ends 5 points above
// height, or 25 when height is at least 20 more than the frame's. With a frame height of 200 and
// the box at y = 100, height 180 gives 75 and height 220 gives 95.
void BizPostHeaderBaseView::arrangeLayoutForKeyboardChange(double height) {
    UIView::animateWithDuration(0.1, [this, height] {
        Rect b = backgroundView->frame();
        b.size.height = height - 20 < frame().size.height ? height - 5 - b.origin.y
                                                          : height - 25 - b.origin.y;
        backgroundView->setFrame(b);
        // Both variants get the 29 point strip for the button here, even the one built with a
        // taller text view.
        textView->setFrame(Rect(0, 0, b.size.width, b.size.height - 29));
        hideKeyboardButton->setFrame(Rect(b.size.width - 50, b.size.height - 29, 45, 24));
    });
}

// ---- BizPostHeaderView ----

BizPostHeaderView::BizPostHeaderView(const Rect& frame, const UIColor& topColor,
                                     const UIColor& bottomColor,
                                     std::weak_ptr<ECEditorDelegate> editorDelegate)
    : BizPostHeaderBaseView(frame, topColor, bottomColor, std::move(editorDelegate), true) {}

// build() is called here and not in the constructor, where no shared_ptr owns the view yet and
// sharedAs could not work.
std::shared_ptr<BizPostHeaderView> BizPostHeaderView::create(
    const Rect& frame, const UIColor& topColor, const UIColor& bottomColor,
    std::weak_ptr<ECEditorDelegate> editorDelegate) {
    auto view =
        std::make_shared<BizPostHeaderView>(frame, topColor, bottomColor, std::move(editorDelegate));
    view->build();
    return view;
}

void BizPostHeaderView::willBeginEditing() { animatedDistance = kLiftDistance; }

void BizPostHeaderView::liftForEditing() { upAnimate(); }

// The half turn makes the up arrow point down while the keyboard shows. Only hiding moves the view
// here; the upward move comes from liftForEditing.
void BizPostHeaderView::keyboardFlipped(bool nowShowing) {
    if (nowShowing) {
        hideKeyboardButton->setTransform(platform::graphics::AffineTransform::rotation(M_PI));
    } else {
        hideKeyboardButton->setTransform(platform::graphics::AffineTransform::identity());
        downAnimate();
    }
}

// Moves relative to the current frame, so each lift needs one downAnimate with the same distance
// to return to the start. The distance is copied, so a later change of animatedDistance does not
// affect this move.
void BizPostHeaderView::upAnimate() {
    std::weak_ptr<BizPostHeaderView> weak = sharedAs<BizPostHeaderView>();
    const double distance = animatedDistance;
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [weak, distance] {
                                    if (auto self = weak.lock()) {
                                        Rect f = self->frame();
                                        f.origin.y -= distance;
                                        self->setFrame(f);
                                    }
                                });
}

// Reverses upAnimate using the distance last set by willBeginEditing.
void BizPostHeaderView::downAnimate() {
    std::weak_ptr<BizPostHeaderView> weak = sharedAs<BizPostHeaderView>();
    const double distance = animatedDistance;
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [weak, distance] {
                                    if (auto self = weak.lock()) {
                                        Rect f = self->frame();
                                        f.origin.y += distance;
                                        self->setFrame(f);
                                    }
                                });
}

// Fills the header from an existing post and needs the subviews from build(). A newType that is
// neither demand nor supply leaves the current selection alone.
void BizPostHeaderView::changeTextValue(const std::string& text, const std::string& tags,
                                        std::int32_t newType) {
    textView->setText(text);
    // What the owner reads as the content follows the text it was filled with.
    content_ = text;
    // UIKit sends no textViewDidChange for text set by code, so the delegate is told here. At this
    // point tags() and type still hold their previous values.
    if (auto delegate = editorDelegate.lock()) delegate->textChanged(text);
    tagsField->setText(tags);
    if (newType == kDemand) selectDemand();
    if (newType == kSupply) selectSupply();
}

// ---- BizPostHeaderTagView ----

BizPostHeaderTagView::BizPostHeaderTagView(const Rect& frame, const UIColor& topColor,
                                           const UIColor& bottomColor,
                                           std::weak_ptr<ECEditorDelegate> editorDelegate)
    : BizPostHeaderBaseView(frame, topColor, bottomColor, std::move(editorDelegate), false) {}

// Same construction order as the other variant, but with lifting off: the text view stops above
// the keyboard button and the tags field gets no delegate.
std::shared_ptr<BizPostHeaderTagView> BizPostHeaderTagView::create(
    const Rect& frame, const UIColor& topColor, const UIColor& bottomColor,
    std::weak_ptr<ECEditorDelegate> editorDelegate) {
    auto view = std::make_shared<BizPostHeaderTagView>(frame, topColor, bottomColor,
                                                       std::move(editorDelegate));
    view->build();
    return view;
}

}  // namespace application
