/*
 * Shows one post in a two-row table above a button bar and carries out what the member taps. A
 * request is built from the post held in `item`, tagged with a content type and sent through a
 * connector; the reply comes back to connectDone, which picks a handler by that type. The handlers
 * read the status first and change the context, `item` and the views only on success, apart from
 * the clearing of old comments. `isNew` and `attentionOffset` are set when a request is sent and
 * read when its reply arrives, so they carry state between the two.
 */
#include "Application/Project/Controller/Business/SupplyDemandItemViewController.h"

#include "Application/Project/Controller/Media/ECImageBrowseViewController.h"

#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/Business/SupplyDemandItemCells.h"
#include "Application/Project/Controller/Business/SupplyDemandItemToolbar.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Web/UIWebViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Comment.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "DataStore/Parser/XMLParser.h"
#include "DataStore/Entity/Tag.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvCoreDataUtils;
using tpvlib::TpvTextPool;

namespace {

// The kind of banner passed to UIUtils: 0 goes with the messages for work that is done, 3 with
// those for failures.
constexpr int kMsgSuccess = 0;
constexpr int kMsgError = 3;
constexpr const char* kAuthorCellId = "authorCell";
constexpr const char* kContentCellId = "contentCell";

// Reads a field that the service may send as text or as a number, so an id sent as 17 and one sent
// as "17" both give "17". Any other kind of value gives nullopt, which lets the caller tell an
// absent field from an empty text.
std::optional<std::string> textOf(const Value& entry, const char* key) {
    const Value& v = entry[key];
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

// Member ids are compared as numbers ("0042" is member 42); an id without a number is no one.
bool sameMember(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // An absent id and one without digits are both turned down here. This has to come before the
    // comparison: the optionals are dereferenced there, and two ids without a number must not
    // count as the same member.
    auto hasDigit = [](const std::optional<std::string>& id) {
        return id && id->find_first_of("0123456789") != std::string::npos;
    };
    if (!hasDigit(a) || !hasDigit(b)) return false;
    return platform::strings::leadingInteger(*a) == platform::strings::leadingInteger(*b);
}

// Post text is written by any member: only web pages open in the in-app browser, never other
// schemes (javascript:, file:, app links).
bool isWebAddress(const std::string& url) {
    const std::string lower = platform::strings::toLowerASCII(url);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Looks the post up in the context by its id. The result is null when nothing is found or the
// object is not a Post, so callers test it before use.
std::shared_ptr<datastore::Post> postWithId(const TpvCoreDataUtils::Context& moc,
                                            const std::string& postId) {
    return std::dynamic_pointer_cast<datastore::Post>(TpvCoreDataUtils::fetchObjectFromMOC(
        moc, datastore::Post::kEntityName, platform::FetchRequest::equals("postId", postId)));
}

}  // namespace

SupplyDemandItemViewController::SupplyDemandItemViewController(Context moc,
                                                               std::shared_ptr<datastore::Post> post)
    : BaseListViewController(std::move(moc), false, false), item(std::move(post)) {
    noNeedDisplayEmptyMsg = true;
}

SupplyDemandItemViewController::~SupplyDemandItemViewController() = default;

// Builds the page under a shared_ptr, which the code relies on later: addToolbar and the cells
// take shared or weak references to the page through sharedAs. The target is kept weak, so the
// page does not prolong its opener's life.
std::shared_ptr<SupplyDemandItemViewController> SupplyDemandItemViewController::create(
    Context moc, const std::shared_ptr<datastore::Post>& item, std::weak_ptr<const void> target,
    std::function<void()> triggerRefreshAction) {
    auto page = std::make_shared<SupplyDemandItemViewController>(std::move(moc), item);
    page->target = std::move(target);
    page->triggerRefreshAction = std::move(triggerRefreshAction);
    return page;
}

void SupplyDemandItemViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    // The bar is added first, then the table is shortened by its height so that the last row is
    // not hidden behind it. viewDidLayoutSubviews works both frames out again once the real size
    // is known.
    addToolbar();
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    Rect table = tableView->frame();
    table.size.height -= kToolbarHeight;
    tableView->setFrame(table);
}

void SupplyDemandItemViewController::addToolbar() {
    const Size v = view()->frame().size;
    double y = v.height - 88;
    if (CommonMethod::is7System())
        y -= UIApplication::sharedApplication().statusBarFrame().size.height;
    // Decides whether the bar offers delete or direct message. Without a post, or when either id
    // has no number, this is false and the bar gets the variant for someone else's post.
    const bool own = item && sameMember(AppManager::instance().userId(), item->authorId());
    std::weak_ptr<SupplyDemandItemViewController> weak =
        sharedAs<SupplyDemandItemViewController>();
    // Turns a member function into a button action. The page owns the bar and the bar holds the
    // actions, so a strong reference here would form a cycle and neither would be freed. The page
    // is locked for the length of the call, and a tap that comes after it is gone does nothing.
    auto run = [weak](void (SupplyDemandItemViewController::*action)()) {
        return [weak, action](UIButton&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    toolbar = SupplyDemandItemToolbar::create(
        Rect(0, y, v.width, kToolbarHeight), item, own, weak,
        run(&SupplyDemandItemViewController::favoriteItem),
        run(&SupplyDemandItemViewController::sendDM),
        run(&SupplyDemandItemViewController::shareItem),
        run(&SupplyDemandItemViewController::deleteItem));
    view()->addSubview(toolbar);
}

void SupplyDemandItemViewController::viewDidLayoutSubviews() {
    BaseListViewController::viewDidLayoutSubviews();
    // The bar stays along the bottom of the area the page really got (at load the view may
    // still have the whole screen's height), and the table ends above it.
    if (!toolbar || !tableView) return;
    // For example, with bounds 504 high the bar starts at 504 - 44 = 460, and a table starting at
    // 0 becomes 460 high. The table's height is taken from the bar's new position, so the bar has
    // to be placed first.
    const Size v = view()->bounds().size;
    Rect bar = toolbar->frame();
    bar.origin.y = v.height - kToolbarHeight;
    bar.size.width = v.width;
    toolbar->setFrame(bar);
    Rect table = tableView->frame();
    table.size.height = bar.origin.y - table.origin.y;
    tableView->setFrame(table);
}

void SupplyDemandItemViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // The first load runs once per page. Coming back from the author's page or from a browser also
    // makes the view appear, and without this flag each return would reload the table and could
    // ask for the tags again.
    if (firstAppearanceDone_) return;
    firstAppearanceDone_ = true;
    tableView->reloadData();
    autoLoaded = true;
    loadTagsIfNeeded();
}

// Tells whether at least one tag id of the post has no Tag object in the context, stopping at the
// first such id. Ids come as a comma-separated text: "3,,8" gives 3 and 8, since blank pieces are
// skipped. A post without tags, or a page without post or context, counts as having nothing
// missing, so no request is made.
bool SupplyDemandItemViewController::tagsMissing() const {
    if (!item || !MOC) return false;
    for (const auto& id : platform::strings::split(item->tagIds().value_or(""), ",")) {
        if (platform::strings::trim(id).empty()) continue;
        if (!TpvCoreDataUtils::fetchObjectFromMOC(
                MOC, datastore::Tag::kEntityName,
                platform::FetchRequest::equals("tagId", platform::strings::leadingInteger(id))))
            return true;
    }
    return false;
}

void SupplyDemandItemViewController::loadTagsIfNeeded() {
    // The tags are found by id among those the composer's tag list brought into the context;
    // a member who has not opened the composer in this run has none, so the page asks for the
    // same list itself. Its failure only leaves the tags without names.
    if (!tagsMissing()) return;
    // The reply arrives in connectDone under this content type, where it is parsed as XML and the
    // table is reloaded. The URL serves both to set up the connector and to fetch.
    const std::string url = BizComposerViewController::tagListURL();
    setupAsyncConnectorForUrl(url, datastore::LOAD_POST_TAG_TY)->fetchGetsWithoutAlert(url);
}

// ---- Table ----

std::shared_ptr<UITableViewCell> SupplyDemandItemViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // Row 0 is the author and row 1 the post. These numbers must agree with the heights below,
    // with the row tested on selection and with the row count of 2 in the header.
    if (indexPath.row == 0) return drawAuthorCell(table);
    if (indexPath.row == 1) return drawContentCell(table);
    return nullptr;
}

std::optional<double> SupplyDemandItemViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    if (indexPath.row == 0) return kAuthorRowHeight;
    if (indexPath.row == 1) return contentHeight();
    return 0.0;
}

