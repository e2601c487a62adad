// The tag chooser and its row cell over a real object context, driven by taps: share tags with
// the tag that stands for all (exclusive, and selected again when nothing else is), composer
// tags that toggle freely, the filter list's first load, rows of two with an odd last row, the
// empty list of an unknown mode; and the row cell's other kinds: tags of one type, places,
// distances, the favourite filter, and what each draw shows.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Project/Controller/Found/ItemPropertiesListViewController.h"
#include "Application/Project/Controller/Found/ItemPropertyCell.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/Distance.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Tag.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using datastore::EntityObject;

namespace {

// Stands in for the editor behind a row cell. Each callback appends one word to told, so a test
// can check which callback ran, how many times and in what order. The favourite callback adds its
// number, so choosing type 2 is recorded as "favorite 2".
class EditorRecorder : public ECEditorDelegate {
  public:
    void chooseTags() override { told.push_back("tags"); }
    void choosePlace() override { told.push_back("place"); }
    void chooseDistance() override { told.push_back("distance"); }
    void chooseFavoriteType(std::int32_t type) override {
        told.push_back("favorite " + std::to_string(type));
    }
    std::vector<std::string> told;
};

// Fixture with two ways in. Tests of the whole list store tags, save, call open() and tap by
// title; tests of one row build a cell, host it with hostCell() and call its draw methods
// directly. Both work on the same object context, moc, so the stored selection can be read back
// after a tap.
class MediaTagChooserTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // The entity classes are registered here, before a test body inserts its first object by
        // entity name.
        datastore::EntityModel::registerEntities();
    }

    // Inserts a tag without saving it; a test that later checks hasChanges() must save first. An
    // omitted name becomes "t" plus the id, so id 5 can be tapped as "t5". An order of 0 means
    // "use the id", so order 0 can't be asked for with a nonzero id. T must match the entity name,
    // as in addTag<ComposerTag>("ComposerTag", ...).
    template <class T = datastore::Tag>
    std::shared_ptr<T> addTag(const char* entity, std::int64_t id, bool selected,
                              std::optional<std::string> name = std::nullopt, int order = 0,
                              int type = 0) {
        auto tag = moc->insert<T>(entity);
        tag->setTagId(id);
        tag->setTagName(name ? name : std::optional<std::string>("t" + std::to_string(id)));
        tag->setSelected(selected ? 1 : 0);
        tag->setOrder(order ? order : static_cast<int>(id));
        tag->setType(type);
        tag->setHighlight(0);
        return tag;
    }
    // Gives the ids of all selected objects of an entity, read from the context and not from the
    // screen. Attributes are read by name through EntityObject, so one helper serves both Tag and
    // ComposerTag. The entity needs the attributes selected and tagId.
    std::set<std::int64_t> selected(const char* entity) const {
        std::set<std::int64_t> ids;
        for (auto& o : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(moc, entity, std::nullopt)) {
            auto e = std::dynamic_pointer_cast<EntityObject>(o);
            if (e->int32Attribute("selected")) ids.insert(e->int64Attribute("tagId"));
        }
        return ids;
    }
    // Pushes a chooser in the given mode and lets the screen settle, so the first load has run
    // when this returns. Tags have to be stored before the call. The chooser is also kept in the
    // fixture, where row() finds it.
    std::shared_ptr<ItemPropertiesListViewController> open(std::int32_t mode) {
        chooser = std::make_shared<ItemPropertiesListViewController>(
            moc, std::weak_ptr<const void>(), nullptr, mode, false, 100);
        push(chooser);
        ui.settle(0.5);
        return chooser;
    }
    // Returns the cell at row r of section 0, or null when the table gives no cell there or one of
    // another class. Callers assert on the result before they use its buttons.
    std::shared_ptr<ItemPropertyCell> row(int r) const {
        return std::dynamic_pointer_cast<ItemPropertyCell>(
            chooser->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
    }
    // Returns the first button found with exactly this title, or null. Titles need to be unique on
    // screen for the answer to be meaningful, which the "t" plus id names ensure.
    std::shared_ptr<UIButton> buttonTitled(const std::string& title) const {
        for (auto& button : ui.findAll<UIButton>())
            if (button->currentTitle() == title) return button;
        return nullptr;
    }
    // A row cell hosted on screen by itself, as a list would show it.
    std::shared_ptr<ItemPropertyCell> hostCell(std::shared_ptr<ItemPropertyCell> cell) {
        // The cell gets the width of 320 and height of 40 that the button frame checks rely on,
        // and layout runs before the test draws or taps.
        cell->setFrame(Rect(0, 100, 320, 40));
        home->view()->addSubview(cell);
        ui.layout();
        return cell;
    }

    std::shared_ptr<ItemPropertiesListViewController> chooser;
    std::shared_ptr<EditorRecorder> recorder = std::make_shared<EditorRecorder>();
};

