#pragma once
// ItemPropertyCell: one row of a filter or property list. It offers one choice across the row
// (item type 1) or two side by side (item type 2), each a tag-like record (`Tag`, or any record
// with `tagId`, `tagName`, `selected` and `highlight`), a `Distance` or a fixed favourite
// option, shown as a button with the choice's name and a check or radio picture.
//
// A tap toggles the choice in the object context and applies the rule of its kind, then tells
// the list through its editor delegate, which reloads:
//   tag type 100, sharing filter 0 (share tags): tag 0 stands for all tags and excludes the
//       others; when no Tag is left selected, tag 0 is selected again; delegate chooseTags;
//   tag type 100, sharing filter 1 (favourite filter): option 1 or 2; chooseFavoriteType;
//   tag type 100, sharing filter 2 (distances): one distance at most; chooseDistance;
//   tag type 200 (tags): one selected Tag per tag type; chooseTags;
//   tag type 300 (places): the same rule on places; choosePlace.
// Any other combination makes a tap do nothing. The share-tag rules act on every Tag of the
// context, whatever record was tapped; the tapped record itself is only flipped.
//
// The cell keeps only what it shows: tag records are not owned (they belong to the context);
// distances are held until the next draw. Rows are 40 points high. Main thread only; create
// with create().

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseUITableViewCell.h"

namespace datastore {
class Distance;
class EntityObject;
}  // namespace datastore
namespace platform::ui {
class UIButton;
}

namespace application {

class ECEditorDelegate;

class ItemPropertyCell : public BaseUITableViewCell {
  public:
    static constexpr std::int32_t kShareTags = 100;
    static constexpr std::int32_t kTags = 200;
    static constexpr std::int32_t kPlaces = 300;
    static constexpr std::int32_t kShareFilter = 0;
    static constexpr std::int32_t kFavoriteFilter = 1;
    static constexpr std::int32_t kDistanceFilter = 2;

    using Record = std::shared_ptr<datastore::EntityObject>;
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    ItemPropertyCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier);

    // initWithStyle:reuseIdentifier:editorDelegate:itemType:MOC:tagType:
    static std::shared_ptr<ItemPropertyCell> create(platform::ui::UITableViewCellStyle style,
                                                    const std::string& reuseIdentifier,
                                                    std::weak_ptr<ECEditorDelegate> editorDelegate,
                                                    std::int32_t itemType, const Context& moc,
                                                    std::int32_t tagType);
    // initWithStyle:reuseIdentifier:editorDelegate:itemType:MOC:sharingFilterType: (tag type
    // 100).
    static std::shared_ptr<ItemPropertyCell> createWithSharingFilter(
        platform::ui::UITableViewCellStyle style, const std::string& reuseIdentifier,
        std::weak_ptr<ECEditorDelegate> editorDelegate, std::int32_t itemType, const Context& moc,
        std::int32_t sharingFilterType);

    // Two tag choices; the right one may be null. "selected.png" marks a selected tag.
    void drawTag(const Record& left, const Record& right);
    // The same with "radioButton.png" as the mark.
    void drawThing(const Record& left, const Record& right);
    // One place choice across a one-column row.
    void drawPlace(const Record& place);
    // The two favourite options, option (1 all, 2 favourited) marked.
    void drawFavoriteFilterCell(std::int32_t option);
    void drawLeftDistance(const std::shared_ptr<datastore::Distance>& left,
                          const std::shared_ptr<datastore::Distance>& right);

    // The buttons' actions.
    void selectLeftItem(platform::ui::UIButton& button);
    void selectRightItem(platform::ui::UIButton& button);
    void selectTag(const Record& tag);
    void selectShareTag(const Record& tag);
    void selectDistance(const std::shared_ptr<datastore::Distance>& distance);
    void selectFavorite(std::int32_t option);

    void drawRect(const platform::ui::Rect& rect) override;

    std::shared_ptr<platform::ui::UIButton> leftButton;
    std::shared_ptr<platform::ui::UIButton> rightButton;
    std::int32_t itemType = 0;
    std::int32_t tagType = 0;
    std::int32_t sharingFilterType = 0;
    std::int32_t itemFavoriteCategory = 0;
    std::weak_ptr<datastore::EntityObject> leftTag;
    std::weak_ptr<datastore::EntityObject> rightTag;
    std::weak_ptr<datastore::EntityObject> leftPlace;
    std::weak_ptr<datastore::EntityObject> rightPlace;
    std::shared_ptr<datastore::Distance> leftDistance;
    std::shared_ptr<datastore::Distance> rightDistance;
    std::weak_ptr<ECEditorDelegate> delegate;

  private:
    void buildButtons();
    std::shared_ptr<platform::ui::UIButton> initButton(const platform::ui::Rect& frame,
                                                       bool left);
    void drawTags(const Record& left, const Record& right, const char* selectedImage);
    void drawChoice(platform::ui::UIButton& button, const std::string& name, bool selected,
                    bool highlight, const char* selectedImage);
    Context context() const;
};

}  // namespace application
