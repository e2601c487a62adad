/*
 * Shows tags two to a row in a table and keeps that table in step with selection flags stored on
 * the tag records. The property type decides where the rows come from: the base class's fetched
 * list for composer tags, or a separate fetched results controller for filter tags. On load the
 * table is styled, the list fetched and the empty state checked; after that, row count, emptiness
 * and cells go through one chooser of the source, so they agree. The rows hold this controller as
 * their delegate. A tap changes the records in the shared object context first, and the call back
 * here then fetches and redraws.
 */
#include "Application/Project/Controller/Found/ItemPropertiesListViewController.h"

#include "Application/Project/Controller/Found/ItemPropertyCell.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/Distance.h"
#include "DataStore/Entity/EntityObject.h"
#include "DataStore/Entity/Tag.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/uikit/UITableView.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

using namespace platform::ui;
using datastore::EntityObject;
using tpvlib::TpvCoreDataUtils;

namespace {

// The identifiers are separate because a cell's sharing filter is fixed when it is created and
// decides what a tap does. With a shared identifier, a tag row could be handed a recycled distance
// cell.
constexpr const char* kTagCell = "TagCell";
constexpr const char* kPlaceCell = "PlaceCell";
constexpr const char* kTagCache = "TagCache";

// A null controller counts as an empty list, so a failed fetch or an unlisted property type gives
// zero rows without a check in the callers.
std::size_t objectCount(const TpvCoreDataUtils::Controller& controller) {
    return controller ? controller->fetchedObjects().size() : 0;
}

// Answers null past the end instead of failing. The last row of an odd list depends on this: with
// 5 tags, row 2 asks for objects 4 and 5, and object 5 comes back null, which hides the right
// button.
std::shared_ptr<EntityObject> objectAt(const TpvCoreDataUtils::Controller& controller,
                                       std::size_t index) {
    if (!controller) return nullptr;
    const auto objects = controller->fetchedObjects();
    return index < objects.size() ? std::dynamic_pointer_cast<EntityObject>(objects[index])
                                  : nullptr;
}

// The condition is given twice, as text and as a test on the object. Both must say the same thing,
// so change them together.
platform::FetchRequest::Predicate selectedTags() {
    return {"(selected == 1)", [](const platform::ManagedObject& o) {
                auto* tag = dynamic_cast<const EntityObject*>(&o);
                return tag && tag->int32Attribute("selected") != 0;
            }};
}

}  // namespace

ItemPropertiesListViewController::ItemPropertiesListViewController(
    Context moc, std::weak_ptr<const void>, std::function<void()>, std::int32_t propertyType,
    std::int32_t tagType)
    : BaseListViewController(std::move(moc), false, false), type(propertyType), tagType(tagType) {}

// A delegating constructor can't initialise members itself, so the flag is set in the body. It has
// to be in place before viewDidLoad, where the table's frame is adjusted from it.
ItemPropertiesListViewController::ItemPropertiesListViewController(
    Context moc, std::weak_ptr<const void> holder, std::function<void()> action,
    std::int32_t propertyType, bool moveDownUI, std::int32_t tagType)
    : ItemPropertiesListViewController(std::move(moc), std::move(holder), std::move(action),
                                       propertyType, tagType) {
    this->moveDownUI = moveDownUI;
}

ItemPropertiesListViewController::ItemPropertiesListViewController(
    Context moc, std::weak_ptr<const void> holder, std::function<void()> action,
    std::weak_ptr<ECEditorDelegate> parentEditorDelegate, std::int32_t propertyType,
    std::int64_t filterCountryId, std::int32_t tagType)
    : ItemPropertiesListViewController(std::move(moc), std::move(holder), std::move(action),
                                       propertyType, tagType) {
    lastSelectedCountryId = filterCountryId;
    this->parentEditorDelegate = std::move(parentEditorDelegate);
}

ItemPropertiesListViewController::~ItemPropertiesListViewController() {
    filterTagFetchedRC.reset();
    filterPlaceFetchedRC.reset();
    filterCountryFetchedRC.reset();
}

