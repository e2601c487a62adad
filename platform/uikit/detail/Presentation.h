#pragma once
// What the screen shows of a layer while animations run: the presentation values. Screens set
// model values at once (code reads them back at once); the compositor draws each layer with
// its model values under the animations in flight, interpolated by their timing functions on
// the run loop's clock, at the one time of the frame being drawn (detail/Commit.h). This is that compositor's arithmetic, shared by the layer, the view
// animations, the screen transitions and the renderer.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class CALayer;
class UIView;
class UIAlertView;
class UIActionSheet;
}  // namespace platform::ui

namespace platform::ui::detail {

// A layer transform by its parts, in the order the compositor applies them to a point of the
// layer (relative to its anchor): turn about x and y, project with the perspective entry m34
// (-1/eye distance), scale, turn about z, move. Interpolated part by part, as the phone does.
struct Transform3D {
    double tx = 0, ty = 0;
    double sx = 1, sy = 1;
    double rz = 0;
    double rx = 0, ry = 0;
    double m34 = 0;

    static Transform3D fromAffine(const AffineTransform& t);
    // A transform written as a value: a number is a uniform scale; a dictionary names its
    // parts ("identity", "scale", "scaleX", "scaleY", "rotateX", "rotateY", "rotateZ",
    // "translateX", "translateY", "m34"). Absent: nullopt.
    static std::optional<Transform3D> fromValue(const Value& v);
    static Transform3D mix(const Transform3D& a, const Transform3D& b, double t);
    // The scale, z turn and move as one affine transform.
    AffineTransform flat() const;
    // Whether the turns about x and y show (with a perspective they are not affine).
    bool isFlat() const { return (rx == 0 && ry == 0) || m34 == 0; }
    // Where a point of the layer (relative to the anchor) lands, before the flat part.
    Point project(Point p) const;
};

// How a transition draws the layer's content while it runs.
enum class ContentTransition { None, Fade, Push, Flip };

struct LayerPresentation {
    Point position;
    Rect bounds;
    Transform3D transform;
    double opacity = 1;
    std::optional<UIColor> background;
    double cornerRadius = 0;
    ContentTransition transition = ContentTransition::None;
    double transitionProgress = 1;  // eased, 0 to 1
    // Push: the side the new content comes from, as a unit vector (1, 0) = from the right.
    Point pushFrom;
    // Flip: +1 from the right, -1 from the left; about the x axis for top and bottom.
    double flipSign = 1;
    bool flipAboutX = false;
    // Fade and push: the content from before the transition (null when it was not on screen).
    // A fade mixes it into the new content; a push moves it out as the new comes in, a move-in
    // leaves it where it was under the new.
    graphics::ImagePtr oldContent;
    bool oldContentStays = false;
    // Whether anything here differs from the model or will before long.
    bool animating = false;
};

// Eases a linear progress (0 to 1) by a named timing function ("linear", "easeIn",
// "easeOut", "easeInEaseOut", "default"; the empty name is linear, as for a layer animation).
double ease(const std::string& timingFunction, double t);
// The view animation curves (UIViewAnimationCurve values).
double easeCurve(int curve, double t);
// The timing name (as ease() takes it) of a view animation curve.
const char* easeCurveName(int curve);

// The layer's presentation now. A view's layer starts from the view's model values, takes
// the running view animations and then the layer animations.
LayerPresentation presentationOf(const CALayer& layer);

// Applies the view animations (block and begin/commit forms) that move the view.
void applyViewAnimations(const UIView& view, LayerPresentation& shown);
// An extra move of a view drawn during a screen transition (pushes, pops, modal screens).
void applyScreenSlide(const UIView& view, LayerPresentation& shown);

// A screen transition moves the view from `from` to `to` (offsets in its superview's points)
// over the duration, eased in and out, starting when the turn ends (detail/Commit.h); it stops
// drawing the offset when the transition ends (clearScreenSlides).
void addScreenSlide(const UIView& view, Point from, Point to, double duration);
void clearScreenSlides();
// Whether the view, or a view it is in, is drawn away from its place by a screen transition
// still under way.
bool inScreenSlide(const UIView& view);

// Layer animations and view animations in flight anywhere (finite ones only: a spinner or a
// repeating animation does not keep a screen from being settled). A layer animation counts
// until its end time, even when it is removed before.
void noteLayerMotionUntil(double clockTime);
bool layerAnimationsInFlight();
void resetLayerMotion();
bool viewAnimationsInFlight();
bool screenSlidesInFlight();

// Alerts and action sheets come in over this long: an alert fades in and settles from a
// slightly larger size, a sheet rises from the bottom edge; the dimming fades in with them.
inline constexpr double kPopupAppearDuration = 0.3;
// A popup (alert, sheet) is shown (it comes in from the end of this turn), or gone.
void notePopupShown(const void* popup);
void notePopupGone(const void* popup);
// How far the popup has come in: 0 when just shown, 1 once in (or when never noted).
double popupProgress(const void* popup);
bool popupsComingIn();

// Alerts and sheets go over this long once dismissed: an alert fades out with the dimming, a
// sheet slides down. Their delegates hear of the dismissal at once; only the drawing lingers.
inline constexpr double kPopupLeaveDuration = 0.25;
// The alerts and sheets on their way out, each with how far it has gone (0 just dismissed,
// below 1); those gone are forgotten here.
std::vector<std::pair<std::shared_ptr<UIAlertView>, double>> leavingAlerts();
std::vector<std::pair<std::shared_ptr<UIActionSheet>, double>> leavingSheets();
bool popupsLeaving();

// The last picture of the screen (UIViewRenderer::renderScreen): what the member saw. A fade or
// push starts from the part of it where its layer was drawn (CALayer::screenPlace), whatever
// the screen's code changed in the same turn before or after adding it; a layer that was not
// in it comes in from nothing. Only the picture is kept, and, when something stood over the
// app's windows (the status bar, the keyboard, a menu, an alert and its dimming), copies of
// the windows' pixels under it: the part of a layer is the windows' picture alone.
bool screenPictureDrawn();
// The windows' picture where the layer was drawn in the last picture of the screen, in that
// picture's scale; parts its superlayers clipped away are transparent. Null when the layer was
// not drawn in it (or no picture of the screen has been drawn).
graphics::ImagePtr lastShownPictureOf(const CALayer& layer);
void forgetScreenPicture();

// Drawing that changes with time (a spinner, a fading part) asks for its next frame here
// while the screen is rendered; the renderer collects the earliest time.
void requestFrameAt(double clockTime);
// The earliest time asked for since the last call (infinity when none), and forgets it.
double takeFrameRequest();

}  // namespace platform::ui::detail
