// Where the chat screen's rows draw what a member looks at: the avatar beside a picture, the
// space before an answer that has no time header, the unplayed mark beside a voice's length.
// Measured in the pixels of the whole screen, at the phone's scale and at the scale the window
// takes on a small desktop, against the numbers of the row's layout:
//
// - the bubble background stands at y 6 + 12 = 18 of its row;
// - a picture of half size hw x hh is shown inner height = hh x 70 / hw high (24 when hh < 24);
//   the received one's avatar stands at inner height + 11, the own one's at inner height - 14;
// - a one-line text row is 60 + 25 = 85 high, its bubble 15 higher than the measured text;
// - a received voice's bubble is 100 - 25 = 75 wide from x 45, its length label 1 point to
//   the right of it (x 121), and the unplayed mark 14 x 15 at the label's numbers in the bubble
//   container plus (85, 14), so at x 161, y 31 of the row.
//
// The bubble pictures leave one transparent point along their top, bottom and outer side, so a
// bubble's drawn edge stands one point inside its frame there.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using application::CommunicatChatViewController;
using platform::graphics::Rgba8;
using vocen::VocenMessage;

namespace {

constexpr int kStart = 1797240000;
const std::string kMember = "10001";  // the member signed in
const std::string kOtherSender = "10002";

std::shared_ptr<VocenMessage> rowMessage(int type, int date, const std::string& from) {
    auto m = std::make_shared<VocenMessage>();
    m->setType(type);
    m->setDate(date);
    m->setSenderID(from);
    m->setReceiverID("501");
    return m;
}

std::shared_ptr<VocenMessage> rowText(int date, const std::string& from, const std::string& words) {
    auto m = rowMessage(VocenMessage::kTypeText, date, from);
    m->setText(words);
    return m;
}

// A picture message whose thumbnail is a green picture of that many pixels.
std::shared_ptr<VocenMessage> pictureMessage(int date, const std::string& from, int width,
                                             int height) {
    auto m = rowMessage(VocenMessage::kTypeImage, date, from);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 30, rgba[i + 1] = 160, rgba[i + 2] = 60, rgba[i + 3] = 255;
    auto png = platform::graphics::ImageIO::encodePNG(
        *platform::graphics::Image::fromRGBA(width, height, rgba.data()));
    auto object = std::make_shared<vocen::VocenImageObject>();
    object->setThumbData(std::make_shared<platform::Bytes>(*png));
    m->setMediaObject(object);
    return m;
}

// A received voice of two seconds that is on the device and not yet heard.
std::shared_ptr<VocenMessage> voice(int date) {
    auto m = rowMessage(VocenMessage::kTypeVoice, date, kOtherSender);
    auto object = std::make_shared<vocen::VocenVoiceObject>();
    object->setDuration(2000);
    object->setResID("voice-of-two-seconds");
    object->setResPath("/nonexistent/voice-of-two-seconds.amr");
    m->setMediaObject(object);
    return m;
}

bool ink(Rgba8 p) { return std::min({p.r, p.g, p.b}) < 232; }
bool red(Rgba8 p) { return p.r > 150 && p.g < 110 && p.b < 110; }
bool dark(Rgba8 p) { return std::max({p.r, p.g, p.b}) < 110; }

// The screen as drawn at a scale, read in points.
class Drawn {
  public:
    explicit Drawn(double scale)
        : scale_(scale), shot_(platform::ui::UIViewRenderer::renderScreen(scale)) {}
    explicit operator bool() const { return shot_ != nullptr; }

