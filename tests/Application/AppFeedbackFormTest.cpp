// The feedback form as a user meets it: its rows and fields, the text view's prompt wiped on the
// first tap and on every later one, a line break closing the keyboard, a suggestion longer than
// the text view scrolled to keep its newest line in view, the view lifted for a
// field's keyboard and given back its own place after each of several show and hide cycles (the
// text view moves nothing), the untouched prompt never sent, and a written suggestion posted to
// the stand-in server with its confirmation, or a refusal that shows nothing.

#include <cstdlib>
#include <functional>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/Me/EditViewController.h"
#include "Application/Project/Controller/Me/FeedEdit.h"
#include "Application/Project/Controller/Me/FeedQuestionViewController.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "platform/services/Device.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"

using namespace platform::ui;
using application::FeedEdit;
using application::FeedQuestionViewController;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

class AppFeedbackFormTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        FeedEdit::shared().setPhone(std::nullopt);
        FeedEdit::shared().setEmail(std::nullopt);
        application::MeAreaScreens::registerBuiltScreens();
        screen = std::dynamic_pointer_cast<FeedQuestionViewController>(
            application::MeAreaScreens::feedback()());
        ASSERT_NE(screen, nullptr);
        push(screen);
    }
    void TearDown() override {
        application::MeAreaScreens::reset();
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        FeedEdit::shared().setPhone(std::nullopt);
        AppScreenTest::TearDown();
    }
    // The contact rows sit below the table's visible part, so they are read from the data source.
    std::string detailOfRow(int row) {
        auto cell = screen->tableViewCellForRowAtIndexPath(*screen->feedTable,
                                                           NSIndexPath::indexPathForRow(row, 1));
        return cell ? cell->detailTextLabel()->text() : "";
    }
    bool submitAndWait() {
        ui.dismissKeyboard();
        ui.settle(1);
        const std::size_t before = server.requestCount();
        ui.tap(screen->commitButton);
        return loop().runUntil(
            [&] { return server.requestCount() > before && screen->connDic.empty(); });
    }

    std::shared_ptr<FeedQuestionViewController> screen;
};

TEST_F(AppFeedbackFormTest, RowsFieldsAndPrompt) {
    EXPECT_EQ(screen->title(), "问题反馈");
    EXPECT_EQ(screen->feedTable->frame(), Rect(12, 0, 296, 211));
    EXPECT_EQ(screen->feedTable->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->feedTable->numberOfRowsInSection(1), 2);
    ASSERT_NE(screen->contentTextView, nullptr);
    EXPECT_EQ(screen->contentTextView->text(), "请填写您的建议和意见！");
    EXPECT_EQ(detailOfRow(0), "请输入");
    EXPECT_EQ(detailOfRow(1), "请输入");
    EXPECT_EQ(screen->phoneField->placeholder(), "请输入电话");
    EXPECT_EQ(screen->mailField->placeholder(), "请输入邮箱");
    EXPECT_TRUE(ui.isTextVisible("提交"));
    // The contact prompt heads the second section and stands below the table.
    EXPECT_EQ(screen->feedTable->dataSource()->tableViewTitleForHeaderInSection(
                  *screen->feedTable, 1),
              std::optional<std::string>("请留下您的联系方式，我们将尽快回复您的反馈！"));
    EXPECT_TRUE(ui.isTextVisible("请留下您的联系方式，我们将尽快回复您的反馈！"));

    // A phone typed in the phone editor shows on its row once the form is back.
    screen->tableViewDidSelectRowAtIndexPath(*screen->feedTable,
                                             NSIndexPath::indexPathForRow(0, 1));
    ui.settle(1);
    auto editor =
        std::dynamic_pointer_cast<application::EditViewController>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isPhone);
    FeedEdit::shared().setPhone("13800000000");
    nav->popViewControllerAnimated(false);
    ui.layout();
    EXPECT_EQ(detailOfRow(0), "13800000000");
    EXPECT_EQ(detailOfRow(1), "请输入");
}

TEST_F(AppFeedbackFormTest, EditingWipesTheTextAndALineBreakClosesTheKeyboard) {
    ASSERT_TRUE(ui.typeText(screen->contentTextView, "first"));
    EXPECT_EQ(screen->contentTextView->text(), "first");
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.typeText(screen->contentTextView, "again\nmore"));
    // The line break ended editing; what followed it went nowhere.
    EXPECT_EQ(screen->contentTextView->text(), "again");
    EXPECT_FALSE(screen->contentTextView->isFirstResponder());
    // The text survives a reload of the table.
    screen->feedTable->reloadData();
    ui.layout();
    EXPECT_EQ(screen->contentTextView->text(), "again");
}

