// The chat tab's group search in the desktop window against the sandbox, worked as a member
// works it: clicks on the search bar, on the keyboard drawn over the screen and on 取消, keys of
// the desktop's keyboard; checked by the window's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/window/DesktopWindow.h"
#include "tests/window/AppWindowFixture.h"
#include "tests/window/DisplayWatch.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"

using application::CommunicationListViewCell;
using application::CommunicationListViewController;
using application::HomepageContainerViewController;

namespace {

class ChatTabWindowTest : public AppWindowTest {
  protected:
    explicit ChatTabWindowTest(Clock clock = Clock::Manual) : AppWindowTest(clock) {}
    std::shared_ptr<HomepageContainerViewController> home() const {
        return app().homepageContainer();
    }
    std::shared_ptr<CommunicationListViewController> list() const {
        return std::dynamic_pointer_cast<CommunicationListViewController>(
            home()->communicationViewController());
    }

    // Pixels of the window's picture inside the view's place that pass the test.
    template <class Test>
    int pixelsIn(const platform::graphics::Image& shot, const platform::ui::UIView& view,
                 Test test) const {
        const auto r = pixelRect(view);
        int count = 0;
        for (int y = std::max(0, static_cast<int>(r.minY()));
             y < std::min(shot.pixelHeight(), static_cast<int>(r.maxY())); ++y)
            for (int x = std::max(0, static_cast<int>(r.minX()));
                 x < std::min(shot.pixelWidth(), static_cast<int>(r.maxX())); ++x)
                if (test(shot.pixel(x, y))) ++count;
        return count;
    }

    // What the window shows of the tab: whether both bar buttons stand on the bar (their white
    // pictures drawn), and for each row its name, last message and time as the labels hold
    // them, with "!" after a row whose group has a stored message that the window does not
    // draw (no text pixels where its time or its last message stands).
    struct Shown {
        bool barButtons = false;
        std::vector<std::string> rows;
    };
    Shown shown() {
        Shown out;
        settle(0.5);
        if (!waitUntilShown()) return out;
        auto shot = capture();
        auto l = list();
        if (!shot || !l) return out;
        auto item = home()->navigationItem();
        const auto& right = item->rightBarButtonItems();
        const bool placed = right.size() == 1 && right[0]->customView() == l->addGroupButton() &&
                            item->leftBarButtonItem() &&
                            item->leftBarButtonItem()->customView() == l->searchUserButton();
        auto white = [](const platform::graphics::Rgba8& p) {
            return p.r > 230 && p.g > 230 && p.b > 230;
        };
        out.barButtons = placed && ui.isOnScreen(*l->addGroupButton()) &&
                         ui.isOnScreen(*l->searchUserButton()) &&
                         pixelsIn(*shot, *l->addGroupButton(), white) > 40 &&
                         pixelsIn(*shot, *l->searchUserButton(), white) > 40;
        auto text = [](const platform::graphics::Rgba8& p) { return p.r < 200; };
        for (auto& cell : ui.findAll<CommunicationListViewCell>(l->tableView)) {
            if (!ui.isOnScreen(*cell) || !cell->getGroupDataModal()) continue;
            std::string row = cell->titleLabel()->text() + "|" +
                              cell->lastSpeakMemberNameLabel()->text() + "|" +
                              cell->dateLabel()->text();
            const auto last = datastore::PelmarDBManager::instance().getGroupLastMessage(
                std::to_string(cell->getGroupDataModal()->groupId()));
            if (last.date && (pixelsIn(*shot, *cell->dateLabel(), text) < 20 ||
                              pixelsIn(*shot, *cell->lastSpeakMemberNameLabel(), text) < 20))
                row += "!";
            out.rows.push_back(row);
        }
        std::sort(out.rows.begin(), out.rows.end());
        return out;
    }

    // Back from a pushed screen: its bar's back button, or the screen's own (the leftmost bar
    // button) where it puts one in its place.
    bool goBack() {
        if (tapBack()) return true;
        std::shared_ptr<tpvlib::TpvBarItemButton> leftmost;
        for (const auto& button : ui.findAll<tpvlib::TpvBarItemButton>())
            if (ui.isOnScreen(*button) &&
                (!leftmost || button->frame().origin.x < leftmost->frame().origin.x))
                leftmost = button;
        return leftmost && tap(leftmost);
    }

