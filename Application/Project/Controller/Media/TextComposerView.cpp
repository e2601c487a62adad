/*
 * Builds the composer's panel in two steps: a factory constructs it with make_shared, then the
 * build methods add the header, the white box and the controls along the box's bottom. Taps reach
 * the panel through weakly captured handlers, text changes through the text view's delegate calls,
 * and both go on to the weakly held owner. Chosen tags and places come from the data store
 * instead, as the objects whose selected flag is set. The box must exist before its bottom
 * controls, which are placed from backgroundView and hideKeyboardButton. Comment panels have no
 * header or place controls, so shared methods test those pointers for null.
 */
#include "Application/Project/Controller/Media/TextComposerView.h"

#include <cmath>
#include <functional>

#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/Place.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvCoreDataUtils;
using tpvlib::TpvTextPool;

namespace {

constexpr int kMsgError = 3;

// The fraction is written with doubles because 1 / 3 in integers would give 0.
UIColor darkGray() { return UIColor::white(1.0 / 3.0); }
UIColor gray() { return UIColor::white(0.5); }

// A gradient button of the editing widgets: its colour type painted (darker while pressed), its
// rounding, a title in the given font and colour, and the insets only when an image is given.
std::shared_ptr<ECGradientButton> gradientButton(
    const Rect& frame, std::weak_ptr<const void> target, std::function<void()> action,
    int colorType, const std::optional<std::string>& title, const UIImagePtr& image,
    const std::optional<UIColor>& titleColor, const std::optional<UIColor>& titleShadowColor,
    const UIFont& font, int roundedType, EdgeInsets imageInsets, EdgeInsets titleInsets) {
    // The wrapper drops the control argument, so callers can pass plain actions; an empty action
    // makes a tap do nothing instead of throwing bad_function_call.
    return ECGradientButton::create(
        frame, std::move(target),
        [action = std::move(action)](UIControl&) {
            if (action) action();
        },
        colorType, title.value_or(""), image, titleColor, titleShadowColor, font, roundedType,
        imageInsets, titleInsets);
}

// The height is unlimited, so only the given width bounds the text. Without a current measurer the
// result is 0, and a label sized from it has no width.
double textWidth(const std::string& text, const UIFont& font, double within,
                 platform::graphics::LineBreakMode mode) {
    auto measurer = platform::graphics::TextMeasurer::current();
    if (!measurer) return 0;
    return measurer
        ->measure(text, font, Size(within, platform::graphics::kUnlimited), mode)
        .width;
}

// The text and the function express the same test for flags of 0 and 1, so a change to one has to
// be made in the other too.
platform::FetchRequest::Predicate selectedOnly() {
    return {"(selected == 1)", [](const platform::ManagedObject& o) {
                return o.value("selected").intValue() != 0;
            }};
}

}  // namespace

TextComposerView::TextComposerView(const Rect& frame, const UIColor& topColor,
                                   const UIColor& bottomColor)
    : TpvGradientView(frame, topColor, bottomColor) {}

// textView is shared and may outlive the panel, so its delegate is cleared first; after that it
// can't report to a destroyed object.
TextComposerView::~TextComposerView() {
    if (textView) textView->setDelegate({});
    content.clear();
    tagPlaceInfo.reset();
    selectedPlace.reset();
}

// Both factories run this before any build method. The context may be null: the methods that read
// or save tags and places check it first.
void TextComposerView::initCommon(const Context& moc, std::int32_t type,
                                  std::weak_ptr<ECEditorDelegate> target) {
    contentType = type;
    MOC = moc;
    addShadow();
    delegate = std::move(target);
}

