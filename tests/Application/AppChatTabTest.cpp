// The chat tab as the sample member meets it in the launched app against the sandbox.
#include <algorithm>
#include <sstream>

#include "SandboxRequests.h"
#include "AppStartupFixture.h"
#include "TapBackButton.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/uikit/UIPasteboard.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Home/TabBarView.h"
#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "Application/Project/Controller/Me/OmtMoreCell.h"
#include "Application/Project/Controller/OA/OALoginViewController.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/DebugLogEntries.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"

using application::CommunicationListViewCell;
using application::CommunicationListViewController;

namespace {

// How many pixels of the screen inside the rectangle are near white.
int whitePixels(const platform::graphics::Image& screen, const platform::ui::Rect& r) {
    int white = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            const auto p = screen.pixel(x, y);
            if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
        }
    return white;
}

// How many pixels of the screen inside the view's frame are drawn darker than a light
// background: a label's text.
int textPixels(const platform::graphics::Image& screen, const platform::ui::UIView& view) {
    const auto r = view.convertRectToView(view.bounds(), nullptr);
    int dark = 0;
    for (int y = std::max(0, static_cast<int>(r.minY())); y < static_cast<int>(r.maxY()); ++y)
        for (int x = std::max(0, static_cast<int>(r.minX())); x < static_cast<int>(r.maxX()); ++x) {
            if (x >= screen.pixelWidth() || y >= screen.pixelHeight()) continue;
            if (screen.pixel(x, y).r < 200) ++dark;
        }
    return dark;
}

class ChatTabTest : public AppStartupTest {
  protected:
    std::shared_ptr<CommunicationListViewController> openChatTab() {
        CommunicationListViewController::registerAsChatTab();
        launch();
        endSplash();
        logIn("demo", "demo123");
        if (!waitFor([&] { return homeIsShown(); })) return nullptr;
        auto home = delegate_->homepageContainer();
        auto list = std::dynamic_pointer_cast<CommunicationListViewController>(
            home->communicationViewController());
        if (!list) return nullptr;
        if (!waitFor([&] {
                driver_.layout();
                return list->groupCount() == 4 && !list->isFirstLoad() && list->connDic.empty();
            }))
            return nullptr;
        finishMotion();
        return list;
    }
    // The member opens 佩尔玛会员群's chat (its history goes into the chat cache, so its row
    // has a last message to show) and comes back to the settled list.
    bool readTheMemberGroupAndComeBack(const std::shared_ptr<CommunicationListViewController>& list) {
        if (!driver_.tapText("佩尔玛会员群")) return false;
        if (!waitFor([&] {
                return datastore::PelmarDBManager::instance()
                    .getGroupLastMessage("501")
                    .date.has_value();
            }))
            return false;
        driver_.settle(1);
        if (!tapBackButton(driver_)) return false;
        driver_.settle(1);
        if (!waitFor([&] { return list->connDic.empty(); })) return false;
        driver_.settle(1);
        return true;
    }
    // The member taps the search bar again (its cancel button shows while it is edited), taps
    // 取消, and the whole list of `groups` comes back.
    bool cancelTheSearch(const std::shared_ptr<CommunicationListViewController>& list,
                         std::size_t groups) {
        if (!driver_.tap(list->searchBar()->textField())) return false;
        driver_.layout();
        if (!driver_.tap(list->searchBar()->cancelButton())) return false;
        if (!waitFor([&] {
                return !list->showsSearchResult() && list->groupCount() == groups &&
                       list->connDic.empty();
            }))
            return false;
        driver_.settle(1);
        return true;
    }
    std::vector<std::string> rowTexts(const std::shared_ptr<CommunicationListViewController>& list) {
        std::vector<std::string> out;
        for (auto& cell : driver_.findAll<CommunicationListViewCell>(list->tableView))
            out.push_back(cell->titleLabel()->text() + "|" + cell->lastSpeakMemberNameLabel()->text() +
                          "|" + cell->dateLabel()->text());
        return out;
    }

