/*
 * Lists the children of one node as rows of 60 points and lets each row handle its own tap.
 * updateInfo copies the children into dataArray before the page is pushed, and the table methods
 * read only that array. No request is made here: the whole subtree already sits inside the node.
 */
#include "Application/Project/Controller/Business/BusinessItemDetailMoreExpandViewController.h"

#include "Application/Project/Controller/Business/BusinessItemDetailCells.h"
#include "platform/uikit/UITableView.h"

namespace application {

using namespace platform::ui;

BusinessItemDetailMoreExpandViewController::BusinessItemDetailMoreExpandViewController()
    : BaseListViewController(nullptr, false, false) {}

// Does not reload the table, so it belongs before viewDidLoad, which does. Old entries are dropped
// first; a "list1" that is not an array leaves the list empty, and a "param3" that is not a string
// leaves the title empty.
void BusinessItemDetailMoreExpandViewController::updateInfo(const platform::Value& node) {
    dataArray.clear();
    const platform::Value& children = node["list1"];
    if (children.isArray())
        for (std::size_t i = 0; i < children.size(); ++i) dataArray.push_back(children[i]);
    const platform::Value& title = node["param3"];
    setTitle(title.isString() ? title.stringValue() : std::string());
}

void BusinessItemDetailMoreExpandViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    // The table comes from the base class, so it is checked before use.
    if (!tableView) return;
    view()->bringSubviewToFront(tableView);
    tableView->reloadData();
    tableView->setBackgroundColor(UIColor::clear());
    tableView->setAlpha(1);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
}

int BusinessItemDetailMoreExpandViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(dataArray.size());
}

std::optional<double> BusinessItemDetailMoreExpandViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    return BusinessItemDetailMoreViewCell::kSubEntryHeight;
}

std::shared_ptr<UITableViewCell>
BusinessItemDetailMoreExpandViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // Each table has its own reuse queue, so the type 1 rows of the detail screen, which share
    // this identifier, do not turn up here.
    auto cell = std::dynamic_pointer_cast<BusinessItemDetailMoreViewCell>(
        table.dequeueReusableCellWithIdentifier(BusinessItemDetailMoreViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<BusinessItemDetailMoreViewCell>(
            UITableViewCellStyle::Default, BusinessItemDetailMoreViewCell::kReuseIdentifier, 2);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row < dataArray.size()) cell->updateInfo(dataArray[row]);
    return cell;
}

}  // namespace application