// A suggestion that wraps past the foot of the text view: the view scrolls so that the line
// being written, with its caret (the screen's grey tint) after it, stands just above its foot.
TEST_F(AppFeedbackFormTest, ALongSuggestionKeepsTheLineBeingWrittenInView) {
    std::string words;
    for (int i = 0; i < 80; ++i) words += "word ";  // some fourteen lines
    words += "end";
    ASSERT_TRUE(ui.typeText(screen->contentTextView, words));
    ui.layout();
    const auto shot = UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(shot);
    const Rect r =
        screen->contentTextView->convertRectToView(screen->contentTextView->bounds(), nullptr);
    const double lineHeight =
        platform::graphics::TextMeasurer::pango()->lineHeight(screen->contentTextView->font());
    auto near = [](platform::graphics::Rgba8 p, int grey, int tolerance) {
        return std::abs(p.r - grey) <= tolerance && std::abs(p.g - grey) <= tolerance &&
               std::abs(p.b - grey) <= tolerance;
    };
    // The caret: a column of the tint nearly a line tall, inside the view.
    int caretX = -1, caretBottom = -1;
    for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()) && caretX < 0; ++x) {
        int run = 0;
        for (int y = static_cast<int>(r.minY()); y <= static_cast<int>(r.maxY()); ++y) {
            if (y < static_cast<int>(r.maxY()) && near(shot->pixel(x, y), 170, 6)) {
                ++run;
                continue;
            }
            if (run >= lineHeight - 3) {
                caretX = x;
                caretBottom = y;
                break;
            }
            run = 0;
        }
    }
    ASSERT_GE(caretX, 0) << "no caret in the text view";
    EXPECT_NEAR(caretBottom, r.maxY() - 8, 2);
    // The written line's text (its colour) runs up to the caret.
    int ink = 0;
    for (int y = caretBottom - static_cast<int>(lineHeight); y < caretBottom; ++y)
        for (int x = static_cast<int>(r.minX()); x < caretX; ++x)
            ink += near(shot->pixel(x, y), 153, 10);
    EXPECT_GT(ink, 20);
}

// The carets of the text view and of the two fields as drawn: the form's light grey from
// system 7 on; below 7 the system's own blue.
TEST_F(AppFeedbackFormTest, TheCaretsAreLightGreyFromSystem7OnAndTheSystemsBlueBelow) {
    struct RestoreProfile {
        ~RestoreProfile() { platform::Device::setProfile(Value()); }
    } restore;
    const platform::graphics::Rgba8 blue{66, 107, 242, 255};
    // Whether a column of the light grey at least `run` points tall stands in the region.
    auto greyColumn = [](const platform::graphics::Image& shot, const Rect& r, int run) {
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            int n = 0;
            for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y) {
                n = testing::near(shot.pixel(x, y), {170, 170, 170, 255}, 6) ? n + 1 : 0;
                if (n >= run) return true;
            }
        }
        return false;
    };
    auto bluePixels = [&](const platform::graphics::Image& shot, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
                n += testing::near(shot.pixel(x, y), blue, 12);
        return n;
    };
    const std::pair<const char*, bool> cases[] = {{"6.1", false}, {"7.0", true}};
    for (const auto& [version, grey] : cases) {
        SCOPED_TRACE(version);
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        auto form = std::dynamic_pointer_cast<FeedQuestionViewController>(
            application::MeAreaScreens::feedback()());
        ASSERT_NE(form, nullptr);
        push(form);
        ui.settle(1);
        // Dashes only: no stroke of the text stands as tall as a caret.
        std::vector<std::pair<std::shared_ptr<UIView>, std::function<bool()>>> inputs = {
            {form->contentTextView, [&] { return ui.typeText(form->contentTextView, "--"); }},
            {form->phoneField, [&] { return ui.typeText(form->phoneField, "--"); }},
            {form->mailField, [&] { return ui.typeText(form->mailField, "--"); }},
        };
        for (auto& [input, type] : inputs) {
            ASSERT_TRUE(type());
            ui.layout();
            // The input itself as drawn (on a 480-point screen the keyboard covers the fields).
            const auto shot = UIViewRenderer::renderToImage(*input, 1);
            ASSERT_TRUE(shot);
            const Rect r = input->bounds();
            EXPECT_EQ(bluePixels(*shot, r) > 0, !grey);
            EXPECT_EQ(greyColumn(*shot, r, 12), grey);
            ui.dismissKeyboard();
            ui.settle(1);
        }
        nav->popViewControllerAnimated(false);
        ui.settle(1);
    }
}