    // The first point going down (step > 0) or up (step < 0) the column x from y that the test
    // holds for, within `limit` points.
    std::optional<double> scanColumn(double x, double y, double limit, int step,
                                     const std::function<bool(Rgba8)>& test) const {
        const int px = static_cast<int>(std::floor(x * scale_));
        int py = static_cast<int>(std::floor(y * scale_));
        for (int n = 0; n <= limit * scale_; ++n, py += step)
            if (inside(px, py) && test(shot_->pixel(px, py)))
                return step > 0 ? py / scale_ : (py + 1) / scale_;
        return std::nullopt;
    }
    // The same along the line y, going right (step > 0) or left.
    std::optional<double> scanLine(double x, double y, double limit, int step,
                                   const std::function<bool(Rgba8)>& test) const {
        int px = static_cast<int>(std::floor(x * scale_));
        const int py = static_cast<int>(std::floor(y * scale_));
        for (int n = 0; n <= limit * scale_; ++n, px += step)
            if (inside(px, py) && test(shot_->pixel(px, py)))
                return step > 0 ? px / scale_ : (px + 1) / scale_;
        return std::nullopt;
    }
    // The box of the pixels in the rectangle that the test holds for (empty when none).
    platform::ui::Rect box(platform::ui::Rect r, const std::function<bool(Rgba8)>& test) const {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
        for (int py = static_cast<int>(r.origin.y * scale_); py < r.maxY() * scale_; ++py)
            for (int px = static_cast<int>(r.origin.x * scale_); px < r.maxX() * scale_; ++px)
                if (inside(px, py) && test(shot_->pixel(px, py))) {
                    x0 = std::min(x0, px), y0 = std::min(y0, py);
                    x1 = std::max(x1, px), y1 = std::max(y1, py);
                }
        if (x1 < 0) return {};
        return platform::ui::Rect(x0 / scale_, y0 / scale_, (x1 + 1 - x0) / scale_,
                                  (y1 + 1 - y0) / scale_);
    }

  private:
    bool inside(int px, int py) const {
        return px >= 0 && py >= 0 && px < shot_->pixelWidth() && py < shot_->pixelHeight();
    }
    double scale_;
    platform::graphics::ImagePtr shot_;
};

class AppChatRowLayoutTest : public AppSandboxChatTest {
  protected:
    // A group chat showing the messages as its history.
    std::shared_ptr<CommunicatChatViewController> chatShowing(
        const std::vector<std::shared_ptr<VocenMessage>>& messages) {
        auto screen = openGroup();
        ui.layout();
        screen->onGetHistoryMessageList(messages, 3, "501");
        ui.settle(0.5);
        return screen;
    }

    // Where row r stands on the screen.
    static platform::ui::Rect rowRect(CommunicatChatViewController& screen, int r) {
        auto cell = screen.msgListView()->cellForRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(r, 0));
        if (!cell) return {};
        return cell->convertRectToView(cell->bounds(), nullptr);
    }

    void closeChat() {
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
    }
};

// The phone's scale, and the scale the window takes on a bare 1366 x 768 desktop.
constexpr double kScales[] = {2.0, 1.35};
// A drawn edge may fall on the pixel either side of where it stands (the pictures are smoothed
// when scaled); a distance between two drawn edges has the slack of both.
constexpr double kPixelSlack = 1.0;
constexpr double kTwoEdgesSlack = 1.5;
// The transparent point round the bubble pictures.
constexpr double kBubbleArtMargin = 1;
// The drawn top of a bubble whose frame stands at y 18 of its row.
constexpr double kBubbleTop = 18 + kBubbleArtMargin;

// The columns the rows' things stand in (the time header, centred, is narrower than the
// middle third of the row): received avatars at 5 to 40, received bubbles from 45, own
// pictures from 183, own one-line texts from 280 - 40 - their width, own avatars at 280 to
// 315.
constexpr double kReceivedAvatarX = 22, kReceivedBubbleX = 70;
constexpr double kOwnBubbleX = 230, kOwnAvatarX = 297;

