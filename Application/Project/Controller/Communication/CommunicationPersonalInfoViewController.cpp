/*
 * Shows a member's stored profile as a grouped table and carries the friend request and the step
 * into a private chat. On load the stored properties are sorted into rows_ first, because the
 * table's sections, row heights, cells and footer are all worked out from it. A friend request
 * leaves its type in requestFriendType_; a good answer then uses it to update the flag, the button
 * title, the database and the delegate. The row class builds its subviews for one of two styles,
 * then on layout fits its labels to their text and places its lower line by the background flag.
 */
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"

#include <algorithm>
#include <set>

#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIColor;
using platform::ui::UILabel;

namespace {

// How far the bottom picture's rounded corners reach in from its sides at its foot (its
// outermost pixels there are clear; the fifth is as good as solid).
constexpr double kCardCornerInset = 5;

// Missing or empty text counts as zero height, so a property without a value adds nothing to its
// row. The 100000 point limit leaves the height practically unbounded, so the width alone decides
// where the text wraps.
double textHeight(const std::optional<std::string>& text, const Font& font, double width) {
    if (!text || text->empty()) return 0;
    return tpvlib::TpvCommonUtils::sizeForText(text, font, Size(width, 100000),
                                               LineBreakMode::CharWrap)
        .height;
}

std::shared_ptr<UILabel> label(const Rect& frame, double size, const char* hex) {
    auto l = UILabel::create();
    l->setFrame(frame);
    l->setFont(Font::systemFont(size));
    l->setTextColor(UIColor::fromHex(hex));
    l->setBackgroundColor(UIColor::clear());
    l->setTextAlignment(TextAlignment::Left);
    return l;
}

// The platform's light grey.
UIColor lightGray() { return UIColor::white(2.0 / 3.0); }

}  // namespace

// A field that is not set prints as "(null)", which keeps it apart from one that is set but empty.
std::string GroupMemberInfo::description() const {
    auto v = [](const std::optional<std::string>& s) { return s.value_or("(null)"); };
    return "userId:" + v(userId) + " userName:" + v(userName) + " imageUrl:" + v(imageUrl) +
           " schoolInfo:" + v(schoolInfo) + " companyName:" + v(companyName) +
           " jobTitle:" + v(jobTitle) + " displayIndex:" + v(displayIndex);
}

// ---- PersonalInfoCell ----

std::shared_ptr<PersonalInfoCell> PersonalInfoCell::create(int style,
                                                           const std::string& reuseIdentifier,
                                                           double width) {
    // Creation takes two steps: the constructor only records the style, and initWithStyle builds
    // the subviews. A cell that has had only the first step returns null from its label and
    // picture accessors.
    auto cell = std::make_shared<PersonalInfoCell>(style, reuseIdentifier);
    cell->initWithStyle(width);
    return cell;
}

void PersonalInfoCell::initWithStyle(double width) {
    // The frame must be set before the subviews are built, because the header reads cellWidth(),
    // which is the frame width less 20. A width of 300 gives 280. A style other than kHeader or
    // kContent gets the frame but no subviews.
    setFrame(Rect(0, 0, width, 44));
    if (cellStyle_ == kHeader) initCellOfHeader();
    if (cellStyle_ == kContent) initCellOfContent();
}

PersonalInfoCell::PersonalInfoCell(int style, std::string reuseIdentifier)
    : UITableViewCell(platform::ui::UITableViewCellStyle::Default, std::move(reuseIdentifier)),
      cellStyle_(style) {
    setBackgroundColor(UIColor::clear());
}

// The picture spans x 15 to 85 and the name starts at 95, which leaves a gap of 10. In a cell 300
// wide the name label is 280 - 95 - 5 = 180 wide.
void PersonalInfoCell::initCellOfHeader() {
    headerImage_ = PmImageView::create(Rect(15, 18, 70, 70), "chat_person_cell_default.png");
    headerImage_->layer().setBorderColor(UIColor::whiteColor());
    headerImage_->layer().setBorderWidth(4);
    // A light shadow under the framed picture.
    headerImage_->layer().setMasksToBounds(false);
    headerImage_->layer().setShadowColor(lightGray());
    headerImage_->layer().setShadowOffset(platform::ui::Size(0, 1));
    headerImage_->layer().setShadowOpacity(0.5);
    headerImage_->layer().setShadowRadius(1);
    // The shadow's outline is taken from the picture's bounds once, here. Code that later resizes
    // the picture has to set the path again, or the shadow keeps the old size.
    headerImage_->layer().setShadowPath(headerImage_->bounds());
    contentView()->addSubview(headerImage_);
    nameLabel_ = label(Rect(95, 18, cellWidth() - 95 - 5, 25), 19, "37332F");
    contentView()->addSubview(nameLabel_);
    // At y 109 and 1 point high, this line fills the last point of the 110 point row that
    // tableViewHeightForRowAtIndexPath gives the header; change the two together.
    auto line = std::make_shared<platform::ui::UIView>(Rect(1, 109, cellWidth() - 3, 1));
    line->setBackgroundColor(UIColor::white(0.95));
    contentView()->addSubview(line);
}

