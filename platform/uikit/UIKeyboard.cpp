#include "platform/uikit/UIKeyboard.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/services/Device.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

namespace {

bool g_visible = false;
// The shift key was pressed: the next letter is a capital.
bool g_shifted = false;
std::shared_ptr<Timer> g_didTimer;
std::function<void()> g_pendingDid;

// A slide between two frames. A keyboard at rest is a slide that has ended.
struct Slide {
    double start = 0;
    double duration = 0;
    int curve = 0;
    Rect from;
    Rect to;
};
// The last slide that began (none: at rest where the model is).
std::optional<Slide> g_slide;
// A move asked for in this turn: it begins when the turn ends, from wherever the keyboard is
// drawn then; until then the keyboard goes on as it was. Counted, so that a move replaced or
// reset before the turn ends does not begin.
bool g_moveWaits = false;
unsigned g_moves = 0;
// The return key the keyboard shows: the one of the input it serves, kept while it leaves.
UIReturnKeyType g_returnKey = UIReturnKeyType::Default;

Rect frameOf(const Slide& slide, double time) {
    const double elapsed = time - slide.start;
    if (!(slide.duration > 0) || elapsed >= slide.duration) return slide.to;
    const double e = detail::easeCurve(slide.curve, std::max(0.0, elapsed) / slide.duration);
    auto mix = [e](double a, double b) { return a + (b - a) * e; };
    return Rect(mix(slide.from.origin.x, slide.to.origin.x),
                mix(slide.from.origin.y, slide.to.origin.y),
                mix(slide.from.size.width, slide.to.size.width),
                mix(slide.from.size.height, slide.to.size.height));
}

bool slides(const Slide& slide, double time) {
    return slide.duration > 0 && time - slide.start < slide.duration;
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
    // Until the move begins the keyboard goes on as it was drawn: at rest where it stood, or
    // on the slide it is on (a move of this turn that has not begun never showed).
    if (!g_slide) g_slide = Slide{0, 0, 0, modelFrame(), modelFrame()};
    g_visible = show;
    g_shifted = false;
    Rect from = show ? UIKeyboard::hiddenFrame() : UIKeyboard::shownFrame();
    Rect to = show ? UIKeyboard::shownFrame() : UIKeyboard::hiddenFrame();
    Value info = userInfo(from, to);
    // The slide begins when this turn ends, with what the screens animate in their handlers
    // of the notifications below, from where the keyboard is drawn then; the did-notifications
    // come once it has taken its duration.
    g_moveWaits = true;
    const unsigned move = ++g_moves;
    const std::uint64_t askedIn = detail::currentTurn();
    detail::atCommit([move, to, show, info, askedIn](double time) {
        if (move != g_moves) return;
        const Rect start = g_slide ? frameOf(*g_slide, time) : to;
        g_slide = Slide{time, UIKeyboard::kAnimationDuration, UIKeyboard::animationCurve(), start,
                        to};
        g_moveWaits = false;
        if (detail::observesMotion())
            detail::noteMotion({"motion", "keyboard", askedIn, detail::committingTurn(), time,
                                g_slide->start, g_slide->duration,
                                detail::easeCurveName(g_slide->curve)});
        g_pendingDid = [show, info] {
            auto& c = NotificationCenter::defaultCenter();
            c.post(UIKeyboardDidChangeFrameNotification, nullptr, info);
            c.post(show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, nullptr,
                   info);
        };
        g_didTimer = detail::timerAt(time + UIKeyboard::kAnimationDuration, [] {
            g_didTimer.reset();
            flushDid();
        });
    });
    auto& center = NotificationCenter::defaultCenter();
    center.post(UIKeyboardWillChangeFrameNotification, nullptr, info);
    center.post(show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr,
                info);
}

std::optional<UIReturnKeyType> returnKeyOfFirstResponder() {
    auto responder = UIResponder::currentFirstResponder();
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) return field->returnKeyType();
    if (auto view = std::dynamic_pointer_cast<UITextView>(responder)) return view->returnKeyType();
    if (auto page = std::dynamic_pointer_cast<UIWebView>(responder)) return page->returnKeyType();
    return std::nullopt;
}

}  // namespace

int UIKeyboard::animationCurve() { return Device::systemVersionNumber() >= 7 ? 7 : 0; }

bool UIKeyboard::isVisible() { return g_visible; }

Rect UIKeyboard::presentedFrame() {
    if (!g_slide) return modelFrame();
    return frameOf(*g_slide, detail::presentationTime());
}

bool UIKeyboard::isShown() {
    const Rect frame = presentedFrame();
    const Rect screen = UIScreen::mainScreen().bounds();
    return frame.minY() < screen.maxY() && frame.maxY() > screen.minY() && !frame.isEmpty();
}

bool UIKeyboard::isMoving() {
    return g_moveWaits || (g_slide && slides(*g_slide, detail::presentationTime()));
}

UIReturnKeyType UIKeyboard::returnKeyType() {
    // While it is up the key follows the input that has it; going down, it stays as it was.
    if (g_visible) {
        if (auto type = returnKeyOfFirstResponder()) g_returnKey = *type;
    }
    return g_returnKey;
}

Rect UIKeyboard::shownFrame() {
    Rect s = UIScreen::mainScreen().bounds();
    return Rect(0, s.size.height - kHeight, s.size.width, kHeight);
}

Rect UIKeyboard::hiddenFrame() {
    Rect s = UIScreen::mainScreen().bounds();
    return Rect(0, s.size.height, s.size.width, kHeight);
}

void UIKeyboard::textInputBecameFirstResponder() {
    if (auto type = returnKeyOfFirstResponder()) g_returnKey = *type;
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
    // A web page's field that has the focus (its web view is the first responder).
    auto page = std::dynamic_pointer_cast<UIWebView>(responder);
    auto insert = [&](const std::string& text) {
        if (field) field->insertText(text);
        if (view) view->insertText(text);
        if (page) page->insertText(text);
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
            if (page) page->deleteBackward();
            break;
        case Kind::Space:
            insert(" ");
            break;
        case Kind::Return:
            if (field) field->pressReturnKey();
            if (view) view->insertText("\n");
            if (page) page->pressReturnKey();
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
    g_moveWaits = false;
    ++g_moves;
    g_returnKey = UIReturnKeyType::Default;
}
}  // namespace detail

}  // namespace platform::ui
