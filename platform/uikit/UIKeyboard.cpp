#include "platform/uikit/UIKeyboard.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/services/Device.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

namespace {

bool g_visible = false;
// The shift key was pressed: the next letter is a capital.
bool g_shifted = false;
std::shared_ptr<Timer> g_didTimer;
std::function<void()> g_pendingDid;

// The slide in progress: from where the keyboard was drawn when it started, to its model frame.
struct Slide {
    double start = 0;
    double duration = 0;
    int curve = 0;
    Rect from;
};
std::optional<Slide> g_slide;

// How far the slide has come (eased), or nullopt when none runs now.
std::optional<double> slideProgress() {
    if (!g_slide) return std::nullopt;
    const double elapsed = Clock::now() - g_slide->start;
    if (!(g_slide->duration > 0) || elapsed >= g_slide->duration) return std::nullopt;
    return detail::easeCurve(g_slide->curve, std::max(0.0, elapsed) / g_slide->duration);
}

Rect modelFrame() { return g_visible ? UIKeyboard::shownFrame() : UIKeyboard::hiddenFrame(); }

Value userInfo(const Rect& from, const Rect& to) {
    Value info = Value::dictionary();
    info.set(UIKeyboardFrameBeginUserInfoKey, valueWithRect(from));
    info.set(UIKeyboardFrameEndUserInfoKey, valueWithRect(to));
    info.set(UIKeyboardAnimationDurationUserInfoKey, UIKeyboard::kAnimationDuration);
    info.set(UIKeyboardAnimationCurveUserInfoKey, UIKeyboard::animationCurve());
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
    // The slide starts where the keyboard is drawn, with the notifications, so that what the
    // screens animate in their handlers starts with it.
    g_slide = Slide{Clock::now(), UIKeyboard::kAnimationDuration, UIKeyboard::animationCurve(),
                    UIKeyboard::presentedFrame()};
    g_visible = show;
    g_shifted = false;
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

int UIKeyboard::animationCurve() { return Device::systemVersionNumber() >= 7 ? 7 : 0; }

bool UIKeyboard::isVisible() { return g_visible; }

Rect UIKeyboard::presentedFrame() {
    const Rect to = modelFrame();
    const auto e = slideProgress();
    if (!e) return to;
    const Rect& from = g_slide->from;
    auto mix = [e](double a, double b) { return a + (b - a) * *e; };
    return Rect(mix(from.origin.x, to.origin.x), mix(from.origin.y, to.origin.y),
                mix(from.size.width, to.size.width), mix(from.size.height, to.size.height));
}

bool UIKeyboard::isShown() {
    const Rect frame = presentedFrame();
    const Rect screen = UIScreen::mainScreen().bounds();
    return frame.minY() < screen.maxY() && frame.maxY() > screen.minY() && !frame.isEmpty();
}

bool UIKeyboard::isMoving() { return slideProgress().has_value(); }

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

bool UIKeyboard::covers(Point screenPoint) {
    if (!g_visible) return false;
    const Rect frame = shownFrame();
    return screenPoint.x >= frame.minX() && screenPoint.x < frame.maxX() &&
           screenPoint.y >= frame.minY() && screenPoint.y < frame.maxY();
}

int UIKeyboard::keyAt(Point screenPoint) {
    if (!covers(screenPoint)) return -1;
    const auto keys = detail::keyboardLayout(shownFrame());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Rect& r = keys[i].rect;
        if (screenPoint.x >= r.minX() && screenPoint.x < r.maxX() && screenPoint.y >= r.minY() &&
            screenPoint.y < r.maxY())
            return static_cast<int>(i);
    }
    return -1;
}

void UIKeyboard::pressKey(int key) {
    if (!g_visible || key < 0) return;
    const auto keys = detail::keyboardLayout(shownFrame());
    if (static_cast<std::size_t>(key) >= keys.size()) return;
    const detail::KeyboardKey& k = keys[static_cast<std::size_t>(key)];
    auto responder = UIResponder::currentFirstResponder();
    auto field = std::dynamic_pointer_cast<UITextField>(responder);
    auto view = std::dynamic_pointer_cast<UITextView>(responder);
    auto insert = [&](const std::string& text) {
        if (field) field->insertText(text);
        if (view) view->insertText(text);
    };
    using Kind = detail::KeyboardKey::Kind;
    switch (k.kind) {
        case Kind::Letter: {
            std::string letter = k.label;
            if (!g_shifted) {
                for (char& c : letter) c = static_cast<char>(c - 'A' + 'a');
            }
            g_shifted = false;
            insert(letter);
            break;
        }
        case Kind::Shift:
            g_shifted = !g_shifted;
            break;
        case Kind::Delete:
            if (field) field->deleteBackward();
            if (view) view->deleteBackward();
            break;
        case Kind::Space:
            insert(" ");
            break;
        case Kind::Return:
            if (field) field->pressReturnKey();
            if (view) view->insertText("\n");
            break;
        case Kind::Numbers:
            break;
    }
}

namespace detail {
void resetKeyboard() {
    if (g_didTimer) g_didTimer->invalidate();
    g_didTimer.reset();
    g_pendingDid = nullptr;
    g_visible = false;
    g_shifted = false;
    g_slide.reset();
}
}  // namespace detail

}  // namespace platform::ui