void PersonalInfoCell::addHeaderSubtitle() {
    // Does nothing for a content row, on a second call, or before initWithStyle has made the name
    // label whose frame it builds on.
    if (cellStyle_ != kHeader || subTitLabel_ || !nameLabel_) return;
    const Rect name = nameLabel_->frame();
    // The name label ends at 18 + 25 = 43, so the subtitle runs from 48 to 68, still beside the
    // picture, which ends at 88. layoutSubviews later replaces the height of 20 with the measured
    // one.
    subTitLabel_ = label(Rect(name.origin.x, name.maxY() + 5, name.size.width, 20), 13, "7D7871");
    contentView()->addSubview(subTitLabel_);
}

void PersonalInfoCell::initCellOfContent() {
    titleLabel_ = label(Rect(10, 10, 280, 20), 18, "333333");
    contentView()->addSubview(titleLabel_);
    subTitLabel_ = label(Rect(10, 35, 280, 20), 13, "7D7871");
    // Zero lifts the line limit, so a long value can wrap over the height that layoutSubviews
    // gives the label.
    subTitLabel_->setNumberOfLines(0);
    contentView()->addSubview(subTitLabel_);
}

// Picks the part of the card the row stands on: 8 is the top, 9 the middle, 10 the bottom. The
// flag is kept because layoutSubviews needs it to place the lower line.
void PersonalInfoCell::setBackgroundImageWithIndexFlag(int flag) {
    const char* name = flag == 8    ? "communication_cell_bg_top"
                       : flag == 9  ? "communication_cell_bg_middle"
                       : flag == 10 ? "communication_cell_bg_bottom"
                                    : nullptr;
    // An unknown flag leaves before indexFlag_ is written, so the stored flag and the picture on
    // screen keep matching.
    if (!name) return;
    indexFlag_ = flag;
    // The picture is stretched to the row's height: its rounded ends and side lines keep their
    // size, only its middle grows.
    auto picture = platform::ui::imageNamed(name);
    if (picture) picture = picture->withCapInsets(platform::ui::EdgeInsets{10, 10, 10, 10});
    setBackgroundView(platform::ui::UIImageView::create(picture));
}

void PersonalInfoCell::updateHeaderImageWithImageURL(const std::string& url,
                                                     const std::string& id) {
    // Content rows have no picture view, so for them the call has no effect.
    if (headerImage_) headerImage_->updateImage(platform::Value(url), id);
}

// Measures the given text at the label's present width, so the label must have its frame before
// the result means anything.
double PersonalInfoCell::desLabelHeight(const UILabel& l, const std::string& text,
                                        const Font& font) {
    return textHeight(text, font, l.frame().size.width);
}

double PersonalInfoCell::titleLabelHeight() const {
    return titleLabel_ ? desLabelHeight(*titleLabel_, titleLabel_->text(), Font::systemFont(18))
                       : 0;
}

double PersonalInfoCell::subTitleLabelHeight() const {
    // Measured at 16 points, the size tableViewHeightForRowAtIndexPath also uses for the value,
    // while the label itself is drawn at 13. Keep the two measuring sizes equal when changing
    // either.
    return subTitLabel_
               ? desLabelHeight(*subTitLabel_, subTitLabel_->text(), Font::systemFont(16))
               : 0;
}

// The header comes to 75 + 25 = 100 with its name label as built; a content row is its two text
// heights plus 15. A style that is neither gives 0. The page's table does not use these figures:
// its row heights come from tableViewHeightForRowAtIndexPath.
double PersonalInfoCell::cellHeightWithStyle(int style) const {
    if (style == kContent) return titleLabelHeight() + subTitleLabelHeight() + 15;
    if (style == kHeader) return 75 + (nameLabel_ ? nameLabel_->frame().size.height : 0);
    return 0;
}

// Only the height changes; origin and width stay. An unknown style shrinks the cell to a height of
// 0.
void PersonalInfoCell::resizeCellWithStyle(int style) {
    Rect f = frame();
    f.size.height = cellHeightWithStyle(style);
    setFrame(f);
}