// The steps after the base call work on the table view. Filter tags fill their own controller, so
// the table has to be reloaded by hand, while composer tags go through the base class's refresh.
// The empty check comes last so that it judges the list after loading.
void ItemPropertiesListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    initTableViewProperties();
    if (type == kFilterTags) {
        loadFilterTags();
        loadFilterDistances();
        tableView->reloadData();
    } else if (type == kComposerTags) {
        refreshTable();
    }
    checkListWhetherEmpty();
}

bool ItemPropertiesListViewController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

void ItemPropertiesListViewController::initTableViewProperties() {
    tableView->setBackgroundColor(UIColor::whiteColor());
    auto line = UIView::create(Rect(0, 0, view()->frame().size.width, 0.5));
    line->setBackgroundColor(UIColor::fromRGB8(224, 224, 224));
    tableView->setTableFooterView(line);
    if (moveDownUI) {
        // The top moves down and the height shrinks by the same 44 points, so the bottom edge
        // stays put: y 0 with height 460 becomes y 44 with height 416, still ending at 460. Each
        // call shifts the frame again, so this must run once per table.
        Rect f = tableView->frame();
        f.origin.y += 44;
        f.size.height -= 44;
        tableView->setFrame(f);
    }
}

// Sets up the base class's fetch, which serves composer tags alone; filter tags are fetched in
// loadFilterTags. There is no predicate, so no ComposerTag is filtered out, and no section key,
// which fits the single section the table reports.
void ItemPropertiesListViewController::configureMOCFetchConditions() {
    if (type != kComposerTags) return;
    entityName = datastore::ComposerTag::kEntityName;
    descriptors = {{"order", true}};
    predicate.reset();
    sectionNameKeyPath.clear();
}

// Rebuilds the filter list from scratch, then repairs the selection if no tag is selected. It runs
// on load and again after each tap on a filter tag.
void ItemPropertiesListViewController::loadFilterTags() {
    platform::FetchedResultsController::deleteCache(std::string(kTagCache));
    filterTagFetchedRC.reset();
    filterTagFetchedRC = TpvCoreDataUtils::fetchObject(MOC, nullptr, datastore::Tag::kEntityName,
                                                       std::string(), {{"order", true}},
                                                       std::nullopt);
    if (filterTagFetchedRC) {
        platform::ManagedObjectContext::Error error;
        // A failed fetch is logged and the controller dropped. The table then shows no rows, since
        // a null controller counts as empty.
        if (!filterTagFetchedRC->performFetch(&error)) {
            TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
            filterTagFetchedRC.reset();
        }
    }
    // One filter tag is always selected: with none, the tag that stands for all of them.
    if (!TpvCoreDataUtils::objectInMOC(MOC, datastore::Tag::kEntityName, selectedTags())) {
        // If every flag is 0, tag 0 gets selected and saved here, before the caller reloads the
        // table, so the rows are drawn with the mark. If there is no tag 0, the selection stays
        // empty.
        auto all = std::dynamic_pointer_cast<EntityObject>(TpvCoreDataUtils::fetchObjectFromMOC(
            MOC, datastore::Tag::kEntityName, platform::FetchRequest::equals("tagId", 0)));
        if (all) {
            all->setInt32Attribute("selected", 1);
            TpvCoreDataUtils::saveMOCChange(MOC);
        }
    }
}

ItemPropertiesListViewController::Controller ItemPropertiesListViewController::listController()
    const {
    if (type == kComposerTags) return fetchedRC;
    if (type == kFilterTags) return filterTagFetchedRC;
    return nullptr;
}

bool ItemPropertiesListViewController::listIsEmpty() const {
    if (type != kComposerTags && type != kFilterTags) return true;
    return objectCount(listController()) == 0;
}

// ---- Told by the rows ----

void ItemPropertiesListViewController::chooseTags() {
    // The whole table is redrawn, not just the tapped row, because one tap can change tags in
    // other rows: selecting tag 0 clears the rest.
    if (type == kFilterTags) {
        loadFilterTags();
        tableView->reloadData();
    } else if (type == kComposerTags) {
        refreshTable();
    }
}