std::shared_ptr<UITableViewCell> SupplyDemandItemViewController::drawAuthorCell(UITableView& table) {
    auto cell =
        std::dynamic_pointer_cast<AuthorCell>(table.dequeueReusableCellWithIdentifier(kAuthorCellId));
    // A cell is made only when the table has none to reuse. It gets the page as a weak delegate,
    // because the page owns the table and the table holds its cells.
    if (!cell) {
        cell = BaseTextBoardCell::make<AuthorCell>(
            UITableViewCellStyle::Default, kAuthorCellId,
            std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(
                sharedAs<SupplyDemandItemViewController>()));
    }
    // Without a post the cell is returned as it is, with nothing drawn into it; absent texts are
    // drawn as empty ones.
    if (item)
        cell->drawCellWithImageUrl(item->authorPicUrl().value_or(""),
                                   item->authorName().value_or(""));
    return cell;
}

std::shared_ptr<UITableViewCell> SupplyDemandItemViewController::drawContentCell(
    UITableView& table) {
    auto cell = std::dynamic_pointer_cast<SupplyDemandItemCell>(
        table.dequeueReusableCellWithIdentifier(kContentCellId));
    if (!cell) {
        // One page serves as all four delegates of this cell: links, tags, image display and
        // tapped elements. They are passed weakly, as is the context, so a cell kept by the table
        // does not keep the page alive.
        auto self = sharedAs<SupplyDemandItemViewController>();
        cell = BaseTextBoardCell::make<SupplyDemandItemCell>(
            UITableViewCellStyle::Default, kContentCellId,
            std::weak_ptr<RichTextViewDelegate>(self), std::weak_ptr<TagSelectionDelegate>(self),
            std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(self),
            std::weak_ptr<ECClickableElementDelegate>(self),
            std::weak_ptr<platform::ManagedObjectContext>(MOC));
    }
    cell->drawCellWithItem(item);
    return cell;
}

