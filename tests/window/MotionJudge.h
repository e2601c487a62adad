#pragma once
// Judges a motion the display showed (a fade, a slide) picture by picture against each
// picture's own time, not by how many pictures there were: a loaded machine shows fewer
// pictures of a motion, never pictures at the wrong time.
//
// Each picture of the motion is placed by its look (how far it is from the start's look to the
// end's, 0 to 1) at its own moment of the motion; that moment was drawn before the watch first
// saw the picture. So each picture tells when the motion must have begun at the latest: when
// it was seen less how far into the motion it is. The motion is judged right when
//  - every picture is between its neighbours (the motion never goes back);
//  - no picture is ahead of its time: none says the motion began before it was asked for
//    (a motion cut short or jumping past its end shows as one);
//  - the pictures keep to the motion's length: what they say of its beginning agrees within the
//    display's lag (a motion that stalls, hurries or is drawn slower than its length does not);
//  - no picture is held at the start: the start's look is not shown longer than the lag after
//    the motion began, nor the end's look reached later than the lag after its end.
// The lag is how late the watch may see a picture after it was drawn: the window's turn, the
// display's copy and the watch's own look, on a loaded machine.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/window/DisplayWatch.h"

namespace windowtest {

// One picture of a motion: when the watch first saw it and when a look last found it (seconds
// on the watch's clock), and how far its look is from the start's (0) to the end's (1).
struct MotionPicture {
    double seen = 0;
    double lastSeen = 0;
    double progress = 0;
};

// The pictures the watch kept, each placed by `progress`.
std::vector<MotionPicture> motionOf(const std::vector<Picture>& shown,
                                    const std::function<double(const Picture&)>& progress);

// How late the watch may see a picture after the window drew it on a loaded machine, the
// window's main loop busy: 0.6 s (a picture of the login fade has been seen held 0.55 s at
// load 35); in the sanitized build, whose frames take 150-450 ms on a quiet machine, 1.5 s. A
// motion shorter than this is judged for its order and for no picture ahead of its time only.
double displayLag();

struct MotionRule {
    double asked = 0;            // when the motion was asked for, on the watch's clock
    double length = 0;           // the motion's length in seconds
    double lag = displayLag();   // how late a picture may be seen after it was drawn
    // Looks within this of the start's or the end's count as those.
    double near = 0.05;
};

// Whether the pictures, in the order seen (the start's look first, the end's last), show the
// motion in its time; the failure names the picture at fault and lists them all. The motion is
// taken as linear: its look goes from the start's to the end's evenly in its time.
::testing::AssertionResult judgeMotion(const std::vector<MotionPicture>& pictures,
                                       const MotionRule& rule);

// The moment of an eased motion (0 to 1 of its length) at which the curve
// (`platform::ui::detail::easeCurve`'s number) has brought its look `share` of the way: a
// picture of an eased motion placed at its moment, for `MotionPicture::progress`.
double momentOfEasedShare(int curve, double share);

// The pictures as "seen at: progress" for a message.
std::string describe(const std::vector<MotionPicture>& pictures);

}  // namespace windowtest
