/*
 * Shows a chat group's members as a grid of tiles above a table of group properties and a join or
 * quit button, and sends the requests these controls ask for. When the page appears it loads the
 * member list, and the reply lays out the grid and the block below it, with lastY as the running
 * height. Replies arrive in connectDone(), which picks a handler by content type. Flags set before
 * a request, such as isDeleteGroup_ and userListChanged_, tell the reply's handler what the
 * request was for. The group record dataModal may be null or be replaced by a newer stored one, so
 * it is checked before use.
 */
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListViewController.h"

#include <algorithm>
#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/ToggleView.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/ChatGroupLookup.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationGroupHeaderViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserProfile.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using datastore::ChatGroupDataModal;
using platform::Value;
using platform::graphics::Font;
using platform::ui::Rect;
using platform::ui::UIColor;
using platform::ui::UIView;

namespace {

UIColor pageBackground() { return UIColor::fromRGB8(225, 229, 231); }

// "%@" placeholders filled in order.
std::string fill(std::string format, const std::vector<std::string>& values) {
    // The search resumes behind the inserted value, so a "%@" inside a value is not taken for a
    // placeholder: "%@ and %@" with "a%@" and "b" gives "a%@ and b". Surplus values are ignored,
    // and placeholders without a value stay in the text.
    std::size_t from = 0;
    for (const std::string& v : values) {
        const std::size_t at = format.find("%@", from);
        if (at == std::string::npos) break;
        format.replace(at, 2, v);
        from = at + v.size();
    }
    return format;
}

void banner(const std::string& text) {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(text, 1, true);
}

}  // namespace


std::shared_ptr<CommunicatGroupMemberListViewController>
CommunicatGroupMemberListViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&, const GroupPtr& dataModal,
    std::weak_ptr<CommunicatGroupMemberListViewControllerDelegate> delegate) {
    auto page = std::make_shared<CommunicatGroupMemberListViewController>(std::move(moc), dataModal);
    // The delegate is held weakly: the page does not keep it alive, and it has to be locked and
    // tested before each call.
    page->delegate = std::move(delegate);
    return page;
}

CommunicatGroupMemberListViewController::CommunicatGroupMemberListViewController(
    Context moc, const GroupPtr& record)
    : TpvRootViewController(std::move(moc)), dataModal(record) {
    // The id is kept apart from the record, so stored lookups and the delete request do not depend
    // on dataModal being set. It is 0 when the page is made without a record.
    groupId_ = record ? record->groupId() : 0;
}

CommunicatGroupMemberListViewController::~CommunicatGroupMemberListViewController() {
    // The notification handler captures a raw this, so no registration may outlive the page.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::int32_t CommunicatGroupMemberListViewController::ownUserId() const {
    return static_cast<std::int32_t>(Value(AppManager::instance().userId().value_or("")).intValue());
}

// ---- Lifecycle ----

void CommunicatGroupMemberListViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(tpvlib::TpvTextPool::textForKey("communicatMemberList"));
    // Must be set before initScrollView(), which takes this margin off both sides of the page.
    marginX = 11;
    lastY = 0;
    changed_ = false;
    userListChanged_ = false;
    // The table, the rows and the scroll view must all exist before the first member list arrives,
    // because handleMemberList() puts the table into a new block, sizes it by the row count and
    // adds the block to the scroll view.
    initTableView();
    initData();
    initScrollView();
    view()->setBackgroundColor(pageBackground());
}

void CommunicatGroupMemberListViewController::viewWillAppear(bool animated) {
    // submited_ blocks a second switch update while one is pending. It is cleared here and when an
    // update is answered with 200.
    submited_ = false;
    TpvRootViewController::viewWillAppear(animated);
    // Cells read their values from the record again on reload, so a text edited on a pushed page
    // shows up on return.
    if (propertyTableView_) propertyTableView_->reloadData();
    loadGetGroupUserList();
    // Paired with the removal in viewWillDisappear(), so that repeated appearances do not pile up
    // registrations.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, iChatInstance::kDeleteGroupFromOrlanNotification, nullptr,
        [this](const platform::Notification&) { deleteSuccessfulGroupFromOrlan(); });
}

void CommunicatGroupMemberListViewController::viewWillDisappear(bool animated) {
    TpvRootViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(
        this, iChatInstance::kDeleteGroupFromOrlanNotification);
}

// ---- Layout ----

void CommunicatGroupMemberListViewController::initTableView() {
    // The empty frame is provisional: initTableView(parent, startY) sets the real one from the
    // number of rows.
    propertyTableView_ = platform::ui::UITableView::create(Rect(), platform::ui::UITableViewStyle::Plain);
    propertyTableView_->setDelegate(sharedAs<CommunicatGroupMemberListViewController>());
    propertyTableView_->setDataSource(sharedAs<CommunicatGroupMemberListViewController>());
    propertyTableView_->setBackgroundColor(UIColor::clear());
    propertyTableView_->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    propertyTableView_->setShowsVerticalScrollIndicator(false);
    propertyTableView_->setShowsHorizontalScrollIndicator(false);
    propertyTableView_->setPagingEnabled(false);
    // The table is made tall enough for its rows and sits inside itemBaseScrollView, which does
    // the scrolling for the whole page.
    propertyTableView_->setScrollEnabled(false);
}