    // The chat tab's bar buttons (the new-group button on the right, the user search on the
    // left) are on the bar and drawn: each button's white picture stands on it.
    bool barButtonsDrawn(const std::shared_ptr<CommunicationListViewController>& list) {
        driver_.layout();
        auto item = delegate_->homepageContainer()->navigationItem();
        const auto& right = item->rightBarButtonItems();
        if (right.size() != 1 || right[0]->customView() != list->addGroupButton()) return false;
        if (!item->leftBarButtonItem() ||
            item->leftBarButtonItem()->customView() != list->searchUserButton())
            return false;
        auto screen = platform::ui::UIViewRenderer::renderScreen(1);
        for (const auto& button : {list->addGroupButton(), list->searchUserButton()}) {
            if (!driver_.isOnScreen(*button)) return false;
            if (whitePixels(*screen, button->convertRectToView(button->bounds(), nullptr)) < 10)
                return false;
        }
        return true;
    }

    // The rows whose group has a stored message that do not draw that message and its time.
    std::vector<std::string> rowsMissingTheirLastMessage(
        const std::shared_ptr<CommunicationListViewController>& list) {
        driver_.layout();
        auto screen = platform::ui::UIViewRenderer::renderScreen(1);
        std::vector<std::string> missing;
        for (auto& cell : driver_.findAll<CommunicationListViewCell>(list->tableView)) {
            if (!driver_.isOnScreen(*cell) || !cell->getGroupDataModal()) continue;
            const auto last = datastore::PelmarDBManager::instance().getGroupLastMessage(
                std::to_string(cell->getGroupDataModal()->groupId()));
            if (!last.date) continue;
            if (textPixels(*screen, *cell->dateLabel()) < 10 ||
                textPixels(*screen, *cell->lastSpeakMemberNameLabel()) < 10)
                missing.push_back(cell->titleLabel()->text());
        }
        return missing;
    }

    // The centre of the shown keyboard's key with the label.
    static platform::ui::Point keyboardKey(const std::string& label) {
        for (const auto& k :
             platform::ui::detail::keyboardLayout(platform::ui::UIKeyboard::shownFrame()))
            if (k.label == label) return k.rect.center();
        ADD_FAILURE() << "no key " << label;
        return {};
    }
};

// The chat tab's bar buttons (the new-group button on the right, the user search on the left)
// stand on the bar after a search and its cancel, and after a visit to another tab.
TEST_F(ChatTabTest, TheChatTabsBarButtonsComeBackWithTheTabAfterASearchAndAnotherTab) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto home = delegate_->homepageContainer();
    auto barButtonsShown = [&] { return barButtonsDrawn(list); };
    ASSERT_TRUE(barButtonsShown());

    auto field = list->searchBar()->textField();
    ASSERT_TRUE(driver_.typeText(field, "物流"));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult() && list->connDic.empty(); }));
    ASSERT_TRUE(list->searchBar()->becomeFirstResponder());
    driver_.layout();
    ASSERT_TRUE(driver_.tap(list->searchBar()->cancelButton()));
    ASSERT_TRUE(waitFor([&] {
        return !list->showsSearchResult() && list->connDic.empty() && list->groupCount() == 4;
    }));
    driver_.settle(1);
    EXPECT_TRUE(barButtonsShown());
    EXPECT_EQ(list->searchBar()->text(), "");

    // To the me tab and back.
    auto tabs = home->tabBar()->tabItemList();
    driver_.tap(tabs[2]);
    driver_.settle(1);
    EXPECT_FALSE(driver_.isOnScreen(*list->addGroupButton()));
    driver_.tap(tabs[0]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("ChatTab_BackFromTheMeTab");
    EXPECT_TRUE(barButtonsShown());
    for (const char* name : {"华南物流公开群", "佩尔玛会员群", "东方贸易采购", "陈静"})
        EXPECT_TRUE(driver_.isTextVisible(name)) << name;
}

