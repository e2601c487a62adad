/*
 * Shows the supply/demand posts kept in the local store and fills that store from the post
 * service. loadListData() turns the filter, the keywords and the paging position into one request;
 * connectDone() checks the reply, storePosts() writes it to the store, and refreshTable() brings
 * the table up to date from there. Changing the filter or the search empties the store before
 * asking again, because the store holds one mixed set of posts. The flags autoLoaded and
 * needRefresh decide whether coming back to the screen loads again. The publish bar opens the
 * composer, which reports back through afterUploadFinishAction().
 */
#include "Application/Project/Controller/Business/BizListViewController.h"

#include <cstdio>

#include "Application/Block/FrameworkElements/Widgets/PmSearchBar.h"
#include "Application/Block/FrameworkElements/Widgets/PopupView.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/Business/BizListCell.h"
#include "Application/Project/Controller/Business/SupplyDemandItemViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "Application/UI/SearchBarEditing.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

constexpr int kMsgError = 3;

// Gives a number as text too, so an id sent as either a string or a number can be stored. Any
// other kind of value, or a missing one, gives no value rather than an empty text, and callers
// choose what that means.
std::optional<std::string> textOf(const Value& entry, const char* key) {
    const Value& v = entry[key];
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

}  // namespace

BizListViewController::BizListViewController(Context moc)
    : BaseListViewController(std::move(moc), true, true) {
    // The callback holds a bare this, so the observer must not outlive the list; the destructor
    // removes it.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kPostDeletedNotify, nullptr,
        [this](const platform::Notification&) { selectedFeedBeDeleted(); });
}

BizListViewController::~BizListViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The bar is made in viewDidLoad(), so it is still null when the view was never loaded.
    if (searchBar) searchBar->setDelegate({});
}

std::shared_ptr<BizListViewController> BizListViewController::create(
    Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent) {
    auto list = std::make_shared<BizListViewController>(std::move(moc));
    list->setParentVC(parent);
    return list;
}

// Each condition is built twice, as text and as a test run on an object; a change to one has to be
// made to the other. A filter outside 0 to 3 gives no condition at all.
std::optional<platform::FetchRequest::Predicate> BizListViewController::getPredicatePredicate()
    const {
    if (filterType < 0 || filterType > 3) return std::nullopt;
    const std::string group = AppManager::instance().supplyDemandGroupId().value_or("");
    const std::int64_t groupId = platform::strings::leadingInteger(group);
    auto inGroup = [groupId](const platform::ManagedObject& object) {
        const auto* post = dynamic_cast<const datastore::Post*>(&object);
        // The cast gives null for an object that is not a post, and such an object never matches.
        return post && post->groupId() == groupId;
    };
    if (filterType == 0)
        return platform::FetchRequest::Predicate{"(groupId == " + group + ")", inGroup};
    if (filterType == 3) {
        const std::string user = AppManager::instance().userId().value_or("");
        return platform::FetchRequest::Predicate{
            "(groupId == " + group + ") && (userId == " + user + ")",
            [inGroup, user](const platform::ManagedObject& object) {
                const auto* post = dynamic_cast<const datastore::Post*>(&object);
                return inGroup(object) && post && post->textAttribute("userId") == user;
            }};
    }
    const std::int32_t type = filterType;
    return platform::FetchRequest::Predicate{
        "(groupId == " + group + ") && (postType == " + std::to_string(type) + ")",
        [inGroup, type](const platform::ManagedObject& object) {
            const auto* post = dynamic_cast<const datastore::Post*>(&object);
            return inGroup(object) && post && post->postType() == type;
        }};
}

void BizListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    // The button's and the bar's callbacks hold the list weakly, because the list owns those views
    // and a strong hold would keep both alive for ever.
    std::weak_ptr<BizListViewController> weak = sharedAs<BizListViewController>();
    addRightBarButtonWithTitle(TpvTextPool::textForKey("filterTitle"), weak, [weak] {
        if (auto self = weak.lock()) self->doFilter();
    });
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    if (CommonMethod::is7System()) tableView->setSeparatorInset(EdgeInsets{0, 20, 0, 20});
    // The search bar has to exist before it is made the table's header below, and its height is
    // read for the scroll offset.
    initSearchBar();
    initBottomToolbar();
    tableView->setTableHeaderView(searchBar);
    tableView->setShowsVerticalScrollIndicator(false);
    tableView->setShowsHorizontalScrollIndicator(false);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // Scrolls the table by exactly the header's height, so the search bar starts hidden above the
    // top edge and appears when the list is pulled down.
    tableView->setContentOffset(Point(0, searchBar->frame().size.height));
    loadListData(1, true);
}

void BizListViewController::initSearchBar() {
    searchBar = PmSearchBar::create(Rect());
    searchBar->setDelegate(sharedAs<BizListViewController>());
    searchBar->setTintColor(UIColor::fromHex("0x3678B5"));
    searchBar->setPlaceholder(kPlaceholder);
    searchBar->setBackgroundImage(imageNamed("information_list_searchview_bg.png"));
    // The bar is created with an empty frame; this gives it the height that viewDidLoad() scrolls
    // past.
    searchBar->sizeToFit();
}

void BizListViewController::initBottomToolbar() {
    const Size v = view()->frame().size;
    // A first position only, with 44 left for the navigation bar; viewDidLayoutSubviews() sets the
    // final one from the real bounds.
    double y = v.height - 44 - kToolbarHeight;
    if (CommonUtils::screenHeightIs4Inch())
        y -= UIApplication::sharedApplication().statusBarFrame().size.height;
    bottomToolbar = UIView::create(Rect(0, y, v.width, kToolbarHeight));
    bottomToolbar->setBackgroundColor(UIColor::white(0.1, 0.7));
    std::weak_ptr<BizListViewController> weak = sharedAs<BizListViewController>();
    // The tap is caught by the whole bar; the image added below only gives it its look.
    CommonMethod::viewAddGuestureRecognizer(bottomToolbar, weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->sendSupplyDemand();
    });
    auto image = std::make_shared<UIImageView>(imageNamed("fabu.png"));
    image->setFrame(Rect(0, 0, v.width, kToolbarHeight));
    bottomToolbar->addSubview(image);
    view()->addSubview(bottomToolbar);
    // Takes the bar's height off the table, so the last rows are not covered by the bar.
    Rect table = tableView->frame();
    table.size.height -= kToolbarHeight;
    tableView->setFrame(table);
}

void BizListViewController::viewDidLayoutSubviews() {
    BaseListViewController::viewDidLayoutSubviews();
    // The bar sits along the bottom of the area the screen really got (at load the view still
    // has the whole screen's height), and the table ends above it.
    if (!bottomToolbar || !tableView) return;
    const Size v = view()->bounds().size;
    Rect bar = bottomToolbar->frame();
    bar.origin.y = v.height - kToolbarHeight;
    bar.size.width = v.width;
    bottomToolbar->setFrame(bar);
    Rect table = tableView->frame();
    // Worked out from the table's own top rather than by taking the bar's height off again, so
    // repeated layout passes give the same result instead of shrinking the table each time.
    table.size.height = bar.origin.y - table.origin.y;
    tableView->setFrame(table);
}

void BizListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    // autoLoaded becomes true only after a good reply, so a list whose load failed, or from which
    // the composer was opened, asks again when it appears.
    if (!autoLoaded) loadListData(1, true);
    // loadListData() clears needRefresh, so when the line above has just sent a request this block
    // is skipped.
    if (needRefresh) {
        // Let go before the posts are deleted: postCount() then gives 0, and no row can reach a
        // deleted post before the table is refreshed.
        fetchedRC.reset();
        tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(MOC, datastore::Post::kEntityName,
                                                        std::nullopt);
        refreshTable();
        loadListData(1, true);
    }
    // A post deleted on its own page loses its row here, once; in the other case the row last
    // opened is only brought up to date.
    if (selectedFeedDeleted) {
        deleteLastSelectedCell();
        selectedFeedDeleted = false;
    } else {
        updateLastSelectedCell();
    }
}