void CommunicatGroupMemberListViewController::initData() {
    propertyArray_.clear();
    propertyStaticArray_.clear();
    std::weak_ptr<const void> target = sharedAs<CommunicatGroupMemberListViewController>();
    std::weak_ptr<CommunicatGroupMemberListViewController> weak =
        sharedAs<CommunicatGroupMemberListViewController>();
    // Makes a tappable row of type "1" from a title, a value and the member function that a tap
    // runs.
    auto row = [&](const char* title, std::optional<std::string> value,
                   void (CommunicatGroupMemberListViewController::*action)()) {
        GroupPropertyRow r;
        r.contentTitle = title;
        r.contentType = "1";
        r.contentTarget = target;
        // The page owns the rows, so a strong pointer in the action would form a cycle and keep
        // the page alive. With the weak one, a tap after the page is gone does nothing.
        r.contentSEL = [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
        r.contentVale = std::move(value);
        return r;
    };
    const bool inGroup = dataModal && dataModal->isInGroup();
    // The name and icon rows are for members of the group only. A member gets 3 rows in the first
    // section, a non-member 1; the second section has 3 either way.
    if (inGroup) {
        propertyArray_.push_back(row("群组名称", dataModal->groupName(),
                                     &CommunicatGroupMemberListViewController::groupNameClicked));
        // This row shows no text, which is why the cell code passes over its title when it
        // refreshes values.
        propertyArray_.push_back(row("群组图标", std::nullopt,
                                     &CommunicatGroupMemberListViewController::groupIconClicked));
    }
    propertyArray_.push_back(row("群组简介", dataModal ? dataModal->groupDescription() : std::nullopt,
                                 &CommunicatGroupMemberListViewController::groupBriefClicked));
    propertyStaticArray_.push_back(row("电话", dataModal ? dataModal->groupPhone() : std::nullopt,
                                       &CommunicatGroupMemberListViewController::phoneClicked));
    propertyStaticArray_.push_back(row("邮箱", dataModal ? dataModal->groupEmail() : std::nullopt,
                                       &CommunicatGroupMemberListViewController::emailClicked));
    propertyStaticArray_.push_back(row("网址", dataModal ? dataModal->groupWebsite() : std::nullopt,
                                       &CommunicatGroupMemberListViewController::websiteClicked));
}

std::shared_ptr<platform::ui::UIScrollView> CommunicatGroupMemberListViewController::initScrollView(
    const Rect& frame, platform::ui::Size contentSize) {
    auto scroll = std::make_shared<platform::ui::UIScrollView>(frame);
    scroll->setPagingEnabled(true);
    scroll->setAlwaysBounceVertical(false);
    scroll->setBackgroundColor(pageBackground());
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    // A content size with a zero side is not applied; the caller then has to set the size later.
    if (contentSize.width != 0 && contentSize.height != 0) scroll->setContentSize(contentSize);
    view()->addSubview(scroll);
    return scroll;
}

void CommunicatGroupMemberListViewController::initScrollView() {
    const double W = screenSize.width, H = screenSize.height;
    const double t = topInfoScrollView ? topInfoScrollView->frame().size.height : 0;
    // The content size is left open here, because it depends on heights that handleMemberList()
    // knows only after layout. With W = 320, H = 480, t = 0 and a margin of 11 the frame is 298
    // wide and 416 high.
    auto scroll = initScrollView(Rect(marginX, t, W - 2 * marginX, H - 20 - 44 - t), {});
    // The helper switches paging on, which would make this page snap from screen to screen, so it
    // is switched off again.
    scroll->setPagingEnabled(false);
    scroll->setBackgroundColor(UIColor::clear());
    itemBaseScrollView = scroll;
}

std::shared_ptr<UIView> CommunicatGroupMemberListViewController::initMemberList(
    const ProfileList& members, std::size_t count) {
    // Without members there is no grid and lastY stays unchanged, so the block below moves up into
    // its place. Callers must test for null.
    if (members.empty() || count == 0) return nullptr;
    const double W = screenSize.width;
    // The gap between columns: with W = 320 and a margin of 11 it is (320 - 22 - 24 - 240) / 3 =
    // 11.3, cut to 11.
    const int g = static_cast<int>((W - 2 * marginX - 24 - 240) / 3.0);
    auto grid = std::make_shared<UIView>();
    grid->setBackgroundColor(UIColor::fromHex("B4B8BB"));
    grid->layer().setCornerRadius(5);
    grid->setClipsToBounds(true);
    grid->layer().setBorderWidth(1);
    grid->layer().setBorderColor(UIColor::fromHex("D1D1D1"));
    std::weak_ptr<CommunicatGroupMemberListViewController> weak =
        sharedAs<CommunicatGroupMemberListViewController>();
    // A tap on the grid itself ends delete mode. The page is captured weakly because it holds the
    // grid.
    CommonMethod::viewAddGuestureRecognizer(grid, weak, [weak](platform::ui::UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->memberListViewTapped();
    });

    double lastTileY = 0;
    std::size_t slot = 0;
    // Puts a tile into the next free slot, four to a row. Slot 5 is column 1 of row 1, with y = 85
    // + 9 = 94. Member tiles and the add and remove tiles share the counter, so the latter follow
    // directly after the last member.
    auto place = [&](int type, const std::shared_ptr<datastore::UserProfile>& profile) {
        const double x = static_cast<double>(slot % 4) * (g + kTileWidth) + 9;
        const double y = static_cast<double>(slot / 4) * 85 + 9;
        auto tile = CommunicatMemberHeaderBriefView::create(Rect(x, y, kTileWidth, kTileHeight),
                                                            type, profile);
        tile->delegate = sharedAs<CommunicatGroupMemberListViewController>();
        grid->addSubview(tile);
        lastTileY = y;
        ++slot;
        return tile;
    };
    std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>> tiles;
    for (std::size_t i = 0; i < count && i < members.size(); ++i)
        tiles.push_back(place(CommunicatMemberHeaderBriefView::kMember, members[i]));
    // Stored before the add and remove tiles are placed, so the array holds member tiles only and
    // cellShowDeleteButton() never puts a badge on the other two.
    memberHeaderBriefArray_ = std::move(tiles);
    const bool admin = dataModal && dataModal->isAdmin();
    // An admin may add members whatever canInvite() says; the remove tile is for admins alone.
    if ((dataModal && dataModal->canInvite() != 0) || admin)
        place(CommunicatMemberHeaderBriefView::kAdd, nullptr);
    if (admin) place(CommunicatMemberHeaderBriefView::kRemove, nullptr);

    // The height follows from the last tile's row. Five members with both extra tiles fill two
    // rows, so lastTileY is 94, the grid is 183 high, and lastY grows by 195 including the 12
    // points above the grid.
    grid->setFrame(Rect(1.5, 12, W - 2 * marginX - 3, lastTileY + 89));
    lastY += static_cast<int>(grid->frame().size.height + 12);
    return grid;
}

std::shared_ptr<platform::ui::UITableView> CommunicatGroupMemberListViewController::initTableView(
    UIView& parent, int startY) {
    const double W = screenSize.width;
    const double rows = static_cast<double>(propertyArray_.size() + propertyStaticArray_.size());
    // The page has a single property table, which moves into each new info block, so it is first
    // taken out of the old one.
    propertyTableView_->removeFromSuperview();
    // Six rows give a height of 6 * 45 + 20 = 290.
    propertyTableView_->setFrame(Rect(0, startY, W - 2 * marginX, rows * 45 + 20));
    parent.addSubview(propertyTableView_);
    // Reloaded after the frame is set, because new cells take their width from the table.
    propertyTableView_->reloadData();
    return propertyTableView_;
}

std::shared_ptr<platform::ui::UIButton> CommunicatGroupMemberListViewController::initSubmitButton(
    int y) {
    const double W = screenSize.width;
    auto button = std::make_shared<platform::ui::UIButton>(Rect(5, y, W - 2 * marginX - 10, 45));
    button->setBackgroundImage(CommonMethod::createImageWithColor(UIColor(1, 0, 0, 1)),
                               platform::ui::UIControlStateNormal);
    button->layer().setCornerRadius(3);
    button->setClipsToBounds(true);
    std::weak_ptr<CommunicatGroupMemberListViewController> weak =
        sharedAs<CommunicatGroupMemberListViewController>();
    // Membership is read once and used for both the title and the tap, so the button does what its
    // label says even if the record changes before the next rebuild.
    const bool inGroup = dataModal && dataModal->isInGroup();
    button->setTitle(tpvlib::TpvTextPool::textForKey(inGroup ? "quitButTitle" : "joinButTitle"),
                     platform::ui::UIControlStateNormal);
    button->addTarget(weak, [weak, inGroup](platform::ui::UIControl&) {
        auto self = weak.lock();
        if (!self) return;
        if (inGroup) self->quitButtonClicked(); else self->joinButtonClicked();
    }, platform::ui::UIControlEventTouchUpInside);
    submitButton_ = button;
    return button;
}

std::shared_ptr<UIView> CommunicatGroupMemberListViewController::initInfos(int y) {
    const double W = screenSize.width;
    auto block = std::make_shared<UIView>();
    block->setBackgroundColor(UIColor::clear());
    auto table = initTableView(*block, 5);
    const double tableBottom = table->frame().origin.y + table->frame().size.height;
    double bottom = tableBottom + 15;
    // The previous button belongs to the old block; without the reset the member would still point
    // to it when this block gets no button.
    submitButton_.reset();
    const bool admin = dataModal && dataModal->isAdmin();
    // These rights decide whether there is a button at all; initSubmitButton() then chooses
    // between join and quit.
    if ((dataModal && dataModal->canQuit() != 0) || admin) {
        auto button = initSubmitButton(static_cast<int>(tableBottom + 15));
        block->addSubview(button);
        bottom = button->frame().origin.y + button->frame().size.height;
    }
    // With six rows the table ends at 5 + 290 = 295 and the button runs from 310 to 355, which
    // makes the block 360 high. Without a button it is 315.
    block->setFrame(Rect(0, y, W, bottom + 5));
    lastY += static_cast<int>(block->frame().size.height);
    return block;
}

std::shared_ptr<UIView> CommunicatGroupMemberListViewController::initAdminAddView(int y) {
    const double W = screenSize.width;
    const double width = W - 2 * marginX;
    auto row = std::make_shared<UIView>(Rect(0, y, width, 45));
    row->layer().setCornerRadius(3);
    if (auto image = platform::ui::imageNamed("communication_member_single_cell.png"))
        row->setBackgroundColor(UIColor::pattern(image));
    auto label = platform::ui::UILabel::create(Rect(10, 0, 0, 0));
    label->setFont(Font::systemFont(17));
    label->setTextColor(UIColor::fromHex("666666"));
    label->setBackgroundColor(UIColor::clear());
    label->setText("仅限管理员可添加成员");
    // The label starts with no size; fitting it gives the height needed to centre it in the
    // 45-point row.
    label->sizeToFit();
    Rect l = label->frame();
    l.origin.y = (45 - l.size.height) / 2;
    label->setFrame(l);
    row->addSubview(label);
    adminSwitch = std::make_shared<platform::ui::UISwitch>(
        Rect(width - 70, std::floor((45 - 27) / 2.0), 60, 27));
    adminSwitch->setOnTintColor(UIColor::fromHex("3678B5"));
    adminSwitch->setTintColor(UIColor::white(0.5));
    adminSwitch->setThumbTintColor(UIColor::whiteColor());
    // On means that only admins may add members, stored as level 0. adminSwitchToggled() writes
    // the same mapping back, so the two must be changed together.
    adminSwitch->setOn(dataModal && dataModal->invitationPublicLevel() == 0);
    std::weak_ptr<CommunicatGroupMemberListViewController> weak =
        sharedAs<CommunicatGroupMemberListViewController>();
    adminSwitch->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->adminSwitchToggled();
    }, platform::ui::UIControlEventValueChanged);
    row->addSubview(adminSwitch);
    return row;
}