// The member searches from the drawn keyboard, as in the window: taps the search bar, types,
// taps the keyboard's return key (the search button), then 取消. The keyboard's keys are its
// own: the return key searches, and never reaches the tab bar under it. After 取消 the tab is as
// it was before the search: its bar buttons drawn, and each row drawing its last message and
// its time.
TEST_F(ChatTabTest, ASearchFromTheKeyboardsReturnKeyAndItsCancelLeaveTheTabAsItWas) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto home = delegate_->homepageContainer();
    ASSERT_TRUE(readTheMemberGroupAndComeBack(list));
    const auto before = rowTexts(list);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_TRUE(barButtonsDrawn(list));
    ASSERT_EQ(rowsMissingTheirLastMessage(list), std::vector<std::string>{});
    ASSERT_TRUE(driver_.isTextVisible("李娜:周三下午两点，地点另行通知。"));

    auto field = list->searchBar()->textField();
    ASSERT_TRUE(driver_.tap(field));
    ASSERT_TRUE(platform::ui::UIKeyboard::isVisible());
    ASSERT_TRUE(driver_.typeText(field, "物流"));
    testing::ScreenShots::captureIfRequested("ChatTab_SearchTyped");
    driver_.tapAt(keyboardKey("return"));
    EXPECT_EQ(home->currentClass(), application::HomepageContainerViewController::kCommunicationList);
    ASSERT_TRUE(waitFor([&] {
        return list->showsSearchResult() && list->groupCount() == 1 && list->connDic.empty();
    }));
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("ChatTab_SearchResult");
    EXPECT_TRUE(driver_.isTextVisible("华南物流公开群"));
    EXPECT_FALSE(driver_.isTextVisible("佩尔玛会员群"));

    ASSERT_TRUE(cancelTheSearch(list, 4));
    testing::ScreenShots::captureIfRequested("ChatTab_AfterCancel");
    EXPECT_FALSE(platform::ui::UIKeyboard::isVisible());
    EXPECT_EQ(list->searchBar()->text(), "");
    EXPECT_TRUE(barButtonsDrawn(list));
    EXPECT_EQ(rowTexts(list), before);
    EXPECT_EQ(rowsMissingTheirLastMessage(list), std::vector<std::string>{});
    EXPECT_TRUE(driver_.isTextVisible("李娜:周三下午两点，地点另行通知。"));
}

// The keyboard the search brings up slides in over the tab bar, as the phone's does: in every
// picture of its way, what shows of the tab bar above the keyboard's top is drawn as it was
// before the tap, never a band where the bar has gone and the keyboard has not come yet.
TEST_F(ChatTabTest, TheSearchsKeyboardSlidesInOverTheTabBar) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto bar = delegate_->homepageContainer()->tabBar();
    ASSERT_TRUE(bar);
    const platform::ui::Rect r = bar->convertRectToView(bar->bounds(), nullptr);
    const auto before = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(before);
    ASSERT_TRUE(driver_.tap(list->searchBar()->textField()));
    ASSERT_TRUE(platform::ui::UIKeyboard::isVisible());
    int pictures = 0, barSeen = 0;
    for (int frame = 0; frame < 30 && platform::ui::UIViewRenderer::isAnythingMoving(); ++frame) {
        SCOPED_TRACE(frame);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        const double keyboardTop = platform::ui::UIKeyboard::presentedFrame().minY();
        int differing = 0, total = 0;
        for (double y = r.minY() + 0.5; y < std::min(r.maxY(), keyboardTop - 1); y += 1)
            for (double x = r.minX() + 0.5; x < r.maxX(); x += 1) {
                ++total;
                differing += !testing::near(testing::pixelAtPoint(*shot, {x, y}),
                                            testing::pixelAtPoint(*before, {x, y}), 8);
            }
        EXPECT_LE(differing, total / 50) << "keyboard's top at " << keyboardTop;
        ++pictures;
        if (total > 0) ++barSeen;
        driver_.settle(1.0 / 60);
    }
    EXPECT_GE(pictures, 5);
    // The first pictures show the bar, whole or in part, above the keyboard coming up.
    EXPECT_GE(barSeen, 1);
}

