// The supply/demand tag picker over a real object context: rows of two tags, the hidden right
// button of an odd last row, the table's height limit; taps saved at once, undone by cancel and
// kept by confirm (which tells the owner); the picker fading away after either.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Business/TagSelectionView.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Tag.h"
#include "platform/uikit/UIButton.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;

namespace {

// Opens the tag picker over tags held in a real object context and drives it by taps. `makeTags`
// fills the context, `open` puts a picker on the home view, and `selectedIds` reads the outcome
// from the tag objects themselves. The `confirmed` counter records the calls to the owner, whose
// lifetime the `owner` pointer stands for. A picker leaves its superview after a fade, so tests
// let time pass before checking that it is gone.
class AppTagSelectionTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
    }
    // The numbers in `selected` are positions from 0, while ids and names count from 1: {1}
    // selects "tag2", whose id is 2.
    TagList makeTags(int n, const std::vector<int>& selected = {}) {
        TagList tags;
        for (int i = 0; i < n; ++i) {
            auto tag = moc->insert<datastore::Tag>("Tag");
            tag->setTagId(i + 1);
            tag->setTagName("tag" + std::to_string(i + 1));
            tag->setSelected(0);
            tag->setChanged(0);
            tags.push_back(tag);
        }
        for (int i : selected) tags[i]->setSelected(1);
        return tags;
    }
    std::shared_ptr<TagSelectionView> open(const TagList& tags) {
        picker = TagSelectionView::create(Rect(0, 0, 320, 416), tags, moc, owner,
                                          [this] { ++confirmed; });
        home->view()->addSubview(picker);
        ui.layout();
        return picker;
    }
    std::vector<int> selectedIds(const TagList& tags) const {
        std::vector<int> ids;
        for (const auto& tag : tags)
            if (tag->selected() != 0) ids.push_back(static_cast<int>(tag->tagId()));
        return ids;
    }

    // Its value is not used; what matters is whether it is still alive. The fixture holds it so
    // that a test can end the owner's life by resetting it.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int confirmed = 0;
    std::shared_ptr<TagSelectionView> picker;
};

TEST_F(AppTagSelectionTest, SevenTagsMakeFourRowsWithTheLastRightButtonHidden) {
    auto tags = makeTags(7);
    open(tags);
    EXPECT_EQ(picker->rowCount, 4);
    // Seven tags at two a row need four rows of 44 points, and the button strip adds 50, giving
    // 226. The box sits at the middle of the 320 by 416 picker.
    EXPECT_EQ(picker->box->frame().size, Size(230, 4 * 44 + 50));
    EXPECT_EQ(picker->box->center(), Point(160, 208));
    EXPECT_TRUE(ui.findByText("tag7"));
    auto lastRow =
        picker->box->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0));
    ASSERT_TRUE(lastRow);
    auto right = std::dynamic_pointer_cast<BizTagButton>(lastRow->contentView()->viewWithTag(101));
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->isHidden());
    EXPECT_FALSE(right->isEnabled());
    EXPECT_EQ(picker->box->cancelButton->frame().origin.x, 7.5);
    EXPECT_EQ(picker->box->confirmButton->frame().origin.x, 122.5);
}

TEST_F(AppTagSelectionTest, TheTableStopsAt270PointsAndNoTagsLeaveTheButtons) {
    // Thirteen tags need seven rows, or 308 points, so the limit of 270 applies. With no tags the
    // strip of 50 points remains and confirm still works.
    open(makeTags(13));
    EXPECT_EQ(picker->box->tableView->frame().size.height, 270);
    picker->removeFromSuperview();
    open({});
    EXPECT_EQ(picker->box->frame().size.height, 50);
    ui.tap(picker->box->confirmButton);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(AppTagSelectionTest, CancelUndoesTheTapsAndConfirmKeepsThem) {
    auto tags = makeTags(4, {1});
    open(tags);
    // "tag1" goes on and off again, "tag3" goes on, and "tag2", selected at the start, goes off,
    // leaving id 3. The context has no unsaved changes, so cancel cannot rely on a rollback; it
    // must bring back id 2 from what the tags themselves record.
    ui.tapText("tag1");
    ui.tapText("tag1");
    ui.tapText("tag3");
    ui.tapText("tag2");
    EXPECT_EQ(selectedIds(tags), std::vector<int>{3});
    EXPECT_FALSE(moc->hasChanges());
    ui.tap(picker->box->cancelButton);
    EXPECT_EQ(selectedIds(tags), std::vector<int>{2});
    for (const auto& tag : tags) EXPECT_EQ(tag->changed(), 0);
    EXPECT_EQ(confirmed, 0);
    ui.settle(0.5);
    EXPECT_FALSE(picker->superview());

    // The second picker starts from the restored selection, so confirming "tag4" gives ids 2 and
    // 4. The change marks must be 0 again, or a later cancel would undo taps already confirmed.
    open(tags);
    ui.tapText("tag4");
    ui.tap(picker->box->confirmButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(selectedIds(tags), (std::vector<int>{2, 4}));
    for (const auto& tag : tags) EXPECT_EQ(tag->changed(), 0);
    ui.settle(0.5);
    EXPECT_FALSE(picker->superview());
}

TEST_F(AppTagSelectionTest, AnOwnerThatIsGoneIsNotCalled) {
    auto tags = makeTags(2);
    open(tags);
    // Drops the fixture's reference while the picker is open. The picker must not keep the owner
    // alive itself, or the confirm would still be reported.
    owner.reset();
    ui.tapText("tag2");
    // The tap reached the button: the confirm ran (the tag is kept, the picker fades away),
    // without a word to the owner that is gone.
    EXPECT_EQ(ui.tap(picker->box->confirmButton), picker->box->confirmButton);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(selectedIds(tags), std::vector<int>{2});
    ui.settle(0.5);
    EXPECT_FALSE(picker->superview());
}

}  // namespace
