// The chat tab's group search in the desktop window against the sandbox, worked as a member
// works it: clicks on the search bar, on the keyboard drawn over the screen and on 取消, keys of
// the desktop's keyboard; checked by the window's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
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
#include "platform/uikit/detail/Chrome.h"
#include "tests/window/AppWindowFixture.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"

using application::CommunicationListViewCell;
using application::CommunicationListViewController;
using application::HomepageContainerViewController;

namespace {

class ChatTabWindowTest : public AppWindowTest {
  protected:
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

}  // namespace