void BizListViewController::configureMOCFetchConditions() {
    entityName = datastore::Post::kEntityName;
    // Newest first. The fetch in loadListData() sorts the same way and relies on it to find the
    // oldest post at the end.
    descriptors = {{"timestamp", false}};
    // Drops the condition left by an earlier filter; without this, going from "mine" back to
    // another filter would still show only the member's posts.
    predicate.reset();
    // The service answers "mine" with everyone's posts (the request cannot narrow it), so the
    // list keeps to the member's own: the posts whose author is the member.
    if (filterType == 3)
        predicate = platform::FetchRequest::equals(
            "authorId", AppManager::instance().userId().value_or(std::string()));
}

std::size_t BizListViewController::postCount() const {
    // Also 0 while there is no fetch controller, which lets the table methods use this count as
    // their only guard before reading fetchedRC.
    return fetchedRC ? fetchedRC->fetchedObjects().size() : 0;
}

// Asks for one page of posts: the newest when forNew is true, otherwise the page after the oldest
// stored post. The reply comes later, through connectDone() or connectFailed().
void BizListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    // A pull with a text in the bar that no request can carry asks nothing.
    if (keywords && !CommonUtils::searchTextCanBeSent(*keywords)) {
        // No request goes out, so no reply will come to put the pulled refresh view back; it is
        // done here, the header for new posts and the footer for older ones.
        if (forNew)
            resetHeaderRefreshViewStatus();
        else
            resetFooterRefreshViewStatus();
        return;
    }
    BaseListViewController::loadListData(triggerType, forNew);
    // These starting values ask for the newest page, and they also serve an older page when the
    // store is empty.
    std::string timestamp = "0";
    std::string displayIndexLast;
    // The older page starts below the oldest post the store holds, shown or not: under
    // "mine" the shown posts may all be newer than a whole page of others' posts (or none be
    // shown), and asking from them again would bring the same page back for ever.
    const auto stored =
        forNew ? tpvlib::TpvCoreDataUtils::Objects{}
               : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
                     MOC, datastore::Post::kEntityName, std::nullopt, {{"timestamp", false}});
    if (!stored.empty()) {
        auto last = std::dynamic_pointer_cast<datastore::Post>(stored.back());
        if (last) {
            // With stored timestamps 300, 200 and 100, the request carries 100 and that post's
            // order, so the service can go on from there.
            timestamp = last->timestamp().value_or("");
            displayIndexLast = std::to_string(last->order());
        }
    }
    currentType = datastore::LOAD_POST_TY;
    AppManager::instance().setSupplyDemandGroupId(std::string());
    Value special = Value::dictionary();
    special.set("page", "0");
    special.set("pageSize", "10");
    special.set("groupId", AppManager::instance().supplyDemandGroupId().value_or(""));
    special.set("orderType", "1");
    special.set("timestamp", timestamp);
    special.set("displayIndexLast", displayIndexLast);
    // Only 1 and 2 are post kinds. Filter 0 wants both, and 3 is narrowed later, when the posts
    // are fetched from the store.
    if (filterType == 1 || filterType == 2) special.set("postType", std::to_string(filterType));
    // Unset keywords leave the field out of the request; an empty text, as selectFilter() leaves
    // it, is sent as an empty field.
    if (keywords) special.set("keywords", *keywords);
    // The address also identifies the request: connectDone() looks up its error message by it.
    const std::string url = CommonUtils::geneJSONUrl(special, currentType);
    needRefresh = false;
    // The first appearance asks for the newest page as the view loads and again as it appears,
    // under one address: the second connector takes the first's place in connDic and both
    // replies are handled (posts are stored by id, so the second answer updates the first's).
    setupAsyncConnectorForUrl(url, currentType)->fetchGets(url);
}