TEST_F(AppChatRowLayoutTest, APicturesAvatarStandsWhereItsRowPutsItBelowTheBubblesTop) {
    struct Case {
        const char* what;
        const std::string& from;
        int width, height;
        double avatarBelowBubble;
    };
    const Case cases[] = {
        // Inner height 50 x 70 / 100 = 35: avatar at 46 (received) or 21 (own).
        {"a received picture 200 x 100", kOtherSender, 200, 100, 46 - 18},
        {"an own picture 200 x 100", kMember, 200, 100, 21 - 18},
        // Inner height 70: avatar at 81 or 56.
        {"a received picture 200 x 200", kOtherSender, 200, 200, 81 - 18},
        {"an own picture 200 x 200", kMember, 200, 200, 56 - 18},
        // Narrower than 140: shown 70 wide all the same, inner height 32 x 70 / 48.
        {"a received picture 96 x 64", kOtherSender, 96, 64, 32.0 * 70 / 48 + 11 - 18},
        // Half height under 24: inner height 24, the avatar above the bubble's top.
        {"an own picture 80 x 40", kMember, 80, 40, 24 - 14 - 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool own = c.from == kMember;
        auto screen = chatShowing({pictureMessage(kStart, c.from, c.width, c.height)});
        const platform::ui::Rect row = rowRect(*screen, 0);
        ASSERT_GT(row.size.height, 0);
        testing::ScreenShots::captureIfRequested(std::string("ChatRow_") + c.what);
        for (double scale : kScales) {
            SCOPED_TRACE(scale);
            Drawn drawn(scale);
            ASSERT_TRUE(drawn);
            // From just below the row's top edge, which borders the navigation bar.
            const double from = row.origin.y + 1;
            const auto bubbleTop = drawn.scanColumn(own ? kOwnBubbleX : kReceivedBubbleX, from,
                                                    row.size.height, 1, ink);
            const auto avatarTop = drawn.scanColumn(own ? kOwnAvatarX : kReceivedAvatarX, from,
                                                    row.size.height, 1, ink);
            ASSERT_TRUE(bubbleTop && avatarTop);
            EXPECT_NEAR(*bubbleTop - row.origin.y, kBubbleTop, kPixelSlack);
            EXPECT_NEAR(*avatarTop - *bubbleTop, c.avatarBelowBubble - kBubbleArtMargin,
                        kTwoEdgesSlack);
        }
        closeChat();
    }
}

TEST_F(AppChatRowLayoutTest, AnAnswerWithinTheTimeHeadersWindowFollowsAtTheRowsHeightWithNoHeader) {
    // The first row always has a header and the second one is measured against time 0, so the
    // answer is the third row; it comes one second after the member's text.
    const std::string said = "你好", answer = "收到：你好";
    auto screen =
        chatShowing({rowText(kStart, kOtherSender, "早上好"), rowText(kStart + 60, kMember, said),
                     rowText(kStart + 61, kOtherSender, answer)});
    const platform::ui::Rect asked = rowRect(*screen, 1), answered = rowRect(*screen, 2);
    ASSERT_GT(answered.size.height, 0);
    testing::ScreenShots::captureIfRequested("ChatRow_AnswerWithoutHeader");
    // The text as the row measures it: one line.
    const double textHeight =
        tpvlib::TpvCommonUtils::sizeForText(said, platform::graphics::Font::systemFont(16),
                                            platform::graphics::Size(180, 10000),
                                            platform::graphics::LineBreakMode::CharWrap)
            .height;
    ASSERT_LT(textHeight + 10, 34);
    for (double scale : kScales) {
        SCOPED_TRACE(scale);
        Drawn drawn(scale);
        ASSERT_TRUE(drawn);
        const auto askedTop =
            drawn.scanColumn(kOwnBubbleX, asked.origin.y, asked.size.height, 1, ink);
        const auto answerTop = drawn.scanColumn(kReceivedBubbleX, asked.origin.y,
                                                asked.size.height + answered.size.height, 1, ink);
        ASSERT_TRUE(askedTop && answerTop);
        // The asked bubble's bottom edge, seen from below.
        const auto askedBottom =
            drawn.scanColumn(kOwnBubbleX, *answerTop, *answerTop - *askedTop, -1, ink);
        ASSERT_TRUE(askedBottom);
        EXPECT_NEAR(*askedTop - asked.origin.y, kBubbleTop, kPixelSlack);
        EXPECT_NEAR(*askedBottom - *askedTop, textHeight + 15 - 2 * kBubbleArtMargin,
                    kTwoEdgesSlack);
        // One 85-point row after the other: the space between the bubbles is what the row
        // leaves under the bubble for the avatar and the name.
        EXPECT_NEAR(*answerTop - *askedTop, 85, kTwoEdgesSlack);
        EXPECT_NEAR(*answerTop - *askedBottom, 85 - (textHeight + 15) + 2 * kBubbleArtMargin,
                    kTwoEdgesSlack);
        // Nothing is drawn across the middle of the row between the two bubbles: no header.
        const double middle = answered.origin.x + answered.size.width / 2;
        EXPECT_FALSE(
            drawn.scanColumn(middle, *askedBottom + 1, *answerTop - *askedBottom - 2, 1, ink))
            << "a time header over the answer";
        // The asked text's own header is there, in the same column, so the look would see one.
        EXPECT_TRUE(drawn.scanColumn(middle, asked.origin.y, 18, 1, ink));
    }
}

TEST_F(AppChatRowLayoutTest, AnUnheardVoicesMarkStandsBesideItsLengthWhereTheRowPutsIt) {
    auto screen = chatShowing({rowText(kStart, kOtherSender, "早上好"), voice(kStart + 60)});
    const platform::ui::Rect row = rowRect(*screen, 1);
    ASSERT_GT(row.size.height, 0);
    testing::ScreenShots::captureIfRequested("ChatRow_UnheardVoice");
    for (double scale : kScales) {
        SCOPED_TRACE(scale);
        Drawn drawn(scale);
        ASSERT_TRUE(drawn);
        const auto bubbleTop =
            drawn.scanColumn(kReceivedBubbleX, row.origin.y, row.size.height, 1, ink);
        ASSERT_TRUE(bubbleTop);
        EXPECT_NEAR(*bubbleTop - row.origin.y, kBubbleTop, kPixelSlack);
        // The bubble's right edge: the outer side of its border, met going right from past the
        // voice icon at its middle.
        const double middle = *bubbleTop - kBubbleArtMargin + 35.0 / 2;
        const auto border = drawn.scanLine(row.origin.x + 85, middle, 60, 1, ink);
        ASSERT_TRUE(border);
        const auto bubbleRight =
            drawn.scanLine(*border, middle, 5, 1, [](Rgba8 p) { return !ink(p); });
        ASSERT_TRUE(bubbleRight);
        EXPECT_NEAR(*bubbleRight - row.origin.x, 45 + 75 - kBubbleArtMargin, kPixelSlack);
        // The mark: its red dot, in the middle of its 14 x 15 frame.
        const platform::ui::Rect mark = drawn.box(row, red);
        ASSERT_GT(mark.size.width, 0) << "no unplayed mark drawn";
        const double markX = mark.origin.x + mark.size.width / 2 - row.origin.x;
        const double markY = mark.origin.y + mark.size.height / 2 - row.origin.y;
        EXPECT_NEAR(markX, 161 + 7, kPixelSlack);
        EXPECT_NEAR(markY, 31 + 7.5, kPixelSlack);
        // The length "2''" between the bubble and the mark, from the label's left edge.
        const platform::ui::Rect length =
            drawn.box(platform::ui::Rect(*bubbleRight + 0.5, *bubbleTop,
                                         mark.origin.x - *bubbleRight - 1, 35),
                      dark);
        ASSERT_GT(length.size.width, 0) << "no length drawn";
        EXPECT_GE(length.origin.x - row.origin.x, 121 - kPixelSlack);
        EXPECT_LE(length.origin.x - row.origin.x, 121 + 2) << "the glyph's own margin at most";
        EXPECT_LT(length.maxX(), mark.origin.x);
        // Its lines stand inside the label's 25 points, centred on the bubble's middle.
        EXPECT_GE(length.origin.y - row.origin.y, 23 - kPixelSlack);
        EXPECT_LE(length.maxY() - row.origin.y, 48 + kPixelSlack);
    }
}

}  // namespace
