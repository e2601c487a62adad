// The shared popup: the message card sized to its text, the answer reported at the start of
// the closing animation, touches outside the controls cancelling, and the comment box's
// 200-character limit with its counter; where the message and the sign-up form put the card's
// parts.

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimation.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventList.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextView.h"
#include "testing/LogCapture.h"
#include "testing/ScreenShots.h"
#include "testing/UiDriver.h"

using application::CircleMarkegingApplyWindow;

namespace {

// Records each callback as one line of text, in the order heard, so a test can check the kind of
// answer, the popup's tag and the number of entries in a single comparison: "ok 7 0" is OK from
// the popup tagged 7 with an empty list.
class Answers : public application::CircleMarkegingApplyWindowDelegate {
  public:
    std::vector<std::string> heard;
    // Stands for whether the delegate takes the end-of-editing callback. It is off by default, and
    // only the comment box test turns it on, where a "text" line is expected before the "ok" one.
    bool withEditing = false;
    bool implementsDidEndEditing() const override { return withEditing; }
    void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& w,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& list) override {
        heard.push_back("ok " + std::to_string(w->tag()) + " " + std::to_string(list.size()));
    }
    void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& w) override {
        heard.push_back("cancel " + std::to_string(w->tag()));
    }
    void circleMarketingApplyWindowDidEndEditing(const std::shared_ptr<CircleMarkegingApplyWindow>&,
                                                 const std::optional<std::string>& text) override {
        // "(none)" keeps a missing text apart from an empty one, which would leave just "text ".
        heard.push_back("text " + text.value_or("(none)"));
    }
};

// The clock, the run loop and the view layer are shared by the whole process, so each test starts
// from a fixed manual time with both of the others reset.
class AppApplyWindowTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::Clock::setManual(1'700'000'000.0);
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
    }
    // Runs before the base class's teardown and lets go of any popup a test left up or half
    // closed: the window is hidden first, then the loop drops a closing animation that has not
    // finished.
    void TearDown() override {
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        AppTest::TearDown();
    }
    // Shows a message popup that reports to the fixture's answers. The tag 7 differs from the 0
    // heard from popups whose tag is never set, so a report can be told to carry the popup's own
    // tag. The caller's pointer is not the only owner: the popup holds itself while it is shown.
    std::shared_ptr<CircleMarkegingApplyWindow> message(const std::string& text) {
        auto w = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kMessageType);
        w->setMessage(text, "温馨提示");
        w->setTag(7);
        w->setApplyDelegate(answers);
        w->show();
        return w;
    }
    template <class V>
    void tap(const std::shared_ptr<V>& v) {
        driver.tap(std::static_pointer_cast<platform::ui::UIView>(v));
    }
    // One recorder serves all the popups of a test, so a test that opens several must clear heard
    // between them.
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    testing::UiDriver driver;
};

