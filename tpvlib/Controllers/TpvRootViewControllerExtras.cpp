// The optional services of the base screen: the picker panel, the quick view, the centred
// activity box, the swipe back and the loading bar's face. None lies on a request's road.

#include <cmath>
#include <random>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using platform::Value;

namespace tpvlib {

namespace {

// The panel takes the bottom 319 points of the window and the dimming overlay takes the rest. The
// 44-point toolbar and the 260-point wheel fit inside with 15 points of white to spare.
constexpr double kPanelHeight = 319;
// Equals the length of the animation group, so the slide of the quick view and the tilt of the
// picture behind it end together.
constexpr double kQuickViewDuration = 0.5;

// A key without a translation is shown as it stands, so a button still gets a title.
std::string text(const char* key) { return TpvTextPool::localizedStringForKey(key).value_or(key); }

// The app delegate's window, or the screen before there is one.
Size windowSize() {
    // Either the delegate or its window may be null; both cases fall through to the screen bounds.
    if (auto delegate = UIApplication::sharedApplication().delegate())
        if (auto window = delegate->window()) return window->frame().size;
    return UIScreen::mainScreen().bounds().size;
}

// The wheel's data source and delegate, speaking for the screen (not owned).
class PickerPanelSource : public UIPickerViewDataSource, public UIPickerViewDelegate {
  public:
    // The screen owns this object through pickerPanelSource_, so a strong pointer back would keep
    // both alive for good.
    explicit PickerPanelSource(std::weak_ptr<TpvRootViewController> screen)
        : screen_(std::move(screen)) {}
    int numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(UIPickerView&, int) override {
        auto s = screen_.lock();
        // With the screen gone the wheel is told it has no rows, which matches the missing titles
        // below.
        return s ? static_cast<int>(s->PickData.size()) : 0;
    }
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int row, int) override {
        auto s = screen_.lock();
        if (!s || row < 0 || static_cast<std::size_t>(row) >= s->PickData.size())
            return std::nullopt;
        return s->PickData[static_cast<std::size_t>(row)];
    }
    void pickerViewDidSelectRow(UIPickerView&, int row, int component) override {
        if (auto s = screen_.lock()) s->pickerDidSelectRow(row, component);
    }

  private:
    std::weak_ptr<TpvRootViewController> screen_;
};

// The swipe back works beside the screen's other recognisers and takes every touch.
class SwipeBackDelegate : public UIGestureRecognizerDelegate {
  public:
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override {
        return true;
    }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&) override {
        return true;
    }
};

// A stored wheel position: -1 (nothing chosen) turns to row 0.
int storedRow(const std::vector<int>& list, std::int32_t index) {
    // An index outside the list gives row 0 as well. For the list {2, -1}, index 0 gives 2, index
    // 1 gives 0 and index 5 gives 0.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return 0;
    const int row = list[static_cast<std::size_t>(index)];
    return row < 0 ? 0 : row;
}

}  // namespace

// ---- Picker panel ----

void TpvRootViewController::initDisableView(const Rect& frame) {
    disableViewOverlay = UIView::create(frame);
    disableViewOverlay->setBackgroundColor(UIColor::black());
    // Starts fully transparent so that showDisableView has something to fade from.
    disableViewOverlay->setAlpha(0);
}

void TpvRootViewController::showDisableView() {
    // Needs initDisableView first; without an overlay nothing happens.
    if (!disableViewOverlay) return;
    view()->addSubview(disableViewOverlay);
    // The local copy keeps this overlay alive for the animation even if the member is replaced
    // meanwhile.
    auto overlay = disableViewOverlay;
    UIView::animateWithDuration(0.5, [overlay] { overlay->setAlpha(0.6); });
}

void TpvRootViewController::removeDisableView() {
    if (disableViewOverlay) disableViewOverlay->removeFromSuperview();
}

