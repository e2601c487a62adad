#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/detail/TextEditMenu.h"

namespace platform::ui {

struct UIWindow::TouchSession {
    UITouchList touches;
    std::shared_ptr<UIView> hitView;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    bool viewBegan = false;
    bool viewCancelled = false;
    // A finger on the keyboard: the key it went down on (-1: none), typed if it lifts there.
    bool onKeyboard = false;
    int keyboardKey = -1;
    // A finger on the edit menu: the item it went down on (-1: none), pressed if it lifts there.
    bool onMenu = false;
    int menuItem = -1;
    // A finger on a text input: held still long enough, it brings up the input's edit menu;
    // the second tap of a double tap selects the word under it when it lifts.
    std::shared_ptr<UIView> textInput;
    Point pressedAt;  // window coordinates
    int tapCount = 1;
    std::shared_ptr<Timer> hold;

    ~TouchSession() {
        if (hold) hold->invalidate();
    }
};

namespace {

// How long a finger stays down, and how far it may wander, for the edit menu to come up.
constexpr double kEditMenuHoldSeconds = 0.5;
constexpr double kEditMenuHoldMovement = 10;

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen().bounds()) {}

UIWindow::UIWindow(const Rect& frame) : UIView(frame) {
    UIView::setHidden(true);  // windows start hidden
}

UIWindow::~UIWindow() { UIApplication::sharedApplication().windowHidden(this); }

std::shared_ptr<UIWindow> UIWindow::create(const Rect& frame) {
    return std::make_shared<UIWindow>(frame);
}

std::shared_ptr<UIWindow> UIWindow::window() const {
    return std::const_pointer_cast<UIWindow>(sharedAs<UIWindow>());
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    auto self = sharedAs<UIWindow>();
    if (!self) return;
    UIApplication::sharedApplication().windowBecameKey(self);
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication().keyWindow().get() == this;
}

void UIWindow::resignKeyWindow() { UIApplication::sharedApplication().windowResignedKey(this); }

// A root view starts below a shown status bar, unless its controller lays itself out under it
// (wantsFullScreenLayout) or screens lie under the status bar (system 7): then it fills the
// window.
static Rect rootFrame(const UIWindow& window, const UIViewController& controller) {
    if (UIApplication::sharedApplication().isStatusBarHidden() ||
        controller.wantsFullScreenLayout() || UIStyle::current().screensFillScreen())
        return window.bounds();
    Rect b = window.bounds();
    double bar = UIApplication::kStatusBarHeight;
    return Rect(b.origin.x, b.origin.y + bar, b.size.width, b.size.height - bar);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (controller == root_) return;
    bool visible = !isHidden();
    auto old = root_;
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    root_ = controller;
    if (!controller) return;
    auto view = controller->view();
    view->setFrame(rootFrame(*this, *controller));
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    insertSubview(view, 0);
    if (visible) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void UIWindow::setHidden(bool hidden) {
    bool was = isHidden();
    UIView::setHidden(hidden);
    if (was == hidden) return;
    auto& app = UIApplication::sharedApplication();
    auto root = root_;
    if (!hidden) {
        if (auto self = sharedAs<UIWindow>()) app.windowShown(self);
        if (root) {
            root->beginAppearanceTransition(true, false);
            root->endAppearanceTransition();
        }
        setNeedsLayout();
    } else {
        if (isKeyWindow()) resignKeyWindow();
        if (root) {
            root->beginAppearanceTransition(false, false);
            root->endAppearanceTransition();
        }
    }
}

void UIWindow::touchesBeganAt(const std::vector<Point>& points, int tapCount) {
    if (points.empty()) return;
    if (touchSession_) touchesCancelledNow();
    auto& app = UIApplication::sharedApplication();
    if (app.isIgnoringInteractionEvents()) return;
    auto self = sharedAs<UIWindow>();
    if (!self) return;
    // The keyboard stands over every window: what lands on it is its own.
    const Rect at = frame();
    const Point onScreen{points.front().x + at.origin.x, points.front().y + at.origin.y};
    // The edit menu stands over everything: a finger on it is the menu's; any other touch
    // closes it and ends the selection it made.
    auto& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible() && menu.covers(onScreen)) {
        auto onMenu = std::make_shared<TouchSession>();
        onMenu->onMenu = true;
        onMenu->menuItem = menu.itemIndexAt(onScreen);
        lastTouched_.reset();
        touchSession_ = std::move(onMenu);
        return;
    }
    detail::endTextEditSelection();
    if (UIKeyboard::covers(onScreen)) {
        auto keyboard = std::make_shared<TouchSession>();
        keyboard->onKeyboard = true;
        keyboard->keyboardKey = UIKeyboard::keyAt(onScreen);
        lastTouched_.reset();
        touchSession_ = std::move(keyboard);
        return;
    }
    layoutIfNeeded();
    auto session = std::make_shared<TouchSession>();
    session->hitView = hitTest(points.front(), nullptr);
    lastTouched_ = session->hitView;
    double now = Clock::now();
    for (const Point& p : points) {
        auto touch = std::make_shared<UITouch>();
        touch->setPhase(UITouchPhase::Began);
        touch->setTimestamp(now);
        touch->setTapCount(tapCount);
        touch->setView(session->hitView);
        touch->setWindow(self);
        touch->moveTo(p);
        touch->moveTo(p);
        session->touches.push_back(touch);
    }
    if (!session->hitView) return;  // nothing takes touches there
    auto* control = dynamic_cast<UIControl*>(session->hitView.get());
    for (auto v = session->hitView; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            // A control keeps its own taps from the tap recognisers of the views around it.
            if (control && v != session->hitView &&
                dynamic_cast<UITapGestureRecognizer*>(r.get())) {
                continue;
            }
            if (auto d = r->delegate()) {
                if (!d->gestureRecognizerShouldReceiveTouch(*r, *session->touches.front())) {
                    continue;
                }
            }
            session->recognizers.push_back(r);
        }
    }
    std::vector<std::weak_ptr<UIGestureRecognizer>> participants(session->recognizers.begin(),
                                                                 session->recognizers.end());
    for (auto& r : session->recognizers) r->setParticipants(participants);
    for (auto& t : session->touches) t->setRecognizers(session->recognizers);
    if (points.size() == 1) {
        if (auto input = detail::textInputOf(session->hitView)) {
            session->textInput = input;
            session->pressedAt = points.front();
            session->tapCount = tapCount;
            if (tapCount == 1) {
                std::weak_ptr<UIWindow> weakWindow = self;
                std::weak_ptr<TouchSession> weakSession = session;
                session->hold = Timer::scheduled(
                    kEditMenuHoldSeconds, false, [weakWindow, weakSession](Timer&) {
                        auto window = weakWindow.lock();
                        auto held = weakSession.lock();
                        if (!window || !held || window->touchSession_ != held) return;
                        held->hold.reset();
                        const Point at =
                            held->textInput->convertPointFromView(held->pressedAt, nullptr);
                        detail::showTextEditMenu(held->textInput, at);
                    });
            }
        }
    }
    touchSession_ = std::move(session);
    deliver(0);
}

