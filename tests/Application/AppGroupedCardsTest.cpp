// The app's grouped tables in the older face, read from what is drawn: each section is a card
// inset from the table's sides, and whatever a row holds (its lines, its accessory, its texts
// and pictures) lies on its card, never on the margins beside it, past its ends or outside its
// rounded corners, from the table's top to its end. Each screen is reached as the member reaches it on the sandbox.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppStartupFixture.h"
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Controller/Me/FeedQuestionViewController.h"
#include "Application/Project/Controller/Me/MoreViewController.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewRenderer.h"

using namespace platform::ui;

// Named, so that its helpers stay its own in a batch of test sources.
namespace grouped_cards_app {

class AppGroupedCardsTest : public AppStartupTest {
  protected:
    void TearDown() override {
        AppStartupTest::TearDown();
        platform::Device::setProfile(platform::Value());
    }

    // The sample member signed in on the system `version`, the chat tab showing.
    bool signInOn(const char* version) {
        application::CommunicationListViewController::registerAsChatTab();
        launchOnSystem(version);
        endSplash();
        logIn("demo", "demo123");
        return waitFor([&] { return homeIsShown(); });
    }

    std::shared_ptr<UIViewController> topScreen() const {
        return delegate_->homepageContainerNav()->topViewController();
    }

  public:
    // The member page as the member opens it: the chat tab's add button, a search for a member
    // in the picker, and the avatar of the member found.
    std::shared_ptr<UITableView> openMemberPage() {
        auto home = delegate_->homepageContainer();
        auto list = std::dynamic_pointer_cast<application::CommunicationListViewController>(
            home->currentVC());
        if (!list || !waitFor([&] { return !list->isFirstLoad(); })) return nullptr;
        tap(list->addGroupButton());
        driver_.settle(0.5);
        auto picker = std::dynamic_pointer_cast<application::CommunicatAddGroupViewController>(
            topScreen());
        if (!picker || !driver_.typeText(picker->searchBar->textField(), "张伟") ||
            !driver_.pressReturn())
            return nullptr;
        if (!waitFor([&] {
                driver_.layout();
                return picker->arraySearchResult.size() == 1;
            }))
            return nullptr;
        driver_.settle(0.5);
        auto row = std::dynamic_pointer_cast<application::AddGroupFriendListCell>(
            picker->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        if (!row) return nullptr;
        tap(row->portImageView);
        driver_.settle(0.5);
        auto page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
            topScreen());
        return page ? page->mainTable() : nullptr;
    }

    // The more screen of the home container.
    std::shared_ptr<UITableView> openMoreScreen() {
        auto home = delegate_->homepageContainer();
        home->selectPersonal();
        finishMotion();
        auto more = std::dynamic_pointer_cast<application::MoreViewController>(home->currentVC());
        return more ? more->moreTable : nullptr;
    }

    // The feedback form, from the more screen's row.
    std::shared_ptr<UITableView> openFeedbackForm() {
        auto more = openMoreScreen();
        if (!more || !driver_.selectRow(more, NSIndexPath{1, 1})) return nullptr;
        driver_.settle(1);
        auto form = std::dynamic_pointer_cast<application::FeedQuestionViewController>(topScreen());
        return form ? form->feedTable : nullptr;
    }