// Measures the post for the width the view has now, falling back on the cell's standard row width
// while there is no view. The height depends on the width because the text wraps, so a changed
// width needs the table to ask again.
double SupplyDemandItemViewController::contentHeight() {
    if (!item) return 0;
    const double width = view() ? view()->frame().size.width : SupplyDemandItemCell::kRowWidth;
    return SupplyDemandItemCell::heightForPost(*item, width);
}

void SupplyDemandItemViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                                      const NSIndexPath& indexPath) {
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
    // Only the author row leads anywhere; the post row handles its own taps through the cell's
    // delegates.
    if (indexPath.row != 0 || !item) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, platform::strings::leadingInt32(item->authorId().value_or("")),
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate>(
            sharedAs<SupplyDemandItemViewController>()),
        false);
    CommonMethod::pushViewController(page, true);
}

// ---- Follow ----

void SupplyDemandItemViewController::favoriteItem() {
    // The opener is told at the tap, before the request is sent and whatever its outcome. The weak
    // target is tested first, since the action is meant to run on an object that may be gone by
    // now.
    if (!target.expired() && triggerRefreshAction) triggerRefreshAction();
    if (!item) return;
    // Any value other than 0 counts as following. The request asks for the opposite state: a
    // followed post sends "0" with the unfavorite type and remembers -1, an unfollowed one sends
    // "1" and remembers +1. The offset is applied only when the reply reports success.
    const bool following = item->isAttention() != 0;
    currentType = following ? datastore::UNFAVORITE_POST_TY : datastore::FAVORITE_POST_TY;
    attentionOffset = following ? -1 : 1;
    Value special = Value::dictionary({{"postId", item->postId().value_or("")},
                                       {"attentionStatus", following ? "0" : "1"}});
    const std::string url = CommonUtils::geneJSONUrl(special, currentType);
    setupAsyncConnectorForUrl(url, currentType)->postCommonInfoDic(special, url);
}