void UIWindow::touchesMovedTo(const std::vector<Point>& points) {
    if (!touchSession_ || touchSession_->onKeyboard || touchSession_->onMenu) return;
    if (touchSession_->hold && !points.empty()) {
        const Point from = touchSession_->pressedAt, to = points.front();
        if (std::hypot(to.x - from.x, to.y - from.y) > kEditMenuHoldMovement) {
            touchSession_->hold->invalidate();
            touchSession_->hold.reset();
        }
    }
    double now = Clock::now();
    for (std::size_t i = 0; i < touchSession_->touches.size() && i < points.size(); ++i) {
        touchSession_->touches[i]->moveTo(points[i]);
        touchSession_->touches[i]->setPhase(UITouchPhase::Moved);
        touchSession_->touches[i]->setTimestamp(now);
    }
    deliver(1);
}

void UIWindow::touchesEndedAt(const std::vector<Point>& points) {
    if (!touchSession_) return;
    if (touchSession_->onMenu) {
        const int item = touchSession_->menuItem;
        touchSession_.reset();
        const Rect at = frame();
        auto& menu = UIMenuController::sharedMenuController();
        const bool sameItem =
            points.empty() || menu.itemIndexAt(Point{points.front().x + at.origin.x,
                                                     points.front().y + at.origin.y}) == item;
        if (sameItem) menu.pressItemAtIndex(item);
        return;
    }
    if (touchSession_->onKeyboard) {
        const int key = touchSession_->keyboardKey;
        touchSession_.reset();
        const Rect at = frame();
        const bool sameKey =
            points.empty() ||
            UIKeyboard::keyAt(Point{points.front().x + at.origin.x,
                                    points.front().y + at.origin.y}) == key;
        if (sameKey) UIKeyboard::pressKey(key);
        return;
    }
    double now = Clock::now();
    for (std::size_t i = 0; i < touchSession_->touches.size(); ++i) {
        auto& t = touchSession_->touches[i];
        if (i < points.size()) t->moveTo(points[i]);
        t->setPhase(UITouchPhase::Ended);
        t->setTimestamp(now);
    }
    auto session = touchSession_;
    deliver(2);
    // The second tap of a double tap on a text input selects the word under it.
    if (session->textInput && session->tapCount == 2 && !session->viewCancelled) {
        const Point at = points.empty() ? session->pressedAt : points.front();
        detail::selectWordInTextInput(session->textInput,
                                      session->textInput->convertPointFromView(at, nullptr));
    }
}