// Writes the posts of a reply into the store, updating those already there and inserting the
// others. Posts missing from the reply are left alone, so an older page adds to what is shown.
void BizListViewController::storePosts(const Value& reply) {
    const Value& list = reply["content"]["list1"];
    if (!list.isArray() || !MOC) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Value& entry = list[i];
        if (!entry.isDictionary()) continue;
        const auto postId = textOf(entry, "postId");
        // An entry without an id is skipped, since it could not be found again and each further
        // reply would add another copy.
        if (!postId || postId->empty()) continue;
        // Looks the post up by id first: if "17" is already stored, that object is updated and the
        // list keeps one row for it.
        auto post =
            std::dynamic_pointer_cast<datastore::Post>(tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
                MOC, datastore::Post::kEntityName,
                platform::FetchRequest::equals("postId", *postId)));
        if (!post) post = MOC->insert<datastore::Post>(datastore::Post::kEntityName);
        if (!post) continue;
        post->setPostId(*postId);
        post->setPostType(static_cast<std::int32_t>(entry["postType"].intValue()));
        // Fields set straight from textOf() stay without a value when the reply lacks them;
        // BizListCell reads them with an empty text as the fallback.
        post->setAuthorId(textOf(entry, "authorId"));
        post->setAuthorName(textOf(entry, "authorName"));
        post->setAuthorSchoolInfo(textOf(entry, "authorSchoolInfo"));
        post->setContent(textOf(entry, "content"));
        post->setTagNames(textOf(entry, "tagNames"));
        post->setCreatedTime(textOf(entry, "createdTime"));
        post->setPlat(textOf(entry, "plat"));
        post->setVersion(textOf(entry, "version"));
        post->setTimestamp(textOf(entry, "timestamp"));
        post->setOrder(static_cast<std::int32_t>(entry["order"].intValue()));
        // What the post's own page shows besides the row's fields; a missing value reads as
        // empty text or zero.
        post->setAuthorPicUrl(textOf(entry, "authorPicUrl").value_or(""));
        post->setTagIds(textOf(entry, "tagIds").value_or(""));
        post->setImageAttached(static_cast<std::int32_t>(entry["imageAttached"].intValue()));
        post->setImageUrl(textOf(entry, "imageUrl").value_or(""));
        post->setElapsedTime(textOf(entry, "elapsedTime").value_or(""));
        post->setCreatedAt(textOf(entry, "createdAt").value_or(""));
        post->setFavorited(static_cast<std::int32_t>(entry["favorited"].intValue()));
        post->setIsAttention(static_cast<std::int32_t>(entry["isAttention"].intValue()));
        post->setAttentionCount(static_cast<std::int32_t>(entry["attentionCount"].intValue()));
        post->setCommentCount(static_cast<std::int32_t>(entry["commentCount"].intValue()));
        post->setShareCount(static_cast<std::int32_t>(entry["shareCount"].intValue()));
    }
    // Saved once after the loop, so a page costs one save rather than one per post.
    tpvlib::TpvCoreDataUtils::saveMOCChange(MOC);
}

void BizListViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void BizListViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                        std::int32_t contentType) {
    if (contentType == datastore::LOAD_POST_TY) {
        // The parser's result decides here: only 200 stores the posts. Anything else leaves the
        // store and the table as they are and shows a banner.
        if (datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) ==
            200) {
            storePosts(Value::fromJSON(std::string(data.begin(), data.end())).value_or(Value()));
            // Has to follow storePosts(), because the rows come from the store and not from the
            // reply.
            refreshTable();
            autoLoaded = true;
            autoLoadAfterSent = false;
        } else {
            auto it = errorMsgDic.find(url);
            // A message kept for this very address is passed first, with the general text as the
            // alternative when there is none.
            UIUtils::showNotificationOnTopWithMsgAlternativeMsg(
                it == errorMsgDic.end() ? std::string() : it->second,
                TpvTextPool::textForKey("loadSupplyDemandFailedMsg"), kMsgError, true);
        }
        // Runs after a good reply and a refused one alike, so the refresh views do not stay in
        // their loading state.
        resetUIElementsForConnectDoneOrFailed();
        userFirstUseThisList = false;
    }
    noNeedDisplayEmptyMsg = false;
    BaseListViewController::connectDone(data, url, contentType);
}

void BizListViewController::connectCancelled(const std::string& url, std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
}

void BizListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                          const std::string& url, std::int32_t contentType) {
    // A message that came with the error is kept; the general text is filled in only when there is
    // none, before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

// ---- Filter ----

void BizListViewController::doFilter() {
    // Ends a running search first, so the dimmed layer and the keyboard do not stay up with the
    // popup.
    disableSearchStatus();
    std::weak_ptr<BizListViewController> weak = sharedAs<BizListViewController>();
    popupView = PopupView::create(weak, [weak](const Value& row) {
        if (auto self = weak.lock()) self->selectFilter(row);
    });
    // Falls back to 320 when the application has no window yet.
    const double windowWidth =
        UIApplication::sharedApplication().windows().empty()
            ? 320
            : UIApplication::sharedApplication().windows().front()->frame().size.width;
    // Opens from the top right corner: in a window 320 wide the frame runs from x = 270 to 320,
    // where the filter button is. The row numbers are the values of filterType itself, and
    // selectFilter() stores the chosen one unchanged, so the two must stay in step.
    popupView->presentFromFrame(Rect(windowWidth - 50, 20, 50, 44),
                                {{0, TpvTextPool::textForKey("allTitle")},
                                 {1, TpvTextPool::textForKey("demandLongTitle")},
                                 {2, TpvTextPool::textForKey("supplyLongTitle")},
                                 {3, TpvTextPool::textForKey("mySupplyDemandTitle")}},
                                filterType);
}

void BizListViewController::selectFilter(const Value& row) {
    filterType = static_cast<std::int32_t>(row.intValue());
    resetKeywordSearchElements();
    // The fetch narrows only filter 3. Without emptying the store, posts of the other kind from
    // the earlier filter would still be listed under filter 1 or 2.
    clearSupplyDemandItems();
    loadListData(1, true);
}

void BizListViewController::resetKeywordSearchElements() {
    searchBar->setText("");
    keywords = std::string();
}

// Deletes the stored posts without any condition, not just those shown. loadListData() takes its
// paging position from the store, so this also restarts the paging.
void BizListViewController::clearSupplyDemandItems() {
    tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(MOC, datastore::Post::kEntityName,
                                                    std::nullopt);
}

// The table is refreshed between emptying the store and asking again, so the old results disappear
// at once instead of staying until the reply arrives.
void BizListViewController::searchWithKeywords() {
    clearSupplyDemandItems();
    refreshTable();
    loadListData(1, true);
}

// ---- Search ----

bool BizListViewController::searchBarShouldBeginEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, true);
}

void BizListViewController::searchBarTextDidBeginEditing(UISearchBar& bar) {
    const Size v = view()->frame().size;
    // Starts at y = 44, so the layer dims the list and leaves the search bar above it clear.
    searchbackgroundView = UIView::create(Rect(0, 44, v.width, v.height - 40));
    searchbackgroundView->setBackgroundColor(UIColor::black());
    searchbackgroundView->setAlpha(0.5);
    view()->addSubview(searchbackgroundView);
    // The animation holds its own reference to this layer, as the member is replaced the next time
    // editing begins.
    auto dim = searchbackgroundView;
    UIView::animateWithDuration(0.2, [dim] { dim->setAlpha(0.8); });
    bar.setShowsCancelButton(true, true);
}

// A text that is not empty is only remembered until the search button is tapped, so typing sends
// no request. Emptying the field works like cancelling: no keywords, filter 0 and a fresh load at
// once.
void BizListViewController::searchBarTextDidChange(UISearchBar&, const std::string& text) {
    keywords = text;
    if (text.empty()) {
        keywords.reset();
        filterType = 0;
        searchWithKeywords();
    }
}

void BizListViewController::searchBarSearchButtonClicked(UISearchBar&) {
    // A text no request can carry is refused at once, and the list shown stays.
    if (keywords && !CommonUtils::searchTextCanBeSent(*keywords)) return;
    // Ends the editing before the table is emptied and reloaded.
    disableSearchStatus();
    searchWithKeywords();
}

// Drops the filter along with the keywords, so after cancelling the list shows posts of both kinds
// again.
void BizListViewController::searchBarCancelButtonClicked(UISearchBar&) {
    disableSearchStatus();
    keywords.reset();
    filterType = 0;
    searchWithKeywords();
}

bool BizListViewController::searchBarShouldEndEditing(UISearchBar& bar) {
    return showSearchEditingControls(bar, false);
}

