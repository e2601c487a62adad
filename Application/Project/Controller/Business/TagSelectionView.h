#pragma once
// The tag picker of a supply/demand post: a dimmed layer (TagSelectionView) over the owner's
// view holding a white box (TagLitView) with two tags a row (BizTagButton) and a cancel and a
// confirm button. A tap flips the tag's `selected` in the store at once and marks it `changed`;
// cancel flips every changed tag back, so the tags end as they were when the picker opened;
// confirm keeps the choice and tells the owner. Either closes the picker with a short fade.
// Main thread only; create with create().

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/RootView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"

namespace datastore {
class Tag;
}
namespace platform {
class ManagedObjectContext;
}

namespace application {

using TagList = std::vector<std::shared_ptr<datastore::Tag>>;

class BizTagButton : public platform::ui::UIButton {
  public:
    static std::shared_ptr<BizTagButton> buttonWithType(platform::ui::UIButtonType type);
    // A null tag is ignored; otherwise the button holds it and shows its name.
    void setBizTag(const std::shared_ptr<datastore::Tag>& tag);
    const std::shared_ptr<datastore::Tag>& bizTag() const { return bizTag_; }

  private:
    std::shared_ptr<datastore::Tag> bizTag_;
};

class TagSelectionView;

class TagLitView : public platform::ui::UIView {
  public:
    static constexpr double kWidth = 230;
    static constexpr double kRowHeight = 44;
    static constexpr double kMaxTableHeight = 270;
    static constexpr double kBarHeight = 50;

    // initWithMOC:tags:parentView:closeAction:confirmSelection:
    static std::shared_ptr<TagLitView> create(std::shared_ptr<platform::ManagedObjectContext> moc,
                                              TagList tags,
                                              const std::shared_ptr<TagSelectionView>& parent);

    void cancelSelection();
    void confirmSelection();
    void doClose();
    // rowCount = half the tags, plus one for an odd count.
    void calcRowCount();
    void arrangeViews();

    std::shared_ptr<platform::ManagedObjectContext> MOC;
    std::int32_t rowCount = 0;
    std::shared_ptr<platform::ui::UITableView> tableView;
    std::shared_ptr<platform::ui::UIButton> cancelButton;
    std::shared_ptr<platform::ui::UIButton> confirmButton;
    TagList tags;
    std::weak_ptr<TagSelectionView> parentView;

  private:
    void addButtons(double top);
};

class TagSelectionView : public RootView,
                         public platform::ui::UITableViewDataSource,
                         public platform::ui::UITableViewDelegate {
  public:
    static constexpr double kFadeDuration = 0.2;

    explicit TagSelectionView(const platform::ui::Rect& frame);
    // initWithFrame:tags:MOC:tagSelector:confirmAction: — the owner's confirm action is called
    // while the owner is alive.
    static std::shared_ptr<TagSelectionView> create(
        const platform::ui::Rect& frame, TagList tags,
        std::shared_ptr<platform::ManagedObjectContext> moc, std::weak_ptr<const void> tagSelector,
        std::function<void()> confirmAction);

    static std::int32_t rowCountFor(std::size_t tagCount);

    void selectTag(BizTagButton& button);
    void confirmSelection();
    void close();
    // rowCount = half the tags, plus one for an odd count.
    void calcRowCount();
    // Puts the box with the tag table and its cancel and confirm buttons on the layer.
    void arrangeTagList();

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override {
        return rowCount;
    }
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;

    std::int32_t rowCount = 0;
    std::shared_ptr<platform::ManagedObjectContext> MOC;
    std::weak_ptr<const void> tagSelector;
    std::function<void()> confirmAction;
    TagList tags;
    std::shared_ptr<TagLitView> box;

  private:
    void addButtonsInCell(platform::ui::UITableViewCell& cell);
    // The button holds the tag, shown and enabled, ticked when the tag is selected.
    void enableButton(BizTagButton& button, const std::shared_ptr<datastore::Tag>& tag);
    // A place with no tag: the button is hidden and disabled.
    void disableButton(BizTagButton& button);
};

}  // namespace application