TEST_F(AppApplyWindowTest, AMessageSizesTheCardAndReportsEachAnswer) {
    const double h = platform::ui::UIScreen::mainScreen().bounds().size.height;
    auto shortOne = message("有新版本发布,需要更新吗?");
    const auto card = shortOne->myView()->frame();
    // A short text: the card is the title bar, the text and the buttons, centred.
    EXPECT_LT(card.size.height, 0.4 * h);
    EXPECT_NEAR(card.origin.y, (h - card.size.height) / 2, 0.5);
    EXPECT_EQ(shortOne->okButton()->frame().origin.y,
              shortOne->contentLabel()->frame().maxY() + 20);
    EXPECT_TRUE(driver.isTextVisible("温馨提示"));

    // Each case gets its own new popup, so act takes it as an argument instead of capturing one.
    // The backdrop tap at (5, 5) misses the card because the card is centred and starts at a tenth
    // of the screen's width.
    struct Case {
        const char* what;
        std::function<void(CircleMarkegingApplyWindow&)> act;
        const char* heard;
    } cases[] = {
        {"OK", [&](CircleMarkegingApplyWindow& w) { tap(w.okButton()); }, "ok 7 0"},
        {"Cancel", [&](CircleMarkegingApplyWindow& w) { tap(w.cancelButton()); }, "cancel 7"},
        {"the title bar", [&](CircleMarkegingApplyWindow& w) { tap(w.messageLabel()); },
         "cancel 7"},
        {"the dimmed backdrop",
         [&](CircleMarkegingApplyWindow&) { driver.tapAt(platform::ui::Point(5, 5)); }, "cancel 7"},
    };
    // The measured popup is closed and its animation run out before the cases open theirs;
    // otherwise two popups would be up and a tap could land on the wrong one.
    shortOne->dismiss(CircleMarkegingApplyWindow::kCancel);
    driver.settle(1);
    answers->heard.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers->heard.clear();
        auto w = message("一条消息");
        c.act(*w);
        // Told at once, before the closing animation ends; gone from the screen after it.
        ASSERT_EQ(answers->heard.size(), 1u);
        EXPECT_EQ(answers->heard[0], c.heard);
        // After the local pointer is dropped, only the popup's hold on itself keeps it alive.
        // Expiry just past the animation's length shows that the hold ends with the animation and
        // that nothing else, such as the delegate, keeps the popup.
        std::weak_ptr<CircleMarkegingApplyWindow> weak = w;
        w.reset();
        driver.settle(CircleMarkegingApplyWindow::kAnimationDuration + 0.01);
        EXPECT_FALSE(driver.isTextVisible("一条消息"));
        EXPECT_TRUE(weak.expired());
    }
    // A long text is cut to the card's room.
    auto longOne = message(std::string(600, 'x'));
    // The limit follows the screen: at a height of 480 it would be 0.4 * 480 - 70 = 122, with 0.01
    // allowed for rounding. This popup is left up on purpose of the test's end; TearDown() clears
    // it.
    EXPECT_LE(longOne->contentLabel()->frame().size.height, 0.4 * h - 70 + 0.01);
}

// The popup can be the delegate of a card animation: the end of its settle is only written to
// the console (the card stays up, nobody is told), and the start of its dismissal reports the
// answer as the popup's own closing does. The animation slot is the holder's alone.
TEST_F(AppApplyWindowTest, ACardAnimationsEndsAreWrittenOutOrReported) {
    auto w = message("一条消息");
    EXPECT_FALSE(w->animation());
    auto animation = application::CustomizedAlertAnimation::customizedAlertAnimationWithUIview(
        w->myView());
    animation->setDelegate(w);
    w->setAnimation(animation);
    std::weak_ptr<application::CustomizedAlertAnimation> held = animation;
    // With the local pointer gone, the popup's animation slot is the only holder left, so the
    // checks below show that setAnimation() keeps a strong reference.
    animation.reset();
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(w->animation(), held.lock());

    testing::LogCapture console;
    // Enters the animation at the end of its first bounces, without playing them. The time that
    // follows covers two settle steps and a small margin, enough for the settle to report its end.
    w->animation()->firstBouncesDidStop();
    driver.settle(2 * application::CustomizedAlertAnimation::kSettleStep + 0.01);
    EXPECT_EQ(console.count("showCustomizedAlertAnimationIsOverWithUIView"), 1u);
    EXPECT_EQ(console.count("dismissCustomizedAlertAnimationIsOverWithUIView"), 0u);
    EXPECT_TRUE(answers->heard.empty());
    EXPECT_TRUE(driver.isTextVisible("一条消息"));

    // Called directly, as if the card's dismissal had begun with OK. The report must reach the
    // delegate in the same "ok 7 0" form as a tap on the button.
    w->animation()->dismissAlertAnimationDidStoped(CircleMarkegingApplyWindow::kOK);
    EXPECT_EQ(console.count("dismissCustomizedAlertAnimationIsOverWithUIView"), 1u);
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"ok 7 0"}));
    // Only closes the popup for the end of the test; whatever this reports comes after the last
    // check.
    w->dismiss(CircleMarkegingApplyWindow::kCancel);
    driver.settle(1);
}