  protected:
    // Pictures the screen (2 pixels a point) from the table's top to its end, half a table's
    // height at a time, and at each stop compares it with the same screen drawn without the
    // table's rows: no pixel the rows change lies outside their cards. A card spans its row's
    // height and the table's width less the face's inset on either side. And the cards are
    // round at their section's ends: what a row holds (all but its background) lies on the
    // card as drawn, which the same screen drawn with the rows' backgrounds alone shows, so
    // nothing it holds reaches past a rounded corner.
    void expectRowsOnTheirCards(UITableView& table) {
        // From system 7 on a grouped row spans the table's width: its card is the row.
        const double inset = UIStyle::current().groupedCellInset();
        ASSERT_GE(inset, 0);
        const double scale = 2;
        const double end =
            std::max(0.0, table.contentSize().height - table.bounds().size.height);
        int stops = 0;
        for (double y = 0;; y = std::min(end, y + table.bounds().size.height / 2)) {
            SCOPED_TRACE("scrolled to " + std::to_string(y));
            table.setContentOffset(Point{0, y});
            driver_.layout();
            const auto cells = table.visibleCells();
            ASSERT_FALSE(cells.empty());
            std::vector<Rect> cards;
            for (const auto& path : table.indexPathsForVisibleRows()) {
                const Rect row = table.rectForRowAtIndexPath(path);
                cards.push_back(table.convertRectToView(
                    Rect(row.minX() + inset, row.minY(), row.size.width - 2 * inset,
                         row.size.height),
                    nullptr));
            }
            const auto shown = UIViewRenderer::renderScreen(scale);
            // The cards alone: each row's background (its own view, or the face's card), with
            // nothing the row holds over it.
            std::vector<std::shared_ptr<UIView>> held;
            for (const auto& cell : cells) {
                for (const auto& sub : cell->subviews()) {
                    if (sub == cell->backgroundView() || sub->isHidden()) continue;
                    held.push_back(sub);
                    sub->setHidden(true);
                }
            }
            const auto cardsAlone = UIViewRenderer::renderScreen(scale);
            for (const auto& sub : held) sub->setHidden(false);
            for (const auto& cell : cells) cell->setHidden(true);
            const auto bare = UIViewRenderer::renderScreen(scale);
            for (const auto& cell : cells) cell->setHidden(false);
            ASSERT_TRUE(shown && bare && cardsAlone);
            ASSERT_EQ(shown->pixelWidth(), bare->pixelWidth());
            ASSERT_EQ(cardsAlone->pixelWidth(), bare->pixelWidth());
            auto differ = [](const platform::graphics::Image& one,
                             const platform::graphics::Image& other, int px, int py) {
                const auto a = one.pixel(px, py), b = other.pixel(px, py);
                return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6;
            };
            // A pixel lies on a card when its square meets the card.
            auto onACard = [&](int px, int py) {
                const Rect square(px / scale, py / scale, 1 / scale, 1 / scale);
                for (const Rect& card : cards)
                    if (square.minX() < card.maxX() && square.maxX() > card.minX() &&
                        square.minY() < card.maxY() && square.maxY() > card.minY())
                        return true;
                return false;
            };
            int outside = 0;
            Rect spread;
            std::ostringstream where;
            for (int py = 0; py < shown->pixelHeight(); ++py) {
                for (int px = 0; px < shown->pixelWidth(); ++px) {
                    if (!differ(*shown, *bare, px, py) || onACard(px, py)) continue;
                    const Rect square(px / scale, py / scale, 1 / scale, 1 / scale);
                    spread = outside == 0 ? square : spread.unionWith(square);
                    if (++outside <= 6) where << " (" << px / scale << ", " << py / scale << ")";
                }
            }
            EXPECT_EQ(outside, 0) << "drawn off the cards at (points)" << where.str()
                                  << " within " << spread.minX() << "-" << spread.maxX()
                                  << " x " << spread.minY() << "-" << spread.maxY();
            // What the rows hold, against their cards as drawn: a pixel it changes shows some
            // of the card (the card's edge, smoothed, partly covers it).
            int offTheCorners = 0;
            Rect overhang;
            std::ostringstream corners;
            for (int py = 0; py < shown->pixelHeight(); ++py) {
                for (int px = 0; px < shown->pixelWidth(); ++px) {
                    if (!differ(*shown, *cardsAlone, px, py) || differ(*cardsAlone, *bare, px, py))
                        continue;
                    const Rect square(px / scale, py / scale, 1 / scale, 1 / scale);
                    overhang = offTheCorners == 0 ? square : overhang.unionWith(square);
                    if (++offTheCorners <= 6)
                        corners << " (" << px / scale << ", " << py / scale << ")";
                }
            }
            EXPECT_EQ(offTheCorners, 0)
                << "drawn off the cards' rounded shape at (points)" << corners.str() << " within "
                << overhang.minX() << "-" << overhang.maxX() << " x " << overhang.minY() << "-"
                << overhang.maxY();
            ++stops;
            if (y >= end) break;
        }
        EXPECT_GE(stops, 1);
    }
};

// Each grouped table of the app below 7, where its rows are cards: the member page (with its
// rows' own lines along their bottoms), the more screen (pictures, titles and disclosure
// indicators) and the feedback form (a text field's row and two value rows).
TEST_F(AppGroupedCardsTest, WhatARowHoldsLiesOnItsCardBelowSystem7) {
    struct Screen {
        const char* name;
        std::function<std::shared_ptr<UITableView>(AppGroupedCardsTest&)> open;
    };
    const Screen screens[] = {
        {"member page", [](AppGroupedCardsTest& t) { return t.openMemberPage(); }},
        {"more screen", [](AppGroupedCardsTest& t) { return t.openMoreScreen(); }},
        {"feedback form", [](AppGroupedCardsTest& t) { return t.openFeedbackForm(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(signInOn("6.1"));
        ASSERT_GT(UIStyle::current().groupedCellInset(), 0);  // the older face's cards
        auto table = screen.open(*this);
        ASSERT_NE(table, nullptr) << driver_.dumpTree();
        ASSERT_EQ(table->style(), UITableViewStyle::Grouped);
        finishMotion();
        expectRowsOnTheirCards(*table);
        delegate_->homepageContainerNav()->popToRootViewControllerAnimated(false);
        finishMotion();
    }
}

// From system 7 on the member page's rows span the table, each on its own picture, whose foot
// is round on the row that closes a group: the row's bottom line stays on it there too.
TEST_F(AppGroupedCardsTest, TheMemberPagesRowsLieOnTheirPicturesOnSystem7) {
    ASSERT_TRUE(signInOn("7.0"));
    auto table = openMemberPage();
    ASSERT_NE(table, nullptr) << driver_.dumpTree();
    ASSERT_EQ(table->style(), UITableViewStyle::Grouped);
    finishMotion();
    expectRowsOnTheirCards(*table);
}

}  // namespace grouped_cards_app