void UIWindow::touchesCancelledNow() {
    if (!touchSession_) return;
    if (touchSession_->onKeyboard || touchSession_->onMenu) {
        touchSession_.reset();
        return;
    }
    for (auto& t : touchSession_->touches) t->setPhase(UITouchPhase::Cancelled);
    deliver(3);
}

void UIWindow::deliver(int phase) {
    auto self = sharedAs<UIWindow>();  // handlers may drop the window
    auto session = touchSession_;      // or start another sequence
    TouchSession& s = *session;
    auto hold = s.hitView;
    UIEvent event(UIEventType::Touches, Clock::now(), s.touches);
    auto recognizers = s.recognizers;
    for (auto& r : recognizers) {
        if (r->state() == UIGestureRecognizerState::Failed) continue;
        switch (phase) {
            case 0:
                r->touchesBegan(s.touches, event);
                break;
            case 1:
                r->touchesMoved(s.touches, event);
                break;
            case 2:
                r->touchesEnded(s.touches, event);
                break;
            default:
                r->touchesCancelled(s.touches, event);
                break;
        }
    }
    bool recognized = false;
    bool delaysBegan = false;
    for (auto& r : recognizers) {
        auto st = r->state();
        if (r->cancelsTouchesInView() &&
            (st == UIGestureRecognizerState::Began || st == UIGestureRecognizerState::Changed ||
             st == UIGestureRecognizerState::Ended)) {
            recognized = true;
        }
        if (r->delaysTouchesBegan() && st == UIGestureRecognizerState::Possible) delaysBegan = true;
    }
    if (recognized && !s.viewCancelled) {
        s.viewCancelled = true;
        if (s.viewBegan) s.hitView->touchesCancelled(s.touches, event);
    }
    if (!s.viewCancelled && s.hitView) {
        switch (phase) {
            case 0:
                if (!delaysBegan) {
                    s.viewBegan = true;
                    s.hitView->touchesBegan(s.touches, event);
                }
                break;
            case 1:
                if (s.viewBegan) s.hitView->touchesMoved(s.touches, event);
                break;
            case 2:
                if (!s.viewBegan) {
                    s.viewBegan = true;
                    s.hitView->touchesBegan(s.touches, event);
                }
                s.hitView->touchesEnded(s.touches, event);
                break;
            default:
                if (s.viewBegan) s.hitView->touchesCancelled(s.touches, event);
                break;
        }
    }
    if (phase >= 2) {
        if (touchSession_ == session) touchSession_.reset();
        for (auto& r : s.recognizers) r->sequenceEnded();
    }
}

}  // namespace platform::ui