// Builds the panel afresh on each call: overlay first, then the container with toolbar and wheel.
// On a 320 by 480 window the overlay is 161 points high and PopView starts at y = 161. PopBGView
// spans the full window size and goes on last, so it lies above the overlay.
void TpvRootViewController::setPopView() {
    const Size size = windowSize();
    const double w = size.width, h = size.height;
    initDisableView(Rect(0, 0, w, h - kPanelHeight));
    showDisableView();
    isPickSelChange = false;

    PopBGView = UIView::create(Rect(0, 0, w, h));
    PopBGView->setBackgroundColor(UIColor::clear());
    PopView = UIView::create(Rect(0, h - kPanelHeight, w, kPanelHeight));
    PopView->setBackgroundColor(UIColor::whiteColor());

    auto toolbar = std::make_shared<UIToolbar>(Rect(0, 0, w, 44));
    toolbar->setBarStyle(UIBarStyle::Black);
    // The toolbar belongs to the panel, which belongs to the screen. Handlers holding the screen
    // strongly would close that circle and keep it from being freed.
    std::weak_ptr<TpvRootViewController> weak = sharedAs<TpvRootViewController>();
    toolbar->setItems(
        {UIBarButtonItem::withTitle(text("cancelTitle"), UIBarButtonItemStyle::Bordered, weak,
                                    [weak](UIBarButtonItem&) {
                                        if (auto s = weak.lock()) s->onPopCancle();
                                    }),
         UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FlexibleSpace, {}, {}),
         UIBarButtonItem::withTitle(text("sureTitle"), UIBarButtonItemStyle::Done, weak,
                                    [weak](UIBarButtonItem&) {
                                        if (auto s = weak.lock()) s->onPopSelectedOk();
                                    })});
    PopView->addSubview(toolbar);

    // The titles are rebuilt on each opening. setDropDownValueArray has to run before the loop
    // reads DropDownValArray; element 1 of entry i then becomes row i, so a wheel row can be used
    // as an index into that array.
    PickData.clear();
    setDropDownValueArray();
    for (std::size_t i = 0; i < DropDownValArray.size(); ++i)
        PickData.push_back(DropDownValArray[i][std::size_t{1}].stringValue());

    PickerView = std::make_shared<UIPickerView>(Rect(0, 44, w, 260));
    PickerView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    auto source = std::make_shared<PickerPanelSource>(weak);
    // Held in a member so that the source outlives this function, whatever hold the wheel itself
    // has on it.
    pickerPanelSource_ = source;
    PickerView->setDataSource(source);
    PickerView->setDelegate(source);
    PickerView->reloadAllComponents();
    auto& info = TpvSystemInfoManager::instance();
    // The stored row is chosen after the reload, when the wheel knows its rows. iFliterIndex picks
    // the slot in a list kept by the shared info manager, not by this screen.
    PickerView->selectRow(storedRow(info.pickerSel0IndexList(), iFliterIndex), 0, false);
    if (PickerView->numberOfComponents() > 1)
        PickerView->selectRow(storedRow(info.pickerSel1IndexList(), iFliterIndex), 1, false);
    PickerView->setShowsSelectionIndicator(true);

    PopView->addSubview(PickerView);
    PopBGView->addSubview(PopView);
    view()->addSubview(PopBGView);
}

// Takes panel and overlay away without calling storePickerSelection, which is the whole difference
// from the confirm button.
void TpvRootViewController::onPopCancle() {
    if (PopBGView) PopBGView->removeFromSuperview();
    removeDisableView();
}

void TpvRootViewController::onPopSelectedOk() {
    removeDisableView();
    // Stored while the panel is still in place; the views come off afterwards.
    storePickerSelection();
    if (PopBGView) PopBGView->removeFromSuperview();
}

