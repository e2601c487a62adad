/*
 * Draws a table row of one or two choice buttons and carries out what a tap on them means. Item
 * type, tag type and sharing filter are fixed when the cell is created: the first decides the
 * buttons, the other two which selection rule applies. A draw call stores the shown records and
 * sets titles and marks; a tap looks up the stored record, flips its selected flag, clears the
 * choices that compete with it, saves the context and then tells the delegate. Record rows are not
 * repainted by the tap itself but by the delegate's reload, whereas favourite options, which have
 * no record, change their pictures on the spot.
 */
#include "Application/Project/Controller/Found/ItemPropertyCell.h"

#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Distance.h"
#include "DataStore/Entity/EntityObject.h"
#include "DataStore/Entity/Tag.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using datastore::EntityObject;
using platform::FetchRequest;
using tpvlib::TpvCoreDataUtils;

namespace {

constexpr const char* kUnselectedImage = "unselected.png";
constexpr const char* kTagSelectedImage = "selected.png";
constexpr const char* kRadioImage = "radioButton.png";

// Pairs the condition's text with a test on EntityObject. The wrapper does the cast, so an object
// of another kind fails the condition and the tests need no check of their own.
FetchRequest::Predicate predicate(std::string description,
                                  std::function<bool(const EntityObject&)> test) {
    return {std::move(description), [test = std::move(test)](const platform::ManagedObject& o) {
                auto* record = dynamic_cast<const EntityObject*>(&o);
                return record && test(*record);
            }};
}

// Collects the matching Tag records into a list of their own, so callers can change flags while
// walking it, even flags the condition depends on. A null context gives an empty list.
std::vector<std::shared_ptr<EntityObject>> tagsWhere(const ItemPropertyCell::Context& moc,
                                                     FetchRequest::Predicate condition) {
    std::vector<std::shared_ptr<EntityObject>> out;
    if (!moc) return out;
    for (auto& object :
         TpvCoreDataUtils::fetchObjectsFromMOC(moc, datastore::Tag::kEntityName, condition))
        if (auto record = std::dynamic_pointer_cast<EntityObject>(object))
            out.push_back(std::move(record));
    return out;
}

// Any non-zero number reads as selected, though flipSelected writes just 0 and 1.
bool recordSelected(const EntityObject& record) { return record.int32Attribute("selected") != 0; }

// Flips the record's selection, stored as a boolean number; answers the new state.
bool flipSelected(EntityObject& record) {
    const bool now = !recordSelected(record);
    record.setInt32Attribute("selected", now ? 1 : 0);
    return now;
}

void save(const std::shared_ptr<platform::ManagedObjectContext>& moc) {
    if (moc) TpvCoreDataUtils::saveMOCChange(moc);
}

}  // namespace

ItemPropertyCell::ItemPropertyCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : BaseUITableViewCell(style, std::move(reuseIdentifier)) {}

// The cell is set up here and not in the constructor because the buttons take a weak pointer to
// the cell, which needs a shared pointer to exist already.
std::shared_ptr<ItemPropertyCell> ItemPropertyCell::create(
    UITableViewCellStyle style, const std::string& reuseIdentifier,
    std::weak_ptr<ECEditorDelegate> editorDelegate, std::int32_t itemType, const Context& moc,
    std::int32_t tagType) {
    auto cell = std::make_shared<ItemPropertyCell>(style, reuseIdentifier);
    cell->MOC = moc;
    cell->tagType = tagType;
    cell->itemType = itemType;
    // Must come after the item type is set, which decides how many buttons are made and how wide
    // they are.
    cell->buildButtons();
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->delegate = std::move(editorDelegate);
    return cell;
}

std::shared_ptr<ItemPropertyCell> ItemPropertyCell::createWithSharingFilter(
    UITableViewCellStyle style, const std::string& reuseIdentifier,
    std::weak_ptr<ECEditorDelegate> editorDelegate, std::int32_t itemType, const Context& moc,
    std::int32_t sharingFilterType) {
    // The sharing filter can be set after creation because building the buttons doesn't read it;
    // it matters first when a button is tapped.
    auto cell =
        create(style, reuseIdentifier, std::move(editorDelegate), itemType, moc, kShareTags);
    cell->sharingFilterType = sharingFilterType;
    return cell;
}

// The context is held weakly, so this is null once it has gone, and callers have to allow for
// that.
ItemPropertyCell::Context ItemPropertyCell::context() const { return MOC.lock(); }