// Five megabytes pasted into the chat tab's search, and then into the member picker's, and
// searched: each is refused at once with a notice the member reads where it is drawn, no request
// reaches the servers, the chat tab's title keeps the connection's state, and no line of the
// logs runs past their bound. A search of the most the bound takes is still sent.
TEST_F(ChatTabTest, ASearchTooLongToSendIsRefusedAtOnceAndNothingIsSent) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto home = delegate_->homepageContainer();
    auto nav = delegate_->homepageContainerNav();
    const std::string title = home->title();
    const std::string notice = "搜索内容太长，请缩短后再搜索。";
    std::string pasted;
    while (pasted.size() < 5u << 20) pasted += "会员群";
    // The notice's label, where the banner puts it as it shows, with room for the whole notice;
    // then, once it has slid in, its text drawn there.
    auto noticeLabelPlace = [&]() -> std::optional<platform::ui::Rect> {
        driver_.layout();
        auto label = std::dynamic_pointer_cast<platform::ui::UILabel>(driver_.findByText(notice));
        if (!label || label->isHidden()) return std::nullopt;
        const double width =
            platform::graphics::TextMeasurer::current()->measureLine(notice, label->font()).width;
        if (width > label->bounds().size.width) return std::nullopt;
        return label->convertRectToView(label->bounds(), nullptr);
    };
    auto noticeDrawnAt = [&](const platform::ui::Rect& where) {
        driver_.settle(0.5);  // the banner's slide, far short of any timer
        auto shot = platform::ui::UIViewRenderer::renderScreen(2.0);
        return shot && testing::drawnTextContrast(*shot, where) >= 3;
    };
    auto searchFrom = [&](const std::shared_ptr<platform::ui::UISearchBar>& bar) {
        platform::ui::UIPasteboard::generalPasteboard().setString(pasted);
        auto field = bar->textField();
        return driver_.tap(field) && field->paste() && driver_.pressReturn();
    };
    const std::size_t groupRequests = sandbox_->chatGroupServer().requestCount();
    const std::size_t appRequests = sandbox_->appServer().requestCount();

    ASSERT_TRUE(searchFrom(list->searchBar()));
    auto place = noticeLabelPlace();
    ASSERT_TRUE(place) << driver_.dumpTree();
    EXPECT_TRUE(noticeDrawnAt(*place));
    EXPECT_TRUE(list->connDic.empty());
    EXPECT_FALSE(list->showsSearchResult());
    EXPECT_EQ(list->groupCount(), 4u);
    EXPECT_EQ(home->title(), title);
    driver_.settle(3);  // the banner goes
    EXPECT_EQ(driver_.findByText(notice), nullptr);
    ASSERT_TRUE(cancelTheSearch(list, 4));

    tap(list->addGroupButton());
    driver_.settle(0.5);
    auto picker = std::dynamic_pointer_cast<application::CommunicatAddGroupViewController>(
        nav->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(searchFrom(picker->searchBar));
    place = noticeLabelPlace();
    ASSERT_TRUE(place) << driver_.dumpTree();
    EXPECT_TRUE(noticeDrawnAt(*place));
    EXPECT_TRUE(picker->arraySearchResult.empty());

    EXPECT_EQ(sandbox_->chatGroupServer().requestCount(), groupRequests);
    EXPECT_EQ(sandbox_->appServer().requestCount(), appRequests);
    EXPECT_EQ(home->title(), title);
    for (const auto& entry : testing::debugLogEntries()) {
        std::stringstream lines(entry);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), platform::kMaxLogLineBytes);
    }

    // The most the bound takes goes out: 113 characters of three bytes, escaped nine each.
    std::string longest;
    for (int i = 0; i < 113; ++i) longest += "群";
    ASSERT_EQ(application::CommonUtils::searchTextSizeInAddress(longest), 1017u);
    driver_.settle(3);
    picker->searchBar->setText("");
    ASSERT_TRUE(driver_.typeText(picker->searchBar->textField(), longest));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { return sandbox_->appServer().requestCount() == appRequests + 1; }));
    ASSERT_TRUE(waitFor([&] { return picker->connDic.empty(); }));
    EXPECT_EQ(picker->arraySearchResult.size(), 0u) << "nobody's name holds it";
    EXPECT_EQ(driver_.findByText(notice), nullptr);
}