// One tap on a list of the tags 0, 5 and 7: the ids selected before, the id tapped, and the ids
// that must be selected afterwards. Id 0 is the tag that stands for all.
struct ShareCase {
    const char* name;
    std::set<std::int64_t> before;
    std::int64_t tapped;
    std::set<std::int64_t> after;
};

TEST_F(MediaTagChooserTest, TheAllTagExcludesTheOthersAndComesBackWhenNothingIsLeft) {
    const ShareCase cases[] = {
        {"another tag unselects all", {0}, 5, {5}},
        {"a second tag joins the first", {5}, 7, {5, 7}},
        {"the last tag unselected selects all", {5}, 5, {0}},
        {"all unselects every other tag", {5, 7}, 0, {0}},
        {"all unselected alone stays selected", {0}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three tags are stored for each case, with those in before marked as selected. The
        // order is id + 1, giving 1, 6 and 8, because addTag() treats an order of 0 as not given.
        for (std::int64_t id : {0, 5, 7})
            addTag("Tag", id, c.before.count(id) != 0, std::nullopt, static_cast<int>(id) + 1);
        // Saved before the list opens, so the hasChanges() check after the tap shows that the
        // chooser stored its own changes.
        moc->save();
        open(ItemPropertiesListViewController::kFilterTags);
        ASSERT_TRUE(ui.tapText("t" + std::to_string(c.tapped)));
        // For example, with {5} selected, tapping t5 leaves nothing, so 0 is selected again and
        // the result is {0}. With {5, 7}, tapping t0 clears both and also gives {0}.
        EXPECT_EQ(selected("Tag"), c.after);
        EXPECT_FALSE(moc->hasChanges());
        // The list was fetched again and shows the new marks.
        for (std::int64_t id : {0, 5, 7}) {
            auto button = buttonTitled("t" + std::to_string(id));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->imageForState(UIControlStateNormal),
                      imageNamed(c.after.count(id) ? "selected.png" : "unselected.png"))
                << id;
        }
        // The cases share one context, so each cleans up after itself. The chooser leaves the
        // screen and the fixture lets go of it before its tags are deleted; leftover tags would
        // add duplicate titles to the next case.
        nav->popToRootViewControllerAnimated(false);
        chooser.reset();
        tpvlib::TpvCoreDataUtils::doDelete(moc, "Tag");
    }
}

// Opening the list is enough to change the data here: with tags 3 and 0 both unselected, the load
// selects 0 and saves it without a tap. Two tags fill one row of two.
TEST_F(MediaTagChooserTest, TheFilterListSelectsAllWhenItLoadsWithNothingSelected) {
    addTag("Tag", 3, false);
    addTag("Tag", 0, false);
    moc->save();
    open(ItemPropertiesListViewController::kFilterTags);
    EXPECT_EQ(selected("Tag"), (std::set<std::int64_t>{0}));
    EXPECT_FALSE(moc->hasChanges());
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(0), 1);
    EXPECT_EQ(chooser->tableViewHeightForHeaderInSection(*chooser->tableView, 0), 18.0);
    EXPECT_FALSE(chooser->shouldAutorotateToInterfaceOrientation(
        UIInterfaceOrientation::LandscapeLeft));
}

// The fallback needs a tag with id 0. With just 3 and 4 stored there is nothing to fall back on,
// so the selection stays empty and both tags are still listed.
TEST_F(MediaTagChooserTest, WithoutTheAllTagNothingIsSelectedAndTheListStillLoads) {
    addTag("Tag", 3, false);
    addTag("Tag", 4, false);
    moc->save();
    open(ItemPropertiesListViewController::kFilterTags);
    EXPECT_TRUE(selected("Tag").empty());
    EXPECT_TRUE(ui.isTextVisible("t3"));
    EXPECT_TRUE(ui.isTextVisible("t4"));
    EXPECT_FALSE(ui.find<EmptyMessageView>());
}