void SupplyDemandItemViewController::handleAttentionReply(const platform::Bytes& data,
                                                          const std::string& url,
                                                          std::int32_t contentType) {
    // Nothing has been changed locally before this point, so a refused request needs no undoing:
    // the button and the stored state still show the old value.
    if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) != 200) {
        UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("actionFaildMsg"), kMsgError,
                                              true);
        return;
    }
    // The new state is the opposite of the one the post still holds, so it must be read before
    // setIsAttention. Stopping to follow a post with 12 followers gives false and 12 - 1 = 11.
    const bool following = item->isAttention() == 0;
    const std::int32_t count = item->attentionCount() + attentionOffset;
    item->setIsAttention(following ? 1 : 0);
    // The object in the context is looked up by id and updated as well, since it is the one that
    // gets saved. If there is none, only the page's own post takes the new state.
    if (auto stored = postWithId(MOC, item->postId().value_or(""))) {
        stored->setIsAttention(following ? 1 : 0);
        stored->setAttentionCount(count);
    }
    TpvCoreDataUtils::saveMOCChange(MOC);
    toolbar->updateFavButtonWithStatus(following);
    tableView->reloadData();
}

// ---- Delete ----

void SupplyDemandItemViewController::deleteItem() {
    // The sheet is kept in a member so that the answer can be matched to it. Nothing is sent until
    // actionSheetClickedButtonAtIndex reports the destructive button.
    deleteSheet = UIActionSheet::create(TpvTextPool::textForKey("deleteFeedWarningMsg"),
                                        sharedAs<SupplyDemandItemViewController>(),
                                        TpvTextPool::textForKey("cancelTitle"),
                                        TpvTextPool::textForKey("deleteActionTitle"));
    deleteSheet->showInView(view());
}

void SupplyDemandItemViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet,
                                                                     int buttonIndex) {
    // Answers from any sheet other than the one deleteItem made last are ignored, and of that one
    // only the destructive button goes on to delete.
    if (&sheet != deleteSheet.get()) return;
    if (buttonIndex != sheet.destructiveButtonIndex() || !item) return;
    currentType = datastore::DELETE_POST_TY;
    Value special = Value::dictionary({{"postId", item->postId().value_or("")}});
    const std::string url =
        platform::Settings::instance().string("postServiceBaseURL") + "/PostService/deletePost";
    setupAsyncConnectorForUrl(url, currentType)->postCommonInfoDic(special, url);
}

void SupplyDemandItemViewController::handleDeleteReply(const platform::Bytes& data,
                                                       const std::string& url,
                                                       std::int32_t contentType) {
    // The activity view is closed before the status is looked at, so it goes away on failure too.
    // On failure the page stays open with the post untouched.
    UIUtils::closeActivityView();
    if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) != 200) {
        UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
            errorTextFor(url), TpvTextPool::textForKey("deleteFeedFailedMsg"), kMsgError, true);
        return;
    }
    // The post leaves the context before the notification goes out, so an observer that reads the
    // context again no longer finds it. The page pops itself only after that, and the banner
    // follows.
    TpvCoreDataUtils::deleteEntitiesFromMOC(
        MOC, datastore::Post::kEntityName,
        platform::FetchRequest::equals("postId", item->postId().value_or("")));
    platform::NotificationCenter::defaultCenter().post(kPostDeletedNotify);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    UIUtils::showNotificationOnTopWithMsg(TpvTextPool::textForKey("deleteFeedDoneMsg"), kMsgSuccess,
                                          true);
}

