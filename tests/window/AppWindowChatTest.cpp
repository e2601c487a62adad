// The chat screen in the desktop window against the sandbox, worked and looked at as a member
// does: clicks and keys in the X server, the window's own pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/PopTipView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tests/window/XInput.h"

namespace {

// The longest a typed text may take to arrive in the field (a bound, not a pause).
constexpr double kTypingTime = 90;

using application::CommunicatChatViewController;
using application::IChatListViewCell;
using platform::ui::Rect;

class ChatInTheWindowTest : public AppWindowTest {
  protected:
    explicit ChatInTheWindowTest(Clock clock = Clock::Manual) : AppWindowTest(clock) {}

    std::shared_ptr<CommunicatChatViewController> chat() const {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(topScreen());
    }

    // The row on screen whose bubble shows the text.
    std::shared_ptr<IChatListViewCell> rowShowing(const std::string& text) const {
        auto screen = chat();
        if (!screen) return nullptr;
        for (auto& cell : screen->msgListView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<IChatListViewCell>(cell);
            if (row && row->bubbleLabel() && row->bubbleLabel()->text() == text) return row;
        }
        return nullptr;
    }
};

// Whether a pixel is the white of the list and the bubbles' inside.
bool isWhite(const platform::graphics::ImagePtr& shot, int x, int y) {
    const auto p = shot->pixel(x, y);
    return p.r > 245 && p.g > 245 && p.b > 245;
}

// The columns of the bubble's outer edge on the tail's side, one per pixel row of the part of
// the bubble picture that stretches with the bubble (between its 17-point caps, a pixel kept
// clear of each): the first pixel that is not white, found from the picture's outer side
// inwards.
// The avatar beside the bubble may reach into the rows looked at: its pixels are passed over.
std::set<int> tailSideEdge(const platform::graphics::ImagePtr& shot, const Rect& bubble,
                           double scale, bool tailOnTheRight, const Rect& avatar) {
    const Rect besides = avatar.insetBy(-1, -1);
    std::set<int> columns;
    const int top = static_cast<int>(std::ceil(bubble.minY() + 17 * scale)) + 1;
    const int bottom = static_cast<int>(std::floor(bubble.maxY() - 17 * scale)) - 1;
    // The picture's own outer column: the tail's tip, clear below the tail (a step further
    // out may be the avatar beside the bubble).
    const int outside = static_cast<int>(tailOnTheRight ? std::ceil(bubble.maxX()) - 1
                                                        : std::floor(bubble.minX()));
    const int step = tailOnTheRight ? -1 : 1;
    const int reach = static_cast<int>(20 * scale) + 4;
    for (int y = top; y <= bottom; ++y) {
        for (int i = 0, x = outside; i < reach; ++i, x += step) {
            if (besides.contains({x + 0.5, y + 0.5})) continue;
            if (!isWhite(shot, x, y)) {
                columns.insert(x);
                break;
            }
        }
    }
    return columns;
}

TEST_F(ChatInTheWindowTest, BubblesTallerThanTheirPictureKeepStraightSidesBelowTheTail) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && rowShowing("周三下午两点，地点另行通知。"); }));
    settle(1);
    // An own text long enough for two lines, typed and sent with the keyboard; the answer
    // quotes it, so it takes two lines too.
    const std::string own = "see you all at the meeting on wednesday afternoon";
    const std::string theirs = "收到：" + own;
    ASSERT_TRUE(tap(chat()->chatContentTextField()));
    ASSERT_TRUE(waitFor([&] { return chat()->chatContentTextField()->isFirstResponder(); }));
    ASSERT_TRUE(typeText(own));
    // Each key redraws the screen: on a loaded machine a long text takes a while.
    waitFor([&] { return chat()->chatContentTextField()->text() == own; }, kTypingTime);
    ASSERT_EQ(chat()->chatContentTextField()->text(), own);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return rowShowing(own) && rowShowing(theirs); }));
    // The keyboard away again.
    ASSERT_TRUE(tap(chat()->msgListView()));
    settle(1);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatWindow_TallBubbles");

    auto shot = capture();
    ASSERT_TRUE(shot);
    for (const auto& [text, right] : {std::pair{theirs, false}, std::pair{own, true}}) {
        SCOPED_TRACE(text);
        auto row = rowShowing(text);
        ASSERT_TRUE(row);
        const Rect bubble = pixelRect(*row->bubbleImageView());
        // Wholly in view, and taller than the picture, so its middle stretches.
        const Rect visible = ui.visibleRect(*row->bubbleImageView());
        ASSERT_NEAR(visible.size.height * scale(), bubble.size.height, 0.5);
        ASSERT_GT(bubble.size.height, 44 * scale());
        const Rect avatar = pixelRect(right ? *row->selfImgView() : *row->targetImgView());
        const std::set<int> edge = tailSideEdge(shot, bubble, scale(), right, avatar);
        ASSERT_FALSE(edge.empty());
        // One straight side: every stretched row has its edge in the same column, give or
        // take the one the edge's soft pixels fall in.
        EXPECT_LE(*edge.rbegin() - *edge.begin(), 1)
            << "edge columns from " << *edge.begin() << " to " << *edge.rbegin();
    }
}

