#include "tests/window/MotionJudge.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "platform/uikit/detail/Presentation.h"
#include "testing/SanitizedBuild.h"

namespace windowtest {

double displayLag() { return testing_support::kSanitizedBuild ? 1.5 : 0.6; }

std::string describe(const std::vector<MotionPicture>& pictures) {
    std::ostringstream out;
    out.precision(3);
    for (const auto& p : pictures)
        out << p.seen << "s-" << p.lastSeen << "s:" << p.progress << " ";
    return out.str();
}

std::vector<MotionPicture> motionOf(const std::vector<Picture>& shown,
                                    const std::function<double(const Picture&)>& progress) {
    std::vector<MotionPicture> out;
    for (const auto& p : shown) out.push_back({p.firstSeen, p.lastSeen, progress(p)});
    return out;
}

::testing::AssertionResult judgeMotion(const std::vector<MotionPicture>& pictures,
                                       const MotionRule& rule) {
    const auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure()
               << why << " (fade of " << rule.length << " s asked at " << rule.asked
               << " s, lag " << rule.lag << " s; pictures, seen from-to: progress: "
               << describe(pictures) << ")";
    };
    if (pictures.size() < 2) return fail("fewer than two pictures");
    if (pictures.front().progress > rule.near) return fail("the first picture is not the start");
    if (pictures.back().progress < 1 - rule.near) return fail("the last picture is not the end");

    // How far into the motion a picture's look puts it.
    const auto at = [&](const MotionPicture& p) {
        if (p.progress <= rule.near) return 0.0;
        if (p.progress >= 1 - rule.near) return 1.0;
        return p.progress;
    };
    // Its own moment, in seconds into the motion (a look near the end's may be a little short
    // of it).
    const auto into = [&](const MotionPicture& p) {
        return at(p) == 0 ? 0.0 : std::clamp(p.progress, 0.0, 1.0) * rule.length;
    };
    // The end's look is reached once: the pictures after its first are the end too.
    std::size_t end = 0;
    while (at(pictures[end]) < 1) ++end;

    // Every picture between its neighbours.
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (pictures[i].progress < pictures[i - 1].progress - rule.near / 2) {
            std::ostringstream why;
            why << "picture " << i << " goes back from its neighbour before";
            return fail(why.str());
        }
    }

    // Each picture past the start was drawn at its own moment of the motion, no later than it
    // was first seen and no earlier than the lag before: the motion began by `latest` and not
    // before `earliest`.
    double latest = 1e9, earliest = rule.asked;
    std::size_t latestBy = 0, earliestBy = 0;
    for (std::size_t i = 0; i <= end; ++i) {
        const auto& p = pictures[i];
        const double own = into(p);
        if (at(p) > 0 && p.seen - own < latest) {
            latest = p.seen - own;
            latestBy = i;
        }
        // Still shown at lastSeen: the window had drawn nothing later than the lag before, so
        // the motion had not gone past this picture's moment by then. Only the end may stay.
        if (i < end && p.lastSeen - rule.lag - own > earliest) {
            earliest = p.lastSeen - rule.lag - own;
            earliestBy = i;
        }
        // First seen no later than the lag after it was drawn.
        if (at(p) > 0 && p.seen - rule.lag - own > earliest) {
            earliest = p.seen - rule.lag - own;
            earliestBy = i;
        }
    }
    const double slack = rule.near * rule.length;
    if (latest < rule.asked - slack) {
        std::ostringstream why;
        why << "picture " << latestBy << " is ahead of its time: it says the motion began at "
            << latest << " s, before it was asked for";
        return fail(why.str());
    }
    if (earliest > latest + slack) {
        std::ostringstream why;
        why << "the pictures do not keep to the motion's length: picture " << latestBy
            << " says it began by " << latest << " s, picture " << earliestBy
            << (earliestBy == 0 ? " (the start, held)" : "") << " not before " << earliest
            << " s";
        return fail(why.str());
    }
    return ::testing::AssertionSuccess();
}

double momentOfEasedShare(int curve, double share) {
    // The curve rises from 0 to 1: halved until the moment is found to well under a frame.
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (platform::ui::detail::easeCurve(curve, mid) < share ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace windowtest