// ---- Comments ----

std::vector<std::shared_ptr<datastore::Comment>> SupplyDemandItemViewController::comments() const {
    std::vector<std::shared_ptr<datastore::Comment>> out;
    for (const auto& object : TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
             MOC, datastore::Comment::kEntityName, std::nullopt, {{"timestamp", false}}))
        if (auto comment = std::dynamic_pointer_cast<datastore::Comment>(object))
            out.push_back(comment);
    return out;
}

void SupplyDemandItemViewController::loadComments(std::int32_t /*triggerType*/,
                                                  bool forNewComment) {
    if (!item) return;
    isNew = forNewComment;
    std::string timestamp = "0";
    std::string displayIndexLast;
    const auto held = comments();
    // The request continues below the oldest comment held, sending its timestamp and display
    // index. When nothing is held, or after a comment was sent or deleted, it starts again from
    // timestamp "0" with an empty index. For example, with 30 comments held and `forNewComment`
    // false, the 30th gives the position and the next page follows it.
    if (!held.empty() && !isNew) {
        timestamp = held.back()->timestamp().value_or("");
        displayIndexLast = std::to_string(held.back()->displayIndex());
    }
    platform::log("self.post.postId=" + item->postId().value_or(""));
    Value special = Value::dictionary({{"postId", item->postId().value_or("")},
                                       {"timestamp", timestamp},
                                       {"pageSize", "30"},
                                       {"displayIndexLast", displayIndexLast}});
    currentType = datastore::LOAD_COMMENT_TY;
    // Set while the request is under way; handleCommentsReply and connectFailed clear it.
    loadingComments = true;
    const std::string url = CommonUtils::geneJSONUrl(special, currentType);
    setupAsyncConnectorForUrl(url, currentType)->fetchComments(url);
}

// Writes one page of comments into the context without saving; the caller saves. Each entry is
// matched by commentId, so a comment that is already there is updated instead of being inserted
// twice. A reply without a list changes nothing.
void SupplyDemandItemViewController::storeComments(const Value& reply) {
    const Value& list = reply["content"]["list1"];
    if (!list.isArray() || !MOC) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Value& entry = list[i];
        const auto commentId = textOf(entry, "commentId");
        // An entry without an id could not be matched the next time, so it is skipped and the rest
        // of the list is still stored.
        if (!entry.isDictionary() || !commentId || commentId->empty()) continue;
        auto comment = std::dynamic_pointer_cast<datastore::Comment>(
            TpvCoreDataUtils::fetchObjectFromMOC(MOC, datastore::Comment::kEntityName,
                                                 platform::FetchRequest::equals("commentId",
                                                                                *commentId)));
        if (!comment) comment = MOC->insert<datastore::Comment>(datastore::Comment::kEntityName);
        if (!comment) continue;
        comment->setCommentId(*commentId);
        // Absent fields are written as empty text, so a comment that is being updated keeps no
        // value from an earlier reply.
        comment->setContent(textOf(entry, "content").value_or(""));
        comment->setAuthorId(textOf(entry, "authorId").value_or(""));
        comment->setAuthorName(textOf(entry, "authorName").value_or(""));
        comment->setAuthorPicUrl(textOf(entry, "authorPicUrl").value_or(""));
        comment->setElapsedTime(textOf(entry, "elapsedTime").value_or(""));
        comment->setTimestamp(textOf(entry, "timestamp").value_or(""));
        comment->setDisplayIndex(static_cast<std::int32_t>(entry["displayIndex"].intValue()));
    }
}