// Only label heights are changed, never their widths, and the heights are measured from the
// widths. Repeated layout passes with the same text therefore give the same result. A label
// without text collapses to a height of 0.
void PersonalInfoCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (titleLabel_) {
        Rect t = titleLabel_->frame();
        t.size.height = titleLabelHeight();
        titleLabel_->setFrame(t);
    }
    if (subTitLabel_) {
        Rect s = subTitLabel_->frame();
        s.size.height = subTitleLabelHeight();
        subTitLabel_->setFrame(s);
    }
    // The line is made on the first layout pass and kept; later passes only move it, so passes do
    // not pile up lines.
    if (!bottomLine_) {
        bottomLine_ = std::make_shared<platform::ui::UIView>();
        bottomLine_->setBackgroundColor(lightGray());
        addSubview(bottomLine_);
    }
    // The row that closes its card stands on the bottom picture, whose corners curve in some 5
    // points at its foot: there the line stops short of them, so none of it hangs outside the
    // card.
    const double inset = indexFlag_ == 10 ? kCardCornerInset : 1;
    // In a cell 300 wide, flag 10 gives a line from 5 to 295. Other flags give 280 + 17 = 297
    // points starting at 1, so it ends at 298. The lower bound of 0 keeps the width from going
    // negative when the bounds are narrower than the two insets.
    const double width =
        indexFlag_ == 10 ? std::max(0.0, bounds().size.width - 2 * inset) : cellWidth() + 17;
    bottomLine_->setFrame(Rect(inset, bounds().size.height - 0.5, width, 0.5));
}

// ---- The page ----

CommunicationPersonalInfoViewController::CommunicationPersonalInfoViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&, std::int32_t userId,
    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate, bool isFromChatVC)
    : TpvRootViewController(std::move(moc)),
      userId(userId),
      isFromChatVC(isFromChatVC),
      delegate(std::move(delegate)) {}

CommunicationPersonalInfoViewController::~CommunicationPersonalInfoViewController() = default;

void CommunicationPersonalInfoViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    // Has to run before addMainTable, which looks at rows_ to decide whether there is a footer and
    // at the friend flag to label its button.
    initData();
    addMainTable();
}

// Fills rows_ so that the first index is the table section and the second the row. Properties in
// groups 3, 1 and 3 give the set {1, 3}: section 0 holds group 1 and section 1 holds group 3. A
// member without stored properties gets no sections.
void CommunicationPersonalInfoViewController::initData() {
    auto& db = datastore::PelmarDBManager::instance();
    isFriend_ = db.isFriend(userId);
    // The groups the member's stored properties name, in ascending order of their ids: a
    // count alone would read groups 1..N and miss ids beyond N.
    std::set<std::int32_t> groupIds;
    for (const auto& p : db.getUserPropertiesByUserId(userId)) groupIds.insert(p.groupId());
    // Clearing first lets the method run again without doubling the sections. It does not reload a
    // table that already exists.
    rows_.clear();
    for (std::int32_t id : groupIds) rows_.push_back(db.getUserPropertiesByUserId(userId, id));
}

// The table is inset by 10 on both sides, so a view 320 wide gives rows 300 wide. That table width
// is what tableViewCellForRowAtIndexPath hands to new cells.
void CommunicationPersonalInfoViewController::addMainTable() {
    const Rect b = view()->bounds();
    const double statusBar = CommonMethod::statusBarHeightFrom7();
    mainTable_ = platform::ui::UITableView::create(
        Rect(10, 0, b.size.width - 20, b.size.height - 44 - statusBar),
        platform::ui::UITableViewStyle::Grouped);
    mainTable_->setDelegate(sharedAs<CommunicationPersonalInfoViewController>());
    mainTable_->setDataSource(sharedAs<CommunicationPersonalInfoViewController>());
    mainTable_->setShowsVerticalScrollIndicator(false);
    mainTable_->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    mainTable_->setBackgroundView(nullptr);
    mainTable_->setBackgroundColor(UIColor::clear());
    // Without stored properties no footer is built, and both button pointers stay null. Code that
    // uses friendButton() or letterButton() has to allow for that.
    if (!rows_.empty()) mainTable_->setTableFooterView(tableViewForFooterWithBool(isFriend()));
    view()->addSubview(mainTable_);
}