std::shared_ptr<TextComposerView> TextComposerView::create(
    const Rect& frame, const UIColor& topColor, const UIColor& bottomColor,
    std::weak_ptr<ECEditorDelegate> target, std::function<void()> selectTagsAction,
    std::function<void()> selectPlaceAction, const Context& moc, std::int32_t contentType,
    bool showSwitchButton) {
    // The build methods obtain a shared pointer to the panel for their handlers, so they run on
    // the finished object and not from the constructor.
    auto panel = std::make_shared<TextComposerView>(frame, topColor, bottomColor);
    panel->initCommon(moc, contentType, std::move(target));
    const double W = frame.size.width, H = frame.size.height;
    if (contentType == kComment) {
        panel->buildBox(Rect(10, 10, W - 20, H - 20), showSwitchButton);
        return panel;
    }
    panel->selectTagsAction = std::move(selectTagsAction);
    panel->selectPlaceAction = std::move(selectPlaceAction);
    // Clears the flags left in the store before the form is shown, as displaySelectedTagsAndPlace
    // would otherwise pick up a place chosen for an earlier post.
    panel->resetPlaces();
    panel->buildPostHeader();
    // From the tag line's bottom to 5 points above the panel's bottom.
    panel->buildBox(Rect(10, 55, W - 20, H - 60), showSwitchButton);
    // These two come after buildBox: the cancel button is placed from the box's height, and the
    // label's width is limited by the keyboard button's left edge.
    panel->buildCancelPlaceButton();
    panel->buildPlaceLabel("City");
    panel->backgroundView->addSubview(panel->placeLabel);
    return panel;
}

std::shared_ptr<TextComposerView> TextComposerView::createSMS(
    const Rect& frame, const UIColor& topColor, const UIColor& bottomColor,
    std::weak_ptr<ECEditorDelegate> target, const Context& moc, std::int32_t contentType,
    bool showSwitchButton) {
    auto panel = std::make_shared<TextComposerView>(frame, topColor, bottomColor);
    panel->initCommon(moc, contentType, std::move(target));
    const double W = frame.size.width, H = frame.size.height;
    panel->buildBox(Rect(10, 10, W - 20, H - 20), showSwitchButton);
    if (contentType != kComment) {
        panel->buildCancelPlaceButton();
        // Only measures the SMS box; it is shown nowhere.
        panel->buildPlaceLabel(kSmsMeasureText);
        // Comes last because the SMS box takes its width from placeLabel and its top from
        // hideKeyboardButton.
        panel->buildSmsView();
    }
    return panel;
}

void TextComposerView::resetPlaces() {
    // A new post form starts with no place chosen.
    if (!MOC) return;
    // The context is saved only if a place was really reset, so a form opened with nothing
    // selected causes no write.
    bool changed = false;
    for (auto& object :
         TpvCoreDataUtils::fetchObjectsFromMOC(MOC, datastore::Place::kEntityName, selectedOnly())) {
        if (auto place = std::dynamic_pointer_cast<datastore::Place>(object)) {
            place->setSelected(0);
            changed = true;
        }
    }
    if (changed) TpvCoreDataUtils::saveMOCChange(MOC);
}

void TextComposerView::buildPostHeader() {
    const double W = frame().size.width;
    // The panel owns the buttons and the buttons own their handlers, so a strong capture here
    // would form a cycle and the panel would never be freed.
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    const EdgeInsets imageInsets{-29, 100, -27, 0};
    const EdgeInsets titleInsets{-29, -60, -27, 0};
    tagButton = gradientButton(
        Rect(10, 5, 145, 30), weak,
        [weak] {
            if (auto self = weak.lock()) self->chooseTagsAction();
        },
        2, TpvTextPool::textForKey("tagTitle"), nullptr, UIColor::whiteColor(), gray(),
        TpvCommonUtils::boldFontWithSize(16), 1, imageInsets, titleInsets);
    tagButton->setTitleShadowColor(gray(), UIControlStateNormal);
    addSubview(tagButton);

    placeButton = gradientButton(
        Rect(W - 155, 5, 145, 30), weak,
        [weak] {
            if (auto self = weak.lock()) self->choosePlaces();
        },
        9, TpvTextPool::textForKey("placeTitle"), nullptr, UIColor::whiteColor(), UIColor::black(),
        TpvCommonUtils::boldFontWithSize(16), 1, imageInsets, titleInsets);
    placeButton->setTitleShadowColor(UIColor::black(), UIControlStateNormal);
    // Replaces the left inset of -60 given above while the button has no picture; showPlaceButton
    // puts -60 back when it sets the location picture.
    placeButton->setTitleEdgeInsets(EdgeInsets{-29, -37, -27, 0});
    addSubview(placeButton);

    // The spinner is a sibling laid over the right end of the place button. In a panel 320 wide
    // the button spans 165 to 310 and the spinner 270 to 300.
    placeSpinView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    placeSpinView->setFrame(Rect(W - 50, 5, 30, 30));
    placeSpinView->setBackgroundColor(UIColor::clear());
    placeSpinView->startAnimating();
    addSubview(placeSpinView);

    infoLabel = tpvlib::TpvLabel::create(Rect(10, 35, W - 20, 20), UIColor::fromRGB8(129, 129, 132),
                                         UIColor::whiteColor(), TpvCommonUtils::fontWithSize(12));
    infoLabel->setTextAlignment(TextAlignment::Center);
    infoLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    addSubview(infoLabel);
}

