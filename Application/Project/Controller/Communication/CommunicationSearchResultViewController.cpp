#include "Application/Project/Controller/Communication/CommunicationSearchResultViewController.h"

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/SearchResultCell.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Model/UserProfile.h"
#include "platform/uikit/UIApplication.h"

namespace application {

using namespace platform::ui;

CommunicationSearchResultViewController::CommunicationSearchResultViewController()
    : TpvRootViewController(nullptr) {}

void CommunicationSearchResultViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (auto profiles = UserDataManager::defaultManager()->userProfiles()) userList = *profiles;

    const Rect bounds = view()->bounds();
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    mainTable_ = UITableView::create(
        Rect(0, 0, bounds.size.width, bounds.size.height - statusBar - 44), UITableViewStyle::Plain);
    mainTable_->setBackgroundColor(UIColor::clear());
    mainTable_->setShowsVerticalScrollIndicator(false);
    mainTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    auto self = sharedAs<CommunicationSearchResultViewController>();
    mainTable_->setDataSource(self);
    mainTable_->setDelegate(self);
    view()->addSubview(mainTable_);
}

int CommunicationSearchResultViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(userList.size());
}

std::shared_ptr<UITableViewCell> CommunicationSearchResultViewController::
    tableViewCellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<SearchResultCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) cell = SearchResultCell::create(kReuseIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row < userList.size()) cell->updateCell(userList[row]);
    return cell;
}

void CommunicationSearchResultViewController::tableViewDidSelectRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= userList.size() || !userList[row]) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        MOC, nullptr, userList[row]->userID(),
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate>(), false);
    CommonMethod::pushViewController(page, true);
}

}  // namespace application