// How many pixels of the rectangle are dark: all three channels below the bound.
int darkPixels(const platform::graphics::ImagePtr& shot, const Rect& r, int below) {
    int dark = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            const auto p = shot->pixel(x, y);
            if (p.r < below && p.g < below && p.b < below) ++dark;
        }
    return dark;
}

TEST_F(ChatInTheWindowTest, AHeldTextBubbleOffersCopyAndTheTextPastesIntoTheInputAndOtherPrograms) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    const std::string text = "谢谢！下周的活动安排出来了吗？";
    ASSERT_TRUE(waitFor([&] { return chat() && rowShowing(text); }));
    settle(1);
    ASSERT_TRUE(waitUntilShown());

    // The finger held on the bubble: the tip comes up at the hold's duration, before it lifts.
    const Rect bubble = pixelRect(*rowShowing(text)->bubbleLabel());
    ASSERT_TRUE(pressAt({bubble.midX() / scale(), bubble.midY() / scale()}));
    // The press has reached the bubble's copy trigger.
    ASSERT_TRUE(waitFor([&] { return rowShowing(text)->popViewBut()->isHighlighted(); }, 5));
    settle(1);
    auto tipText = ui.findByText(IChatListViewCell::kCopyTipText);
    ASSERT_TRUE(tipText && ui.isOnScreen(*tipText));
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatWindow_CopyTipHeld");
    // Drawn: the black balloon around the white word.
    {
        auto shot = capture();
        ASSERT_TRUE(shot);
        const Rect word = pixelRect(*tipText);
        EXPECT_GT(darkPixels(shot, word, 40), word.size.width * word.size.height / 3);
    }
    ASSERT_TRUE(release());
    settle(0.5);
    ASSERT_TRUE(ui.findByText(IChatListViewCell::kCopyTipText));

    // A click on the tip copies: the desktop's clipboard holds the text for other programs.
    ASSERT_TRUE(tapText(IChatListViewCell::kCopyTipText));
    ASSERT_TRUE(waitFor([&] { return !ui.findByText(IChatListViewCell::kCopyTipText); }));
    xinput::ClipboardPeer otherProgram;
    otherProgram.askForText();
    ASSERT_TRUE(waitFor([&] { return otherProgram.answered(); }));
    EXPECT_EQ(otherProgram.answer(), text);

    // Ctrl+V in the input field pastes it, and the field shows it.
    auto field = chat()->chatContentTextField();
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    settle(0.5);
    ASSERT_TRUE(waitUntilShown());
    const int before = darkPixels(capture(), pixelRect(*field), 140);
    ASSERT_TRUE(pressKey("v", true));
    ASSERT_TRUE(waitFor([&] { return field->text() == text; }));
    settle(0.2);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatWindow_Pasted");
    EXPECT_GT(darkPixels(capture(), pixelRect(*field), 140), before + 200);
}