void CommunicatGroupMemberListViewController::updateCellBkColor(
    const std::vector<GroupPropertyRow>& rows, int row, platform::ui::UITableViewCell& cell) {
    // The single-row test has to come first, since that row is both first and last. Three rows get
    // the top, middle and bottom images in turn.
    const char* name = rows.size() == 1                                ? "communication_member_single_cell.png"
                       : static_cast<std::size_t>(row) + 1 == rows.size() ? "communication_member_cell_bottom.png"
                       : row == 0                                       ? "communication_member_cell_top.png"
                                                                        : "communication_member_cell_middle.png";
    if (auto image = platform::ui::imageNamed(name))
        cell.setBackgroundColor(UIColor::pattern(image));
    else
        cell.setBackgroundColor(UIColor::whiteColor());
}

std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>>
CommunicatGroupMemberListViewController::gridTiles() const {
    // Reads the grid's subviews, so the add and remove tiles are included, unlike in
    // memberHeaderBriefArray_.
    std::vector<std::shared_ptr<CommunicatMemberHeaderBriefView>> tiles;
    if (!memberListView_) return tiles;
    for (const auto& v : memberListView_->subviews())
        if (auto t = std::dynamic_pointer_cast<CommunicatMemberHeaderBriefView>(v)) tiles.push_back(t);
    return tiles;
}