// Rows hold two tags, so seven need four rows: t1 and t2 in row 0, up to t7 alone in row 3. The
// odd row keeps its right button but hides it.
TEST_F(MediaTagChooserTest, SevenComposerTagsMakeFourRowsTheLastWithoutItsRightButton) {
    for (int i = 1; i <= 7; ++i) addTag<datastore::ComposerTag>("ComposerTag", i, false);
    moc->save();
    open(ItemPropertiesListViewController::kComposerTags);
    EXPECT_EQ(chooser->tableView->numberOfSections(), 1);
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(0), 4);
    EXPECT_EQ(chooser->tableView->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height,
              40);
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->leftButton->currentTitle(), "t1");
    EXPECT_EQ(first->rightButton->currentTitle(), "t2");
    auto last = row(3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->leftButton->currentTitle(), "t7");
    EXPECT_FALSE(last->leftButton->isHidden());
    EXPECT_TRUE(last->rightButton->isHidden());
    EXPECT_EQ(chooser->tableViewHeightForHeaderInSection(*chooser->tableView, 0), 0.0);
    EXPECT_EQ(chooser->tableViewHeightForFooterInSection(*chooser->tableView, 0), 0.5);
}

// Composer tags may be selected together and may all be unselected. The taps on t1, t3 and t1
// again give {1}, {1, 3} and {3}. Filter tags 0 and 9 are stored as well, to show that these taps
// leave the filter selection at {0}.
TEST_F(MediaTagChooserTest, ComposerTagsToggleFreelyWhileTheAllRuleKeepsToTheFilterTags) {
    addTag("Tag", 0, true);
    addTag("Tag", 9, false);
    for (int i = 1; i <= 3; ++i) addTag<datastore::ComposerTag>("ComposerTag", i, false);
    moc->save();
    open(ItemPropertiesListViewController::kComposerTags);
    ASSERT_TRUE(ui.tapText("t1"));
    ASSERT_TRUE(ui.tapText("t3"));
    EXPECT_EQ(selected("ComposerTag"), (std::set<std::int64_t>{1, 3}));
    ASSERT_TRUE(ui.tapText("t1"));
    EXPECT_EQ(selected("ComposerTag"), (std::set<std::int64_t>{3}));
    // Each tap took the all tag away and, with no filter tag left, gave it back.
    EXPECT_EQ(selected("Tag"), (std::set<std::int64_t>{0}));
    EXPECT_FALSE(moc->hasChanges());
}

TEST_F(MediaTagChooserTest, AnUnknownModeShowsTheEmptyListMessage) {
    addTag("Tag", 0, true);
    moc->save();
    // Mode 2 makes the table report no sections at all, even though a tag is stored, and that
    // state brings up the empty message.
    open(2);
    EXPECT_EQ(chooser->tableView->numberOfSections(), 0);
    EXPECT_TRUE(chooser->listIsEmpty());
    EXPECT_TRUE(ui.find<EmptyMessageView>());
    EXPECT_FALSE(ui.isTextVisible("t0"));
    EXPECT_FALSE(chooser->shouldAutorotateToInterfaceOrientation(
        UIInterfaceOrientation::PortraitUpsideDown));
}