TEST_F(ChatInTheWindowTest, ATextLongerThanTheInputShowsItsEndCutAtTheFieldsEdgeWithoutAnEllipsis) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([&] { return chat() && rowShowing("周三下午两点，地点另行通知。"); }));
    settle(1);
    auto field = chat()->chatContentTextField();
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    // Tall letters, twice as many as the field holds.
    const std::string text(80, 'l');
    ASSERT_TRUE(typeText(text));
    waitFor([&] { return field->text() == text; }, kTypingTime);
    ASSERT_EQ(field->text(), text);
    settle(0.2);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatWindow_LongInput");

    // The leftmost ink of the text (past the field's 8-point inset) is a letter cut at the
    // edge, as tall as the letters are, not the low dots of an ellipsis.
    auto shot = capture();
    ASSERT_TRUE(shot);
    const Rect f = pixelRect(*field);
    const int left = static_cast<int>(f.minX() + 8 * scale());
    const auto inked = [&](int x, int y) {
        const auto p = shot->pixel(x, y);
        return p.r < 140 && p.g < 140 && p.b < 140;
    };
    int first = -1;
    for (int x = left; x < static_cast<int>(f.maxX()) && first < 0; ++x)
        for (int y = static_cast<int>(f.minY()) + 2; y < static_cast<int>(f.maxY()) - 2; ++y)
            if (inked(x, y)) {
                first = x;
                break;
            }
    ASSERT_GE(first, 0);
    int top = static_cast<int>(f.maxY()), bottom = -1;
    for (int x = first; x < first + static_cast<int>(3 * scale()); ++x)
        for (int y = static_cast<int>(f.minY()) + 2; y < static_cast<int>(f.maxY()) - 2; ++y)
            if (inked(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom - top, 8 * scale()) << "ink from row " << top << " to " << bottom;
}

// A bubble held while typing: its 复制 tip comes up, the keyboard stays, and the input still
// shows what the keys go to: its placeholder, and its caret in one of two pictures half a
// blink apart; a key typed then shows in it.
TEST_F(ChatInTheWindowTest, ABubbleHeldWhileTypingLeavesTheInputShowingWhereTheKeysGo) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    const std::string text = "谢谢！下周的活动安排出来了吗？";
    ASSERT_TRUE(waitFor([&] { return chat() && rowShowing(text); }));
    settle(1);
    auto field = chat()->chatContentTextField();
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    settle(1);

    const Rect bubble = pixelRect(*rowShowing(text)->bubbleLabel());
    ASSERT_TRUE(pressAt({bubble.midX() / scale(), bubble.midY() / scale()}));
    ASSERT_TRUE(waitFor([&] { return rowShowing(text)->popViewBut()->isHighlighted(); }, 5));
    settle(1);
    ASSERT_TRUE(release());
    settle(0.3);
    ASSERT_TRUE(ui.findByText(IChatListViewCell::kCopyTipText));

    // The placeholder's light grey letters, and the caret's dark column.
    const Rect f = pixelRect(*field);
    int placeholder = 0, caret = 0;
    for (int look = 0; look < 2; ++look) {
        ASSERT_TRUE(waitUntilShown());
        saveCapture("ChatWindow_TipWhileTyping" + std::to_string(look));
        const auto shot = capture();
        ASSERT_TRUE(shot);
        for (int y = static_cast<int>(f.minY()) + 2; y < static_cast<int>(f.maxY()) - 2; ++y)
            for (int x = static_cast<int>(f.minX()) + 2; x < static_cast<int>(f.maxX()) - 2; ++x) {
                const auto p = shot->pixel(x, y);
                placeholder += p.r == p.g && p.g == p.b && p.r > 165 && p.r < 195;
                caret += p.r < 100 && p.g < 100 && p.b < 100;
            }
        settle(0.5);
    }
    EXPECT_GT(placeholder, 40) << "the input's placeholder is not shown";
    EXPECT_GT(caret, 20) << "the input's caret is not shown";

    ASSERT_TRUE(typeText("q"));
    ASSERT_TRUE(waitFor([&] { return field->text() == "q"; }));
    settle(0.6);
    ASSERT_TRUE(waitUntilShown());
    EXPECT_GT(darkPixels(capture(), f, 140), 40) << "the typed letter is not shown";
}

// On the real clock, as the member sees it: with the keyboard up a bubble is tapped (its 复制 tip
// shows), then an empty part of the list: the keyboard goes, and the list moves once it has
// gone. Every picture the display shows from that tap on is read from the screen: none shows
// the tip once the bubble has moved.
class CopyTipInTheWindowTest : public ChatInTheWindowTest {
  protected:
    CopyTipInTheWindowTest() : ChatInTheWindowTest(Clock::Real) {}
};