// The search field shows its clear button (a grey circle at its right end) while it holds
// text, typed or left after a search, and none while empty; a tap where it is drawn empties the
// field, and the bar's delegate hears the text change to "".
TEST_F(ChatTabTest, TheSearchFieldShowsItsClearButtonWhileItHoldsTextAndATapOnItClearsIt) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto bar = list->searchBar();
    auto field = bar->textField();
    struct Heard : platform::ui::UISearchBarDelegate {
        std::vector<std::string> changes;
        void searchBarTextDidChange(platform::ui::UISearchBar&, const std::string& t) override {
            changes.push_back(t);
        }
    };
    // The clear button's grey disc in the right quarter of the field: its grey pixels that lie
    // on a grey run of 12 pixels or more both across and down (the placeholder's grey strokes
    // are thinner than that), and their middle.
    struct Drawn {
        int grey = 0;
        platform::ui::Point centre;
    };
    auto clearButton = [&] {
        driver_.layout();
        const double scale = 2;
        auto screen = platform::ui::UIViewRenderer::renderScreen(scale);
        const auto r = field->convertRectToView(field->bounds(), nullptr);
        const int x0 = static_cast<int>((r.maxX() - r.size.width / 4) * scale);
        const int x1 = static_cast<int>(r.maxX() * scale), y0 = static_cast<int>(r.minY() * scale),
                  y1 = static_cast<int>(r.maxY() * scale);
        auto grey = [&](int x, int y) {
            const auto p = screen->pixel(x, y);
            return std::abs(p.r - 178) <= 12 && std::abs(p.g - 178) <= 12 &&
                   std::abs(p.b - 178) <= 12;
        };
        auto run = [&](int x, int y, int dx, int dy) {
            int n = 1;
            for (int i = 1; grey(x + i * dx, y + i * dy) && n < 12; ++i) ++n;
            for (int i = 1; grey(x - i * dx, y - i * dy) && n < 12; ++i) ++n;
            return n;
        };
        Drawn d;
        double sx = 0, sy = 0;
        for (int y = y0 + 12; y < y1 - 12; ++y)
            for (int x = x0 + 12; x < x1 - 12; ++x) {
                if (!grey(x, y) || run(x, y, 1, 0) < 12 || run(x, y, 0, 1) < 12) continue;
                ++d.grey;
                sx += x;
                sy += y;
            }
        if (d.grey) d.centre = {sx / d.grey / scale, sy / d.grey / scale};
        return d;
    };
    ASSERT_TRUE(driver_.tap(field));
    driver_.settle(1);
    EXPECT_LT(clearButton().grey, 40) << "a clear button on an empty field";

    // Typed: the button shows; a tap on it empties the field, which stays edited.
    ASSERT_TRUE(driver_.typeText(field, "物流"));
    Drawn typed = clearButton();
    testing::ScreenShots::captureIfRequested("ChatTab_SearchClearButton");
    ASSERT_GT(typed.grey, 150);
    // The bar's own delegate is the list; a listener in its place hears the clear.
    auto heard = std::make_shared<Heard>();
    bar->setDelegate(heard);
    driver_.tapAt(typed.centre);
    EXPECT_EQ(bar->text(), "");
    EXPECT_EQ(heard->changes, std::vector<std::string>{""});
    EXPECT_TRUE(driver_.isTextVisible("请输入群名称或群成员搜索"));
    EXPECT_LT(clearButton().grey, 40);
    bar->setDelegate(list);

    // Left after a search, the text still offers the button, out of editing too.
    ASSERT_TRUE(driver_.typeText(field, "物流"));
    ASSERT_TRUE(driver_.pressReturn());
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult() && list->connDic.empty(); }));
    driver_.settle(1);
    ASSERT_FALSE(field->isEditing());
    Drawn searched = clearButton();
    ASSERT_GT(searched.grey, 150);
    driver_.tapAt(searched.centre);
    driver_.settle(1);
    EXPECT_EQ(bar->text(), "");
    EXPECT_LT(clearButton().grey, 40);
}