TEST_F(MediaTagChooserTest, ATwoColumnRowShowsNamesFlagsAndHidesAMissingChoice) {
    auto cell = hostCell(ItemPropertyCell::createWithSharingFilter(
        UITableViewCellStyle::Default, "TagCell", recorder, 2, moc, 0));
    // In a two-column row 320 wide, the left button ends at 159 and the right one starts at 161,
    // which leaves a gap of 2 between them.
    EXPECT_EQ(cell->leftButton->frame(), Rect(0, 0, 159, 40));
    EXPECT_EQ(cell->rightButton->frame(), Rect(161, 0, 160, 40));
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);

    // Inserted directly because addTag() would fill in a name. The tag is also selected and
    // highlighted, so one draw covers the empty title, the red text and the selected mark.
    auto unnamed = moc->insert<datastore::Tag>("Tag");
    unnamed->setTagId(4);
    unnamed->setSelected(1);
    unnamed->setHighlight(1);
    auto plain = addTag("Tag", 5, false, std::string("Steel"));
    cell->drawTag(unnamed, plain);
    // A tag without a name reads as empty text.
    EXPECT_EQ(cell->leftButton->currentTitle(), "");
    EXPECT_EQ(cell->leftButton->titleColorForState(UIControlStateNormal),
              std::optional<UIColor>(UIColor::fromRGB8(255, 0, 0)));
    EXPECT_EQ(cell->leftButton->imageForState(UIControlStateNormal), imageNamed("selected.png"));
    EXPECT_EQ(cell->rightButton->currentTitle(), "Steel");
    EXPECT_EQ(cell->rightButton->titleColorForState(UIControlStateNormal),
              std::optional<UIColor>(UIColor::black()));
    EXPECT_EQ(cell->rightButton->imageForState(UIControlStateNormal), imageNamed("unselected.png"));

    // drawThing() takes the same pair as drawTag(), but a null second tag hides the right button,
    // and a selected one gets the radio button image where drawTag() uses selected.png.
    cell->drawThing(plain, nullptr);
    EXPECT_EQ(cell->leftButton->currentTitle(), "Steel");
    EXPECT_TRUE(cell->rightButton->isHidden());
    plain->setSelected(1);
    cell->drawThing(plain, nullptr);
    EXPECT_EQ(cell->leftButton->imageForState(UIControlStateNormal), imageNamed("radioButton.png"));

    // A place belongs to a one-column row: here it hides the choice.
    cell->drawPlace(plain);
    EXPECT_TRUE(cell->leftButton->isHidden());
}

TEST_F(MediaTagChooserTest, AOneColumnRowShowsTagsBlankAndPlacesWithTheirMark) {
    auto cell = hostCell(ItemPropertyCell::create(UITableViewCellStyle::Default, "PlaceCell",
                                                  recorder, 1, moc, ItemPropertyCell::kPlaces));
    // With one column the left button takes the full width of 320 and no right button is created,
    // so rightButton is null here and not merely hidden.
    EXPECT_EQ(cell->leftButton->frame(), Rect(0, 0, 320, 40));
    EXPECT_FALSE(cell->rightButton);
    auto here = addTag("Tag", 21, true, std::string("Harbour"), 1, ItemPropertyCell::kPlaces);
    auto there = addTag("Tag", 22, false, std::string("Airport"), 2, ItemPropertyCell::kPlaces);
    // The tag is selected and named, yet a one-column row draws it through drawTag() with an empty
    // title and the unselected mark. Places need drawPlace() to show their name.
    cell->drawTag(here, nullptr);
    EXPECT_FALSE(cell->leftButton->isHidden());
    EXPECT_EQ(cell->leftButton->currentTitle(), "");
    EXPECT_EQ(cell->leftButton->imageForState(UIControlStateNormal), imageNamed("unselected.png"));

    cell->drawPlace(there);
    EXPECT_EQ(cell->leftButton->currentTitle(), "Airport");
    // Tag 21 was stored as selected with the same type as 22. The tap selects 22 and clears 21,
    // although 21 is no longer the tag drawn in the cell.
    ASSERT_TRUE(ui.tap(cell->leftButton));
    // One place per type: the other one went.
    EXPECT_EQ(selected("Tag"), (std::set<std::int64_t>{22}));
    EXPECT_EQ(recorder->told, (std::vector<std::string>{"place"}));
}

// Selection is exclusive within a type: tags 1 and 2 share type 200, tag 3 has type 300. Tapping 2
// turns {1, 3} into {2, 3}. Tapping it again gives {3}, so a type may end up with nothing
// selected, unlike the share tags, which fall back to the tag for all.
TEST_F(MediaTagChooserTest, TagsOfOneTypeHoldOneSelectionAndLeaveOtherTypesAlone) {
    auto cell = hostCell(ItemPropertyCell::create(UITableViewCellStyle::Default, "TagCell",
                                                  recorder, 2, moc, ItemPropertyCell::kTags));
    auto a = addTag("Tag", 1, true, std::nullopt, 1, 200);
    auto b = addTag("Tag", 2, false, std::nullopt, 2, 200);
    addTag("Tag", 3, true, std::nullopt, 3, 300);
    moc->save();
    cell->drawTag(a, b);
    ASSERT_TRUE(ui.tap(cell->rightButton));
    EXPECT_EQ(selected("Tag"), (std::set<std::int64_t>{2, 3}));
    ASSERT_TRUE(ui.tap(cell->rightButton));
    EXPECT_EQ(selected("Tag"), (std::set<std::int64_t>{3}));
    EXPECT_EQ(recorder->told, (std::vector<std::string>{"tags", "tags"}));
    EXPECT_FALSE(moc->hasChanges());
}