TEST_F(CopyTipInTheWindowTest, NoPictureShowsTheTipOnceItsBubbleHasMoved) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    const std::string text = "谢谢！下周的活动安排出来了吗？";
    ASSERT_TRUE(waitFor([&] { return chat() && rowShowing(text); }));
    settle(1);
    auto field = chat()->chatContentTextField();
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    settle(1);
    auto row = rowShowing(text);
    ASSERT_TRUE(row);
    ASSERT_TRUE(tap(row->bubbleLabel()));
    ASSERT_TRUE(waitFor([&] { return ui.findByText(IChatListViewCell::kCopyTipText) != nullptr; }));
    settle(0.5);
    ASSERT_TRUE(waitUntilShown());
    const auto tips = ui.findAll<application::PopTipView>();
    ASSERT_EQ(tips.size(), 1u);
    const Rect balloon = pixelRect(*tips[0]);
    const Rect bubble = pixelRect(*row->bubbleLabel());
    const auto before = capture();
    ASSERT_TRUE(before);
    saveCapture("ChatWindow_TipOverTheList");

    auto inside = [](const Rect& r, auto&& visit) {
        for (int y = static_cast<int>(r.minY()) + 1; y < static_cast<int>(r.maxY()) - 1; ++y)
            for (int x = static_cast<int>(r.minX()) + 1; x < static_cast<int>(r.maxX()) - 1; ++x)
                visit(x, y);
    };
    int shownDark = 0;
    inside(balloon, [&](int x, int y) {
        const auto p = before->pixel(x, y);
        shownDark += p.r < 40 && p.g < 40 && p.b < 40;
    });
    ASSERT_GT(shownDark, balloon.size.width * balloon.size.height / 3) << "no tip to be seen";

    // Each picture: when it was seen, whether the bubble has left its place (most of its
    // pixels changed), and the tip's dark pixels where it stood.
    struct Seen {
        double at;
        bool moved;
        int dark;
    };
    std::vector<Seen> seen;
    windowtest::DisplayWatch watch(
        window().nativeWindowId(), {}, [&](const windowtest::Picture& p) {
            int changed = 0, all = 0, dark = 0;
            inside(bubble, [&](int x, int y) {
                const auto was = before->pixel(x, y);
                const std::uint32_t now = p.at(x, y);
                const int r = (now >> 16) & 0xff, g = (now >> 8) & 0xff, b = now & 0xff;
                ++all;
                changed += std::abs(r - was.r) + std::abs(g - was.g) + std::abs(b - was.b) > 60;
            });
            inside(balloon, [&](int x, int y) {
                const std::uint32_t now = p.at(x, y);
                dark += ((now >> 16) & 0xff) < 40 && ((now >> 8) & 0xff) < 40 && (now & 0xff) < 40;
            });
            seen.push_back(Seen{p.firstSeen, changed * 5 > all, dark});
        });
    ASSERT_TRUE(waitFor([&] { return watch.count() > 0; }, 5));
    // An empty part of the list, right of the bubbles and below the bar.
    const Rect list = pixelRect(*chat()->msgListView());
    ASSERT_TRUE(tapAt({(list.maxX() / scale()) - 12, 64 + 24}));
    ASSERT_TRUE(waitFor([&] { return !field->isFirstResponder(); }));
    ASSERT_TRUE(waitFor([&] { return !ui.findByText(IChatListViewCell::kCopyTipText); }, 10));
    settle(1);
    ASSERT_TRUE(waitUntilShown());
    watch.stop();
    ASSERT_FALSE(watch.failed()) << "the display could not be read";
    saveCapture("ChatWindow_TipGoneWithItsBubble");

    std::ostringstream all;
    for (const Seen& s : seen) all << s.at << "s:" << (s.moved ? "moved," : "") << s.dark << " ";
    SCOPED_TRACE("pictures seen (when: bubble moved, dark pixels of the tip): " + all.str());
    ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.moved; }))
        << "the bubble never moved";
    for (const Seen& s : seen) {
        if (s.moved) {
            EXPECT_LT(s.dark, shownDark / 4)
                << "the tip shows at " << s.at << " s, its bubble moved";
        }
    }
}

}  // namespace