// The text view fills the box except for the lowest 29 points, which hold the row of controls. For
// a post panel of 320 by 220 the box is 300 by 160, the text view 131 high, and the keyboard
// button sits at (250, 131), 5 points from the right and bottom edges.
// arrangeLayoutForKeyboardChange repeats these offsets, so both places must change together.
void TextComposerView::buildBox(const Rect& boxFrame, bool showSwitchButton) {
    backgroundView = UIView::create(boxFrame);
    backgroundView->setBackgroundColor(UIColor::whiteColor());
    backgroundView->layer().setCornerRadius(8);
    backgroundView->layer().setBorderWidth(2.0);
    backgroundView->layer().setBorderColor(UIColor::fromRGB8(215, 215, 215));
    addSubview(backgroundView);
    const double BW = boxFrame.size.width, BH = boxFrame.size.height;

    textView = std::make_shared<ECTextView>(Rect(0, 0, BW, BH - 29));
    // Set before the text view can be made first responder below, so that
    // textViewShouldBeginEditing is there to record that the keyboard is showing.
    textView->setDelegate(sharedAs<TextComposerView>());
    textView->setEditable(true);
    textView->setBackgroundColor(UIColor::clear());
    textView->setContentSize(Size(BW, BH - 53));
    textView->setFont(TpvCommonUtils::fontWithSize(17));
    backgroundView->addSubview(textView);

    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    // Created even when it won't be shown, because the place label, the SMS box and placeTextWidth
    // all read its frame.
    hideKeyboardButton = gradientButton(
        Rect(BW - 50, BH - 29, 45, 24), weak,
        [weak] {
            if (auto self = weak.lock()) self->hideShowKeyboard();
        },
        10, std::nullopt, nullptr, std::nullopt, std::nullopt, TpvCommonUtils::fontWithSize(15), 1,
        EdgeInsets{}, EdgeInsets{});
    auto keyboard = UIImageView::create(imageNamed("keyboard.png"));
    keyboard->setFrame(Rect(5, 5, 22, 14));
    hideKeyboardButton->addSubview(keyboard);
    auto arrow = UIImageView::create(imageNamed("upArrow.png"));
    arrow->setFrame(Rect(31, 5, 10, 14));
    hideKeyboardButton->addSubview(arrow);
    // Without a switch button on screen the text view takes the focus at once, so the keyboard
    // comes up with the panel.
    if (showSwitchButton)
        backgroundView->addSubview(hideKeyboardButton);
    else
        textView->becomeFirstResponder();
}

void TextComposerView::buildCancelPlaceButton() {
    const double BH = backgroundView->frame().size.height;
    cancelPlaceButton = UIButton::buttonWithType(UIButtonType::Custom);
    cancelPlaceButton->setFrame(Rect(5, BH - 26, 24, 24));
    cancelPlaceButton->setBackgroundColor(UIColor::clear());
    cancelPlaceButton->setImage(imageNamed("cancel.png"), UIControlStateNormal);
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    cancelPlaceButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->cancelPlace();
        },
        UIControlEventTouchUpInside);
    // Stays hidden and disabled until adjustPlaceInfoCancelButtonLayout reveals it for a chosen
    // place. Its frame counts in placeTextWidth even while it is hidden.
    cancelPlaceButton->setHidden(true);
    cancelPlaceButton->setEnabled(false);
    backgroundView->addSubview(cancelPlaceButton);
}

