#pragma once
// The on-screen keyboard. It comes up when a text input becomes first responder while it is
// down, and goes down when the first responder resigns without another text input taking
// over. Each move posts the platform's notifications on the default centre (object null):
//   up:   UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification, then, after
//         the animation duration on the main run loop, ...DidChangeFrame and ...DidShow;
//   down: the same with Hide.
// The user info holds the begin and end frames (Value rectangles, see UIGeometry.h) in screen
// coordinates, the animation duration and the animation curve.
//
// The keyboard is drawn sliding between its frames over that duration and curve, on the run
// loop's clock, beginning when the turn that moved it ends, as the view animations added in
// that turn do: a screen that animates its own views over the announced duration in its
// will-show or will-hide handler moves them in step with it, however long the rest of the
// turn's work takes. A move that starts while the keyboard is still sliding goes on from
// where it is drawn. Its model (isVisible, shownFrame, the keys and the touches it takes) is
// where it goes, at once, as a view's frame is. Its return key shows the word of the input it
// serves, and keeps it while it goes down.

#include <memory>

#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UITextInputTraits.h"

namespace platform {
class Timer;
}

namespace platform::ui {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification =
    "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr const char* UIKeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
inline constexpr const char* UIKeyboardCenterBeginUserInfoKey = "UIKeyboardCenterBeginUserInfoKey";
inline constexpr const char* UIKeyboardCenterEndUserInfoKey = "UIKeyboardCenterEndUserInfoKey";

class UIKeyboard {
  public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    // The curve its moves announce and follow (a UIViewAnimationCurve value): the system 7
    // keyboard's own (7), ease-in-out (0) before 7.
    static int animationCurve();

    // Up, or on its way up (the model).
    static bool isVisible();
    // Where the keyboard is when up (screen coordinates).
    static Rect shownFrame();
    static Rect hiddenFrame();

    // Where it is drawn now (screen coordinates): shownFrame or hiddenFrame once settled,
    // between them while it slides.
    static Rect presentedFrame();
    // Whether any of it is on the screen now (up, or sliding in or out).
    static bool isShown();
    // Whether it is sliding now (or will when this turn ends).
    static bool isMoving();
    // The return key it shows: that of the text input it is up for; while it goes down, that
    // of the input it was up for.
    static UIReturnKeyType returnKeyType();

    // Called by text inputs as they gain and lose first responder.
    static void textInputBecameFirstResponder();
    static void textInputResignedFirstResponder();

    // Touches on the keyboard while it is up are the keyboard's: they never reach the views
    // under it. keyAt gives the key under a screen point (-1 where there is none, also on the
    // panel between keys); pressKey types it into the first responder: a letter (a capital
    // after the shift key), a space, a deletion, or the return key as the input's own return.
    // The numbers key has no second panel and does nothing.
    static bool covers(Point screenPoint);
    static int keyAt(Point screenPoint);
    static void pressKey(int key);
};

}  // namespace platform::ui