void ItemPropertiesListViewController::chooseDistance() {
    loadFilterDistances();
    tableView->reloadData();
}

// ---- Table ----

int ItemPropertiesListViewController::numberOfSectionsInTableView(UITableView&) {
    return type == kComposerTags || type == kFilterTags ? 1 : 0;
}

int ItemPropertiesListViewController::tableViewNumberOfRowsInSection(UITableView&, int section) {
    if (type == kFilterTags && section != 0) return 0;
    if (type != kComposerTags && type != kFilterTags) return 0;
    // Rounds up so that an odd tag gets a row of its own: 4 tags give 5 / 2 = 2 rows, 5 give 6 / 2
    // = 3, and an empty list gives 1 / 2 = 0.
    return static_cast<int>((objectCount(listController()) + 1) / 2);
}

std::shared_ptr<UITableViewCell> ItemPropertiesListViewController::tableViewCellForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    return drawTagCell(indexPath, listController());
}

std::shared_ptr<UITableViewCell> ItemPropertiesListViewController::drawTagCell(
    const NSIndexPath& path, const Controller& controller) {
    // The cast gives null when no recycled cell is available, and a new one is then made with item
    // type 2, the two-button layout. The cell takes the delegate as a weak pointer, so controller
    // and rows don't keep each other alive.
    auto cell = std::dynamic_pointer_cast<ItemPropertyCell>(
        tableView->dequeueReusableCellWithIdentifier(kTagCell));
    if (!cell)
        cell = ItemPropertyCell::createWithSharingFilter(
            UITableViewCellStyle::Default, kTagCell, sharedAs<ItemPropertiesListViewController>(),
            2, MOC, ItemPropertyCell::kShareFilter);
    // Row r shows objects 2r and 2r + 1, so row 3 shows objects 6 and 7. This must match the
    // rounding in the row count.
    const auto left = static_cast<std::size_t>(path.row) * 2;
    cell->drawTag(objectAt(controller, left), objectAt(controller, left + 1));
    return cell;
}

std::shared_ptr<UITableViewCell> ItemPropertiesListViewController::drawDistanceCell(
    const NSIndexPath& path, const Controller& controller) {
    auto cell = std::dynamic_pointer_cast<ItemPropertyCell>(
        tableView->dequeueReusableCellWithIdentifier(kPlaceCell));
    if (!cell)
        cell = ItemPropertyCell::createWithSharingFilter(
            UITableViewCellStyle::Default, kPlaceCell, sharedAs<ItemPropertiesListViewController>(),
            2, MOC, ItemPropertyCell::kDistanceFilter);
    const auto left = static_cast<std::size_t>(path.row) * 2;
    // An object that is missing or is not a Distance casts to null, and the cell hides that half
    // of the row.
    cell->drawLeftDistance(std::dynamic_pointer_cast<datastore::Distance>(objectAt(controller, left)),
                           std::dynamic_pointer_cast<datastore::Distance>(
                               objectAt(controller, left + 1)));
    return cell;
}

std::optional<double> ItemPropertiesListViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    // Equal to the height of the buttons the cell lays out; change the two together.
    return kRowHeight;
}

std::optional<double> ItemPropertiesListViewController::tableViewHeightForHeaderInSection(
    UITableView&, int) {
    return type == kFilterTags ? 18.0 : 0.0;
}

std::optional<double> ItemPropertiesListViewController::tableViewHeightForFooterInSection(
    UITableView&, int) {
    return 0.5;
}

std::shared_ptr<UIView> ItemPropertiesListViewController::tableViewViewForFooterInSection(
    UITableView& table, int) {
    // Composer tags use the thin line made in initTableViewProperties, whose 0.5 point height
    // matches the section footer height above.
    return type == kComposerTags ? table.tableFooterView() : nullptr;
}

std::optional<NSIndexPath> ItemPropertiesListViewController::tableViewWillSelectRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    // The row's two buttons do the work; the row itself is not selectable.
    return std::nullopt;
}

void ItemPropertiesListViewController::tableViewDidSelectRowAtIndexPath(UITableView&,
                                                                        const NSIndexPath&) {}

}  // namespace application