// Makes and sizes the label but leaves adding it to the caller, since the SMS form uses it for its
// width alone. The label ends at the box's bottom edge.
void TextComposerView::buildPlaceLabel(const std::string& text) {
    const double BH = backgroundView->frame().size.height;
    const UIFont font("Arial-ItalicMT", 13);
    placeLabel = tpvlib::TpvLabel::create(Rect(), gray(), UIColor::clear(), font);
    placeLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    placeLabel->setText(text);
    // With the keyboard button at x 250 the text may take up to 221 points; a shorter text gets
    // just its own width.
    const double within = hideKeyboardButton->frame().origin.x - 29;
    const double w =
        textWidth(text, font, within, platform::graphics::LineBreakMode::TailTruncation);
    placeLabel->setFrame(Rect(10, BH - 24, w, 24));
}

void TextComposerView::buildSmsView() {
    const double y = hideKeyboardButton->frame().origin.y;
    smsView = UIView::create(Rect(5, y, placeLabel->frame().size.width, 24));
    checkboxImage = UIImageView::create(imageNamed("btn_check.png"));
    checkboxImage->setFrame(Rect(0, 0, 25, 25));
    // Image views and labels ignore touches by default, so both need this switched on before their
    // recognizers can fire.
    checkboxImage->setUserInteractionEnabled(true);
    auto label = UILabel::create(Rect(30, 0, 200, 25));
    label->setText(TpvTextPool::textForKey("smsTitle"));
    label->setFont(TpvCommonUtils::fontWithSize(13));
    label->setBackgroundColor(UIColor::clear());
    label->setUserInteractionEnabled(true);
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    // Picture and title each get their own recognizer, so a tap on either toggles the box. The
    // casts give the braced list a single element type, without which the loop would not compile.
    for (const std::shared_ptr<UIView>& target : {std::static_pointer_cast<UIView>(checkboxImage),
                                                  std::static_pointer_cast<UIView>(label)}) {
        target->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
                if (auto self = weak.lock()) self->doCheckBox();
            }));
        smsView->addSubview(target);
    }
    backgroundView->addSubview(smsView);
}

// ---- Check box ----

void TextComposerView::doCheckBox() {
    // The picture is picked from the state before the flip: an unchecked box gets the checked
    // picture. The owner is told after the flip and so receives the new state.
    checkboxImage->setImage(imageNamed(isCheck ? "btn_check.png" : "btn_checked.png"));
    isCheck = !isCheck;
    if (auto owner = delegate.lock()) owner->chooseSMS(isCheck);
}

// ---- Keyboard ----

void TextComposerView::hideShowKeyboard() {
    flipTriggeredByButton = true;
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    // The weak capture lets the panel go away before the block runs; the block then does nothing.
    UIView::animateWithDuration(kKeyboardButtonDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        const bool wasShowing = self->keyboardShowing;
        // The flag changes before the focus does. becomeFirstResponder leads to
        // textViewShouldBeginEditing, which would start a second toggle if it still found the flag
        // false.
        self->keyboardShowing = !wasShowing;
        if (wasShowing) {
            self->textView->resignFirstResponder();
            self->hideKeyboardButton->setTransform(AffineTransform::identity());
        } else {
            self->textView->becomeFirstResponder();
            // The arrow points the other way while the keyboard is up.
            self->hideKeyboardButton->setTransform(AffineTransform::rotation(M_PI));
        }
    });
}

// A tap in the text begins editing without the button, so the toggle is run from here to keep the
// flag and the arrow in step with the keyboard. When the toggle itself asked for the focus, the
// flag is already true and no second toggle starts. Editing is allowed in either case.
bool TextComposerView::textViewShouldBeginEditing(UITextView&) {
    if (!keyboardShowing) hideShowKeyboard();
    flipTriggeredByButton = false;
    return true;
}