void BizListViewController::disableSearchStatus() {
    // The bar is first responder through its text field while it is edited.
    if (!searchbackgroundView || searchbackgroundView->alpha() <= 0 ||
        !searchBar->isFirstResponderOrEditing())
        return;
    // The completion block keeps the layer alive until it has faded out and been removed. The
    // member still points to it, now with alpha 0, and the test above then makes a second call do
    // nothing.
    auto dim = searchbackgroundView;
    UIView::animateWithDuration(
        0.2, [dim] { dim->setAlpha(0); }, [dim](bool) { dim->removeFromSuperview(); });
    searchBar->resignFirstResponder();
    searchBar->setShowsCancelButton(false, true);
}

// ---- Publishing ----

void BizListViewController::sendSupplyDemand() {
    // The list passes itself as the uploader delegate, which is how the composer's result reaches
    // afterUploadFinishAction().
    auto composer = std::make_shared<BizComposerViewController>(
        MOC, std::static_pointer_cast<ECItemUploaderDelegate>(sharedAs<BizListViewController>()));
    const std::string title = TpvTextPool::textForKey("publishSupplyDemandTitle");
    composer->setTitle(title);
    // The composer is shown modally and so has no navigation bar of its own; the wrapper supplies
    // one for the title.
    auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(composer);
    wrapper->setTitle(title);
    // Presented from the navigation controller when there is one, otherwise from the list itself.
    if (auto navigation = navigationController())
        navigation->presentModalViewController(wrapper, true);
    else
        presentModalViewController(wrapper, true);
    // Makes the next viewWillAppear() load again, even when the composer was closed without
    // publishing.
    autoLoaded = false;
    // Back to no narrowing, so that a new post of either kind can appear in the list.
    filterType = 0;
}

// The argument is not used: whatever it says, the newest page is asked for. autoLoadAfterSent
// stays set until connectDone() gets a good reply.
void BizListViewController::afterUploadFinishAction(std::int32_t) {
    autoLoadAfterSent = true;
    loadListData(1, true);
}

// ---- Table ----

int BizListViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    // One row more than there are posts, for the footer: with 12 posts there are 13 rows, and row
    // 12 is the footer. An empty list still has that one row.
    return static_cast<int>(postCount()) + 1;
}

std::shared_ptr<UITableViewCell> BizListViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // This test also guards the at() below: any row that passes it has a fetch controller and a
    // post at that index.
    if (static_cast<std::size_t>(indexPath.row) >= postCount()) return drawFooterCell();
    auto cell =
        std::dynamic_pointer_cast<BizListCell>(table.dequeueReusableCellWithIdentifier("BizCell"));
    // The look is set once, when a cell is made; a cell taken back from the table already has it
    // and only gets new content.
    if (!cell) {
        cell = BizListCell::create("BizCell");
        cell->setBackgroundColor(UIColor::clear());
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // If the object is not a post the cast gives null, and updateCell() then only clears the row's
    // post and tags.
    cell->updateCell(std::dynamic_pointer_cast<datastore::Post>(
        fetchedRC->fetchedObjects().at(static_cast<std::size_t>(indexPath.row))));
    return cell;
}

void BizListViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
    // A tap on the footer row ends here, before the base class is told of a selection.
    if (static_cast<std::size_t>(indexPath.row) >= postCount()) return;
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
    // The post opens on its own page; following it there marks this list for a fresh load
    // when it shows again, so the row's counts follow.
    auto post = std::dynamic_pointer_cast<datastore::Post>(
        fetchedRC->fetchedObjects().at(static_cast<std::size_t>(indexPath.row)));
    if (!post) return;
    // The page's callback holds the list weakly, so an open page does not keep a closed list
    // alive.
    std::weak_ptr<BizListViewController> weak = sharedAs<BizListViewController>();
    CommonMethod::pushViewController(
        SupplyDemandItemViewController::create(MOC, post, weak,
                                               [weak] {
                                                   if (auto self = weak.lock())
                                                       self->setRefreshFlag();
                                               }),
        true);
}

}  // namespace application