    // The centre of the drawn keyboard's key with the label.
    static platform::ui::Point key(const std::string& label) {
        for (const auto& k :
             platform::ui::detail::keyboardLayout(platform::ui::UIKeyboard::shownFrame()))
            if (k.label == label) return k.rect.center();
        ADD_FAILURE() << "no key " << label;
        return {};
    }
};

// The member has read a group's chat; on the chat tab clicks the search bar, types a member's
// name on the drawn keyboard, clicks its return key (the search button), then clicks the bar
// again and 取消; then types on the desktop's keyboard and clicks 取消 before searching. The
// keyboard's keys search, and never reach the tab bar under them; after each 取消 the tab shows
// what it showed before: both bar buttons, and each row with its last message and time.
TEST_F(ChatTabWindowTest, ASearchAndItsCancelLeaveTheBarButtonsAndTheRowsAsTheyWere) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(tapText("佩尔玛会员群"));
    ASSERT_TRUE(waitFor([] {
        return datastore::PelmarDBManager::instance().getGroupLastMessage("501").date.has_value();
    }));
    settle(1);
    ASSERT_TRUE(goBack());
    ASSERT_TRUE(waitFor([&] {
        return list() && list()->connDic.empty() && ui.findByText("佩尔玛会员群") != nullptr;
    }));
    const Shown before = shown();
    saveCapture("ChatTabWindow_Before");
    ASSERT_TRUE(before.barButtons);
    ASSERT_EQ(before.rows.size(), 4u);
    for (const auto& row : before.rows) EXPECT_NE(row.back(), '!') << row;
    // The group read shows its last message.
    EXPECT_TRUE(std::any_of(before.rows.begin(), before.rows.end(), [](const std::string& row) {
        return row.rfind("佩尔玛会员群|李娜:", 0) == 0;
    }));

    auto l = list();
    auto field = l->searchBar()->textField();
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([] { return platform::ui::UIKeyboard::isVisible(); }));
    settle(0.5);
    for (const char* letter : {"L", "I", "N", "A"}) ASSERT_TRUE(tapAt(key(letter)));
    ASSERT_TRUE(waitFor([&] { return field->text() == "lina"; }, 5)) << field->text();
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatTabWindow_Typed");
    ASSERT_TRUE(tapAt(key("return")));
    ASSERT_TRUE(waitFor([&] { return l->showsSearchResult() && l->connDic.empty(); }, 10));
    EXPECT_EQ(home()->currentClass(), HomepageContainerViewController::kCommunicationList);
    settle(0.5);
    ASSERT_TRUE(waitUntilShown());
    saveCapture("ChatTabWindow_Found");

    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([&] { return ui.isOnScreen(*l->searchBar()->cancelButton()); }));
    settle(0.5);
    ASSERT_TRUE(tap(l->searchBar()->cancelButton()));
    ASSERT_TRUE(waitFor([&] {
        return !l->showsSearchResult() && l->groupCount() == 4 && l->connDic.empty();
    }));
    const Shown afterSearch = shown();
    saveCapture("ChatTabWindow_AfterCancel");
    EXPECT_TRUE(afterSearch.barButtons);
    EXPECT_EQ(afterSearch.rows, before.rows);
    EXPECT_FALSE(platform::ui::UIKeyboard::isVisible());

    // Typed on the desktop's keyboard, 取消 before the search went out.
    ASSERT_TRUE(tap(field));
    ASSERT_TRUE(waitFor([] { return platform::ui::UIKeyboard::isVisible(); }));
    ASSERT_TRUE(typeText("zhang"));
    ASSERT_TRUE(waitFor([&] { return field->text() == "zhang"; }, 5));
    settle(0.5);
    ASSERT_TRUE(tap(l->searchBar()->cancelButton()));
    ASSERT_TRUE(waitFor([&] { return field->text().empty() && l->connDic.empty(); }));
    const Shown afterTyping = shown();
    EXPECT_TRUE(afterTyping.barButtons);
    EXPECT_EQ(afterTyping.rows, before.rows);
}

