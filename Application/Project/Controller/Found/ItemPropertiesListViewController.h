#pragma once
// ItemPropertiesListViewController: the tag chooser, a list of tags two to a row, each a toggle
// button (ItemPropertyCell). The choice lives in the records' own `selected` flags: nothing is
// handed back, and the screen that opened the chooser reads the selected records when it needs
// them. Property type 0 lists the composer tags (`ComposerTag`, by `order`); 1 lists the filter
// tags (`Tag`, by `order`) and makes sure one of them is selected when it loads (tag 0, the
// tag that stands for all); any other type shows the empty-list message. A tap on a tag goes
// through the row, which applies the selection rules and tells the chooser (chooseTags), which
// fetches again and redraws. Portrait only. Main thread only; create with std::make_shared.

#include <cstdint>
#include <functional>
#include <memory>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"

namespace application {

class ItemPropertiesListViewController : public BaseListViewController, public ECEditorDelegate {
  public:
    static constexpr std::int32_t kComposerTags = 0;
    static constexpr std::int32_t kFilterTags = 1;
    static constexpr double kRowHeight = 40;

    // initWithMOC:holder:backToHomeAction:propertyType:tagType: (the holder and its action are
    // accepted and not used).
    ItemPropertiesListViewController(Context moc, std::weak_ptr<const void> holder,
                                     std::function<void()> backToHomeAction,
                                     std::int32_t propertyType, std::int32_t tagType);
    // initWithMOC:holder:backToHomeAction:propertyType:moveDownUI:tagType:
    ItemPropertiesListViewController(Context moc, std::weak_ptr<const void> holder,
                                     std::function<void()> backToHomeAction,
                                     std::int32_t propertyType, bool moveDownUI,
                                     std::int32_t tagType);
    // initWithMOC:holder:backToHomeAction:parentEditorDelegate:propertyType:filterCountryId:
    // tagType:
    ItemPropertiesListViewController(Context moc, std::weak_ptr<const void> holder,
                                     std::function<void()> backToHomeAction,
                                     std::weak_ptr<ECEditorDelegate> parentEditorDelegate,
                                     std::int32_t propertyType, std::int64_t filterCountryId,
                                     std::int32_t tagType);
    ~ItemPropertiesListViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;
    void configureMOCFetchConditions() override;
    bool listIsEmpty() const override;

    void initTableViewProperties();
    void loadFilterTags();
    // Distances are not listed yet: a hook without content.
    void loadFilterDistances() {}

    // ECEditorDelegate, told by the rows after a tap.
    void chooseTags() override;
    void chooseDistance() override;

    int numberOfSectionsInTableView(platform::ui::UITableView& table) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView& table, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView& table,
                                                            int section) override;
    std::optional<double> tableViewHeightForFooterInSection(platform::ui::UITableView& table,
                                                            int section) override;
    std::shared_ptr<platform::ui::UIView> tableViewViewForFooterInSection(
        platform::ui::UITableView& table, int section) override;
    std::optional<platform::ui::NSIndexPath> tableViewWillSelectRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::UITableView& table,
                                          const platform::ui::NSIndexPath& indexPath) override;

    // The row of two tags (objects 2r and 2r + 1 of the list) and the row of two distances.
    std::shared_ptr<platform::ui::UITableViewCell> drawTagCell(const platform::ui::NSIndexPath& path,
                                                               const Controller& controller);
    std::shared_ptr<platform::ui::UITableViewCell> drawDistanceCell(
        const platform::ui::NSIndexPath& path, const Controller& controller);

    std::int32_t type = 0;
    Controller filterTagFetchedRC;
    Controller filterPlaceFetchedRC;
    Controller filterCountryFetchedRC;
    // Section headers and a picker for place and distance lists; the chooser makes none of them.
    std::shared_ptr<platform::ui::UIView> placeHeaderView;
    std::shared_ptr<platform::ui::UIView> tagHeaderView;
    std::shared_ptr<platform::ui::UIView> favoriteHeaderView;
    std::shared_ptr<platform::ui::UIView> pickerView;
    std::int64_t lastSelectedCountryId = 0;
    bool moveDownUI = false;
    std::int32_t tagType = 0;
    std::weak_ptr<ECEditorDelegate> parentEditorDelegate;

  private:
    // The list the rows are drawn from in the current mode (null in other modes).
    Controller listController() const;
};

}  // namespace application
