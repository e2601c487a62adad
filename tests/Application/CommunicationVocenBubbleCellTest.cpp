// The kit-named bubble row: its height rule and layout for text, picture and voice messages,
// with the views handed to it as a designed layout's outlets; measured with the deterministic
// text measurer (14-point text: ASCII 7 wide, Chinese 14, lines 17.5 high).
#include <memory>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/VocenBubbleCell.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "Application/Project/Utils/CommonMethod.h"

using application::VocenBubbleCell;
using platform::ui::Rect;

namespace {

class VocenBubbleCellTest : public AppScreenTest {
  protected:
    // Frames go through the view's centre and bounds, so they come back within rounding.
    static void expectFrame(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
        EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
        EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
        EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
    }

    static VocenBubbleCell::Outlets outlets() {
        VocenBubbleCell::Outlets o;
        o.customContentView = platform::ui::UIView::create(Rect(0, 0, 320, 60));
        o.headBtn = std::make_shared<platform::ui::UIButton>(Rect(5, 5, 40, 40));
        o.nickLabel = platform::ui::UILabel::create(Rect(50, 2, 200, 14));
        o.bubbleView = platform::ui::UIView::create(Rect(50, 16, 100, 34));
        o.bubbleBG = std::make_shared<platform::ui::UIButton>(Rect(0, 0, 100, 34));
        o.contentLabel = platform::ui::UILabel::create(Rect(15, 5, 185, 20));
        o.contentImageView = platform::ui::UIImageView::create();
        o.contentImageView->setFrame(Rect(15, 5, 10, 10));
        o.contentVoiceView = platform::ui::UIImageView::create();
        o.infoLabel = platform::ui::UILabel::create(Rect(0, 0, 40, 20));
        for (const auto& v : std::vector<std::shared_ptr<platform::ui::UIView>>{
                 o.headBtn, o.nickLabel, o.bubbleView})
            o.customContentView->addSubview(v);
        for (const auto& v : std::vector<std::shared_ptr<platform::ui::UIView>>{
                 o.bubbleBG, o.contentLabel, o.contentImageView, o.contentVoiceView, o.infoLabel})
            o.bubbleView->addSubview(v);
        return o;
    }

    static std::shared_ptr<vocen::VocenMessage> text(const std::string& words, bool isPrivate = false,
                                                     const std::string& sender = "10002") {
        auto m = std::make_shared<vocen::VocenMessage>();
        m->setType(0);
        m->setText(words);
        m->setSenderID(sender);
        m->setReceiverID(std::string("10003"));
        m->setPrivate(isPrivate);
        return m;
    }

    static std::shared_ptr<vocen::VocenMessage> voice(int milliseconds, bool onDevice) {
        auto m = std::make_shared<vocen::VocenMessage>();
        m->setType(3);
        m->setSenderID(std::string("10002"));
        auto v = std::make_shared<vocen::VocenVoiceObject>();
        v->setDuration(milliseconds);
        if (onDevice) v->setResPath(std::string("/tmp/voice.amr"));
        m->setMediaObject(v);
        return m;
    }

    static std::shared_ptr<vocen::VocenMessage> picture(double width, double height) {
        auto m = std::make_shared<vocen::VocenMessage>();
        m->setType(2);
        m->setSenderID(std::string("10002"));
        auto image = std::make_shared<vocen::VocenImageObject>();
        auto bitmap = application::CommonMethod::createImageWithColor(
            platform::graphics::Color(0, 0, 1, 1), platform::graphics::Rect(0, 0, width, height));
        auto png = platform::graphics::ImageIO::encodePNG(*bitmap);
        if (png) image->setThumbData(std::make_shared<platform::Bytes>(*png));
        m->setMediaObject(image);
        return m;
    }
};

TEST_F(VocenBubbleCellTest, WithoutTheLayoutsContentViewNoRowIsMade) {
    EXPECT_FALSE(VocenBubbleCell::initWithMessage(text("hi"), "bubble", {}));
    auto cell = VocenBubbleCell::initWithMessage(text("hi"), "bubble", outlets());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "bubble");
    EXPECT_EQ(cell->outlets().customContentView->superview(), cell->contentView());
    EXPECT_EQ(cell->outlets().nickLabel->text(), "10002");
}