// The search's keyboard on the real clock, every picture the display shows of it read from a
// thread of the test's own: it slides in over the tab bar, as the phone's does. Down the tab
// bar's place each picture shows the tab bar as it was, then (a row or two where they meet
// between pixels) the keyboard: never the tab bar gone where the keyboard has not come yet.
class ChatTabKeyboardWindowTest : public ChatTabWindowTest {
  protected:
    ChatTabKeyboardWindowTest() : ChatTabWindowTest(Clock::Real) {}
};

TEST_F(ChatTabKeyboardWindowTest, TheSearchsKeyboardSlidesInOverTheTabBar) {
    ASSERT_TRUE(signInToTheChatTab());
    ASSERT_TRUE(waitFor([&] {
        auto l = list();
        return l && l->groupCount() == 4 && l->connDic.empty() &&
               !platform::ui::UIViewRenderer::isAnythingMoving();
    }));
    ASSERT_TRUE(waitUntilShown());
    auto bar = home()->tabBar();
    ASSERT_TRUE(bar);
    const auto before = capture();
    ASSERT_TRUE(before);
    const int top = static_cast<int>(std::ceil(pixelRect(*bar).minY()));
    ASSERT_LT(top, before->pixelHeight());
    auto near = [](std::uint32_t p, int r, int g, int b) {
        return std::abs(int((p >> 16) & 0xff) - r) <= 8 && std::abs(int((p >> 8) & 0xff) - g) <= 8 &&
               std::abs(int(p & 0xff) - b) <= 8;
    };
    // Down the left edge: 'b' the tab bar as before, 'k' the keyboard's panel or its top line,
    // '.' anything else.
    std::mutex mutex;
    std::vector<std::string> pictures;
    windowtest::DisplayWatch watch(
        window().nativeWindowId(), windowtest::Area{0, top, 0, 0},
        [&](const windowtest::Picture& p) {
            std::string rows;
            for (int r = 0; r < p.height; ++r) {
                const std::uint32_t c = p.at(1, r);
                const auto was = before->pixel(1, std::min(top + r, before->pixelHeight() - 1));
                if (near(c, was.r, was.g, was.b))
                    rows += 'b';
                else if (near(c, 0xD1, 0xD5, 0xDB) || near(c, 0xB4, 0xB8, 0xBF))
                    rows += 'k';
                else
                    rows += '.';
            }
            std::lock_guard<std::mutex> lock(mutex);
            pictures.push_back(rows);
        });
    ASSERT_TRUE(tap(list()->searchBar()->textField()));
    ASSERT_TRUE(waitFor([&] {
        return platform::ui::UIKeyboard::isVisible() &&
               !platform::ui::UIViewRenderer::isAnythingMoving();
    }));
    ASSERT_TRUE(waitUntilShown());
    settle(0.3);
    watch.stop();
    ASSERT_FALSE(watch.failed());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(pictures.empty());
    // The keyboard at rest covers the whole place at last.
    EXPECT_EQ(pictures.back().find_first_not_of('k'), std::string::npos) << pictures.back();
    for (const std::string& rows : pictures) {
        // The bar's rows, at most two between, then the keyboard's to the bottom.
        const std::size_t firstOther = rows.find_first_not_of('b');
        const std::size_t keyboard = rows.find('k');
        const std::size_t barAgain = keyboard == std::string::npos ? std::string::npos
                                                                     : rows.find('b', keyboard);
        const std::size_t end = keyboard == std::string::npos ? rows.size() : keyboard;
        EXPECT_TRUE(firstOther == std::string::npos || end - firstOther <= 2) << rows;
        EXPECT_EQ(barAgain, std::string::npos) << rows;
        if (keyboard != std::string::npos) {
            EXPECT_EQ(rows.find_first_not_of('k', keyboard), std::string::npos) << rows;
        }
    }
    ASSERT_TRUE(tap(list()->searchBar()->cancelButton()));
    waitFor([&] { return !platform::ui::UIKeyboard::isVisible(); });
}

}  // namespace
