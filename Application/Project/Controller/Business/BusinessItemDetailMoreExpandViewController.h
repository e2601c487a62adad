#pragma once
// BusinessItemDetailMoreExpandViewController: the sub-entries of one project section, one
// row each under the section's title; a tapped entry opens its own sub-entries or its
// document page, so the project's tree can be walked to any depth. No context, no pull.

#include <memory>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseListViewController.h"
#include "platform/foundation/Value.h"

namespace application {

class BusinessItemDetailMoreExpandViewController : public BaseListViewController {
  public:
    BusinessItemDetailMoreExpandViewController();

    // dataArray = the node's "list1", the title its "param3".
    void updateInfo(const platform::Value& node);
    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override;

    std::vector<platform::Value> dataArray;
};

}  // namespace application