// Writes a log line and changes no state. A row outside PickData is logged with "(null)" as its
// title, so row 7 of a three-row wheel gives "pickerView 7=(null)".
void TpvRootViewController::pickerSelectRow(std::int32_t row) {
    const std::string title = row >= 0 && static_cast<std::size_t>(row) < PickData.size()
                                  ? PickData[static_cast<std::size_t>(row)]
                                  : std::string("(null)");
    platform::log("pickerView " + std::to_string(row) + "=" + title);
}

// ---- Quick view ----

std::shared_ptr<UIView> TpvRootViewController::parentTarget() {
    // Climbs the parent chain to the outermost controller, so the quick view also covers whatever
    // surrounds this screen, such as a navigation bar. Presenting and dismissing both come through
    // here and must reach the same view.
    std::shared_ptr<UIViewController> outer = sharedAs<UIViewController>();
    while (outer && outer->parentViewController()) outer = outer->parentViewController();
    return outer ? outer->view() : view();
}

void TpvRootViewController::presentModalQuickViewController(
    const std::shared_ptr<UIViewController>& controller) {
    // Keeps the controller alive while its view is on show; the completion in
    // dismissModalQuickView lets it go.
    modalDisplayedVC = controller;
    if (controller) presentModalQuickView(controller->view());
}

// Builds the two-step movement of the snapshot. The first quarter second tilts it back by
// 0.2617994 radians, which is 15 degrees, at scale 0.95. The second either sets it upright,
// smaller and higher (forward) or returns it to its plain state. For a height of 500 the forward
// shift is -40 points.
std::shared_ptr<CAAnimationGroup> TpvRootViewController::animationGroupForward(bool forward) {
    const double height = parentTarget()->frame().size.height;
    // The transforms as the layer reads them: scale, x rotation, perspective, y move.
    auto first = CABasicAnimation::animationWithKeyPath("transform");
    first->toValue =
        Value::dictionary({{"scale", 0.95}, {"m34", -1.0 / 900}, {"rotateX", 0.2617994}});
    first->setDuration(0.25);
    first->setFillMode(platform::ui::kCAFillModeForwards);
    first->setRemovedOnCompletion(false);
    auto second = CABasicAnimation::animationWithKeyPath("transform");
    second->toValue =
        forward ? Value::dictionary(
                      {{"m34", -1.0 / 900}, {"translateY", -height * 0.08}, {"scale", 0.8}})
                : Value::dictionary({{"identity", true}});
    // Counted from the start of the group, so the second step begins just as the first one ends.
    second->setBeginTime(0.25);
    second->setDuration(0.25);
    second->setFillMode(platform::ui::kCAFillModeForwards);
    second->setRemovedOnCompletion(false);
    auto group = std::make_shared<CAAnimationGroup>();
    group->animations = {first, second};
    group->setDuration(0.5);
    group->setFillMode(platform::ui::kCAFillModeForwards);
    // Together with the forwards fill this holds the last pose. The animation does not change the
    // layer's own transform, so without it the snapshot would jump back after half a second.
    group->setRemovedOnCompletion(false);
    return group;
}