// ---- Table ----

int CommunicatGroupMemberListViewController::tableViewNumberOfRowsInSection(
    platform::ui::UITableView&, int section) {
    if (section == 0) return static_cast<int>(propertyArray_.size());
    if (section == 1) return static_cast<int>(propertyStaticArray_.size());
    return 0;
}

std::optional<std::string> CommunicatGroupMemberListViewController::valueForTitle(
    const std::string& title) const {
    // The row titles double as keys here, so they must match the literals in initData() exactly.
    // The icon title matches none of them and yields no value.
    if (!dataModal) return std::nullopt;
    if (title == "群组名称") return dataModal->groupName();
    if (title == "群组简介") return dataModal->groupDescription();
    if (title == "电话") return dataModal->groupPhone();
    if (title == "邮箱") return dataModal->groupEmail();
    if (title == "网址") return dataModal->groupWebsite();
    return std::nullopt;
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicatGroupMemberListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const auto& rows = indexPath.section == 0 ? propertyArray_ : propertyStaticArray_;
    // Also keeps a row index that no longer fits the arrays from reading past their end.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) return nullptr;
    const GroupPropertyRow& row = rows[static_cast<std::size_t>(indexPath.row)];
    auto reused = std::dynamic_pointer_cast<CommunicatGroupMemberListPropertyViewCell>(
        table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    // A reused cell keeps the title and action it was made with, so only one made for this
    // same row is taken again.
    if (reused && reused->titleLabel() && reused->titleLabel()->text() == row.contentTitle) {
        // The value comes from the record rather than from the stored row, whose contentVale dates
        // from initData().
        if (row.contentTitle != "群组图标") reused->updateDefaultValue(valueForTitle(row.contentTitle));
        return reused;
    }
    const bool last = static_cast<std::size_t>(indexPath.row) + 1 == rows.size();
    // Works on a copy, so the stored row is not altered when the current value is filled in.
    GroupPropertyRow current = row;
    if (row.contentTitle != "群组图标") current.contentVale = valueForTitle(row.contentTitle);
    // The last row of a section is made without a bottom line.
    auto cell = CommunicatGroupMemberListPropertyViewCell::create(
        kReuseIdentifier, current, static_cast<int>(table.frame().size.width), !last);
    updateCellBkColor(rows, indexPath.row, *cell);
    return cell;
}

std::shared_ptr<UIView> CommunicatGroupMemberListViewController::tableViewViewForFooterInSection(
    platform::ui::UITableView& table, int section) {
    // Only the first section has a footer; in the page's background colour it reads as a gap
    // between the two sections.
    if (section != 0) return nullptr;
    auto footer = std::make_shared<UIView>(Rect(0, 0, table.frame().size.width, 45));
    footer->setBackgroundColor(pageBackground());
    return footer;
}

// ---- Row actions ----

void CommunicatGroupMemberListViewController::pushScreen(
    const std::shared_ptr<platform::ui::UIViewController>& screen) {
    if (!screen) return;
    // The application-wide navigation root is preferred, and this page's own controller is the
    // fallback. With neither, nothing is pushed.
    if (CommonMethod::getInstance().navigationRootViewController())
        CommonMethod::pushViewController(screen, true);
    else if (auto nav = navigationController())
        nav->pushViewController(screen, true);
}

void CommunicatGroupMemberListViewController::openPropertyEditor(const std::string& title, int type,
                                                                 bool asDelegate) {
    auto editor = CommunicatGroupPropertyInfoViewController::create(dataModal);
    editor->setTitle(title);
    editor->type = type;
    // Only the name row asks for this. Changes to the other properties become visible through the
    // reload in viewWillAppear().
    if (asDelegate) editor->delegate = sharedAs<CommunicatGroupMemberListViewController>();
    editor->updateInfo(dataModal);
    pushScreen(editor);
}

// The number tells the editor which property it works on: 1 name, 2 description, 3 phone, 4
// e-mail, 5 website.
void CommunicatGroupMemberListViewController::groupNameClicked() { openPropertyEditor("群组名称", 1, true); }
void CommunicatGroupMemberListViewController::groupBriefClicked() { openPropertyEditor("群组简介", 2, false); }
void CommunicatGroupMemberListViewController::phoneClicked() { openPropertyEditor("电话", 3, false); }
void CommunicatGroupMemberListViewController::emailClicked() { openPropertyEditor("邮箱", 4, false); }
void CommunicatGroupMemberListViewController::websiteClicked() { openPropertyEditor("网址", 5, false); }

void CommunicatGroupMemberListViewController::groupIconClicked() {
    pushScreen(std::make_shared<CommunicationGroupHeaderViewController>(MOC, nullptr, dataModal));
}

// ---- Tiles ----

void CommunicatGroupMemberListViewController::memberHeaderBriefViewClicked(
    CommunicatMemberHeaderBriefView& view, std::int32_t userID, std::int32_t headerType) {
    // Fetches the stored record first, so the picker opened below gets the current one and not the
    // one the page was opened with.
    getGroupInfo(groupId_);
    if (headerType == CommunicatMemberHeaderBriefView::kRemove) {
        // This tile removes nobody by itself: it only shows the badges, and a following tap on a
        // badged member sends the removal.
        cellShowDeleteButton(true);
    } else if (headerType == CommunicatMemberHeaderBriefView::kAdd) {
        // With exactly two people in the list the picker is opened to create a group; with any
        // other number it adds to this one.
        const std::int32_t type = groupMemberList.size() == 2
                                      ? CommunicatAddGroupViewController::kCreateGroup
                                      : CommunicatAddGroupViewController::kAddMembers;
        auto picker =
            CommunicatAddGroupViewController::create(MOC, {}, groupMemberList, dataModal, type);
        picker->delegate = sharedAs<CommunicatGroupMemberListViewController>();
        pushScreen(picker);
    } else if (headerType == CommunicatMemberHeaderBriefView::kMember) {
        if (view.isDelete()) {
            // Kept for the reply: handleQuitResult() needs the id to name the removed member in
            // the chat notice.
            deleteUserId_ = userID;
            loadQuiteChatGroup({userID});
        } else {
            pushScreen(std::make_shared<CommunicationPersonalInfoViewController>(
                MOC, nullptr, userID, sharedAs<CommunicatGroupMemberListViewController>(), false));
        }
    }
}

void CommunicatGroupMemberListViewController::cellShowDeleteButton(bool show) {
    showCellDeleteButton_ = show;
    const std::int32_t me = ownUserId();
    // Only the recorded member tiles are visited, so the badges follow the list that
    // initMemberList() stored last.
    for (const auto& tile : memberHeaderBriefArray_) {
        auto profile = tile->userProfile();
        // The user's own tile never gets a badge.
        if (profile && profile->userID() == me) continue;
        tile->showDeleteButton(show);
    }
}

void CommunicatGroupMemberListViewController::memberListViewTapped() {
    // The tiles are walked only when badges are showing.
    if (showCellDeleteButton_) cellShowDeleteButton(false);
    showCellDeleteButton_ = false;
}

// ---- Join, quit, delete, invitation ----

void CommunicatGroupMemberListViewController::joinButtonClicked() {
    TPV_LOG("joinButtonClicked:sender:%d", ownUserId());
    loadJoinChatGroup({ownUserId()});
}

void CommunicatGroupMemberListViewController::quitButtonClicked() {
    TPV_LOG("quitButtonClicked:sender:%d", ownUserId());
    // Leaving and removing a member use the same request and content type. This flag is what tells
    // handleQuitResult() that the user is the one who leaves, so it must be set before the request
    // goes out.
    isDeleteGroup_ = true;
    loadExitChatGroup({ownUserId()});
}

void CommunicatGroupMemberListViewController::deleteButtonClicked() {
    TPV_LOG("deleteButtonClicked:sender:%d", ownUserId());
    // One request per delete; the marker waits for the server's answer.
    if (deleteRequested_) return;
    isDeleteGroup_ = true;
    loadDeleteGroupUserList();
}

void CommunicatGroupMemberListViewController::deleteSuccessfulGroupFromOrlan() {
    // The marker goes out after the server deleted the group; nothing is left to ask for.
    TPV_LOG("deleteSuccessfulGroupFromOrlan: group %d", groupId_);
}

void CommunicatGroupMemberListViewController::adminSwitchToggled() {
    if (submited_ || !dataModal || !adminSwitch) return;
    submited_ = true;
    // The record is changed before the request, because the request body is built from it. On
    // becomes 0, off becomes 1.
    dataModal->setInvitationPublicLevel(adminSwitch->isOn() ? 0 : 1);
    loadUpdateChatGroup();
}

void CommunicatGroupMemberListViewController::userListChanged(bool changedNow) {
    // While the flag is set, the next member list rebuilds only the grid and moves the existing
    // info block. That reply clears it again.
    userListChanged_ = changedNow;
    if (changedNow) loadGetGroupUserList();
}

void CommunicatGroupMemberListViewController::refreshGroupList() {
    auto d = delegate.lock();
    // The delegate may be gone, and it may not handle this call, so it is asked first.
    if (d && d->answersRefreshGroupList()) d->refreshGroupList();
}

void CommunicatGroupMemberListViewController::selectLeftButton() { TPV_LOG("selectLeftButton"); }
void CommunicatGroupMemberListViewController::selectRightButton() { TPV_LOG("selectRightButton"); }

// ---- Requests ----

void CommunicatGroupMemberListViewController::loadGetGroupUserList() {
    if (!dataModal) return;
    // The URL is also the key in connDic, which is how a load for the same group finds the one
    // still running.
    const std::string url = CommonUtils::geneJSONUrl(
        Value::dictionary({{"groupId", dataModal->groupId()}, {"pageNo", "1"}}),
        datastore::LOAD_GROUP_MEMBER_TY);
    // A load still under way is superseded: its answer may predate the change this load follows
    // (a removal, an addition) and must not land after the newer one's.
    if (auto running = connDic.find(url); running != connDic.end() && running->second)
        running->second->cancelConnection();
    currentType = datastore::LOAD_GROUP_MEMBER_TY;
    setupAsyncConnectorForUrl(url, datastore::LOAD_GROUP_MEMBER_TY)->fetchGets(url);
}

void CommunicatGroupMemberListViewController::postChatGroup(const std::string& method,
                                                            std::int32_t contentType,
                                                            const Value& special) {
    // The body has two parts: "common" holds the application-wide values and is left out when
    // there are none, "special" holds the fields of this request.
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    const std::string json = body.toJSON();
    const std::string url = platform::Settings::instance().string("chatGroupServiceBaseURL") +
                            "/chatgroupService/" + method;
    // The content type comes back with the reply and selects the branch in connectDone().
    currentType = contentType;
    setupAsyncConnectorForUrl(url, contentType)->post(url, platform::Bytes(json.begin(), json.end()));
}

namespace {
std::string joinIds(const std::vector<std::int32_t>& ids) {
    std::string out;
    for (std::int32_t id : ids) {
        // The separator goes in front of each id but the first: 7 and 12 give "7,12", a single 7
        // gives "7", and an empty list gives an empty string.
        if (!out.empty()) out += ",";
        out += std::to_string(id);
    }
    return out;
}
}  // namespace

void CommunicatGroupMemberListViewController::loadJoinChatGroup(
    const std::vector<std::int32_t>& userList) {
    if (!dataModal) return;
    postChatGroup("JoinChatGroup", datastore::JOIN_CHAT_GROUP_TY,
                  Value::dictionary({{"groupId", dataModal->groupId()},
                                     {"userIDList", joinIds(userList)}}));
}

void CommunicatGroupMemberListViewController::loadExitChatGroup(
    const std::vector<std::int32_t>& userList) {
    if (!dataModal) return;
    postChatGroup("QuitChatGroup", datastore::QUIT_CHAT_GROUP_TY,
                  Value::dictionary({{"groupId", dataModal->groupId()},
                                     {"userIDList", joinIds(userList)}}));
}

void CommunicatGroupMemberListViewController::loadQuiteChatGroup(
    const std::vector<std::int32_t>& userList) {
    // Removing a member is a quit request carrying that member's id. isDeleteGroup_ is left alone
    // here, so the reply is handled as a removal and not as the user's own exit.
    getGroupInfo(groupId_);
    loadExitChatGroup(userList);
}

void CommunicatGroupMemberListViewController::loadDeleteGroupUserList() {
    getGroupInfo(groupId_);
    // Set before posting, so that a second tap is turned away by deleteButtonClicked() until a
    // reply or a connection failure clears it.
    deleteRequested_ = true;
    postChatGroup("DeleteChatGroup", datastore::DELETE_CHAT_GROUP_TY,
                  Value::dictionary({{"groupId", groupId_}}));
}

void CommunicatGroupMemberListViewController::loadUpdateChatGroup() {
    if (!dataModal) return;
    // The request is made from the record itself, so a caller has to put its change into dataModal
    // first.
    postChatGroup("UpdateChatGroup", datastore::UPDATE_CHAT_GROUP_TY,
                  CommunicatGroupPropertyInfoViewController::updateChatGroupSpecial(*dataModal));
}

void CommunicatGroupMemberListViewController::getGroupInfo(std::int32_t id) {
    if (!MOC) return;
    // A group that is not in the store leaves the present record in place instead of setting it to
    // null.
    if (auto group = storedChatGroup(*MOC, id)) dataModal = group;
}

// ---- Replies ----

void CommunicatGroupMemberListViewController::connectStarted(const std::string& url,
                                                             std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CommunicatGroupMemberListViewController::connectDone(const platform::Bytes& data,
                                                          const std::string& url,
                                                          std::int32_t contentType) {
    // The page may be popped while handling a reply; it stays alive until the base is done.
    auto keep = sharedAs<CommunicatGroupMemberListViewController>();
    // Each reply is parsed here for its result code; a member list is parsed once more in
    // handleMemberList() to get at its entries.
    const std::int32_t result =
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
    switch (contentType) {
        case datastore::LOAD_GROUP_MEMBER_TY:
            if (result == 200) handleMemberList(data);
            break;
        case datastore::JOIN_CHAT_GROUP_TY:
            // Only 200 refreshes the delegate's group list. 308 and 309 each show their own
            // message, and other codes show none here.
            if (result == 200) {
                banner(tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep0Msg"));
                auto d = delegate.lock();
                if (d && d->answersRefreshGroupList()) d->refreshGroupList();
            } else if (result == 308) {
                banner(tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep1Msg"));
            } else if (result == 309) {
                banner(tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep2Msg"));
            }
            break;
        case datastore::QUIT_CHAT_GROUP_TY:
            handleQuitResult(result);
            break;
        case datastore::DELETE_CHAT_GROUP_TY:
            handleDeleteResult(result);
            break;
        case datastore::UPDATE_CHAT_GROUP_TY:
            if (result == 200) {
                banner(tpvlib::TpvTextPool::textForKey("更新成功"));
                submited_ = false;
            }
            break;
        default:
            break;
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void CommunicatGroupMemberListViewController::handleMemberList(const platform::Bytes& data) {
    const std::optional<Value> parsed =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // If the reply is not valid JSON or has no "content", the previous member list stays and the
    // layout below is done with it.
    if (parsed && parsed->isDictionary() && parsed->contains("content")) {
        const Value& list = (*parsed)["content"]["userList"];
        if (list.isArray() && list.size() > 0) {
            std::shared_ptr<UserDataManager> manager = AppManager::instance().userDM();
            if (!manager) manager = UserDataManager::defaultManager();
            // These are separate objects from the ones the page's tiles hold; changing one set
            // does not change the other.
            if (auto shared = manager->userProfiles())
                for (const Value& entry : *list.arrayItems())
                    shared->push_back(std::make_shared<datastore::UserProfile>(
                        CommonMethod::formatUserProfileWithParam(entry)));
        }
        ProfileList members;
        for (auto& p : CommonMethod::userProfilesFromUserList(list))
            members.push_back(std::make_shared<datastore::UserProfile>(std::move(p)));
        groupMemberList = std::move(members);
    }
    // Each part adds its own height to lastY as it is placed, so the count must restart before
    // every layout, and the grid must come before the info block.
    lastY = 0;
    // Groups of type 2 show no member grid. Without a record the grid is shown.
    const bool listed = !dataModal || dataModal->groupType() != 2;
    if (userListChanged_ && infoView_) {
        // The change may have altered the user's rights, which decide whether the add and remove
        // tiles appear.
        getGroupInfo(groupId_);
        for (const auto& tile : memberHeaderBriefArray_) tile->removeFromSuperview();
        // Emptied here because a group of type 2 gets no new grid, and its old tiles would
        // otherwise stay recorded.
        memberHeaderBriefArray_.clear();
        if (dataModal && dataModal->groupType() != 2) {
            if (memberListView_) memberListView_->removeFromSuperview();
            memberListView_ = initMemberList(groupMemberList, groupMemberList.size());
            if (memberListView_) itemBaseScrollView->addSubview(memberListView_);
        }
        Rect f = infoView_->frame();
        // The info block is kept and only moved. Below a grid that took 195 points, a block 360
        // high starts at 195 and lastY becomes 555, so the content is 560 high.
        f.origin.y = lastY;
        infoView_->setFrame(f);
        lastY += static_cast<int>(f.size.height);
        userListChanged_ = false;
    } else {
        if (memberListView_) memberListView_->removeFromSuperview();
        memberListView_.reset();
        if (listed) {
            memberListView_ = initMemberList(groupMemberList, groupMemberList.size());
            if (memberListView_) itemBaseScrollView->addSubview(memberListView_);
        }
        if (infoView_) infoView_->removeFromSuperview();
        // Builds a new block, with the button chosen from the current record, while the single
        // property table moves over from the old block.
        infoView_ = initInfos(lastY);
        itemBaseScrollView->addSubview(infoView_);
        userListChanged_ = false;
    }
    const double W = screenSize.width;
    itemBaseScrollView->setContentSize({W - 2 * marginX, static_cast<double>(lastY + 5)});
}

std::string CommunicatGroupMemberListViewController::chNameOf(std::int32_t userId) const {
    auto info = datastore::PelmarDBManager::instance().getUserInfoFromDB(userId);
    // A member missing from the local table is named by the user id.
    if (info && info->chName && !info->chName->empty()) return *info->chName;
    return std::to_string(userId);
}

void CommunicatGroupMemberListViewController::handleQuitResult(std::int32_t result) {
    // 1002 is handled exactly like 200.
    if (result == 200 || result == 1002) {
        banner(tpvlib::TpvTextPool::textForKey("ICchatOutGroupSucMsg"));
        // Set before the load, so that its reply keeps the info block and rebuilds only the grid.
        userListChanged_ = true;
        loadGetGroupUserList();
        auto nav = navigationController();
        std::vector<std::shared_ptr<platform::ui::UIViewController>> stack;
        // The list of pages is copied before the delegate is told and before anything is popped,
        // so the chat pages can still be found in it.
        if (nav) stack = nav->viewControllers();
        // True means that the user left the group; false means that another member was removed.
        if (isDeleteGroup_) {
            auto d = delegate.lock();
            if (d && d->answersDeleteSuccessfulGroup())
                d->deleteSuccessfulGroup(dataModal ? dataModal->groupId() : groupId_);
            const std::string me = chNameOf(ownUserId());
            std::shared_ptr<platform::ui::UIViewController> home;
            for (const auto& screen : stack) {
                // Every chat page on the stack sends the notice here, whereas the removal branch
                // below stops at the first.
                if (auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(screen))
                    chat->sendTextMsg(fill(kQuitNotice, {me}));
                if (auto container = std::dynamic_pointer_cast<HomepageContainerViewController>(screen))
                    if (std::dynamic_pointer_cast<CommunicationListViewController>(container->currentVC()))
                        home = container;
            }
            // Cleared before the page goes, so that a later removal is not taken for the user's
            // own exit.
            isDeleteGroup_ = false;
            if (home && nav)
                nav->popToViewController(home, true);
            else
                back();
        } else {
            auto d = delegate.lock();
            // The notification is posted only when no delegate takes the call, so the change is
            // announced one way or the other, not both.
            if (d && d->answersRefreshGroupList()) {
                d->refreshGroupList();
            } else {
                platform::NotificationCenter::defaultCenter().post(
                    CommunicationListViewController::kQuitGroupNotification, nullptr,
                    Value::dictionary({{"groupId", dataModal ? dataModal->groupId() : groupId_}}));
            }
            const std::string removed = chNameOf(deleteUserId_);
            const std::string me = chNameOf(ownUserId());
            for (const auto& screen : stack) {
                if (auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(screen)) {
                    // The values fill the placeholders in order: the removed member first, then
                    // the user who did it.
                    chat->sendTextMsg(fill(kRemoveNotice, {removed, me}));
                    break;
                }
            }
        }
    } else if (result == 400) {
        banner(tpvlib::TpvTextPool::textForKey("ICchatOutGroupMsg"));
        isDeleteGroup_ = false;
    } else {
        // Unlike 400, other codes are appended to the message: a result of 500 ends in "错误代码:500".
        banner(tpvlib::TpvTextPool::textForKey("ICchatOutGroupMsg") + "错误代码:" +
               std::to_string(result));
        isDeleteGroup_ = false;
    }
}

void CommunicatGroupMemberListViewController::handleDeleteResult(std::int32_t result) {
    // Any reply ends the pending delete, so the user can try again after a refusal.
    deleteRequested_ = false;
    if (result != 200) {
        // The group stays: a later quit or removal is not taken for this delete.
        isDeleteGroup_ = false;
        return;
    }
    const std::int32_t id = dataModal ? dataModal->groupId() : groupId_;
    // The server deleted the group: only now is the marker sent to the members.
    iChatInstance::instance()->sendDeleteGroupMessage(std::to_string(groupId_));
    banner(tpvlib::TpvTextPool::textForKey("删除成功"));
    auto d = delegate.lock();
    // As with a removal, either the delegate or the notification reports the deletion, and both
    // carry the same id.
    if (d && d->answersDeleteSuccessfulGroup()) {
        d->deleteSuccessfulGroup(id);
    } else {
        platform::NotificationCenter::defaultCenter().post(
            CommunicationListViewController::kDeleteGroupNotification, nullptr,
            Value::dictionary({{"groupId", id}}));
    }
    // Comes last, so the delegate or the observers have heard of the deletion before this page is
    // left.
    backToRootViewController();
}

void CommunicatGroupMemberListViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // A failed connection never reaches handleDeleteResult(), so the marker has to be cleared
    // here; otherwise deleteButtonClicked() would go on returning early.
    if (contentType == datastore::DELETE_CHAT_GROUP_TY) deleteRequested_ = false;
    // Left set, the flag would make the next successful removal of a member run as the user's own
    // exit.
    if (contentType == datastore::QUIT_CHAT_GROUP_TY) isDeleteGroup_ = false;
    // Supplies a general message when the error has none, and does so before the base class
    // handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
