/*
 * Drives the on-screen controls of the toolkit headless and checks what they report: sizes,
 * titles, colours, selected values and the events or delegate calls that follow. The tests put
 * their controls in one key window, act on them through a driver that taps and types as a user
 * would, or through their setters, then read the state back. Events are gathered in lists or
 * counters, so both their order and the absence of extra ones are checked. The exact text sizes
 * rest on ASCII characters being half the font size wide.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/UIKit.h"
#include "testing/FixedTextMeasurer.h"
#include "testing/UiDriver.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Gives each test a fresh key window. Controls must be added to it before the driver can find or
// tap them.
class UIKitControlsTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // Placed at the origin, so a point given to the driver reads directly as a position in the
        // window's views.
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    // Runs in the reverse order of SetUp: the window and the views it holds go before the base
    // fixture is taken down.
    void TearDown() override {
        window.reset();
        UIKitTest::TearDown();
    }
    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

TEST_F(UIKitControlsTest, LabelSizesFollowTheMeasurerLinesAndWidth) {
    auto label = UILabel::create();
    label->setFont(UIFont::boldSystemFont(10));
    label->setText("abcd efgh");  // 9 ASCII characters, 5 points each
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, (Size{45, 13}));
    label->setNumberOfLines(0);
    // Each word is 20 points wide, so "abcd efgh" at 45 cannot fit in 25 and breaks once. Two
    // lines measure 25, not twice the 13 of a single line, so a height can't be worked out by
    // multiplying.
    Size wrapped = label->sizeThatFits(Size{25, 0});  // wraps at the space: two lines
    EXPECT_EQ(wrapped.height, 25);
    EXPECT_LE(wrapped.width, 25);
    label->setNumberOfLines(1);
    EXPECT_EQ(label->sizeThatFits(Size{25, 0}).width, 45);  // one line ignores the width
    label->setNumberOfLines(1);
    label->setText("");
    // Empty text takes no room at all, not even the height of a line.
    EXPECT_EQ(label->sizeThatFits({}), (Size{0, 0}));
    // The run covers only the second character. The first has no run of its own and keeps the
    // label's default black.
    label->setAttributedText("红绿", {UILabel::TextRun{NSRange{1, 1}, UIColor(0, 1, 0), {}}});
    EXPECT_EQ(label->colorAtIndex(0), UIColor::black());
    EXPECT_EQ(label->colorAtIndex(1), UIColor(0, 1, 0));
}

TEST_F(UIKitControlsTest, ButtonStatesFallBackToNormalAndTitleInsetsShiftTheTitle) {
    auto b = std::make_shared<UIButton>(Rect(0, 0, 0, 44));
    b->setTitle("Save", UIControlStateNormal);
    b->setTitleColor(UIColor::black(), UIControlStateNormal);
    b->setTitleColor(UIColor::white(0.5), UIControlStateHighlighted);
    // The font has to be set before measuring: "Save" is 4 characters of 6.5 points, which gives
    // the 26 checked below.
    b->titleLabel()->setFont(UIFont::boldSystemFont(13));
    // A bar button as the app makes it: title width + 20, title inset 10 on the left.
    Size s = b->titleLabel()->sizeThatFits({});
    b->setFrame(Rect(0, 0, s.width + 20, 44));
    b->setTitleEdgeInsets(EdgeInsets{0, 10, 0, 0});
    // The title is placed during layout, so its frame is read only after this. The button is 46
    // wide and the inset leaves 36; the 26 point title has 10 to spare, 5 on each side, so it
    // starts at 10 + 5 = 15.
    b->layoutIfNeeded();
    EXPECT_EQ(s.width, 26);
    EXPECT_EQ(b->titleLabel()->frame().origin.x, 15);  // centred in 10..46
    EXPECT_EQ(b->currentTitleColor(), UIColor::black());
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitleColor(), UIColor::white(0.5));
    EXPECT_EQ(b->currentTitle(), "Save");  // no highlighted title: the normal one
    // Cleared first, so that selected is the only state in force when the title is read.
    b->setHighlighted(false);
    b->setSelected(true);
    b->setTitle("Saved", UIControlStateSelected);
    EXPECT_EQ(b->currentTitle(), "Saved");
    // The label already holds the new title without another layout pass, because the title was set
    // for the state the button is in.
    EXPECT_EQ(b->titleLabel()->text(), "Saved");
    EXPECT_FALSE(b->titleForState(UIControlStateDisabled | UIControlStateHighlighted) == "x");
    auto empty = std::make_shared<UIButton>(Rect(0, 0, 0, 44));
    empty->setTitle("", UIControlStateNormal);
    EXPECT_EQ(empty->sizeThatFits({}).width + 20, 20);
}

TEST_F(UIKitControlsTest, SimpleControlsChangeValueThroughTaps) {
    auto sw = std::make_shared<UISwitch>(Rect(10, 10, 0, 0));
    auto seg =
        std::make_shared<UISegmentedControl>(std::vector<std::string>{"全部", "未读", "已读"});
    seg->setFrame(Rect(10, 60, 300, 30));
    auto pages = std::make_shared<UIPageControl>(Rect(0, 100, 320, 36));
    pages->setNumberOfPages(4);
    auto slider = std::make_shared<UISlider>(Rect(10, 150, 200, 23));
    slider->setMaximumValue(10);
    for (auto v : std::vector<std::shared_ptr<UIView>>{sw, seg, pages, slider})
        window->addSubview(v);
    // One list shared by all four controls, so it records the order between them too. The actions
    // hold it by reference, so events may be sent only while this body runs.
    std::vector<std::string> changes;
    sw->addAction([&](UIControl&) { changes.push_back("switch"); }, UIControlEventValueChanged);
    seg->addAction([&](UIControl&) { changes.push_back("seg"); }, UIControlEventValueChanged);
    pages->addAction([&](UIControl&) { changes.push_back("page"); }, UIControlEventValueChanged);
    slider->addAction([&](UIControl&) { changes.push_back("slider"); }, UIControlEventValueChanged);

    driver.tap(sw);
    EXPECT_TRUE(sw->isOn());
    driver.tapText("未读");
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    driver.tapText("未读");  // no change, no event
    // The last segment stays visible but takes no taps: the selection remains at 1 and no event is
    // added.
    seg->setEnabled(false, 2);
    driver.tapText("已读");
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    EXPECT_EQ(pages->subviews().size(), 4u);  // one dot per page
    // The control spans 0 to 320, so this tap is in its right half. It moves one page on, from 0
    // to 1, and doesn't jump to the page nearest the finger.
    driver.tapAt(Point{300, 118});
    EXPECT_EQ(pages->currentPage(), 1);
    driver.tapAt(Point{10 + 150, 160});  // 3/4 of the slider's track
    // The track runs from 10 to 210: (160 - 10) / 200 = 0.75, times the maximum of 10.
    EXPECT_DOUBLE_EQ(slider->value(), 7.5);
    // Six taps leave four entries: the repeated tap and the one on the disabled segment add
    // nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"switch", "seg", "page", "slider"}));

    auto spinner =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
    // The spinner hides itself whenever it isn't animating, from its creation on; nothing here
    // sets its visibility directly.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    auto progress = std::make_shared<UIProgressView>();
    // Progress is held to at most 1, so 1.5 is stored as 1.
    progress->setProgress(1.5);
    EXPECT_EQ(progress->progress(), 1);
}

TEST_F(UIKitControlsTest, SearchBarReportsEditingChangesSearchAndCancel) {
    // Writes every callback into one list, so the test can check the order between different kinds
    // of call.
    struct Delegate : UISearchBarDelegate {
        std::vector<std::string> calls;
        void searchBarTextDidBeginEditing(UISearchBar&) override { calls.push_back("begin"); }
        void searchBarTextDidChange(UISearchBar&, const std::string& t) override {
            calls.push_back("change " + t);
        }
        void searchBarSearchButtonClicked(UISearchBar& b) override {
            calls.push_back("search " + b.text());
            // Giving up the keyboard is what ends the editing. As it follows the push above,
            // "search li" comes before "end" in the list.
            b.resignFirstResponder();
        }
        void searchBarTextDidEndEditing(UISearchBar&) override { calls.push_back("end"); }
        void searchBarCancelButtonClicked(UISearchBar&) override { calls.push_back("cancel"); }
    };
    auto bar = UISearchBar::create();
    auto delegate = std::make_shared<Delegate>();
    bar->setDelegate(delegate);
    bar->setPlaceholder("搜索用户");
    window->addSubview(bar);
    EXPECT_TRUE(driver.findByClass("UISearchBarBackground"));
    EXPECT_TRUE(driver.isTextVisible("搜索用户"));
    // Each letter reports the whole text so far, and the newline acts as the search key: it brings
    // "search li" but no change of its own.
    ASSERT_TRUE(driver.typeText(bar->textField(), "li\n"));
    // Shown only after editing has ended, so the tap on it adds "cancel" and no second "end".
    bar->setShowsCancelButton(true);
    driver.tapText("取消");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "change l", "change li",
                                                         "search li", "end", "cancel"}));
}

TEST_F(UIKitControlsTest, SearchBarFitsItsHolderAndShowsScopesOnlyWhenItHasSome) {
    const double screenWidth = UIScreen::mainScreen().bounds().size.width;
    auto bar = UISearchBar::create(Rect(0, 0, screenWidth - 20, 40));
    // Fitted before it is placed: the screen's width at the standard height.
    bar->sizeToFit();
    // Both sides grow: the width from 20 points short of the screen to all of it, the height from
    // 40 to 44.
    EXPECT_EQ(bar->frame(), Rect(0, 0, screenWidth, 44));
    window->addSubview(bar);

    // Asked to show a scope bar it has no scopes for: nothing more is shown.
    bar->setShowsScopeBar(true);
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size.height, 44);
    EXPECT_FALSE(driver.findByClass("UISegmentedControl")) << driver.dumpTree();

    // The request to show the scope bar still stands from above, so giving it titles is enough:
    // the row adds another 44, making 88.
    bar->setScopeButtonTitles({"全部", "部门"});
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size.height, 88);
    EXPECT_TRUE(driver.isTextVisible("部门"));
    // The titles stay set; the flag alone takes the row away and brings the height back to 44.
    bar->setShowsScopeBar(false);
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size.height, 44);
    EXPECT_FALSE(driver.isTextVisible("部门"));

    // The cancel button's title takes the bar's tint, not a white lost on a light bar.
    bar->setTintColor(UIColor::fromHex("0xe64125"));
    bar->setShowsCancelButton(true);
    EXPECT_EQ(bar->cancelButton()->titleColorForState(UIControlStateNormal),
              std::optional<UIColor>(UIColor::fromHex("0xe64125")));

    // In a narrower holder it takes the holder's width.
    auto holder = UIView::create(Rect(0, 100, 200, 60));
    window->addSubview(holder);
    // Moves the bar out of the window's own list, since a view has one superview; the next fit
    // measures against this holder.
    holder->addSubview(bar);
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size.width, 200);
}

TEST_F(UIKitControlsTest, PickersTellTheirDelegateOnlyOfUserPicks) {
    struct Source : UIPickerViewDataSource, UIPickerViewDelegate {
        std::vector<std::string> rows{"北京", "上海", "广州"};
        std::vector<int> picks;
        int numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
        int pickerViewNumberOfRowsInComponent(UIPickerView&, int) override {
            return static_cast<int>(rows.size());
        }
        std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int row, int) override {
            // There is no range check here: the row must lie within 0 to 2, which the picker has
            // to keep to when it asks.
            return rows[std::size_t(row)];
        }
        void pickerViewDidSelectRow(UIPickerView&, int row, int) override { picks.push_back(row); }
    };
    auto picker = std::make_shared<UIPickerView>(Rect(0, 264, 320, 216));
    auto source = std::make_shared<Source>();
    picker->setDataSource(source);
    picker->setDelegate(source);
    window->addSubview(picker);
    picker->reloadAllComponents();
    // A selection made by code moves the wheel but isn't reported, which is why the list of picks
    // is still empty.
    picker->selectRow(1, 0);
    EXPECT_TRUE(source->picks.empty());
    EXPECT_TRUE(driver.isTextVisible("上海"));
    // Stands for the user's turn of the wheel. With three rows, 9 is brought back to 2, and the
    // delegate hears the corrected row.
    picker->pickRow(9, 0);  // past the end: the last row
    EXPECT_EQ(source->picks, (std::vector<int>{2}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);

    auto dates = std::make_shared<UIDatePicker>();
    int changed = 0;
    dates->addAction([&](UIControl&) { ++changed; }, UIControlEventValueChanged);
    dates->setMinimumDate(Date{1000});
    // Earlier than the minimum, so the date becomes 1000. Neither this nor setting the minimum
    // counts as a change; only the pick below does.
    dates->setDate(Date{10});
    EXPECT_EQ(dates->date(), Date{1000});
    dates->pickDate(Date{5000});
    EXPECT_EQ(dates->date(), Date{5000});
    EXPECT_EQ(changed, 1);
}

// Paste in a text input puts the pasteboard's text where typing goes, through the same checks
// as typing; with nothing on the pasteboard it changes nothing.
TEST_F(UIKitControlsTest, TextInputsPasteThePasteboardsText) {
    auto& pasteboard = UIPasteboard::generalPasteboard();
    auto field = std::make_shared<UITextField>(Rect(0, 0, 200, 30));
    auto view = std::make_shared<UITextView>(Rect(0, 40, 200, 80));
    window->addSubview(field);
    window->addSubview(view);
    field->setText("发送：");
    view->setText("line\n");
    // The view has the keyboard here, so the refusal that follows can only come from the empty
    // pasteboard. The test relies on starting with nothing on it.
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(view->paste());
    pasteboard.setString("收到：你好");
    // Paste goes to the input being edited, as typing does.
    EXPECT_FALSE(field->paste());
    // Takes the keyboard from the view, so each input must become first responder again before its
    // own paste.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->paste());
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->paste());
    EXPECT_EQ(field->text(), "发送：收到：你好");
    EXPECT_EQ(view->text(), "line\n收到：你好");
    // Headless the pasteboard lives in memory: what was copied stays until cleared.
    EXPECT_EQ(pasteboard.string(), "收到：你好");
    pasteboard.clear();
    // The view still has the keyboard, so it is the cleared pasteboard that stops this paste.
    EXPECT_FALSE(view->paste());
}

TEST_F(UIKitControlsTest, PasteboardAndEditMenu) {
    UIPasteboard::generalPasteboard().setString("复制的文字");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "复制的文字");
    auto& menu = UIMenuController::sharedMenuController();
    int saved = 0;
    menu.setMenuItems({UIMenuItem{"保存图片", [&] { ++saved; }}});
    // A refused press doesn't run the action either: the count below is 1 after both presses.
    EXPECT_FALSE(menu.pressItem("保存图片"));  // not shown yet
    menu.setTargetRect(Rect(0, 0, 10, 10), window);
    menu.setMenuVisible(true);
    EXPECT_TRUE(menu.pressItem("保存图片"));
    EXPECT_EQ(saved, 1);
    // Pressing an item closes the menu by itself; nothing here hides it.
    EXPECT_FALSE(menu.isMenuVisible());
}

}  // namespace
