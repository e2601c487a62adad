// A megabyte pasted into a group chat's input, as a member pastes a long document from the
// desktop: the input takes all of it as one line (its line breaks as spaces, as the phone's
// field takes them), shows its end at once, and the screen answers the next key as quickly,
// because the field lays out only the part of the text that shows. What is counted is the
// layout work of the real fonts; how quickly it goes is a benchmark's (bench/DrawingBench).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Vocen/VocenAPI.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIDesktopKeys.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"

using platform::graphics::TextMeasurer;

namespace {

class AppChatInputPasteTest : public AppSandboxChatTest {
  protected:
    void TearDown() override {
        platform::ui::UIPasteboard::generalPasteboard().clear();
        AppSandboxChatTest::TearDown();
    }
};

// Bytes the real fonts laid out while `work` ran.
std::uint64_t bytesLaidOutWhile(const std::function<void()>& work) {
    const std::uint64_t before = TextMeasurer::layoutWork().bytes;
    work();
    return TextMeasurer::layoutWork().bytes - before;
}

// Dark pixels (text) in a rectangle of the screen (points, the picture at scale 1).
int textInkIn(const platform::graphics::Image& shot, const platform::ui::Rect& r) {
    int n = 0;
    for (double y = r.minY(); y < r.maxY(); y += 1)
        for (double x = r.minX(); x < r.maxX(); x += 1) {
            const auto p = testing::pixelAtPoint(shot, {x, y});
            n += (p.r + p.g + p.b) / 3 < 110;
        }
    return n;
}

TEST_F(AppChatInputPasteTest, AMegabytePastedIntoTheInputShowsAtOnceAndTheNextKeyIsAnswered) {
    auto screen = openGroup();
    auto field = screen->chatContentTextField();
    ASSERT_TRUE(field);
    ui.tap(field);
    ui.settle(1);
    ASSERT_TRUE(field->isFirstResponder());
    // Some 12 000 lines of a document, a megabyte, on the pasteboard.
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "第" + std::to_string(i) + "行：会员群的通知，the meeting notes of the week\n";
    platform::ui::UIPasteboard::generalPasteboard().setString(text);

    // Pasted with the menu of a held finger, and the screen drawn.
    platform::graphics::ImagePtr shot;
    const std::uint64_t pasting = bytesLaidOutWhile([&] {
        ui.longPress(field, 0.6);
        const auto item = platform::ui::UIMenuController::sharedMenuController().itemFrame("粘贴");
        ASSERT_FALSE(item.isEmpty());
        ui.tapAt(item.center());
        ui.layout();
        shot = platform::ui::UIViewRenderer::renderScreen(1);
    });
    ASSERT_TRUE(shot);
    EXPECT_LT(pasting, 64u * 1024);
    // Nothing is lost: the whole text, one line.
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    EXPECT_EQ(field->text().size(), line.size());
    EXPECT_TRUE(field->text() == line);
    // The field shows the text's end across its width.
    const platform::ui::Rect shown = ui.visibleRect(*field);
    EXPECT_GT(textInkIn(*shot, shown.insetBy(10, 4)), 100);

    // The next key is answered as quickly: it lands at the end and shows.
    const std::uint64_t typing = bytesLaidOutWhile([&] {
        ASSERT_TRUE(ui.typeText(field, "好"));
        ui.layout();
        shot = platform::ui::UIViewRenderer::renderScreen(1);
    });
    EXPECT_LT(typing, 64u * 1024);
    EXPECT_EQ(field->text().substr(field->text().size() - 3), "好");
    EXPECT_GT(textInkIn(*shot, shown.insetBy(10, 4)), 100);
}

// A text too long for one packet, pasted and sent, is refused and stays in the input; the
// desktop's edit keys then act on it as the input's menu does: Ctrl+A selects all of it,
// Ctrl+C copies it (the input keeps it), and Ctrl+A with the delete key clears it at once,
// where the delete key alone takes one character at a time. What is left is typed and sent.
TEST_F(AppChatInputPasteTest, ARefusedLongPasteIsSelectedCopiedAndClearedWithTheDesktopsEditKeys) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    auto field = screen->chatContentTextField();
    ASSERT_TRUE(field);
    ui.tap(field);
    ui.settle(1);
    ASSERT_TRUE(field->isFirstResponder());
    std::string text;
    while (text.size() < 200 * 1024) text += "一段很长的文字，long text on one line. ";
    ASSERT_GT(text.size(), vocen::VocenAPI::maxTextBytesInGroup("501"));
    auto& pasteboard = platform::ui::UIPasteboard::generalPasteboard();
    pasteboard.setString(text);
    ASSERT_TRUE(platform::ui::UIDesktopKeys::pressWithControl('v'));
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_FALSE(bannerText().empty());
    ASSERT_EQ(field->text(), text);
    ui.layout();
    auto shot = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(shot);
    const platform::ui::Rect shown = ui.visibleRect(*field).insetBy(10, 4);
    EXPECT_GT(textInkIn(*shot, shown), 100);

    // The delete key alone takes one character.
    ASSERT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text().size(), text.size() - 1);
    // Ctrl+A, Ctrl+C: the whole text on the pasteboard, still in the input.
    pasteboard.setString("");
    ASSERT_TRUE(platform::ui::UIDesktopKeys::pressWithControl('a'));
    ASSERT_TRUE(platform::ui::UIDesktopKeys::pressWithControl('c'));
    EXPECT_EQ(pasteboard.string().value_or("").size(), text.size() - 1);
    EXPECT_EQ(field->text().size(), text.size() - 1);
    // Ctrl+A, delete: the input is empty at once.
    ASSERT_TRUE(platform::ui::UIDesktopKeys::pressWithControl('a'));
    ASSERT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "");
    ui.layout();
    shot = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(shot);
    EXPECT_LT(textInkIn(*shot, shown), 40);  // the insertion point's bar at most

    // A short text typed after it goes as usual.
    const std::size_t messages = screen->allMessages().size();
    ASSERT_TRUE(ui.typeText(field, "short"));
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(waitFor([&] { return screen->allMessages().size() == messages + 1; }));
}

}  // namespace