// Puts two views on top of the target, the cover and then the quick view. dismissModalQuickView
// finds them by that order, so it must not change. A view that already sits in the target is not
// presented again.
void TpvRootViewController::presentModalQuickView(const std::shared_ptr<UIView>& quick) {
    auto target = parentTarget();
    if (!quick || !target || quick->superview() == target) return;
    const Size t = target->frame().size;
    const double vh = quick->frame().size.height;

    auto cover = UIView::create(target->bounds());
    cover->setBackgroundColor(UIColor::black());
    // Rendered before the cover is added; afterwards the picture would show the black cover
    // instead of the screen.
    auto snapshot = std::make_shared<UIImageView>(UIViewRenderer::renderToImage(*target, 2));
    snapshot->setFrame(target->bounds());
    // Must be the cover's first subview, because the dismissal fetches the snapshot with front().
    cover->addSubview(snapshot);
    target->addSubview(cover);

    auto dismissArea = UIButton::buttonWithType(UIButtonType::Custom);
    // Fills the part that the quick view leaves free. With a target of 480 and a quick view of 200
    // it is 280 points high, and a tap there dismisses.
    dismissArea->setFrame(Rect(0, 0, t.width, t.height - vh));
    dismissArea->setBackgroundColor(UIColor::clear());
    std::weak_ptr<TpvRootViewController> weak = sharedAs<TpvRootViewController>();
    dismissArea->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto s = weak.lock()) s->dismissModalQuickView();
        },
        UIControlEventTouchUpInside);
    cover->addSubview(dismissArea);

    snapshot->layer().addAnimation(animationGroupForward(true), "pushedBackAnimation");
    UIView::animateWithDuration(kQuickViewDuration, [snapshot] { snapshot->setAlpha(0.5); });

    // Starts just below the bottom edge and slides up by its own height, in the same example from
    // y = 480 to y = 280.
    quick->setFrame(Rect(0, t.height, t.width, vh));
    CALayer& layer = quick->layer();
    layer.setShadowColor(UIColor::black());
    // A negative height throws the shadow upwards, over the snapshot, since the view sits at the
    // bottom edge.
    layer.setShadowOffset(Size(0, -2));
    layer.setShadowRadius(5);
    layer.setShadowOpacity(0.8);
    target->addSubview(quick);
    UIView::animateWithDuration(kQuickViewDuration, [quick, t, vh] {
        quick->setFrame(Rect(0, t.height - vh, t.width, vh));
    });
}

// Takes the last subview of the target as the quick view and the one before it as the cover. It
// may therefore be called only while a quick view is up with nothing added above it. With fewer
// than two subviews it does nothing.
void TpvRootViewController::dismissModalQuickView() {
    auto target = parentTarget();
    const auto& subviews = target->subviews();
    if (subviews.size() < 2) return;
    auto quick = subviews[subviews.size() - 1];
    auto cover = subviews[subviews.size() - 2];
    const double th = target->frame().size.height;
    std::weak_ptr<TpvRootViewController> weak = sharedAs<TpvRootViewController>();
    UIView::animateWithDuration(
        kQuickViewDuration,
        [quick, th] {
            Rect frame = quick->frame();
            quick->setFrame(Rect(0, th, frame.size.width, frame.size.height));
        },
        [quick, cover, weak](bool) {
            // The views leave after the slide has ended. The lambda holds both until then, and
            // only afterwards is the controller behind the quick view released.
            cover->removeFromSuperview();
            quick->removeFromSuperview();
            if (auto s = weak.lock()) s->modalDisplayedVC.reset();
        });
    if (!cover->subviews().empty()) {
        auto snapshot = cover->subviews().front();
        snapshot->layer().addAnimation(animationGroupForward(false), "bringForwardAnimation");
        // Undoes the half fade of the presentation while the picture swings forward again.
        UIView::animateWithDuration(kQuickViewDuration, [snapshot] { snapshot->setAlpha(1); });
    }
}

// ---- Activity box ----