// Keeps the box's top and width and moves only its bottom edge, then places the contents again
// from the new size.
void TextComposerView::arrangeLayoutForKeyboardChange(double height) {
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    UIView::animateWithDuration(kLayoutDuration, [weak, height] {
        auto self = weak.lock();
        if (!self) return;
        Rect box = self->backgroundView->frame();
        // With a panel 220 high and 200 points left, 180 is below 220, so the bottom is at 195; a
        // box starting at 55 becomes 140 high.
        const double bottom =
            height - 20 < self->frame().size.height ? height - 5 : height - 25;
        box.size.height = bottom - box.origin.y;
        self->backgroundView->setFrame(box);
        const double BW = box.size.width, BH = box.size.height;
        self->textView->setFrame(Rect(0, 0, BW, BH - 29));
        self->hideKeyboardButton->setFrame(Rect(BW - 50, BH - 29, 45, 24));
        // The label keeps its x and width, which depend on its text and on whether the cancel
        // button is shown; only its y follows the box.
        if (self->placeLabel) {
            Rect f = self->placeLabel->frame();
            f.origin.y = BH - 24;
            self->placeLabel->setFrame(f);
        }
        if (self->smsView)
            self->smsView->setFrame(Rect(5, self->hideKeyboardButton->frame().origin.y, 200, 24));
        if (self->cancelPlaceButton) {
            Rect f = self->cancelPlaceButton->frame();
            f.origin.y = BH - 26;
            self->cancelPlaceButton->setFrame(f);
        }
    });
}

// ---- Text ----

void TextComposerView::textViewDidChange(UITextView& view) {
    content = view.text();
    if (auto owner = delegate.lock()) owner->textChanged(content);
}

// The text is UTF-8, where bytes of the form 10xxxxxx continue a character, so counting the other
// bytes counts code points. A two-byte é adds 1 and a three-byte Chinese character also adds 1. A
// symbol joined from several code points counts once for each of them.
std::int32_t TextComposerView::charCount() const {
    if (!textView) return 0;
    std::int32_t count = 0;
    for (unsigned char c : textView->text())
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// ---- Tags and place ----

void TextComposerView::chooseTagsAction() {
    if (auto owner = delegate.lock()) owner->chooseTags();
}

void TextComposerView::choosePlaces() {
    if (locationDone) {
        if (auto owner = delegate.lock()) owner->choosePlace();
        return;
    }
    // Reached until showPlaceButton(true) has been called: a tap shows the failure message instead
    // of opening the owner's place list.
    UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("loadNearbyFailedMsg"), kMsgError,
                                          true);
}

// Ends the waiting state whether or not the location was found. The spinner goes away and the
// picture appears in both cases; locationReady only decides what a later tap in choosePlaces does.
void TextComposerView::showPlaceButton(bool locationReady) {
    std::weak_ptr<TextComposerView> weak = sharedAs<TextComposerView>();
    UIView::animateWithDuration(kKeyboardButtonDuration, [weak, locationReady] {
        auto self = weak.lock();
        if (!self) return;
        self->locationDone = locationReady;
        if (self->placeSpinView) {
            self->placeSpinView->stopAnimating();
            self->placeSpinView->setHidden(true);
        }
        if (self->placeButton) {
            self->placeButton->setImage(imageNamed("location.png"), UIControlStateNormal);
            self->placeButton->setTitleEdgeInsets(EdgeInsets{-29, -60, -27, 0});
            self->placeButton->setImageEdgeInsets(EdgeInsets{-29, 100, -27, 0});
        }
    });
}