void SupplyDemandItemViewController::handleCommentsReply(const platform::Bytes& data,
                                                         const std::string& url,
                                                         std::int32_t contentType) {
    const std::int32_t status =
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
    // Must come before storeComments, or the comments just stored would be removed with the old
    // ones. When `isNew` is set the list is replaced by the new first page; otherwise the next
    // page is added to what is held.
    if (comments().empty() || isNew)
        TpvCoreDataUtils::doDelete(MOC, datastore::Comment::kEntityName);
    if (status == 200) {
        // A body that is not valid JSON becomes an empty Value, in which storeComments finds no
        // list.
        storeComments(Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value()));
        TpvCoreDataUtils::saveMOCChange(MOC);
        const auto count = static_cast<std::int32_t>(comments().size());
        // The count is only ever raised here, because the context may hold just part of the
        // comments. A post with 80 comments of which 30 are held stays at 80, while one that says
        // 5 with 7 held becomes 7.
        if (item && item->commentCount() < count) {
            item->setCommentCount(count);
            TpvCoreDataUtils::saveMOCChange(MOC);
        }
    } else {
        UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
            errorTextFor(url), TpvTextPool::textForKey("loadCommentFailedMsg"), kMsgError, true);
    }
    loadingComments = false;
    autoLoaded = true;
}

void SupplyDemandItemViewController::handleCommentCountReply(const platform::Bytes& data,
                                                             const std::string& url,
                                                             std::int32_t contentType) {
    const bool sent = contentType == kCommentSentType;
    // The two types that lead here differ by sign: a sent comment adds one, a deleted one takes
    // one away. With 4 comments, that gives 5 or 3.
    const std::int32_t change = sent ? 1 : -1;
    if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        // Starts a fresh first page, so `isNew` is set and the reply will replace the comments
        // held. The count is adjusted right away below, without waiting for that reply.
        loadComments(1, true);
        if (item) {
            const std::int32_t count = item->commentCount() + change;
            // Both the object found in the context and the page's own post get the same number,
            // worked out once beforehand. Were they one object, adding to each in turn would count
            // the comment twice.
            if (auto stored = postWithId(MOC, item->postId().value_or("")))
                stored->setCommentCount(count);
            item->setCommentCount(count);
            TpvCoreDataUtils::saveMOCChange(MOC);
        }
        UIUtils::showNotificationOnTopWithMsg(
            TpvTextPool::textForKey(sent ? "sendCommentDoneMsg" : "deleteCommentDoneMsg"),
            kMsgSuccess, true);
    } else {
        UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
            errorTextFor(url),
            TpvTextPool::textForKey(sent ? "sendCommentFailedMsg" : "deleteCommentFailedMsg"),
            kMsgError, true);
    }
    // Reached after success and failure alike, so the loading view does not stay up when the
    // service refuses.
    UIUtils::closeAsyncLoadingView();
}

// ---- What the rows report ----

std::shared_ptr<UIViewController> SupplyDemandItemViewController::makeImageBrowser(
    const std::string& url) {
    return ECImageBrowseViewController::createWithImageUrl(url);
}

void SupplyDemandItemViewController::openImageUrl(const std::string& url) {
    if (url.empty()) return;
    auto browser = makeImageBrowser(url);
    // makeImageBrowser can be overridden and may return null, which means there is nothing to
    // present.
    if (!browser) return;
    browser->setTitle(TpvTextPool::textForKey("bigPicTitle"));
    // The browser gets a navigation controller of its own, whose bar shows the title. It is
    // presented from the page's navigation controller when there is one, otherwise from the page
    // itself.
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
    if (auto navigation = navigationController())
        navigation->presentModalViewController(wrapper, true);
    else
        presentModalViewController(wrapper, true);
}

