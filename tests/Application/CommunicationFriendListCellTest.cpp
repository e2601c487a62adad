// The plain friend row: an avatar square of a random colour tagged with its row, the name and
// the description beside it, and the avatar's tap handed to a delegate that takes it. Shown in
// a table of a pushed screen and touched through the screen, as a member would.
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/FriendListCell.h"
#include "platform/graphics/Font.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/ScreenShots.h"

using application::FriendListCell;
using platform::ui::NSIndexPath;
using platform::ui::UITableView;

namespace {

// A list of friends drawn with the plain row, each row told its index.
class FriendRows : public platform::ui::UIViewController,
                   public platform::ui::UITableViewDataSource,
                   public platform::ui::UITableViewDelegate {
  public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        // The table fills the view and takes this controller as both data source and delegate, so
        // rows, heights and cells all come from the overrides below. The table exists only from
        // here on, which is why `shownRow` can be used only after `push(list)`.
        table = UITableView::create(view()->bounds());
        table->setDataSource(sharedAs<FriendRows>());
        table->setDelegate(sharedAs<FriendRows>());
        view()->addSubview(table);
    }
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 3; }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&,
                                                           const NSIndexPath&) override {
        // An 80 point avatar with 10 points above and below it: 10 + 80 + 10 = 100.
        return 100;
    }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView&, const NSIndexPath& indexPath) override {
        // A new cell is built on each call rather than dequeued, so a cell keeps the row number it
        // was created with.
        auto cell = FriendListCell::create(platform::ui::UITableViewCellStyle::Default,
                                           "friend", indexPath.row);
        cell->nameLabel->setText(names[static_cast<std::size_t>(indexPath.row)]);
        cell->descLabel->setText("佩尔玛会员服务");
        // The delegate is copied when the cell is made. A test has to set `rowDelegate` before the
        // rows load; setting it later leaves existing cells as they are.
        cell->delegate = rowDelegate;
        rows.push_back(cell);
        return cell;
    }

    std::shared_ptr<UITableView> table;
    std::vector<std::string> names = {"李娜", "张伟", "刘洋"};
    // Weak, so the test must hold the listener itself for as long as it taps. Left empty, the rows
    // simply have no delegate.
    std::weak_ptr<application::FriendListCellDelegate> rowDelegate;
    std::vector<std::shared_ptr<FriendListCell>> rows;
};

// Records each tap reported to it, and answers `answersImageTapped` with the value fixed at
// construction, so one class plays both the willing and the unwilling delegate.
class CellListener : public application::FriendListCellDelegate {
  public:
    explicit CellListener(bool answers) : answers_(answers) {}
    bool answersImageTapped() const override { return answers_; }
    void friendListCell(FriendListCell& cell, std::int64_t index) override {
        taps.emplace_back(&cell, index);
    }
    std::vector<std::pair<FriendListCell*, std::int64_t>> taps;

  private:
    bool answers_;
};

class FriendListCellTest : public AppScreenTest {
  protected:
    // Gives null when the table has no cell for that row or the cell is of another class, so
    // callers assert the result before using it.
    std::shared_ptr<FriendListCell> shownRow(int row) {
        auto cell = list->table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        return std::dynamic_pointer_cast<FriendListCell>(cell);
    }
    std::shared_ptr<FriendRows> list = std::make_shared<FriendRows>();
};

TEST_F(FriendListCellTest, TheRowShowsAColouredAvatarTaggedWithItsRowAndTheTwoLabels) {
    push(list);
    auto second = shownRow(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->portImageView->frame(), platform::ui::Rect(10, 10, 80, 80));
    // The tag is 100 plus the row, so row 1 carries 101.
    EXPECT_EQ(second->portImageView->tag(), 101);
    const double width = second->frame().size.width;
    // The labels start at 100 and stop 10 short of the right edge, hence width - 110: a 320 wide
    // row gives 210, ending at 310. The name spans 10 to 40 vertically and the description follows
    // directly at 40.
    EXPECT_EQ(second->nameLabel->frame(), platform::ui::Rect(100, 10, width - 110, 30));
    EXPECT_EQ(second->descLabel->frame(), platform::ui::Rect(100, 40, width - 110, 25));
    EXPECT_EQ(second->nameLabel->font().pointSize(), 21);
    EXPECT_EQ(second->descLabel->font().pointSize(), 19);
    EXPECT_EQ(second->nameLabel->backgroundColor()->alpha(), 0);
    EXPECT_EQ(second->descLabel->backgroundColor()->alpha(), 0);

    // The avatar's colour is drawn: each component a whole number of 255ths below 255, opaque.
    testing::ScreenShots::captureIfRequested("FriendListCell_Rows");
    // Drawn at scale 1, so a point on screen is also a pixel index in the lookups below.
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    std::set<std::tuple<int, int, int>> colours;
    for (int row = 0; row < 3; ++row) {
        auto cell = shownRow(row);
        ASSERT_TRUE(cell);
        const auto c = cell->portImageView->backgroundColor().value_or(platform::ui::UIColor());
        EXPECT_EQ(c.alpha(), 1);
        for (double component : {c.red(), c.green(), c.blue()}) {
            const double steps = component * 255;
            // The tolerance only absorbs floating-point error: 37/255 passes, 37.5/255 does not.
            // Together with the next check it allows 0 to 254.
            EXPECT_NEAR(steps, std::round(steps), 1e-9);
            EXPECT_LT(steps, 254.5);
        }
        // A null target converts to window coordinates; the pixel is then read at the avatar's
        // centre, well away from its edges.
        const auto r = cell->portImageView->convertRectToView(cell->portImageView->bounds(), nullptr);
        const auto p = screen->pixel(static_cast<int>(r.midX()), static_cast<int>(r.midY()));
        // The drawn channel is a whole number, so a difference of one level from rounding is
        // accepted.
        EXPECT_NEAR(p.r, c.red() * 255, 1.5);
        EXPECT_NEAR(p.g, c.green() * 255, 1.5);
        EXPECT_NEAR(p.b, c.blue() * 255, 1.5);
        // The set drops repeats, so its size stays 1 only if all three rows were drawn alike.
        colours.emplace(p.r, p.g, p.b);
    }
    // Three random colours are not all one.
    EXPECT_GT(colours.size(), 1u);
}

TEST_F(FriendListCellTest, ATapOnTheAvatarTellsADelegateThatTakesItWhichRowsAvatarItWas) {
    auto listener = std::make_shared<CellListener>(true);
    list->rowDelegate = listener;
    push(list);
    auto third = shownRow(2);
    ASSERT_TRUE(third);
    ASSERT_TRUE(ui.tap(third->portImageView));
    // Asserted rather than expected, because the lines below index the first tap.
    ASSERT_EQ(listener->taps.size(), 1u);
    EXPECT_EQ(listener->taps[0].first, third.get());
    // The delegate receives the avatar's tag, 100 + 2, not the bare row number.
    EXPECT_EQ(listener->taps[0].second, 102);
    // The name is no avatar.
    ui.tap(third->nameLabel);
    EXPECT_EQ(listener->taps.size(), 1u);

    // A delegate that does not take the news hears nothing.
    auto deaf = std::make_shared<CellListener>(false);
    // The live cell's delegate is swapped in place, so the same avatar that reported before is now
    // tapped with a delegate answering false.
    third->delegate = deaf;
    ui.tap(third->portImageView);
    EXPECT_TRUE(deaf->taps.empty());
}

}  // namespace