// The popup keeps itself while shown and until its closing animation stops. A test that ends
// with it still up, or half-way through closing, leaves nothing behind: the reset run loop
// stops the closing animation unfinished, and the reset view layer hides the popup's window.
TEST_F(AppApplyWindowTest, APopupLeftUpOrClosingIsGoneOnceTheLoopOrTheWindowsAreReset) {
    // close taps Cancel and stops half-way through the animation; resetWindows also resets the
    // view layer. The loop is reset in every case, so a popup left up is tried only together with
    // the window reset.
    struct Case {
        const char* what;
        bool close;
        bool resetWindows;
    } cases[] = {
        {"closing, the loop reset", true, false},
        {"closing, the windows and the loop reset", true, true},
        {"left up, the windows and the loop reset", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers->heard.clear();
        auto w = message("一条消息");
        if (c.close) {
            tap(w->cancelButton());
            ASSERT_EQ(answers->heard, std::vector<std::string>{"cancel 7"});
            // Half the duration leaves the answer already reported but the animation unfinished,
            // so the popup must still be holding itself.
            driver.settle(CircleMarkegingApplyWindow::kAnimationDuration / 2);
        }
        std::weak_ptr<CircleMarkegingApplyWindow> weak = w;
        w.reset();
        // Rules out that dropping the local pointer was enough to free the popup; without this
        // check the expiry below would prove nothing about the resets.
        ASSERT_FALSE(weak.expired());
        if (c.resetWindows) platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        EXPECT_TRUE(weak.expired());
        // Nothing more is heard of it.
        EXPECT_EQ(answers->heard.size(), c.close ? 1u : 0u);
    }
}

TEST_F(AppApplyWindowTest, TheCommentBoxKeepsTwoHundredCharactersAndCountsThem) {
    auto w = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kCommentType);
    w->resetContentView("发表评论");
    // Set before the popup is shown, so that the end of editing is reported as well as the answer.
    answers->withEditing = true;
    w->setApplyDelegate(answers);
    w->show();
    auto box = w->textView();
    EXPECT_EQ(box->placeholder(), "请输入评论内容，不超过200字。");
    EXPECT_EQ(w->characterCountLabel()->text(), "0/200");
    const auto grey = platform::ui::UIColor::fromHex("0x666666");
    const auto orange = platform::ui::UIColor(1.0, 0.5, 0.0, 1);
    // 180 and 181 are the two sides of the colour change: the counter is still grey at 180 and
    // turns orange with the next character.
    driver.typeText(box, std::string(180, 'a'));
    EXPECT_EQ(w->characterCountLabel()->text(), "180/200");
    EXPECT_EQ(w->characterCountLabel()->textColor(), grey);
    driver.typeText(box, "b");
    EXPECT_EQ(w->characterCountLabel()->text(), "181/200");
    EXPECT_EQ(w->characterCountLabel()->textColor(), orange);
    // 181 + 40 would be 221, so only 19 of the new characters fit. size() counts bytes, which
    // equals characters here because the text is plain ASCII.
    driver.typeText(box, std::string(40, 'c'));
    EXPECT_EQ(box->text().size(), 200u);
    EXPECT_EQ(w->characterCountLabel()->text(), "200/200");
    // Editing is ended before OK is tapped, which fixes the expected order: first the text, then
    // the answer. The tag was never set, hence "ok 0 0".
    box->resignFirstResponder();
    tap(w->okButton());
    ASSERT_EQ(answers->heard.size(), 2u) << answers->heard[0];
    EXPECT_EQ(answers->heard[0], "text " + box->text());
    EXPECT_EQ(answers->heard[1], "ok 0 0");
}