// ---- Layout ----

void ItemPropertyCell::buildButtons() {
    // The left button ends at 159 and the right one starts at 161, leaving a gap of 2 points for
    // the line drawn at 160 in drawRect. Other item types get no buttons, which is why the drawing
    // methods test for null.
    if (itemType == 2) {
        leftButton = initButton(Rect(0, 0, 159, 40), true);
        rightButton = initButton(Rect(161, 0, 160, 40), false);
    } else if (itemType == 1) {
        leftButton = initButton(Rect(0, 0, 320, 40), true);
    }
}

std::shared_ptr<UIButton> ItemPropertyCell::initButton(const Rect& frame, bool left) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    if (itemType == 2 || itemType == 1) {
        // The left inset pushes the picture to the right end: 159 - 130 leaves 29 points in a
        // half-width button, 320 - 289 leaves 31 in a full-width one. These numbers depend on the
        // frames in buildButtons.
        button->setImageEdgeInsets(EdgeInsets{0, itemType == 2 ? 130.0 : 289.0, 0, 0});
        // UIKit places the title after the image, so the negative left inset pulls the text back
        // to the left. The 30 points on the right keep long names from running under the picture.
        button->setTitleEdgeInsets(EdgeInsets{0, -20, 0, 30});
    }
    button->setBackgroundColor(UIColor::whiteColor());
    button->setTitleColor(UIColor::black(), UIControlStateNormal);
    button->titleLabel()->setFont(tpvlib::TpvCommonUtils::fontWithSize(15));
    button->titleLabel()->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    // The cell owns the button and the button keeps the handler, so a strong pointer here would
    // form a cycle and the cell would never be freed.
    std::weak_ptr<ItemPropertyCell> weak = sharedAs<ItemPropertyCell>();
    button->addTarget(
        weak,
        [weak, left](UIControl& control) {
            auto self = weak.lock();
            auto* tapped = dynamic_cast<UIButton*>(&control);
            if (!self || !tapped) return;
            if (left)
                self->selectLeftItem(*tapped);
            else
                self->selectRightItem(*tapped);
        },
        UIControlEventTouchUpInside);
    contentView()->addSubview(button);
    return button;
}

void ItemPropertyCell::drawRect(const Rect& rect) {
    UITableViewCell::drawRect(rect);
    UIUtils::draw1PxStroke(nullptr, Point(160, 0), Point(160, rect.size.height),
                           UIColor::fromRGB8(224, 224, 224), Size(0, 0), UIColor::clear());
}

// ---- Showing choices ----

void ItemPropertyCell::drawChoice(UIButton& button, const std::string& name, bool selected,
                                  bool highlight, const char* selectedImage) {
    // A recycled cell may have had this button hidden for a missing record, so it has to be shown
    // again.
    button.setHidden(false);
    button.setTitle(name, UIControlStateNormal);
    button.setTitleColor(highlight ? UIColor::fromRGB8(255, 0, 0) : UIColor::black(),
                         UIControlStateNormal);
    button.setImage(imageNamed(selected ? selectedImage : kUnselectedImage), UIControlStateNormal);
}

void ItemPropertyCell::drawTags(const Record& left, const Record& right,
                                const char* selectedImage) {
    const bool twoColumns = itemType == 2;
    // The records are kept weakly for the tap that may follow. Both are replaced on each draw, so
    // a recycled cell can't act on the tags of its previous row.
    leftTag = twoColumns ? left : nullptr;
    rightTag = twoColumns ? right : nullptr;
    auto show = [&](const std::shared_ptr<UIButton>& button, const Record& record) {
        if (!button) return;
        // A null record, such as the right half of an odd last row, hides the button so that it
        // can't be tapped.
        if (!record) {
            button->setHidden(true);
            return;
        }
        // Missing names read as empty text.
        const std::string name = twoColumns ? record->textAttribute("tagName").value_or("") : "";
        drawChoice(*button, name, twoColumns && recordSelected(*record),
                   twoColumns && record->int32Attribute("highlight") != 0, selectedImage);
    };
    show(leftButton, left);
    show(rightButton, right);
}

void ItemPropertyCell::drawTag(const Record& left, const Record& right) {
    drawTags(left, right, kTagSelectedImage);
}

void ItemPropertyCell::drawThing(const Record& left, const Record& right) {
    drawTags(left, right, kRadioImage);
}