TEST_F(MediaTagChooserTest, DistancesHoldOneSelectionAtMost) {
    auto cell = hostCell(ItemPropertyCell::createWithSharingFilter(
        UITableViewCellStyle::Default, "PlaceCell", recorder, 2, moc,
        ItemPropertyCell::kDistanceFilter));
    auto makeDistance = [&](const char* value, const char* desc, bool on) {
        auto d = moc->insert<datastore::Distance>("Distance");
        d->setValueString(std::string(value));
        d->setDesc(std::string(desc));
        d->setSelected(on ? 1 : 0);
        return d;
    };
    auto near = makeDistance("1", "1 km", true);
    auto far = makeDistance("5", "5 km", false);
    // This distance is selected but never drawn in the cell. That it is cleared by the tap shows
    // that the cell unselects stored distances beyond the two it displays.
    auto farther = makeDistance("9", "9 km", true);
    moc->save();
    cell->drawLeftDistance(near, far);
    EXPECT_EQ(cell->rightButton->currentTitle(), "5 km");
    ASSERT_TRUE(ui.tap(cell->rightButton));
    // The first tap leaves just far selected; the second tap on the same button unselects it, so
    // having no distance selected is allowed.
    EXPECT_EQ(std::make_tuple(near->selected(), far->selected(), farther->selected()),
              std::make_tuple(0, 1, 0));
    ASSERT_TRUE(ui.tap(cell->rightButton));
    EXPECT_EQ(std::make_tuple(near->selected(), far->selected(), farther->selected()),
              std::make_tuple(0, 0, 0));
    EXPECT_EQ(recorder->told, (std::vector<std::string>{"distance", "distance"}));
}

TEST_F(MediaTagChooserTest, TheFavouriteFilterMarksItsOptionAndAnUnknownKindDoesNothing) {
    auto cell = hostCell(ItemPropertyCell::createWithSharingFilter(
        UITableViewCellStyle::Default, "FavCell", recorder, 2, moc,
        ItemPropertyCell::kFavoriteFilter));
    cell->drawFavoriteFilterCell(1);
    EXPECT_EQ(cell->itemFavoriteCategory, 1);
    EXPECT_EQ(cell->leftButton->currentTitle(), tpvlib::TpvTextPool::textForKey("allTitle"));
    EXPECT_EQ(cell->rightButton->currentTitle(), tpvlib::TpvTextPool::textForKey("favoritedTitle"));
    EXPECT_EQ(cell->leftButton->imageForState(UIControlStateNormal), imageNamed("radioButton.png"));
    ASSERT_TRUE(ui.tap(cell->rightButton));
    EXPECT_EQ(cell->leftButton->imageForState(UIControlStateNormal), imageNamed("unselected.png"));
    EXPECT_EQ(cell->rightButton->imageForState(UIControlStateNormal), imageNamed("radioButton.png"));
    // The tap moves the radio mark to the right button and reports type 2, but
    // itemFavoriteCategory keeps the 1 it was drawn with. Code that needs the new choice has to
    // take it from the callback.
    EXPECT_EQ(cell->itemFavoriteCategory, 1);
    EXPECT_EQ(recorder->told, (std::vector<std::string>{"favorite 2"}));

    // Kind 400 is one the cell doesn't act on: the tap reaches the button, but the tag stays
    // unselected and no callback runs. The recorder is shared with the first cell, so its count
    // stays at the one entry made above.
    auto odd = hostCell(ItemPropertyCell::create(UITableViewCellStyle::Default, "Odd", recorder,
                                                 2, moc, 400));
    auto tag = addTag("Tag", 8, false);
    moc->save();
    odd->drawTag(tag, nullptr);
    ASSERT_TRUE(ui.tap(odd->leftButton));
    EXPECT_EQ(tag->selected(), 0);
    EXPECT_EQ(recorder->told.size(), 1u);
}

}  // namespace