TEST_F(AppApplyWindowTest, TheMessageAndTheFormLayTheirCardsOutFromTheTitleBarDown) {
    const auto screen = platform::ui::UIScreen::mainScreen().bounds().size;
    const double cardWidth = 0.8 * screen.width;
    // Holds what both card types share: the card ends 10 below its buttons, both buttons sit on
    // one line, and the card is centred. The left edge is 0.1 of the screen because a width of 0.8
    // leaves 0.2 for the two sides. Positions derived from fractions are compared with a tiny
    // tolerance, whole offsets exactly.
    auto centred = [&](const CircleMarkegingApplyWindow& w) {
        const auto card = w.myView()->frame();
        EXPECT_EQ(card.size.height, w.okButton()->frame().maxY() + 10);
        EXPECT_NEAR(card.origin.y, (screen.height - card.size.height) / 2, 1e-9);
        EXPECT_NEAR(card.origin.x, 0.1 * screen.width, 1e-9);
        EXPECT_EQ(w.cancelButton()->frame().origin.y, w.okButton()->frame().origin.y);
        EXPECT_EQ(w.cancelButton()->frame().origin.x, 10);
    };

    auto note = message("短消息");
    const auto label = note->contentLabel()->frame();
    EXPECT_EQ(label.origin.y, 55);
    EXPECT_NEAR(label.size.width, cardWidth - 20, 1e-9);
    EXPECT_EQ(note->okButton()->frame().origin.y, label.maxY() + 20);
    centred(*note);
    note->dismiss(CircleMarkegingApplyWindow::kCancel);
    driver.settle(1);

    // The entities are registered before the context inserts any of them by name.
    datastore::EntityModel::registerEntities();
    auto moc = platform::ManagedObjectContext::create();
    // Each question adds 44 to the table, which starts at 61, and the buttons follow 10 below it.
    // Three questions give 3 * 44 = 132 and 61 + 132 + 10 = 203; none gives a table of height 0
    // and buttons at 71.
    struct Case {
        int questions;
        double tableHeight;
        double buttonsY;
    } cases[] = {{0, 0, 71}, {1, 44, 115}, {3, 132, 203}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.questions);
        auto event = moc->insert<datastore::EventList>(datastore::EventList::kEntityName);
        for (int i = c.questions; i > 0; --i) {  // stored out of order; shown by applyId
            auto q = moc->insert<datastore::EventApplyList>(datastore::EventApplyList::kEntityName);
            q->setApplyId(i);
            q->setApplyTitle("Q" + std::to_string(i));
            event->addEventApplyListObject(q);
        }
        auto form = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kFormType);
        ASSERT_TRUE(form->formTable());
        // The table already has its place when the form is created; updateInfo() must then change
        // its height and leave its top where it was.
        EXPECT_EQ(form->formTable()->frame().origin.y, 61) << "before the questions come";
        form->updateInfo(event);
        form->setApplyDelegate(answers);
        form->show();
        const auto table = form->formTable()->frame();
        EXPECT_EQ(table.origin.x, 0);
        EXPECT_EQ(table.origin.y, 61);
        EXPECT_NEAR(table.size.width, cardWidth, 1e-9);
        EXPECT_EQ(table.size.height, c.tableHeight);
        EXPECT_EQ(form->okButton()->frame().origin.y, c.buttonsY);
        EXPECT_TRUE(driver.isTextVisible("报名信息"));
        centred(*form);
        // Only the longest form checks its rows, by the first and last titles. The stored title is
        // "Q1", and the colon is added for display.
        if (c.questions == 3) {
            EXPECT_TRUE(driver.isTextVisible("Q1:"));
            EXPECT_TRUE(driver.isTextVisible("Q3:"));
            testing::ScreenShots::captureIfRequested("ApplyWindow_SignUpForm");
        }
        answers->heard.clear();
        tap(form->okButton());
        ASSERT_EQ(answers->heard.size(), 1u);
        // The list handed back has one entry per question although nothing was filled in: "ok 0 3"
        // for three questions, "ok 0 0" for none.
        EXPECT_EQ(answers->heard[0], "ok 0 " + std::to_string(c.questions));
        // Lets this form finish closing, so the next case's text and taps meet only its own form.
        driver.settle(1);
    }
}

}  // namespace