// The contact section's title over its rows. Below 7 the older face's one bold slate line in
// a 10-point header, over a sliver of the first row at the table's foot. On 7 it is regular
// grey text on the lines it needs, in a header grown to hold it, with the phone's room above
// it: at this table's height the header fills the table's foot with the form's ground, no row
// and no piece of a line showing there (the prompt under the table shows the text whole).
// The contact title heads the second section in each system's face: grey regular text on 7,
// bold slate below 7, on as many lines as it takes, the header as tall as they need, so that
// what shows of it at the table's foot is the form's ground: no line cut by the table's edge,
// no strip of the rows under it.
TEST_F(AppFeedbackFormTest, TheContactTitleTakesTheLinesItNeedsInEachSystemsFace) {
    struct RestoreProfile {
        ~RestoreProfile() { platform::Device::setProfile(Value()); }
    } restore;
    auto slate = [](platform::graphics::Rgba8 p) { return p.r < 170 && p.b > p.r + 18; };
    auto grey = [](platform::graphics::Rgba8 p) { return p.r < 200 && p.r == p.g; };
    auto white = [](platform::graphics::Rgba8 p) { return p.r > 250 && p.g > 250 && p.b > 250; };
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        auto form = std::dynamic_pointer_cast<FeedQuestionViewController>(
            application::MeAreaScreens::feedback()());
        ASSERT_NE(form, nullptr);
        push(form);
        ui.settle(1);
        auto table = form->feedTable;
        // The label of the header the table made for the title.
        auto headerView = table->headerViewForSection(1);
        ASSERT_NE(headerView, nullptr);
        ASSERT_FALSE(headerView->subviews().empty());
        auto title = std::dynamic_pointer_cast<UILabel>(headerView->subviews().front());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "请留下您的联系方式，我们将尽快回复您的反馈！");
        const auto shot = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        const Rect t = table->convertRectToView(table->bounds(), nullptr);
        const Rect header = table->convertRectToView(table->rectForHeaderInSection(1), nullptr);
        // What shows of the header: from its top to the table's foot, all the form's ground.
        const auto ground = testing::pixelAtPoint(*shot, {3, header.minY() + 2});
        int other = 0;
        for (double y = header.minY() + 0.5; y < std::min(header.maxY(), t.maxY()); y += 1)
            for (double x = t.minX() + 0.5; x < t.maxX(); x += 1)
                other += !testing::near(testing::pixelAtPoint(*shot, {x, y}), ground, 2);
        EXPECT_EQ(other, 0);
        const auto foot = testing::pixelAtPoint(*shot, {t.midX(), t.maxY() - 2});
        EXPECT_FALSE(white(foot));
        // The rows follow the title, past the table's foot.
        const double firstRow =
            table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).minY();
        EXPECT_EQ(firstRow, table->rectForHeaderInSection(1).maxY());
        EXPECT_GE(firstRow, table->bounds().size.height);
        // The face's text, whole in its label: two lines within the table's width.
        if (seven) {
            EXPECT_EQ(title->textColor().argb8(), 0xFF6D6D72u);
            EXPECT_FALSE(title->font().isBold());
        } else {
            EXPECT_TRUE(title->font().isBold());
        }
        EXPECT_EQ(title->numberOfLines(), 0);
        const Size needed = title->sizeThatFits({title->bounds().size.width, 1000});
        EXPECT_LE(needed.height, title->bounds().size.height + 0.5);
        EXPECT_GT(needed.height, 1.5 * title->font().pointSize());
        // The header drawn alone: the title's ink, in the face's colour, lies inside the
        // label and runs over two lines.
        const auto drawn = UIViewRenderer::renderToImage(*headerView, 1);
        ASSERT_TRUE(drawn);
        const Rect label = title->frame();
        double inkTop = 1e9, inkBottom = -1;
        int outside = 0;
        for (double y = 0.5; y < headerView->bounds().size.height; y += 1)
            for (double x = 0.5; x < headerView->bounds().size.width; x += 1) {
                const auto p = testing::pixelAtPoint(*drawn, {x, y});
                if (p.a < 128 || !(seven ? grey(p) : slate(p))) continue;
                if (!label.contains(Point{x, y})) ++outside;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inkBottom - inkTop, 1.5 * title->font().pointSize());
        nav->popViewControllerAnimated(false);
        ui.settle(1);
    }
}

