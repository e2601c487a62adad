/*
 * Shows one vote as a two-row table, question above options, with a submit button in the footer.
 * initData prepares the sorted options, the option cell reports each tap back through its delegate
 * call, and optID holds the choice until commit posts it. The reply comes back through
 * connectStarted and then connectDone or connectFailed. Cells are built anew on each request, so
 * optID, not the cell, is what remembers the choice.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteCommitViewController.h"

#include <algorithm>

#include "Application/Project/Controller/CircleMarketing/EventRequests.h"
#include "Application/Project/Controller/CircleMarketing/TopBannerThen.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

CircleMarketingVoteCommitViewController::CircleMarketingVoteCommitViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
    std::shared_ptr<datastore::EventVoteList> vote)
    : BaseListViewController(std::move(moc), false, false), voteList(std::move(vote)) {
    parentVC = parent;
}

void CircleMarketingVoteCommitViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    setTitle("填写投票");
    initData();
    tableView->setBackgroundColor(UIColor::clear());
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setHidden(false);
    tableView->setAlpha(1);
}

void CircleMarketingVoteCommitViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // Rebuilds the rows at each appearance; the choice survives because it is read back from
    // optID.
    tableView->reloadData();
}

// Sorts a copy, leaving the vote's own list alone: ids 3, 1, 2 become 1, 2, 3, and equal ids keep
// their order. Without a vote the list is empty. The comparison dereferences the entries, so none
// may be null.
void CircleMarketingVoteCommitViewController::initData() {
    optionLists = voteList ? voteList->displayIndex()
                           : std::vector<std::shared_ptr<datastore::EventOptionList>>{};
    std::stable_sort(optionLists.begin(), optionLists.end(),
                     [](const auto& a, const auto& b) { return a->optionId() < b->optionId(); });
}

// Vote 7 titled "Lunch" gives "7. Lunch". The title row and its height both use this text, so the
// measured text is the one shown.
std::string CircleMarketingVoteCommitViewController::questionText() const {
    if (!voteList) return "0. ";
    return std::to_string(voteList->voteId()) + ". " + voteList->voteTitle().value_or("");
}

std::shared_ptr<UITableViewCell>
CircleMarketingVoteCommitViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    const double height = tableViewHeightForRowAtIndexPath(table, indexPath).value_or(0);
    if (indexPath.row == 0) {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "title_cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clear());
        cell->contentView()->setFrame(Rect(20, 20, 280, height));
        auto label = cell->textLabel();
        label->setText(questionText());
        label->setFont(TpvCommonUtils::fontWithSize(15));
        label->setNumberOfLines(0);
        auto line = std::make_shared<UIImageView>(imageNamed("line_d.png"));
        line->setFrame(Rect(20, height - 1, 280, 1));
        cell->contentView()->addSubview(line);
        return cell;
    }
    auto cell = BaseTextBoardCell::make<CircleMarketingVoteCommitCell>("vote_cell");
    // The width must be set before the options are drawn, because the cell centres its buttons by
    // its own bounds.
    cell->setFrame(Rect(0, 0, table.bounds().size.width, height));
    cell->delegate = sharedAs<CircleMarketingVoteCommitViewController>();
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Passing optID marks the earlier choice in the new cell; 0 marks none.
    cell->drawVoteCommitCellWithArray(optionLists, optID);
    return cell;
}

std::optional<double> CircleMarketingVoteCommitViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    if (indexPath.row == 0) {
        const double h =
            TpvCommonUtils::sizeForText(questionText(), TpvCommonUtils::fontWithSize(15),
                                        {280, 1e9}, platform::graphics::LineBreakMode::CharWrap)
                .height;
        // Text height plus 40 points of space, at least 60: an 18-point question gives 58 and is
        // raised to 60, a 36-point one gives 76.
        return std::max(60.0, h + 40);
    }
    // Must stay large enough for the button column, which for n options ends at 40n + 10. Three
    // options end at 130 in a row of 150; a single one exactly fills its 50. Change this together
    // with the cell's button spacing.
    return 50.0 * optionLists.size();
}

std::shared_ptr<UIView> CircleMarketingVoteCommitViewController::tableViewViewForFooterInSection(
    UITableView&, int) {
    // Built on the first request and then reused, so a table reload does not create another
    // button.
    if (footer_) return footer_;
    footer_ = UIView::create(Rect(0, 0, 320, 94));
    footer_->setBackgroundColor(UIColor::clear());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // 30 points above the button, 44 for it and 20 below make up the 94 of the footer height.
    button->setFrame(Rect(20, 30, 280, 44));
    button->layer().setCornerRadius(4);
    button->setTitle("提交", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundColor(UIColor::fromHex(0xe83e0b));
    // The controller owns the footer, which holds the button and its handler; a strong capture
    // would close that circle and keep the form from being freed.
    std::weak_ptr<CircleMarketingVoteCommitViewController> weak =
        sharedAs<CircleMarketingVoteCommitViewController>();
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->commit();
        },
        UIControlEventTouchUpInside);
    footer_->addSubview(button);
    return footer_;
}

void CircleMarketingVoteCommitViewController::circleMarketingVoewCommiteCell(
    CircleMarketingVoteCommitCell&, std::int32_t optionID) {
    // Just records the choice; nothing is sent until commit, and a later tap overwrites it.
    optID = optionID;
}

// Sends the three ids wrapped by eventEnvelope. The content type given to the connector is the one
// connectDone tests to recognise this reply. Without a vote, voteId and eventId go out as 0.
void CircleMarketingVoteCommitViewController::commit() {
    currentType = datastore::SUBMIT_VOTE_TY;
    platform::Value special =
        platform::Value::dictionary({{"optionId", optID},
                                     {"voteId", voteList ? voteList->voteId() : 0},
                                     {"eventId", voteList ? voteList->eventId() : 0}});
    const std::string url = eventPostURL("SubmitEventVoteOption");
    const std::string body = eventEnvelope(special);
    setupAsyncConnectorForUrl(url, currentType)
        ->post(url, platform::Bytes(body.begin(), body.end()));
}

void CircleMarketingVoteCommitViewController::connectStarted(const std::string& url,
                                                             std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    noNeedDisplayEmptyMsg = true;
    BaseListViewController::connectStarted(url, contentType);
}

// For a submit reply, the parser's result decides the banner text, and 200 alone counts as
// success; both outcomes lead back. The base method runs for every content type, after this block.
void CircleMarketingVoteCommitViewController::connectDone(const platform::Bytes& data,
                                                          const std::string& url,
                                                          std::int32_t contentType) {
    if (contentType == datastore::SUBMIT_VOTE_TY) {
        const bool ok =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200;
        std::weak_ptr<CircleMarketingVoteCommitViewController> weak =
            sharedAs<CircleMarketingVoteCommitViewController>();
        // The callback may run after the form is gone, hence the weak pointer; in that case there
        // is nothing left to close.
        showTopBannerThen(ok ? "提交成功！" : "提交失败！", [weak] {
            if (auto self = weak.lock()) self->back();
        });
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CircleMarketingVoteCommitViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // Supplies a general message when the error carries none. It is set before the base method is
    // called, so it is in place when the base handles the failure. Unlike connectDone, this
    // override does not itself go back.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

}  // namespace application
