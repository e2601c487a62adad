/*
 * Runs the comment page as a loop around loadListData: it sends a request, connectDone hands the
 * reply to the JSON parser, and the table is refreshed from the stored objects in fetchedRC, not
 * from the reply itself. The same method posts a new comment while `submited` is set, so that flag
 * decides what a load means. The popup callbacks must fill `content` before the flag is set and
 * the load starts. The content type given to each request comes back with its reply and tells a
 * list from a submit.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewController.h"

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewCell.h"
#include "Application/Project/Controller/CircleMarketing/EventRequests.h"
#include "Application/Project/Controller/CircleMarketing/TopBannerThen.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;

namespace {

// Information items and marketing events have separate content types for the same request, so a
// reply must be tested against both. A new comment type with its own number has to be added here
// and in isSubmitType, or connectDone passes its reply to the base class unparsed.
bool isListType(std::int32_t type) {
    return type == datastore::LOAD_EVENT_COMMENT_TY || type == datastore::LOAD_EVENT_COMMENT_2_TY;
}
bool isSubmitType(std::int32_t type) {
    return type == datastore::SUBMIT_EVENT_COMMENT_TY ||
           type == datastore::SUBMIT_EVENT_COMMENT_2_TY;
}

}  // namespace

// The parent controller is accepted but not kept. commentType and paramId go into the requests,
// and commentType also into the fetch filter.
CircleMarketingEventCommentViewController::CircleMarketingEventCommentViewController(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>&, std::int32_t commentType,
    std::int32_t paramId)
    : BaseListViewController(std::move(moc), true, true),
      commentType(commentType),
      paramId(paramId) {}

void CircleMarketingEventCommentViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    view()->setOpaque(true);
    setTitle("评论内容");
    Rect frame = tableView->frame();
    // The table is made 44 points shorter than the view, the height of the comment bar: a view 568
    // high gives a table of 524.
    frame.size.height = view()->frame().size.height - 44;
    tableView->setFrame(frame);
    tableView->setHidden(false);
    tableView->setAlpha(1);
    addCommentView();
}

// A load started here posts the pending comment if `submited` is still set, otherwise it fetches
// the list. refreshTable does not wait for the reply; connectDone refreshes again when a list
// arrives with code 200.
void CircleMarketingEventCommentViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    loadListData(1, true);
    refreshTable();
}

void CircleMarketingEventCommentViewController::loadListData(std::int32_t triggerType,
                                                             bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    // The post carries whatever `content` holds now. The mark stays set while the request runs,
    // because only the reply may clear it; a further load before then posts again.
    if (submited) {
        currentType = commentType == kInformationComment ? datastore::SUBMIT_EVENT_COMMENT_TY
                                                         : datastore::SUBMIT_EVENT_COMMENT_2_TY;
        platform::Value special = eventSpecial(
            {{"content", content}, {"eventId", paramId}, {"commentType", commentType}});
        const std::string url = eventPostURL("SubmitEventComment");
        const std::string body = eventEnvelope(special);
        setupAsyncConnectorForUrl(url, currentType)
            ->post(url, platform::Bytes(body.begin(), body.end()));
        return;
    }
    // Values other than 1 and 2 leave currentType as it was, while the submit branch above treats
    // everything but 1 as an event comment.
    if (commentType == kInformationComment) currentType = datastore::LOAD_EVENT_COMMENT_TY;
    if (commentType == kEventComment) currentType = datastore::LOAD_EVENT_COMMENT_2_TY;
    platform::Value special = eventSpecial({{"eventId", paramId},
                                            {"displayIndexLast", ""},
                                            {"timestamp", ""},
                                            {"commentType", commentType}});
    const std::string url = eventGetURL("GetEventCommentList", special);
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

// Sorting by commentId in descending order puts the highest id in row 0. The filter uses the
// comment type alone, not paramId.
void CircleMarketingEventCommentViewController::configureMOCFetchConditions() {
    entityName = datastore::CommentList::kEntityName;
    predicate = platform::FetchRequest::equals("commentType", commentType);
    descriptors = {{"commentId", false}};
}

void CircleMarketingEventCommentViewController::addCommentView() {
    const double W = view()->frame().size.width;
    const double statusBar = UIApplication::sharedApplication().statusBarFrame().size.height;
    // The bar's top is the view height less its own 44, another 44 and the status bar: 568 - 44 -
    // 44 - 20 = 460.
    commentView = UIView::create(Rect(0, view()->frame().size.height - 44 - 44 - statusBar, W, 44));
    commentView->setBackgroundColor(UIColor::pattern(imageNamed("bottomBg.png")));
    auto label = UILabel::create();
    label->setText("发布评论");
    label->setTextColor(UIColor::black());
    const Size textSize = tpvlib::TpvCommonUtils::sizeForText("发布评论", label->font());
    auto icon = std::make_shared<UIImageView>(imageNamed("information_releaseComment.png"));
    // Icon and text are centred as one block. With a width of 320 and a text 64 wide, the icon
    // starts at (320 - 84) / 2 = 118 and the text at 138, where the icon ends.
    icon->setFrame(Rect((W - (textSize.width + 20)) / 2, 12, 20, 20));
    label->setFrame(Rect(icon->frame().maxX(), 12 + (20 - textSize.height) / 2, textSize.width,
                         textSize.height));
    commentView->addSubview(icon);
    commentView->addSubview(label);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // The tap area is fixed at x 80 to 230 and does not follow the centred label when the width
    // changes.
    button->setFrame(Rect(80, 0, 150, 44));
    std::weak_ptr<CircleMarketingEventCommentViewController> weak =
        sharedAs<CircleMarketingEventCommentViewController>();
    // The controller holds commentView, which holds this button and its handler, so a strong
    // capture would keep the controller alive for good.
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->submitComment();
        },
        UIControlEventTouchUpInside);
    commentView->addSubview(button);
    view()->addSubview(commentView);
}

// Only opens the popup; nothing is sent until its dismiss callback runs. applyWindow holds the
// popup until one of the two dismiss callbacks releases it.
void CircleMarketingEventCommentViewController::submitComment() {
    applyWindow = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kCommentType);
    applyWindow->setApplyDelegate(sharedAs<CircleMarketingEventCommentViewController>());
    applyWindow->resetContentView("发布评论");
    applyWindow->show();
}

void CircleMarketingEventCommentViewController::circleMarketingApplyWindowDidEndEditing(
    const std::shared_ptr<CircleMarkegingApplyWindow>&, const std::optional<std::string>& text) {
    // Missing text is stored as an empty string, so an older comment never stays behind in
    // `content`.
    content = text.value_or("");
}

void CircleMarketingEventCommentViewController::circleMarkegingApplyWindowDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&,
    const std::vector<std::shared_ptr<datastore::EventApplyList>>&) {
    // The mark has to be set before the load, which reads it to choose between posting and
    // fetching.
    submited = true;
    loadListData(1, true);
    applyWindow.reset();
}

// Leaves `submited` and `content` untouched, so cancelling starts no request and does not withdraw
// a comment still waiting to be sent.
void CircleMarketingEventCommentViewController::circleMarkegingApplyWindowCancelDismiss(
    const std::shared_ptr<CircleMarkegingApplyWindow>&) {
    applyWindow.reset();
}

void CircleMarketingEventCommentViewController::connectStarted(const std::string& url,
                                                               std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    noNeedDisplayEmptyMsg = true;
    BaseListViewController::connectStarted(url, contentType);
}

// A list reply with a code other than 200 leaves the table as it is. Whatever the type or result,
// the base class gets the reply last, after the parser has run.
void CircleMarketingEventCommentViewController::connectDone(const platform::Bytes& data,
                                                            const std::string& url,
                                                            std::int32_t contentType) {
    if (isListType(contentType)) {
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200)
            refreshTable();
    } else if (isSubmitType(contentType)) {
        const bool ok =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200;
        if (ok) {
            // The reply is read a second time, as plain JSON, only for the count and only while
            // the opener still exists. The count stays 0 if the body cannot be read as JSON.
            if (auto d = delegate.lock()) {
                const auto reply = platform::Value::fromJSON(std::string(data.begin(), data.end()));
                std::int32_t count = 0;
                if (reply)
                    count = static_cast<std::int32_t>(
                        CommonUtils::validateResult(*reply, "commentCount").intValue());
                d->updateCommentCount(count);
            }
            std::weak_ptr<CircleMarketingEventCommentViewController> weak =
                sharedAs<CircleMarketingEventCommentViewController>();
            showTopBannerThen("提交成功！", [weak] {
                auto self = weak.lock();
                if (!self) return;
                // The callback may run at once, before the line below that clears the mark.
                // Without clearing it here, this load would post the same comment again instead of
                // fetching the list.
                self->submited = false;
                self->loadListData(1, true);
            });
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("提交失败！", 1, true);
        }
        // Cleared after a rejected comment too: the server has answered, so later loads fetch the
        // list. Only connectFailed leaves the mark set.
        submited = false;
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CircleMarketingEventCommentViewController::connectFailed(
    const std::optional<platform::URLError>& error, const std::string& url,
    std::int32_t contentType) {
    // A comment that never reached the server stays marked: the next load (the next
    // appearance, a pull) sends it again rather than losing what the member wrote.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

// One row more than there are comments, for the footer: 3 comments give 4 rows. Without a fetch
// controller or the asked section, the footer is the only row.
int CircleMarketingEventCommentViewController::tableViewNumberOfRowsInSection(UITableView&,
                                                                              int section) {
    if (!fetchedRC || fetchedRC->sections().size() <= static_cast<std::size_t>(section)) return 1;
    return static_cast<int>(fetchedRC->sections()[section].numberOfObjects()) + 1;
}

std::shared_ptr<UITableViewCell>
CircleMarketingEventCommentViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // The footer test must come first, since the footer's index has no object in fetchedRC.
    if (currentCellIsFooter(indexPath)) return drawFooterCell();
    auto cell = std::dynamic_pointer_cast<CircleMarketingEventCommentViewCell>(
        table.dequeueReusableCellWithIdentifier("comment_cell"));
    if (!cell) {
        // The controller is passed weakly as the cell's image delegate. The identifier must match
        // the one used for dequeuing, or no cell is ever reused.
        cell = BaseTextBoardCell::make<CircleMarketingEventCommentViewCell>(
            "comment_cell", sharedAs<CircleMarketingEventCommentViewController>(), MOC);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setUserInteractionEnabled(false);
    }
    cell->drawEventCommit(std::dynamic_pointer_cast<datastore::CommentList>(
        fetchedRC->objectAtIndexPath({static_cast<std::size_t>(indexPath.section),
                                      static_cast<std::size_t>(indexPath.row)})));
    return cell;
}

// The height comes from a static method of the cell class, so no cell is needed to measure a
// comment. The footer takes 40, and an object that is not a CommentList takes 60.
std::optional<double> CircleMarketingEventCommentViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    if (currentCellIsFooter(indexPath)) return 40.0;
    auto comment = std::dynamic_pointer_cast<datastore::CommentList>(fetchedRC->objectAtIndexPath(
        {static_cast<std::size_t>(indexPath.section), static_cast<std::size_t>(indexPath.row)}));
    return comment ? CircleMarketingEventCommentViewCell::heightForComment(*comment) : 60.0;
}

}  // namespace application