// The member searches, and goes to another tab before the answer comes (the switch drops the
// request); while there the list's refresh timer fires. Back on the chat tab, and again after
// 取消, each row draws its last message and its time: the rows built while the list was out of
// the container, and those of the refresh's answer, are built at the table's width from the
// chat cache.
TEST_F(ChatTabTest, ASearchLeftForAnotherTabAndItsCancelKeepEachRowsLastMessageDrawn) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    auto home = delegate_->homepageContainer();
    ASSERT_TRUE(readTheMemberGroupAndComeBack(list));
    const auto before = rowTexts(list);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(rowsMissingTheirLastMessage(list), std::vector<std::string>{});

    const auto tabs = home->tabBar()->tabItemList();
    struct Visit {
        std::size_t tab;
        const char* shownClass;
    };
    for (const Visit visit : {Visit{2, application::HomepageContainerViewController::kMe},
                              Visit{1, application::HomepageContainerViewController::kOALogin}}) {
        SCOPED_TRACE(visit.shownClass);
        auto field = list->searchBar()->textField();
        ASSERT_TRUE(driver_.tap(field));
        ASSERT_TRUE(driver_.typeText(field, "物流"));
        driver_.tapAt(keyboardKey("return"));
        ASSERT_FALSE(list->connDic.empty());
        ASSERT_TRUE(driver_.tap(tabs[visit.tab]));
        ASSERT_EQ(home->currentClass(), visit.shownClass);
        // Past the refresh timer's interval, with its request answered while away.
        driver_.settle(121);
        ASSERT_TRUE(waitFor([&] { return list->connDic.empty(); }));
        driver_.settle(1);

        ASSERT_TRUE(driver_.tap(tabs[0]));
        driver_.settle(1);
        EXPECT_EQ(rowTexts(list), before);
        EXPECT_EQ(rowsMissingTheirLastMessage(list), std::vector<std::string>{});

        ASSERT_TRUE(cancelTheSearch(list, 4));
        testing::ScreenShots::captureIfRequested("ChatTab_AfterAnotherTabAndCancel");
        EXPECT_EQ(list->searchBar()->text(), "");
        EXPECT_EQ(rowTexts(list), before);
        EXPECT_EQ(rowsMissingTheirLastMessage(list), std::vector<std::string>{});
        EXPECT_TRUE(driver_.isTextVisible("李娜:周三下午两点，地点另行通知。"));
    }
}

// A group another member makes with the member in it after the tab was shown is found by a
// search (the search runs on the server), and 取消 brings back the whole list with it.
TEST_F(ChatTabTest, AGroupMadeAfterTheTabWasShownIsFoundByASearch) {
    auto list = openChatTab();
    ASSERT_TRUE(list);
    platform::URLRequest create(
        sandbox_->chatGroupServer().url("/chatgroupService/CreateChatGroup"));
    create.setHTTPMethod("POST");
    create.setHTTPBody(
        platform::Value::dictionary(
            {{"common", sandbox_requests::signedInCommon(sandbox_->appServer().baseURL(), "lina")},
             {"special", platform::Value::dictionary({{"groupName", "新品推广小组"},
                                                      {"userIDList", "10002,10001,10003"}})}})
            .toJSON());
    ASSERT_EQ(platform::URLConnection::sendSynchronousRequest(create).response->statusCode(), 200);

    auto field = list->searchBar()->textField();
    ASSERT_TRUE(driver_.typeText(field, "推广"));
    driver_.tapAt(keyboardKey("return"));
    ASSERT_TRUE(waitFor([&] {
        return list->showsSearchResult() && list->groupCount() == 1 && list->connDic.empty();
    }));
    driver_.settle(1);
    EXPECT_TRUE(driver_.isTextVisible("新品推广小组"));

    ASSERT_TRUE(cancelTheSearch(list, 5));
    for (const char* name : {"新品推广小组", "华南物流公开群", "佩尔玛会员群", "东方贸易采购", "陈静"})
        EXPECT_TRUE(driver_.isTextVisible(name)) << name;
}