std::shared_ptr<platform::ui::UIView>
CommunicationPersonalInfoViewController::tableViewForFooterWithBool(bool) {
    auto footer = std::make_shared<platform::ui::UIView>(Rect(0, 0, 320, 80));
    footer->setBackgroundColor(UIColor::clear());
    auto button = [](double x, const char* title, const char* image) {
        // Both buttons are 150 wide: the left one covers -2 to 148 and the right one 152 to 302,
        // with a gap of 4 between them.
        auto b = std::make_shared<UIButton>(Rect(x, 0, 150, 50));
        b->setTitle(std::string(title), platform::ui::UIControlStateNormal);
        b->titleLabel()->setFont(Font::boldSystemFont(18));
        b->setBackgroundImage(platform::ui::imageNamed(image), platform::ui::UIControlStateNormal);
        return b;
    };
    leftButton_ = button(-2, isFriend() ? "删除好友" : "加为好友",
                         isFriend() ? "personalInfo_button_red" : "personalInfo_button_orange");
    // The page owns the buttons, so a strong pointer captured in their handlers would form a cycle
    // and keep the page alive. The weak one is locked at each tap, and a tap after the page is
    // gone does nothing.
    std::weak_ptr<CommunicationPersonalInfoViewController> weak =
        sharedAs<CommunicationPersonalInfoViewController>();
    leftButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        auto self = weak.lock();
        if (!self) return;
        // The flag is read at the time of the tap, not when the footer is built, so the same
        // handler adds or deletes according to the latest state.
        if (self->isFriend()) self->deleteUser(); else self->addUser();
    }, platform::ui::UIControlEventTouchUpInside);
    rightButton_ = button(152, "发私信", "personalInfo_button_orange");
    rightButton_->addTarget(weak, [weak](platform::ui::UIControl&) {
        if (auto self = weak.lock()) self->sendMessage();
    }, platform::ui::UIControlEventTouchUpInside);
    footer->addSubview(leftButton_);
    footer->addSubview(rightButton_);
    // The page is read-only as shown: both buttons stay hidden.
    leftButton_->setHidden(true);
    rightButton_->setHidden(true);
    return footer;
}

// The flag is set even when there is no button to retitle, since connectDone reads it back
// straight afterwards to update the database.
void CommunicationPersonalInfoViewController::updateFriendButtonStatus(bool friendNow) {
    isFriend_ = friendNow ? 1 : 0;
    // The button's one action reads the flag, so only its title changes.
    if (leftButton_)
        leftButton_->setTitle(std::string(friendNow ? "删除好友" : "加为好友"),
                              platform::ui::UIControlStateNormal);
}