void TpvRootViewController::showActivityView(const std::optional<std::string>& message) {
    // Touches on the screen's view are switched off here and come back in transitionDidStop, so a
    // shown box needs that call to follow.
    auto v = view();
    v->setUserInteractionEnabled(false);
    const bool withText = message && !message->empty();
    // Box, spinner and label are made once and reused by later calls, so a second call while the
    // box is up just changes the text and repeats the fade.
    if (!activityBackgroundView) {
        activityBackgroundView = UIView::create(Rect(0, 0, 120, 120));
        activityBackgroundView->layer().setCornerRadius(6);
        activityBackgroundView->setBackgroundColor(UIColor::white(0, 0.6));
    }
    const Rect bounds = v->bounds();
    activityBackgroundView->setCenter(Point(bounds.midX(), bounds.midY()));
    const Size box = activityBackgroundView->frame().size;
    if (!activityView) {
        activityView =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
        activityBackgroundView->addSubview(activityView);
    }
    const Size spinner = activityView->frame().size;
    // In the 120-point box the spinner sits at x = 50, with y = 30 above a text and y = 45 without
    // one. The label then fills y = 55 to 95.
    activityView->setFrame(Rect(box.width / 2 - 10,
                                withText ? box.height / 2 - 30 : box.height / 2 - 15, spinner.width,
                                spinner.height));
    if (withText) {
        if (!loadingLabel) {
            loadingLabel = UILabel::create(Rect(box.width / 2 - 50, box.height / 2 - 5, 100, 40));
            loadingLabel->setTextAlignment(TextAlignment::Center);
            loadingLabel->setBackgroundColor(UIColor::clear());
            loadingLabel->setFont(UIFont::boldSystemFont(14));
            loadingLabel->setTextColor(UIColor::whiteColor());
            loadingLabel->setNumberOfLines(2);
            loadingLabel->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
            activityBackgroundView->addSubview(loadingLabel);
        }
        loadingLabel->setText(*message);
        loadingLabel->setHidden(false);
    } else if (loadingLabel) {
        // A label left from an earlier message is hidden rather than removed, ready for the next
        // text.
        loadingLabel->setHidden(true);
    }
    activityView->startAnimating();
    activityBackgroundView->setAlpha(0);
    v->addSubview(activityBackgroundView);
    v->bringSubviewToFront(activityBackgroundView);
    UIView::beginAnimations("ShowBusyBeeAnimation");
    UIView::setAnimationDuration(0.5);
    activityBackgroundView->setAlpha(1);
    UIView::commitAnimations();
}

// Tears the box down completely and clears the three pointers, so the next showActivityView builds
// it anew. Calling it with no box up just enables touches again.
void TpvRootViewController::transitionDidStop() {
    if (activityView) activityView->removeFromSuperview();
    if (loadingLabel) loadingLabel->removeFromSuperview();
    if (activityBackgroundView) activityBackgroundView->removeFromSuperview();
    activityView.reset();
    loadingLabel.reset();
    activityBackgroundView.reset();
    // The check keeps this from loading a view merely to enable it.
    if (isViewLoaded()) view()->setUserInteractionEnabled(true);
}

// ---- Swipe back ----

void TpvRootViewController::addSwipeBackGestureRecognizer() {
    std::weak_ptr<TpvRootViewController> weak = sharedAs<TpvRootViewController>();
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(weak, [weak](UIGestureRecognizer&) {
        if (auto s = weak.lock()) s->backToParentVC();
    });
    swipe->setDirection(UISwipeGestureRecognizerDirectionRight);
    // The delegate has no state, so one object serves all screens. Being static, it also outlives
    // the recognisers that refer to it.
    static const auto swipeDelegate = std::make_shared<SwipeBackDelegate>();
    swipe->setDelegate(swipeDelegate);
    view()->addGestureRecognizer(swipe);
}