void SupplyDemandItemViewController::textViewLinkTapped(RichTextView& /*view*/,
                                                        const RichTextLink& link) {
    // The test comes before anything is created: an address that fails it leaves only a log line,
    // and the member stays on the page.
    if (!isWebAddress(link.url)) {
        platform::log("link not opened: not a web address");
        return;
    }
    auto browser = std::make_shared<UIWebViewController>();
    browser->strUrl = link.url;
    browser->strTitle = "";
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(browser);
    wrapper->navigationBar()->setTintColor(UIColor::fromRGB8(180, 18, 21));
    if (auto parent = parentViewController())
        parent->presentModalViewController(wrapper, true);
    else
        presentModalViewController(wrapper, true);
}

void SupplyDemandItemViewController::onResp(const platform::BaseResp& resp) {
    // A share reply with code -2 passes without a banner; 0 brings the done message and any other
    // code the failure message.
    if (resp.kind == platform::BaseResp::Kind::SendMessageToWX && resp.errCode != -2) {
        if (resp.errCode == 0)
            UIUtils::showNotificationOnTopWithMsg(
                TpvTextPool::textForKey("appShareByWeChatDoneMsg"), kMsgSuccess, true);
        else
            UIUtils::showNotificationOnTopWithMsg(
                TpvTextPool::textForKey("appShareByWeChatFailedMsg"), kMsgError, true);
    }
    // Runs for every reply, including those that showed no banner, and clears the delegate set on
    // the app so that later replies are no longer routed to this page.
    if (auto app =
            std::dynamic_pointer_cast<BaseAppDelegate>(UIApplication::sharedApplication().delegate()))
        app->setWxApiDelegate({});
}

// ---- Connector reports ----

std::string SupplyDemandItemViewController::errorTextFor(const std::string& url) const {
    auto it = errorMsgDic.find(url);
    return it == errorMsgDic.end() ? std::string() : it->second;
}

void SupplyDemandItemViewController::connectStarted(const std::string& url,
                                                    std::int32_t contentType) {
    // Following and the tag list run without the loading view, so the member can go on reading;
    // the other requests put it up. The base class is told in either case.
    if (contentType != datastore::FAVORITE_POST_TY &&
        contentType != datastore::UNFAVORITE_POST_TY && contentType != datastore::LOAD_POST_TAG_TY)
        showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void SupplyDemandItemViewController::connectDone(const platform::Bytes& data,
                                                 const std::string& url,
                                                 std::int32_t contentType) {
    // Both follow types share a handler, as do sent and deleted comments; those handlers tell the
    // two cases apart themselves. Types not listed fall through to the base class, which gets
    // every reply after the page has dealt with it.
    switch (contentType) {
        case datastore::FAVORITE_POST_TY:
        case datastore::UNFAVORITE_POST_TY:
            handleAttentionReply(data, url, contentType);
            break;
        case datastore::DELETE_POST_TY:
            handleDeleteReply(data, url, contentType);
            break;
        case datastore::LOAD_COMMENT_TY:
            handleCommentsReply(data, url, contentType);
            break;
        case kCommentSentType:
        case datastore::DELETE_COMMENT_TY:
            handleCommentCountReply(data, url, contentType);
            break;
        case datastore::LOAD_POST_TAG_TY:
            // The tag list is read by the XML parser, unlike the other replies here. The table is
            // drawn again only if parsing succeeded, so that the post's row can pick up the tag
            // names.
            if (datastore::XMLParser::parserResponseXml(data, contentType, MOC, this, url))
                tableView->reloadData();
            break;
        default:
            break;
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void SupplyDemandItemViewController::connectCancelled(const std::string& url,
                                                      std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
}

void SupplyDemandItemViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                   const std::string& url,
                                                   std::int32_t contentType) {
    // A failed comment request never reaches handleCommentsReply, so the flag has to be cleared
    // here as well.
    if (contentType == datastore::LOAD_COMMENT_TY) loadingComments = false;
    // The general text is filled in only when the error brings no message of its own, and before
    // the base class is called, so that it is in place when the base handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

}  // namespace application