void ItemPropertyCell::drawPlace(const Record& place) {
    // The place is stored for one-column rows alone. In other rows the lock below gives null and
    // the left button is hidden.
    leftPlace = itemType == 1 ? place : nullptr;
    if (!leftButton) return;
    // Locking once keeps the record alive while its name and flag are read.
    auto kept = leftPlace.lock();
    if (!kept) {
        leftButton->setHidden(true);
        return;
    }
    drawChoice(*leftButton, kept->textAttribute("tagName").value_or(""), recordSelected(*kept),
               false, kRadioImage);
}

void ItemPropertyCell::drawFavoriteFilterCell(std::int32_t option) {
    itemFavoriteCategory = option;
    // Option 1 marks the left button and 2 the right, the same numbers the tap handlers pass to
    // selectFavorite. Any other value leaves both unmarked.
    if (leftButton)
        drawChoice(*leftButton, tpvlib::TpvTextPool::textForKey("allTitle"), option == 1, false,
                   kRadioImage);
    if (rightButton)
        drawChoice(*rightButton, tpvlib::TpvTextPool::textForKey("favoritedTitle"), option == 2,
                   false, kRadioImage);
}

void ItemPropertyCell::drawLeftDistance(const std::shared_ptr<datastore::Distance>& left,
                                        const std::shared_ptr<datastore::Distance>& right) {
    // Distances are held by strong pointers, so the tap handlers test them for null instead of
    // locking them as they do with tags.
    leftDistance = left;
    rightDistance = right;
    auto show = [&](const std::shared_ptr<UIButton>& button,
                    const std::shared_ptr<datastore::Distance>& distance) {
        if (!button) return;
        if (!distance) {
            button->setHidden(true);
            return;
        }
        drawChoice(*button, distance->desc().value_or(""), distance->selected() != 0, false,
                   kRadioImage);
    };
    show(leftButton, left);
    show(rightButton, right);
}

// ---- Selecting ----

void ItemPropertyCell::selectLeftItem(UIButton&) {
    // Picks the rule from the tag type and, for share tags, the sharing filter. The records are
    // held weakly, so if one has gone since the last draw the tap does nothing.
    if (tagType == kShareTags) {
        if (sharingFilterType == kShareFilter) {
            if (auto tag = leftTag.lock()) selectShareTag(tag);
        } else if (sharingFilterType == kFavoriteFilter) {
            selectFavorite(1);
        } else if (sharingFilterType == kDistanceFilter) {
            if (leftDistance) selectDistance(leftDistance);
        }
    } else if (tagType == kTags) {
        if (auto tag = leftTag.lock()) selectTag(tag);
    } else if (tagType == kPlaces) {
        // Places share selectTag with ordinary tags; that method looks at the tag type again to
        // decide which delegate call to make.
        if (auto place = leftPlace.lock()) selectTag(place);
    }
}

// Mirrors selectLeftItem for the right half, so a new kind of choice has to be added to both.
void ItemPropertyCell::selectRightItem(UIButton&) {
    if (tagType == kShareTags) {
        if (sharingFilterType == kShareFilter) {
            if (auto tag = rightTag.lock()) selectShareTag(tag);
        } else if (sharingFilterType == kFavoriteFilter) {
            selectFavorite(2);
        } else if (sharingFilterType == kDistanceFilter) {
            if (rightDistance) selectDistance(rightDistance);
        }
    } else if (tagType == kTags) {
        if (auto tag = rightTag.lock()) selectTag(tag);
    } else if (tagType == kPlaces) {
        if (auto place = rightPlace.lock()) selectTag(place);
    }
}

// Selecting a tag clears another selected one of the same type; tapping a selected tag just
// switches it off, so none may remain. With tag type 200 and tag 4 selected, a tap on tag 7 sets 7
// to 1, finds 4 as selected with a different id, and sets it to 0.
void ItemPropertyCell::selectTag(const Record& tag) {
    if (!tag) return;
    if (flipSelected(*tag)) {
        // One selected tag per tag type: the other one goes.
        const std::int32_t type = tagType;
        const std::int64_t id = tag->int64Attribute("tagId");
        auto others = tagsWhere(
            context(),
            predicate("( (type == " + std::to_string(type) +
                          ") AND (selected == 1) AND (tagId != " + std::to_string(id) + "))",
                      [type, id](const EntityObject& t) {
                          return t.int32Attribute("type") == type && recordSelected(t) &&
                                 t.int64Attribute("tagId") != id;
                      }));
        // Clearing the first match is enough as long as no more than one other tag was selected
        // before the tap.
        if (!others.empty()) others.front()->setInt32Attribute("selected", 0);
    }
    // One save covers both flag changes. It comes before the delegate call because the list
    // fetches again in response.
    save(tag->context());
    auto editor = delegate.lock();
    if (!editor) return;
    if (tagType == kShareTags || tagType == kTags)
        editor->chooseTags();
    else if (tagType == kPlaces)
        editor->choosePlace();
}