// Rebuilds the tag line from the store on each call, so the caller has to update the selected
// flags first. Tags a and b give the header text followed by " a, b".
void TextComposerView::displaySelectedTagsAndPlace() {
    if (!MOC) return;
    tagPlaceInfo.reset();
    const auto tags = TpvCoreDataUtils::fetchObjectsFromMOC(
        MOC, datastore::ComposerTag::kEntityName, selectedOnly());
    bool first = true;
    for (const auto& object : tags) {
        // The header is added only when there is at least one tag; with none, tagPlaceInfo stays
        // empty and the line is blanked.
        if (!tagPlaceInfo) tagPlaceInfo = TpvTextPool::textForKey("tagHeader");
        const std::string name =
            object->value("tagName").isString() ? object->value("tagName").stringValue() : "";
        *tagPlaceInfo += (first ? " " : ", ") + name;
        first = false;
    }
    if (infoLabel) infoLabel->setText(tagPlaceInfo.value_or(""));

    const auto places = TpvCoreDataUtils::fetchObjectsFromMOC(MOC, datastore::Place::kEntityName,
                                                              selectedOnly());
    // With no place selected the label keeps its text, such as a city given to setCityInfo.
    if (places.empty()) return;
    // If several places are flagged, the last one fetched is shown.
    selectedPlace = std::dynamic_pointer_cast<datastore::Place>(places.back());
    if (!selectedPlace || !placeLabel) return;
    placeLabel->setText(selectedPlace->placeName().value_or(""));
    adjustPlaceInfoCancelButtonLayout();
}

// Subtracting the cancel button's x and width and a gap of 5 leaves 250 - 5 - 24 - 5 = 216 points
// when the keyboard button is at x 250.
double TextComposerView::placeTextWidth() const {
    const Rect cancel = cancelPlaceButton ? cancelPlaceButton->frame() : Rect();
    return hideKeyboardButton->frame().origin.x - cancel.origin.x - cancel.size.width - 5;
}

// Shows the cancel button and moves the label to its right, from x 10 to 5 + 24 + 5 = 34. The
// widest text then ends at 34 + 216 = 250, right at the keyboard button. The label's text must be
// set beforehand, as its width is measured here.
void TextComposerView::adjustPlaceInfoCancelButtonLayout() {
    if (!cancelPlaceButton || !placeLabel) return;
    cancelPlaceButton->setHidden(false);
    cancelPlaceButton->setEnabled(true);
    const Rect cancel = cancelPlaceButton->frame();
    Rect f = placeLabel->frame();
    f.origin.x = cancel.origin.x + cancel.size.width + 5;
    f.size.width = textWidth(placeLabel->text(), placeLabel->font(), placeTextWidth(),
                             platform::graphics::LineBreakMode::TailTruncation);
    placeLabel->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    placeLabel->setFrame(f);
}

// Only the text and width change. The label stays where it is, and the cancel button is not
// revealed, because a city is not a chosen place.
void TextComposerView::setCityInfo(const std::string& text) {
    if (!placeLabel) return;
    placeLabel->setText(text);
    Rect f = placeLabel->frame();
    f.size.width = textWidth(text, placeLabel->font(), placeTextWidth(),
                             platform::graphics::LineBreakMode::WordWrap);
    placeLabel->setFrame(f);
}

// Clears the flag in the store as well as the pointer, so the next displaySelectedTagsAndPlace
// won't find this place again.
void TextComposerView::deselectPlace() {
    if (!selectedPlace) return;
    selectedPlace->setSelected(0);
    if (MOC) TpvCoreDataUtils::saveMOCChange(MOC);
    selectedPlace.reset();
}

// ---- Drawing ----

void TextComposerView::addShadow() {
    const Size s = bounds().size;
    // The path is a strip 3 points high just below the panel and 2 points wider on each side, so
    // only the bottom edge casts a shadow. It is computed from the bounds at the time of the call.
    layer().setShadowPath(Rect(-2, s.height, s.width + 4, 3));
    layer().setShadowColor(darkGray());
    layer().setShadowOffset(Size(0, 0));
    layer().setShadowOpacity(0.8);
    // The shadow lies outside the layer's bounds and would be cut off if the layer were clipped.
    layer().setMasksToBounds(false);
}

void TextComposerView::drawRect(const Rect& rect) {
    // The gradient is painted first, as it would otherwise cover the line along the bottom edge.
    TpvGradientView::drawRect(rect);
    const Size s = frame().size;
    UIUtils::draw1PxStroke(nullptr, Point(0, s.height), Point(s.width, s.height), darkGray(),
                           Size(0, 0), UIColor::clear());
}

}  // namespace application