void TpvRootViewController::backToParentVC() {
    // Does nothing for a screen outside a navigation controller.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- The loading bar's face ----

namespace {

platform::ui::UIImagePtr randomFace() {
    // Seeded once, at the first call, and then carried on from face to face. The remainder gives a
    // number from 0 to kFaceCount - 1, and 0 loads "beijingOpera0.png".
    static std::minstd_rand faces{std::random_device{}()};
    const int n = static_cast<int>(faces() % TpvRootViewController::kFaceCount);
    return imageNamed("beijingOpera" + std::to_string(n) + ".png");
}

}  // namespace

// First half of an endless walk: the face moves to the middle, reverseFacebook waits and flips it,
// one of the showSecond methods moves it on and fades it out, and that ends here again. Setting
// stopAsyncLoading_ or dropping the image view breaks the chain at the next check.
void TpvRootViewController::showMoveOperaFacebooksToMediaPosition() {
    auto face = operaFacebookImageView;
    if (stopAsyncLoading_ || !face) return;
    face->setImage(randomFace());
    // Turned over once per round, so the rounds alternate. With the label at x = 110 the face goes
    // to 50 and on to 100, then back to 50 and on to 0.
    reverseFromRightToLeft = !reverseFromRightToLeft;
    // The previous round left the face fully transparent.
    face->setAlpha(1);
    const double labelX = asyncLoadingLabel_ ? asyncLoadingLabel_->frame().origin.x : 0;
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    UIView::animateWithDuration(
        kFaceStepDuration,
        [face, labelX] {
            Rect f = face->frame();
            f.origin.x = (labelX - 10) / 2;
            face->setFrame(f);
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->reverseFacebook();
        });
}

void TpvRootViewController::reverseFacebook() {
    std::weak_ptr<TpvRootViewController> weakSelf = sharedAs<TpvRootViewController>();
    // A single-shot timer: the face rests in the middle for one step before it flips. The weak
    // pointer lets the screen go away during the wait.
    platform::Timer::scheduled(kFaceStepDuration, false, [weakSelf](platform::Timer&) {
        auto self = weakSelf.lock();
        if (!self || !self->operaFacebookImageView) return;
        auto face = self->operaFacebookImageView;
        // Read once and captured, so the flip and the half that follows agree on the direction.
        const bool fromRight = self->reverseFromRightToLeft;
        UIView::transitionWithView(
            face, kFaceFlipDuration,
            fromRight ? UIViewAnimationOptionTransitionFlipFromRight
                      : UIViewAnimationOptionTransitionFlipFromLeft,
            [face] { face->setImage(randomFace()); },
            [weakSelf, fromRight](bool) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (fromRight)
                    self->showSecondLeftToRightOperaFacebooks();
                else
                    self->showSecondRightToLeftOperaFacebooks();
            });
    });
}

namespace {

// Moves the face to x while it fades out, then starts the walk again.
void fadeFaceTo(const std::shared_ptr<TpvRootViewController>& screen, double x) {
    // Callers have checked that the image view exists. The restart goes through
    // showMoveOperaFacebooksToMediaPosition, which looks at the stop flag again.
    auto face = screen->operaFacebookImageView;
    std::weak_ptr<TpvRootViewController> weakScreen = screen;
    UIView::animateWithDuration(
        TpvRootViewController::kFaceStepDuration,
        [face, x] {
            Rect f = face->frame();
            f.origin.x = x;
            face->setFrame(f);
            face->setAlpha(0);
        },
        [weakScreen](bool) {
            if (auto self = weakScreen.lock()) self->showMoveOperaFacebooksToMediaPosition();
        });
}

}  // namespace

void TpvRootViewController::showSecondLeftToRightOperaFacebooks() {
    if (stopAsyncLoading_ || !operaFacebookImageView) return;
    const double labelX = asyncLoadingLabel_ ? asyncLoadingLabel_->frame().origin.x : 0;
    // Ends 10 points short of the loading label, twice as far as the midpoint of the first half.
    fadeFaceTo(sharedAs<TpvRootViewController>(), labelX - 10);
}

void TpvRootViewController::showSecondRightToLeftOperaFacebooks() {
    if (stopAsyncLoading_ || !operaFacebookImageView) return;
    fadeFaceTo(sharedAs<TpvRootViewController>(), 0);
}

// Moves the face on its layer while the view's frame stays as it was. The shift remains after the
// end because the animation is kept, and a later call replaces it under the same key.
void TpvRootViewController::addXMoveAnimationFor_operaFacebookImageView(double x) {
    if (!operaFacebookImageView) return;
    auto move = CABasicAnimation::animationWithKeyPath("transform.translation.x");
    move->toValue = Value(x);
    move->setDuration(kFaceStepDuration);
    move->setRepeatCount(1);
    move->setFillMode(kCAFillModeForwards);
    move->setRemovedOnCompletion(false);
    operaFacebookImageView->layer().addAnimation(move, "transform.translation.x");
}

}  // namespace tpvlib