// Several ordinary tags may be on together, but not alongside tag 0. With tag 3 on, a tap on 5
// leaves 3 and 5 on; a tap on 0 then clears both. If 3 is the sole selected tag and is tapped off,
// tag 0 comes on. Tapping tag 0 while it alone is on switches it off and straight back on.
void ItemPropertyCell::selectShareTag(const Record& tag) {
    if (!tag) return;
    // With the cell's context gone, the searches below find nothing, so the tapped tag is still
    // flipped and saved but no other tag changes.
    const auto moc = context();
    const bool nowSelected = flipSelected(*tag);
    // Both branches apply to a tag that has just been switched on; switching one off goes straight
    // to the check for an empty selection.
    if (nowSelected && tag->int64Attribute("tagId") == 0) {
        for (auto& other : tagsWhere(moc, predicate("(tagId != 0)", [](const EntityObject& t) {
                                         return t.int64Attribute("tagId") != 0;
                                     })))
            other->setInt32Attribute("selected", 0);
    } else if (nowSelected) {
        for (auto& all : tagsWhere(moc, predicate("(tagId == 0)", [](const EntityObject& t) {
                                       return t.int64Attribute("tagId") == 0;
                                   })))
            all->setInt32Attribute("selected", 0);
    }
    // At least one filter tag stays selected: the one that stands for all of them.
    if (tagsWhere(moc, predicate("(selected == 1)", recordSelected)).empty()) {
        for (auto& all : tagsWhere(moc, predicate("(tagId == 0)", [](const EntityObject& t) {
                                       return t.int64Attribute("tagId") == 0;
                                   })))
            all->setInt32Attribute("selected", 1);
    }
    save(tag->context());
    if (auto editor = delegate.lock()) editor->chooseTags();
}

// The other distances are cleared whether the tapped one went on or off, so at most one stays
// selected and a second tap leaves none. With 5 selected, a tap on 10 sets 10 to 1 and 5 to 0;
// another tap on 10 sets it to 0.
void ItemPropertyCell::selectDistance(const std::shared_ptr<datastore::Distance>& distance) {
    if (!distance) return;
    flipSelected(*distance);
    // The search and the save use the distance's own context, not the one given to the cell.
    // Without a context the flip still happens and the delegate is still told.
    const auto moc = distance->context();
    const std::optional<std::string> value = distance->valueString();
    if (moc) {
        for (auto& object : TpvCoreDataUtils::fetchObjectsFromMOC(
                 moc, datastore::Distance::kEntityName,
                 predicate("(valueString != " + value.value_or("") + ")",
                           [value](const EntityObject& d) {
                               // Distances are told apart by their value string, not by identity,
                               // so another record with the same value keeps its flag.
                               return d.textAttribute("valueString") != value;
                           })))
            if (auto other = std::dynamic_pointer_cast<EntityObject>(object))
                other->setInt32Attribute("selected", 0);
    }
    save(moc);
    if (auto editor = delegate.lock()) editor->chooseDistance();
}

// There is no record behind these options, so nothing is saved here: the cell swaps the pictures
// and passes the option to the delegate, which has to remember it.
void ItemPropertyCell::selectFavorite(std::int32_t option) {
    // An option other than 1 or 2 leaves the pictures as they are but is still passed on.
    if (option == 1 || option == 2) {
        if (leftButton)
            leftButton->setImage(imageNamed(option == 1 ? kRadioImage : kUnselectedImage),
                                 UIControlStateNormal);
        if (rightButton)
            rightButton->setImage(imageNamed(option == 2 ? kRadioImage : kUnselectedImage),
                                  UIControlStateNormal);
    }
    if (auto editor = delegate.lock()) editor->chooseFavoriteType(option);
}

}  // namespace application