TEST_F(VocenBubbleCellTest, VoiceLengthIsClampedToOneToSixtySecondsAndSizesTheBubble) {
    struct Case {
        int milliseconds;
        bool onDevice;
        std::string shown;
        double width;
    };
    for (const Case& c : {Case{90000, true, "60''", 160}, Case{300, false, "1''", 101},
                          Case{12500, true, "12''", 112}}) {
        auto cell = VocenBubbleCell::initWithMessage(voice(c.milliseconds, c.onDevice), "v",
                                                     outlets());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->infoLabel()->text(), c.shown);
        EXPECT_EQ(cell->outlets().bubbleView->frame().size.width, c.width);
        EXPECT_EQ(cell->type(), 3);
        EXPECT_EQ(cell->contentVoiceView()->isHidden(), !c.onDevice);
        EXPECT_EQ(cell->bubbleBG()->titleForState(platform::ui::UIControlStateNormal).value_or(""),
                  c.onDevice ? "" : "   点击下载");
        EXPECT_EQ(VocenBubbleCell::calculateHeightForMsg(*voice(c.milliseconds, c.onDevice)), 60);
        // The row: the bubble's height + 26, 320 wide.
        EXPECT_EQ(cell->frame().size, platform::ui::Size(320, 34 + 26));
    }
}

TEST_F(VocenBubbleCellTest, TextsAreMeasuredAndPrivateOnesCarryThePrefixInMagenta) {
    // One short line: under the minimum.
    auto shortOne = text("hi");
    EXPECT_EQ(VocenBubbleCell::calculateHeightForMsg(*shortOne), 60);
    auto cell = VocenBubbleCell::initWithMessage(shortOne, "t", outlets());
    EXPECT_EQ(cell->outlets().bubbleView->frame().size, platform::ui::Size(14 + 30, 34));
    EXPECT_EQ(cell->outlets().contentLabel->text(), "hi");

    // Thirty Chinese characters: 13 to a 185-point line, three lines of 17.5 (measured sizes
    // come up to whole points: 53).
    const std::string longText =
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    EXPECT_EQ(VocenBubbleCell::calculateHeightForMsg(*text(longText)), 53 + 36);
    cell = VocenBubbleCell::initWithMessage(text(longText), "t", outlets());
    EXPECT_EQ(cell->outlets().bubbleView->frame().size, platform::ui::Size(182 + 30, 53 + 10));
    EXPECT_EQ(cell->frame().size.height, 53 + 10 + 26);

    // Private: the member's own shows the receiver, another's the plain prefix.
    application::VocenDataBase::setLoginUserID("10002");
    EXPECT_EQ(VocenBubbleCell::getMsgText(*text("见面聊", true)), "[私][to:10003]见面聊");
    EXPECT_EQ(VocenBubbleCell::getMsgText(*text("见面聊", true, "10009")), "[私]见面聊");
    EXPECT_EQ(VocenBubbleCell::getMsgText(*text("见面聊", false)), "见面聊");
    cell = VocenBubbleCell::initWithMessage(text("见面聊", true), "t", outlets());
    EXPECT_EQ(cell->outlets().contentLabel->text(), "[私][to:10003]见面聊");
    EXPECT_EQ(cell->outlets().contentLabel->textColor(), platform::ui::UIColor(1, 0, 1, 1));
    application::VocenDataBase::setLoginUserID("");
}

TEST_F(VocenBubbleCellTest, PicturesAreHalvedAndNarrowedTo170Points) {
    struct Case {
        double width, height;
        platform::ui::Size inner;
        double rowHeight;
    };
    for (const Case& c : {Case{400, 100, {170, 42.5}, 42.5 + 36}, Case{200, 100, {100, 50}, 86},
                          Case{100, 30, {7.2, 24}, 60}}) {
        auto m = picture(c.width, c.height);
        EXPECT_EQ(VocenBubbleCell::calculateHeightForMsg(*m), c.rowHeight) << c.width;
        auto cell = VocenBubbleCell::initWithMessage(m, "p", outlets());
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->infoLabel()->isHidden());
        expectFrame(cell->outlets().contentImageView->frame(),
                    Rect(15, 5, c.inner.width, c.inner.height));
        expectFrame(cell->outlets().bubbleView->frame(),
                    Rect(50, 16, c.inner.width + 75, c.inner.height + 10));
    }
    // No picture at all: the minimum row, a 24-high inner box.
    auto none = std::make_shared<vocen::VocenMessage>();
    none->setType(1);
    EXPECT_EQ(VocenBubbleCell::calculateHeightForMsg(*none), 60);
    auto cell = VocenBubbleCell::initWithMessage(none, "p", outlets());
    EXPECT_EQ(cell->outlets().bubbleView->frame().size, platform::ui::Size(75, 34));
}

}  // namespace