// The contact rows in each system's face, as drawn (the table is moved on to them: they lie
// past its foot). Below 7 the rows are a rounded white card inset from the table's sides, the
// form's grey left of it, and "电话" stands well inside the card; from 7 on the rows are white
// across the table's width.
TEST_F(AppFeedbackFormTest, TheContactRowsAreACardWithTheirTitlesInsideInTheOlderFace) {
    struct RestoreProfile {
        ~RestoreProfile() { platform::Device::setProfile(Value()); }
    } restore;
    const platform::graphics::Rgba8 ground{225, 229, 231, 255};
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        auto form = std::dynamic_pointer_cast<FeedQuestionViewController>(
            application::MeAreaScreens::feedback()());
        ASSERT_NE(form, nullptr);
        push(form);
        ui.settle(1);
        auto table = form->feedTable;
        const auto phoneRow = NSIndexPath::indexPathForRow(0, 1);
        table->setContentOffset({0, table->rectForRowAtIndexPath(phoneRow).minY() - 20});
        ui.layout();
        auto cell = table->cellForRowAtIndexPath(phoneRow);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->textLabel()->text(), "电话");
        const auto shot = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // The table's row, across the table's width (below 7 the cell is its card).
        const Rect row = table->convertRectToView(table->rectForRowAtIndexPath(phoneRow), nullptr);
        EXPECT_EQ(row.minX(), 12);
        const auto across = testing::rowAcross(*shot, row);
        ASSERT_GE(across.faceFrom, 0);
        ASSERT_GE(across.inkFrom, 0);
        if (seven) {
            EXPECT_LE(across.faceFrom - row.minX(), 1);
        } else {
            EXPECT_TRUE(
                testing::near(testing::pixelAtPoint(*shot, {row.minX() + 3, row.midY()}), ground, 3));
            EXPECT_GE(across.faceFrom - row.minX(), 8);
            EXPECT_LE(across.faceFrom - row.minX(), 11);
            // The title's first stroke some 10 points inside the card.
            EXPECT_GE(across.inkFrom - across.faceFrom, 8);
            EXPECT_LE(across.inkFrom - across.faceFrom, 16);
        }
        nav->popViewControllerAnimated(false);
        ui.settle(1);
    }
}

TEST_F(AppFeedbackFormTest, AFieldsKeyboardLiftsTheViewAndEachHideGivesBackItsPlace) {
    const Point start = screen->view()->frame().origin;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ui.tap(cycle % 2 ? screen->mailField : screen->phoneField);
        ui.settle(1);
        EXPECT_EQ(screen->view()->frame().origin.y, start.y - 50);
        ui.dismissKeyboard();
        ui.settle(1);
        EXPECT_EQ(screen->view()->frame().origin, start);
    }
    // The text view's keyboard moves nothing.
    ASSERT_TRUE(ui.typeText(screen->contentTextView, "x"));
    ui.settle(1);
    EXPECT_EQ(screen->view()->frame().origin, start);
    ui.dismissKeyboard();
    ui.settle(1);
    EXPECT_EQ(screen->view()->frame().origin, start);
}

TEST_F(AppFeedbackFormTest, TheUntouchedPromptIsNotSent) {
    ui.tap(screen->commitButton);
    ui.settle(1);
    auto alert = ui.topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "请填写您的建议和意见！");
    ui.pressAlertButton(0);
    // Tapped into and left empty: still nothing to send.
    ui.tap(screen->contentTextView);
    ui.dismissKeyboard();
    ui.tap(screen->commitButton);
    ui.settle(1);
    EXPECT_NE(ui.topAlert(), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppFeedbackFormTest, ASuggestionIsPostedAndEachReplyAnswered) {
    struct Case {
        const char* reply;
        bool thanked;
    } cases[] = {
        {R"({"code":"200","description":"ok"})", true},
        {R"({"code":"500","description":"no"})", false},
    };
    ASSERT_TRUE(ui.typeText(screen->contentTextView, "希望增加夜间模式 & more"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.route("POST", "/UserService/feedback", Reply::json(c.reply));
        ASSERT_TRUE(submitAndWait());
        const auto request = server.requests().back();
        const Value body = Value::fromJSON(request.body).value_or(Value());
        EXPECT_EQ(body["special"]["feedback"].stringValue(), "希望增加夜间模式 & more");
        EXPECT_EQ(body["common"]["userId"].stringValue(), "1042");
        EXPECT_EQ(ui.isTextVisible("您的问题反馈我们已经收到，我们将尽快联系您！"), c.thanked);
        EXPECT_EQ(ui.isTextVisible("温馨提示"), c.thanked);
        EXPECT_EQ(screen->thanksAlert != nullptr, c.thanked);
        if (screen->thanksAlert) {
            ui.tap(screen->thanksAlert->okButton());
            ui.settle(2);
            EXPECT_EQ(screen->thanksAlert, nullptr);
        }
        // The form is not cleared.
        EXPECT_EQ(screen->contentTextView->text(), "希望增加夜间模式 & more");
    }
}

}  // namespace
