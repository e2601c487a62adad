/*
 * Judges whether a motion, given as looks that pair a time with a progress from 0 to 1, is the one
 * its length and curve describe. Motion turns elapsed time into progress and back, and the checks
 * build on that. Some hold the looks against a start they are given; framesFollowTheMotion instead
 * works out from the looks when the motion can have begun, a range beganInItsTurn can set against
 * the turn that asked for it. Each check returns the first thing it finds wrong as the failure's
 * message. The times handed to one call are subtracted and compared directly, so they must be on
 * one clock.
 */
#include "tests/window/MotionJudge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>

#include "platform/uikit/detail/Presentation.h"

namespace windowtest {

// The moment is a fraction of the motion's length, not seconds. Clamping lets the checks pass (at
// - start) / length for looks taken before the start or after the end: a linear motion then stands
// at 0 or 1. A negative curve means linear; other numbers go to easeCurve.
double Motion::shareAt(double moment) const {
    moment = std::clamp(moment, 0.0, 1.0);
    return curve < 0 ? moment : platform::ui::detail::easeCurve(curve, moment);
}

// The inverse of shareAt, found by search so that it needs no formula for each curve; it holds
// only for curves that never fall.
double Motion::momentOf(double share) const {
    if (share <= 0) return 0;
    if (share >= 1) return 1;
    // The curve rises from 0 to 1: halved until the moment is found to well under a frame.
    double lo = 0, hi = 1;
    // For a linear motion and a share of 0.25, the first mid of 0.5 is not below it, so hi drops
    // to 0.5, then to 0.25, and lo climbs towards it. Forty halvings leave a bracket of about
    // 1e-12 of the length.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (shareAt(mid) < share ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The spelling matters: committedAsAsked compares this text with the curve name in the committed
// note.
std::string Motion::curveName() const {
    return curve < 0 ? "linear" : platform::ui::detail::easeCurveName(curve);
}

std::string describe(const std::vector<Look>& looks) {
    std::ostringstream out;
    out.precision(3);
    out << std::fixed;
    for (const auto& l : looks) out << l.at << "s:" << l.progress << " ";
    return out.str();
}

namespace {

// The first and last looks are the start's and the end's, the looks never go back and one
// at least is on the way; empty when so, else what is not.
std::string orderOf(const std::vector<Look>& looks, double near, const char* what,
                    bool middle = true) {
    std::ostringstream why;
    // Comes first because front() and back() below must not be called on an empty vector.
    if (looks.size() < 2) {
        why << "fewer than two " << what << "s";
    } else if (looks.front().progress > near) {
        why << "the first " << what << " is not the start";
    } else if (looks.back().progress < 1 - near) {
        why << "the last " << what << " is not the end";
    } else {
        for (std::size_t i = 1; i < looks.size(); ++i) {
            // Each look is held against the one just before it, with `near` allowed for
            // misreading: at a near of 0.05, 0.46 after 0.50 passes and 0.44 does not.
            if (looks[i].progress < looks[i - 1].progress - near) {
                why << what << " " << i << " goes back from the one before";
                return why.str();
            }
        }
        const bool onTheWay =
            !middle || std::any_of(looks.begin(), looks.end(), [&](const Look& l) {
                return l.progress > near && l.progress < 1 - near;
            });
        if (!onTheWay)
            why << "no " << what << " shows the motion on its way: it went from its start to its "
                << "end at once";
    }
    return why.str();
}

}  // namespace

::testing::AssertionResult framesFollowTheMotion(const std::vector<Look>& frames,
                                                 const Motion& motion, Begin* begin, double near,
                                                 bool middle) {
    const auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure()
               << why << " (a motion of " << motion.length
               << " s; frames, at their frame times: progress: " << describe(frames) << ")";
    };
    if (const std::string why = orderOf(frames, near, "frame", middle); !why.empty())
        return fail(why);

    // Each frame, at its frame time, puts the begin where the curve brings the motion to its
    // look (its look read within `near`, and a little time either side: where the curve is
    // flat, at its ends, a look's rounding is a long time): a look at the start's may also
    // come before the begin, one at the end's also after the end.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    constexpr double kSlack = 0.02;
    Begin said;
    std::size_t earliestBy = 0, latestBy = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Look& f = frames[i];
        double lo = -kNone, hi = kNone;
        // A look at either end bounds the begin on one side only. With a linear motion of 0.4 s
        // and a near of 0.05, a start look at 1.00 s says not before 0.96 s, and an end look at
        // 1.50 s says by 1.14 s.
        if (f.progress <= near) {
            lo = f.at - motion.momentOf(near) * motion.length - kSlack;
        } else if (f.progress >= 1 - near) {
            hi = f.at - motion.momentOf(1 - near) * motion.length + kSlack;
        } else {
            // With the same motion, a look of 0.5 at 1.20 s gives 1.20 - 0.55 * 0.4 - 0.02 = 0.96
            // s to 1.20 - 0.45 * 0.4 + 0.02 = 1.04 s, around the true begin of 1.00 s.
            lo = f.at - motion.momentOf(f.progress + near) * motion.length - kSlack;
            hi = f.at - motion.momentOf(f.progress - near) * motion.length + kSlack;
        }
        // The ranges are intersected, and the frame that set each bound is remembered for the
        // message.
        if (lo > said.earliest) {
            said.earliest = lo;
            earliestBy = i;
        }
        if (hi < said.latest) {
            said.latest = hi;
            latestBy = i;
        }
    }
    // No single begin explains every frame. If one frame says by 1.04 s and a later look of 0.75
    // at 1.60 s says not before 1.26 s, the motion ran slower than its length allows. The 1e-6
    // absorbs rounding.
    if (said.earliest > said.latest + 1e-6) {
        std::ostringstream why;
        why.precision(3);
        why << std::fixed << "the frames do not keep to the motion's curve and length: frame "
            << latestBy << " says it began by " << said.latest << " s, frame " << earliestBy
            << " not before " << said.earliest << " s";
        return fail(why.str());
    }
    // Written only on success, so after a failure the caller's Begin is as it was; null is
    // accepted when the range is not wanted.
    if (begin) *begin = said;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult committedAsAsked(const Committed& c, const Motion& motion) {
    std::ostringstream why;
    why.precision(3);
    why << std::fixed;
    // The tests run from length to curve, turn and start, and only the first difference is told.
    // Times may differ by rounding, while turn numbers must match exactly.
    if (std::abs(c.duration - motion.length) > 1e-6) {
        why << "the program committed a motion of " << c.duration << " s, not " << motion.length
            << " s";
    } else if (c.curve != motion.curveName()) {
        why << "the program committed the motion with the curve " << c.curve << ", not "
            << motion.curveName();
    } else if (c.committedTurn != c.turn) {
        why << "the motion was asked for in turn " << c.turn << " and committed at the end of "
            << "turn " << c.committedTurn;
    } else if (std::abs(c.start - c.committed) > 1e-6) {
        why << "the motion starts at " << c.start << " s, and the turn that asked for it was "
            << "committed at " << c.committed << " s";
    } else {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << why.str();
}

::testing::AssertionResult framesFollowTheCommittedMotion(const std::vector<Look>& frames,
                                                          const Motion& motion, double start,
                                                          double near) {
    const auto fail = [&](const std::string& why) {
        std::ostringstream what;
        what.precision(3);
        what << std::fixed << " (a motion of " << motion.length << " s, " << motion.curveName()
             << ", committed to start at " << start
             << " s; frames, at their frame times: progress: " << describe(frames) << ")";
        return ::testing::AssertionFailure() << why << what.str();
    };
    if (frames.empty()) return fail("no frame");
    // The first frame needs no such test: one before the start is due at 0, so the loop below
    // catches it if it shows more.
    if (frames.back().progress < 1 - near) return fail("the last frame is not at the end");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Both early and late are wrong here. With a linear 0.4 s motion from 2.00 s, a frame at
        // 2.10 s is due at 0.25, and a near of 0.05 admits 0.20 to 0.30.
        const double due = motion.shareAt((frames[i].at - start) / motion.length);
        if (std::abs(frames[i].progress - due) > near) {
            std::ostringstream why;
            why.precision(3);
            why << std::fixed << "frame " << i << " at " << frames[i].at << " s shows "
                << frames[i].progress << ", and the committed motion is at " << due
                << " then";
            return fail(why.str());
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult beganInItsTurn(const Begin& begin, double turnBegan, double turnEnded) {
    // A millisecond for the clock's readings printed and read back.
    constexpr double kReading = 0.001;
    std::ostringstream why;
    why.precision(3);
    why << std::fixed;
    // The two tests together ask that the range of possible begins overlaps the turn. For a turn
    // from 1.00 to 1.02 s, a range of 0.96 to 1.04 s passes, and one starting at 1.03 s is late.
    if (begin.earliest > turnEnded + kReading) {
        why << "the motion began late: its frames say not before " << begin.earliest
            << " s, and the turn that asked for it had ended by " << turnEnded << " s";
        return ::testing::AssertionFailure() << why.str();
    }
    if (begin.latest < turnBegan - kReading) {
        why << "the motion began before it was asked for: its frames say by " << begin.latest
            << " s, and the turn that asked for it began at " << turnBegan << " s";
        return ::testing::AssertionFailure() << why.str();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult framesCameBetweenTurns(const std::vector<double>& handed,
                                                  const std::vector<Turn>& turns,
                                                  double motionBegan, double motionEnded,
                                                  int most) {
    // The begin is the first point, so the wait for the first frame is judged too. `handed` must
    // be in time order, as the loop stops at the first frame at or after the end.
    std::vector<double> points{motionBegan};
    for (double h : handed) {
        if (h <= motionBegan) continue;
        points.push_back(h);
        if (h >= motionEnded) break;
    }
    std::ostringstream why;
    why.precision(3);
    why << std::fixed;
    // Without this, a stall that lasts past the motion's end would leave its gap uncounted.
    if (points.back() < motionEnded) {
        why << "the window was handed no frame after the motion's end at " << motionEnded << " s";
        return ::testing::AssertionFailure() << why.str();
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Only turns lying wholly within the gap count. Between frames at 1.00 and 1.07 s, turns
        // of 20 ms running from 1.00 s count as three; the fourth, ending at 1.08 s, belongs to
        // neither gap.
        const auto between = std::count_if(turns.begin(), turns.end(), [&](const Turn& t) {
            return t.start >= points[i - 1] && t.end <= points[i];
        });
        if (between > most) {
            why << between << " turns of the loop's work passed between the frame handed at "
                << points[i - 1] << " s and the next at " << points[i]
                << " s while the motion ran (from " << motionBegan << " s to " << motionEnded
                << " s); at most " << most << " may";
            return ::testing::AssertionFailure() << why.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult displayFollowsTheMotion(const std::vector<Look>& shown,
                                                   const Motion& motion, double earliestBegin,
                                                   double near, bool middleHanded) {
    const auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure()
               << why << " (a motion of " << motion.length << " s begun at " << earliestBegin
               << " s at the earliest; pictures, when seen: progress: " << describe(shown) << ")";
    };
    // A short motion may pass between two of the display's pictures when the display server
    // itself waits for the machine: beside eight busy loops a 0.25 s slide the program drew in
    // 16 frames has shown as its two ends 0.4 s apart. Its middle is the frames' to show.
    const bool middle = middleHanded && motion.length >= kShortestMiddleShown;
    if (const std::string why = orderOf(shown, near, "picture", middle); !why.empty())
        return fail(why);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // One-sided, unlike the frames' check: a picture may be seen long after it was drawn, so
        // lagging is no failure, but it cannot show progress the motion had not yet made.
        const double most = motion.shareAt((shown[i].at - earliestBegin) / motion.length);
        if (shown[i].progress > most + near) {
            std::ostringstream why;
            why << "picture " << i << " is ahead of the curve: seen at " << shown[i].at
                << " s it shows " << shown[i].progress << ", and the motion had come " << most
                << " by then";
            return fail(why.str());
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<Picture> fromTheStart(const std::vector<Picture>& shown, double asked,
                                  const std::function<bool(const Picture&)>& isStart) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < shown.size() && shown[i].firstSeen <= asked; ++i)
        if (isStart(shown[i])) from = i;
    return {shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end()};
}

}  // namespace windowtest