// The me tab's settings rows: their separator lines run from the row's left edge as wide as
// the row was made (300 points); the row's white goes on right of them.
TEST_F(ChatTabTest, TheMeTabsRowSeparatorsAreAsWideAsTheRowWasMade) {
    ASSERT_TRUE(openChatTab());
    auto home = delegate_->homepageContainer();
    driver_.tap(home->tabBar()->tabItemList()[2]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("MeTab_Rows");
    auto rows = driver_.findAll<application::OmtMoreCell>();
    ASSERT_EQ(rows.size(), 2u);
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    const double right = delegate_->window()->bounds().size.width;
    ASSERT_GT(right, 306);
    for (const auto& row : rows) {
        const auto r = row->convertRectToView(row->bounds(), nullptr);
        const int y = static_cast<int>(r.minY() + 47);
        for (double x : {2.0, 150.0, 298.0}) {
            const auto p = screen->pixel(static_cast<int>(r.minX() + x), y);
            EXPECT_NEAR(p.r, 0xc8, 3) << x;
            EXPECT_NEAR(p.g, 0xc7, 3) << x;
            EXPECT_NEAR(p.b, 0xcc, 3) << x;
        }
        const auto after = screen->pixel(static_cast<int>(r.minX() + 303), y);
        EXPECT_EQ(after.r, 255);
        EXPECT_EQ(after.g, 255);
        EXPECT_EQ(after.b, 255);
    }
}

// The office tab's login form: its picture reaches down to the tab bar, with no band of the
// view's grey between them.
TEST_F(ChatTabTest, TheOfficeFormsPictureReachesTheTabBar) {
    ASSERT_TRUE(openChatTab());
    auto home = delegate_->homepageContainer();
    driver_.tap(home->tabBar()->tabItemList()[1]);
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("OfficeTab_Form");
    auto form = home->oaViewController();
    ASSERT_TRUE(form);
    std::shared_ptr<platform::ui::UIImageView> picture;
    for (const auto& v : form->view()->subviews())
        if (auto image = std::dynamic_pointer_cast<platform::ui::UIImageView>(v)) {
            picture = image;
            break;
        }
    ASSERT_TRUE(picture);
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    auto drawn = platform::ui::UIViewRenderer::renderToImage(*picture, 1);
    ASSERT_TRUE(screen && drawn);
    const auto bar = home->tabBar()->convertRectToView(home->tabBar()->bounds(), nullptr);
    const auto p = picture->convertRectToView(picture->bounds(), nullptr);
    EXPECT_NEAR(p.maxY(), bar.minY(), 0.5);
    // Just above the bar the screen shows the picture's own bottom.
    for (double x : {20.0, bar.midX(), bar.maxX() - 20}) {
        const auto shown = screen->pixel(static_cast<int>(x), static_cast<int>(bar.minY()) - 8);
        const auto own = drawn->pixel(static_cast<int>(x - p.minX()), drawn->pixelHeight() - 8);
        EXPECT_NEAR(shown.r, own.r, 3) << x;
        EXPECT_NEAR(shown.g, own.g, 3) << x;
        EXPECT_NEAR(shown.b, own.b, 3) << x;
    }
}

}  // namespace