// Sends type 1 to add the member and 2 to delete. The friend flag is left alone here; it changes
// in connectDone once the server has answered with 200.
void CommunicationPersonalInfoViewController::loadSubmitPrivateLetter(std::int32_t type) {
    currentType = datastore::SUBMIT_PRIVATE_LETTER_TY;
    // connectDone learns from this field what the answer was for. It holds only the latest type,
    // so a new request should not start before the previous one is answered.
    requestFriendType_ = type;
    platform::Value body = platform::Value::dictionary();
    const platform::Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    // For member 42 and an add request this part reads {"userId": 42, "type": 1}. The "common"
    // part beside it is left out altogether when it is null.
    body.set("special", platform::Value::dictionary({{"userId", userId}, {"type", type}}));
    const std::string json = body.toJSON();
    const std::string url = platform::Settings::instance().string("chatGroupServiceBaseURL") +
                            "/chatgroupService/SubmitPrivateLetter";
    setupAsyncConnectorForUrl(url, datastore::SUBMIT_PRIVATE_LETTER_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void CommunicationPersonalInfoViewController::sendMessage() {
    // A page opened from a chat goes back to it instead of pushing a second chat on top.
    if (isFromChatVC) {
        back();
        return;
    }
    auto user = datastore::PelmarDBManager::instance().getUserInfoFromDB(userId);
    // A member the database does not know still gets a chat, through a record in which only the id
    // is filled in.
    if (!user) {
        user = datastore::UserBaseInfo{};
        user->userID = userId;
    }
    CommonMethod::pushViewController(
        CommunicatChatViewController::createForPrivate(*user, ChatTypePrivate, MOC), true);
}

// Adds the two text heights and 15 points of spacing. If the title measures 22 and the value 20,
// the result is 57; with an empty value it is 37.
double CommunicationPersonalInfoViewController::cellHeightWithTitle(
    const std::optional<std::string>& title, const Font& titleFont,
    const std::optional<std::string>& subTitle, const Font& subTitleFont) {
    return textHeight(title, titleFont, 280) + textHeight(subTitle, subTitleFont, 292) + 5 + 10;
}

void CommunicationPersonalInfoViewController::connectStarted(const std::string& url,
                                                             std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, contentType);
}

void CommunicationPersonalInfoViewController::connectDone(const platform::Bytes& data,
                                                          const std::string& url,
                                                          std::int32_t contentType) {
    // Other content types skip this block and go straight to the base class, which is called in
    // every case. A result other than 200 changes neither the flag nor the database here.
    if (contentType == datastore::SUBMIT_PRIVATE_LETTER_TY) {
        const std::int32_t result = datastore::JSONParser::parserResponseJsonData(
            data, contentType, CommonMethod::getInstance().MOC(), this, url);
        if (result == 200) {
            // The flag must be updated before the database call below, which stores whatever
            // isFriend() returns at that moment. In the other order the old state would be written
            // back.
            if (requestFriendType_ == 2) updateFriendButtonStatus(false);
            if (requestFriendType_ == 1) updateFriendButtonStatus(true);
            datastore::PelmarDBManager::instance().updateIsFriendWithId(
                platform::Value(std::to_string(userId)), isFriend());
            if (requestFriendType_ == 2) {
                // The delegate hears of deletions only, and after the database has been updated.
                // It is held weakly, so it may be gone by the time the answer arrives.
                if (auto d = delegate.lock()) d->deleteFriendUser(userId);
            }
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("操作成功", 1, true);
        }
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void CommunicationPersonalInfoViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // The general text fills in only when the error brings no message of its own. It is set before
    // the base class call so that it is in place when the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, contentType);
}

// ---- Table ----

int CommunicationPersonalInfoViewController::numberOfSectionsInTableView(
    platform::ui::UITableView&) {
    return static_cast<int>(rows_.size());
}

int CommunicationPersonalInfoViewController::tableViewNumberOfRowsInSection(
    platform::ui::UITableView&, int section) {
    // A section outside rows_ reports no rows instead of reading past the end.
    return section >= 0 && section < static_cast<int>(rows_.size())
               ? static_cast<int>(rows_[static_cast<std::size_t>(section)].size())
               : 0;
}

std::optional<double> CommunicationPersonalInfoViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) {
    // The header has a fixed height and is settled before any property is read. The other rows use
    // at(), which throws on an index outside rows_.
    if (indexPath.section == 0 && indexPath.row == 0) return 110.0;
    const auto& p = rows_.at(static_cast<std::size_t>(indexPath.section))
                        .at(static_cast<std::size_t>(indexPath.row));
    // The extra 10 comes on top of the 15 already in cellHeightWithTitle: texts of 22 and 20
    // points make a row of 67.
    return cellHeightWithTitle(p.propName(), Font::systemFont(18), p.propValue(),
                               Font::systemFont(16)) +
           10;
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicationPersonalInfoViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    // The identifier is unique to the section and row, so a reused cell already shows this row's
    // property and is returned without being filled again. That holds only while rows_ stays
    // unchanged; after a change, old cells would come back with their old text.
    const std::string id = "PersonalInfoCell_" + std::to_string(indexPath.section) + "_" +
                           std::to_string(indexPath.row);
    if (auto reused = table.dequeueReusableCellWithIdentifier(id)) return reused;
    const auto& group = rows_.at(static_cast<std::size_t>(indexPath.section));
    const double width = table.bounds().size.width;
    // The first row of the first section becomes the header, which draws on the group's first
    // three properties. The rows after it still show their own property, so the second and third
    // appear in both places.
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto cell = PersonalInfoCell::create(PersonalInfoCell::kHeader, id, width);
        cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::None);
        // A group of fewer than three properties shows what it has.
        auto value = [&](std::size_t i) {
            return i < group.size() ? group[i].propValue() : std::string();
        };
        if (!group.empty())
            cell->updateHeaderImageWithImageURL(value(0), std::to_string(group[0].userId()));
        // The header relies on the order of the group: picture address, then the two parts of the
        // name line. Values "a.png", "Li" and "Sales" show a.png beside "Li Sales". With only two
        // properties the size check avoids a trailing space.
        std::string name = value(1);
        if (group.size() > 2) name += " " + value(2);
        cell->nameLabel()->setText(name);
        cell->setBackgroundImageWithIndexFlag(8);
        return cell;
    }
    auto cell = PersonalInfoCell::create(PersonalInfoCell::kContent, id, width);
    cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::None);
    const auto& p = group.at(static_cast<std::size_t>(indexPath.row));
    cell->titleLabel()->setText(p.propName());
    cell->subTitLabel()->setText(p.propValue());
    const bool last = static_cast<std::size_t>(indexPath.row) + 1 == group.size();
    // Three rows get 8, 9 and 10. Row 0 is tested first, so a section with a single property gets
    // the top picture.
    cell->setBackgroundImageWithIndexFlag(indexPath.row == 0 ? 8 : last ? 10 : 9);
    return cell;
}

}  // namespace application
