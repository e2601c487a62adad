#include "platform/uikit/UIKeyboard.h"

#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

namespace {

bool g_visible = false;
std::shared_ptr<Timer> g_didTimer;
std::function<void()> g_pendingDid;

Value userInfo(const Rect& from, const Rect& to) {
    Value info = Value::dictionary();
    info.set(UIKeyboardFrameBeginUserInfoKey, valueWithRect(from));
    info.set(UIKeyboardFrameEndUserInfoKey, valueWithRect(to));
    info.set(UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration);
    info.set(UIKeyboardAnimationCurveUserInfoKey, UIKeyboard::kAnimationCurve);
    info.set(UIKeyboardBoundsUserInfoKey, valueWithRect(Rect(Point{}, to.size)));
    info.set(UIKeyboardCenterBeginUserInfoKey, valueWithPoint(from.center()));
    info.set(UIKeyboardCenterEndUserInfoKey, valueWithPoint(to.center()));
    return info;
}

void flushDid() {
    if (g_didTimer) g_didTimer->invalidate();
    g_didTimer.reset();
    if (auto did = std::move(g_pendingDid)) {
        g_pendingDid = nullptr;
        did();
    }
}

void move(bool show) {
    flushDid();
    g_visible = show;
    Rect from = show ? UIKeyboard::hiddenFrame() : UIKeyboard::shownFrame();
    Rect to = show ? UIKeyboard::shownFrame() : UIKeyboard::hiddenFrame();
    Value info = userInfo(from, to);
    auto& center = NotificationCenter::defaultCenter();
    center.post(UIKeyboardWillChangeFrameNotification, nullptr, info);
    center.post(show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr,
                info);
    g_pendingDid = [show, info] {
        auto& c = NotificationCenter::defaultCenter();
        c.post(UIKeyboardDidChangeFrameNotification, nullptr, info);
        c.post(show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, nullptr, info);
    };
    g_didTimer = Timer::scheduled(UIKeyboard::kAnimationDuration, false, [](Timer&) {
        g_didTimer.reset();
        flushDid();
    });
}

}  // namespace

bool UIKeyboard::isVisible() { return g_visible; }

Rect UIKeyboard::shownFrame() {
    Rect s = UIScreen::mainScreen().bounds();
    return Rect(0, s.size.height - kHeight, s.size.width, kHeight);
}

Rect UIKeyboard::hiddenFrame() {
    Rect s = UIScreen::mainScreen().bounds();
    return Rect(0, s.size.height, s.size.width, kHeight);
}

void UIKeyboard::textInputBecameFirstResponder() {
    if (!g_visible) move(true);
}

void UIKeyboard::textInputResignedFirstResponder() {
    // Focus moving from one text input to another keeps the keyboard up.
    if (!g_visible || UIResponder::isChangingFirstResponder()) return;
    move(false);
}

namespace detail {
void resetKeyboard() {
    if (g_didTimer) g_didTimer->invalidate();
    g_didTimer.reset();
    g_pendingDid = nullptr;
    g_visible = false;
}
}  // namespace detail

}  // namespace platform::ui
