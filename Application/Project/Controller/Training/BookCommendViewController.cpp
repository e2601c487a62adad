#include "Application/Project/Controller/Training/BookCommendViewController.h"

#include <algorithm>

#include "Application/Block/FrameworkElements/Widgets/ContentView.h"
#include "Application/Project/Controller/Training/BookCommendDetailViewController.h"
#include "Application/Project/Controller/Training/SortPanel.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Geometry.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace training {

using namespace platform::ui;
using application::AppManager;
using application::CommonMethod;
using application::CommonUtils;
using application::ProjectAPI;
using datastore::BookList;
using platform::Value;
using tpvlib::TpvCommonUtils;

namespace {

constexpr const char* kCategoryPrefix = "类别：";
constexpr const char* kReasonPrefix = "推荐理由：";

// The height of the text wrapped between characters in the list's text width.
double wrappedHeight(const std::optional<std::string>& text, const UIFont& font) {
    return TpvCommonUtils::sizeForText(text.value_or(""), font,
                                       platform::graphics::Size{BookCommendViewCell::kTextWidth,
                                                                platform::graphics::kUnlimited},
                                       platform::graphics::LineBreakMode::CharWrap)
        .height;
}

}  // namespace

// ---------------------------------------------------------------- the row

void BookCommendViewCell::didCreate() {
    ECImageConsumerCell::didCreate();
    setBackgroundColor(UIColor::clear());
    const Rect bounds = this->bounds();
    bgView = application::ContentView::create(
        Rect(10, 10, bounds.size.width - 20, bounds.size.height - 12));
    contentView()->addSubview(bgView);

    headImageView = UIImageView::create();
    headImageView->setFrame(Rect(13, 17, 76, 105));
    bgView->addSubview(headImageView);

    titleLabel = initLabel(Rect(), UIColor::fromHex("0x333333"), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(16));
    titleLabel->setNumberOfLines(0);
    lineLabel = initLabel(Rect(), UIColor::clear(), UIColor::clear());
    lineLabel->setBackgroundColor(UIColor::whiteColor().withAlpha(0.6));
    categoryLabel = initLabel(Rect(), UIColor::fromHex("0x333333"), UIColor::clear());
    categoryLabel->setFont(UIFont::systemFont(12));
    categoryLabel->setNumberOfLines(0);
    reasonLabel = initLabel(Rect(), UIColor::fromHex("333333"), UIColor::clear());
    reasonLabel->setFont(UIFont::systemFont(13));
    reasonLabel->setNumberOfLines(0);
    for (const auto& label : {titleLabel, lineLabel, categoryLabel, reasonLabel})
        bgView->addSubview(label);
}

void BookCommendViewCell::layoutSubviews() {
    ECImageConsumerCell::layoutSubviews();
    const Rect bounds = this->bounds();
    if (bgView) bgView->setFrame(Rect(10, 10, bounds.size.width - 20, bounds.size.height - 12));
}

void BookCommendViewCell::resetViews() {
    titleLabel->setText("");
    categoryLabel->setText("");
    reasonLabel->setText("");
}

void BookCommendViewCell::drawAvatar(const std::optional<std::string>& url) {
    if (url && !url->empty()) {
        fetchImage({*url}, false);
    } else {
        setImageUrls({});
        headImageView->setImage(nullptr);
    }
}

void BookCommendViewCell::resetTextColor(UILabel& label, std::size_t prefixLength,
                                         const std::optional<std::string>& value) {
    // Systems before 6 draw a label in one colour only.
    if (!value || value->empty() || tpvlib::TpvCommonUtils::currentOSVersion() < 6) return;
    const std::string text = label.text();
    UILabel::TextRun run;
    run.range = NSRange{prefixLength, platform::strings::utf16Length(*value)};
    run.color = UIColor::fromHex("0x666666");
    label.setAttributedText(text, {run});
}

void BookCommendViewCell::drawBookCommendCell(const BookList& book) {
    resetViews();
    drawAvatar(book.bookImage());

    const Rect cover = headImageView->frame();
    const double x = cover.origin.x + cover.size.width + 12;
    const double titleY = 17 - 2;
    titleLabel->setText(book.bookTitle().value_or(""));
    const double titleHeight = wrappedHeight(book.bookTitle(), titleLabel->font());
    titleLabel->setFrame(Rect(x, titleY, kTextWidth, titleHeight));

    lineLabel->setFrame(Rect(x, titleY + titleHeight + 11, kTextWidth, 1));

    const auto category = book.bookCategory();
    categoryLabel->setText(std::string(kCategoryPrefix) + category.value_or(""));
    const double categoryY = titleY + titleHeight + 11 + 8;
    const double categoryHeight = wrappedHeight(categoryLabel->text(), categoryLabel->font());
    categoryLabel->setFrame(Rect(x, categoryY, kTextWidth, categoryHeight));
    resetTextColor(*categoryLabel, platform::strings::utf16Length(kCategoryPrefix), category);

    const auto reason = book.commendReason();
    reasonLabel->setText(std::string(kReasonPrefix) + reason.value_or(""));
    const double reasonHeight = wrappedHeight(reasonLabel->text(), reasonLabel->font());
    reasonLabel->setFrame(Rect(x, categoryY + categoryHeight + 8, kTextWidth, reasonHeight));
    resetTextColor(*reasonLabel, platform::strings::utf16Length(kReasonPrefix), reason);
}

void BookCommendViewCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) headImageView->setImage(nullptr);
}

void BookCommendViewCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                         const std::string& url) {
    if (!image || !currentUrlMatchCell(url)) return;
    headImageView->layer().addAnimation(imageTransition(), "cover");
    headImageView->setImage(image);
}

void BookCommendViewCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                   const std::string& url) {
    if (image && currentUrlMatchCell(url)) headImageView->setImage(image);
}

// ---------------------------------------------------------------- the screen

BookCommendViewController::BookCommendViewController(
    Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent, std::int32_t bookID)
    : BaseListViewController(std::move(moc), true, true, 0), bookId(bookID) {
    parentVC = std::move(parent);
}

BookCommendViewController::~BookCommendViewController() {
    if (webview) webview->setDelegate({});
}

void BookCommendViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    setTitle(kTitle);
    const Rect bounds = view()->bounds();
    tableView->setFrame(Rect(0, 40, bounds.size.width, bounds.size.height - 40));
    tableView->setAlpha(1);
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);

    filterTitleArr = {"默认排序", "章节排序", "视频优先", "PDF优先"};

    // The first tab's page lends the package procedure the screen's loading bar, banner and
    // web view, without keeping the screen alive.
    std::weak_ptr<BookCommendViewController> weak = sharedAs<BookCommendViewController>();
    package = std::make_shared<ZipPackagePage>(ZipPackagePage::screenHost(
        weak, [weak]() -> std::shared_ptr<UIWebView> {
            auto self = weak.lock();
            return self ? self->webview : nullptr;
        }));

    addTopTabBar();
    addFilterView();
    tabBarSelectedAtIndex(0);
}

void BookCommendViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    if (!autoLoaded) loadListData(1, true);
    refreshTable();
}

void BookCommendViewController::addTopTabBar() {
    tabBar = application::SwitchTabBar::create(Rect(0, 0, view()->bounds().size.width, 40),
                                               {"最新推荐", "更多推荐"}, true,
                                               sharedAs<BookCommendViewController>());
    view()->addSubview(tabBar);
}

void BookCommendViewController::addFilterView() {
    std::weak_ptr<BookCommendViewController> weak = sharedAs<BookCommendViewController>();
    auto sort = SortPanel::build(*view(), {filterTitleArr.begin(), filterTitleArr.end()}, weak,
                                 [weak](UIButton& button) {
                                     if (auto self = weak.lock()) self->filterButtonClicked(button);
                                 });
    filterView = sort.panel;
    // "章节排序" starts highlighted; the entries only move the highlight.
    currentButton = sort.buttons[1];
    currentButton->setSelected(true);
}

void BookCommendViewController::rightBarButtonClicked() {
    filterView->setHidden(!filterView->isHidden());
}

void BookCommendViewController::filterButtonClicked(UIButton& button) {
    currentButton = SortPanel::choose(button, currentButton);
    filterView->setHidden(true);
}

void BookCommendViewController::initNavButton() {
    std::weak_ptr<BookCommendViewController> weak = sharedAs<BookCommendViewController>();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(Rect(0, 0, 25, 25));
    button->setBackgroundImage(imageNamed("training_bar_button_filter.png"), UIControlStateNormal);
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->rightBarButtonClicked();
        },
        UIControlEventTouchUpInside);
    rightBarButton = UIBarButtonItem::withCustomView(button);
    rightBarButton->setStyle(UIBarButtonItemStyle::Bordered);
    navigationItem()->setRightBarButtonItem(rightBarButton);
}

void BookCommendViewController::removeNavButton() {
    navigationItem()->setRightBarButtonItem(nullptr);
}

void BookCommendViewController::tabBarSelectedAtIndex(int index) {
    currentIndex = index;
    if (index == 1) {
        initNavButton();
        removeWebView();
        tableView->setHidden(false);
        refreshTable();
        // The placeholder decided on the first tab's single book follows this tab's list.
        if (autoLoaded) checkListWhetherEmpty();
    } else {
        loadWebView();
        removeNavButton();
        tableView->setHidden(true);
    }
}

void BookCommendViewController::removeWebView() {
    if (!webview) return;
    webview->setDelegate({});
    webview->removeFromSuperview();
    webview.reset();
}

void BookCommendViewController::addWebView() {
    const Rect bounds = view()->bounds();
    // A view still at the screen's size (not yet laid out below the bars) is shortened by
    // the bars it will lose.
    const Rect screen = UIScreen::mainScreen().bounds();
    const double reduction =
        bounds.size.height >= screen.size.height ? UIApplication::kStatusBarHeight + 44 : 0;
    removeWebView();
    webview =
        UIWebView::create(Rect(0, 40, bounds.size.width, bounds.size.height - 40 - reduction));
    package->prepareWebView(*webview);
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview);
    if (filterView) view()->bringSubviewToFront(filterView);
}

std::shared_ptr<BookList> BookCommendViewController::firstTabBook() {
    fetchContentFromMOC();
    if (!fetchedRC) return nullptr;
    auto objects = fetchedRC->fetchedObjects();
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<BookList>(objects.front());
}

void BookCommendViewController::loadWebView() {
    addWebView();
    auto book = firstTabBook();
    if (!book) return;
    url = book->zipURL();
    if (!url) {
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(ZipPackagePage::kNoContentText, 1, true,
                                                         [] {});
        return;
    }
    isFTPFile = url->starts_with("ftp://");
    loadWebViewIsFTP(isFTPFile);
}

void BookCommendViewController::loadWebViewIsFTP(bool) {
    // The procedure's book-list form tells a package ("ftp://") from a plain remote page.
    package->open(ZipPackagePage::Form::BookList, url);
}

void BookCommendViewController::configureMOCFetchConditions() {
    entityName = BookList::kEntityName;
    descriptors = {{"bookID", true}};
    if (currentIndex == 0) {
        predicate = platform::FetchRequest::equals("bookID", Value(bookId));
    } else {
        predicate.reset();
    }
}

void BookCommendViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    currentType = datastore::LOAD_BOOK_LIST_TY;
    if (!forNew) ++currentStartIndex;
    // Every load asks for the same first page from time 0: the list is short and whole.
    Value special = Value::dictionary(
        {{"pageNo", Value(1)},
         {"informationType", Value(4)},
         {"startTime", Value(CommonMethod::convertLongTimeToString(0))},
         {"endTime", Value("")},
         {"keyword", Value("")},
         {"specifiedID", Value(0)},
         {ProjectAPI::kApiURLKey, Value(platform::Settings::instance().string("appServerBaseURL"))},
         {ProjectAPI::kApiPrefixKey, Value(ProjectAPI::kReqContentPattern)}});
    const std::string requestURL = ProjectAPI::getRequestURL(
        "InformationService", "List", AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(requestURL, datastore::LOAD_BOOK_LIST_TY)->fetchGets(requestURL);
}

void BookCommendViewController::connectStarted(const std::string& requestURL, std::int32_t type) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(requestURL, type);
}

void BookCommendViewController::connectDone(const platform::Bytes& data,
                                            const std::string& requestURL, std::int32_t type) {
    if (type == datastore::LOAD_BOOK_LIST_TY && datastore::JSONParser::parserResponseJsonData(
                                                    data, type, MOC, this, requestURL, 0) == 200) {
        autoLoaded = true;
        const Value reply =
            Value::fromJSON(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))
                .value_or(Value());
        const double timestamp = CommonUtils::validateResult(reply, "timestamp").doubleValue();
        // What the list's fetch holds now: on the first tab only its own book.
        fetchContentFromMOC();
        std::vector<std::shared_ptr<BookList>> books;
        if (fetchedRC) {
            for (const auto& object : fetchedRC->fetchedObjects())
                if (auto book = std::dynamic_pointer_cast<BookList>(object)) books.push_back(book);
        }
        datastore::PelmarDBManager::instance().upinsertBookListInfo(books, timestamp);
        if (currentIndex == 1) {
            refreshTable();
        } else if (auto book = firstTabBook(); book && book->zipURL()) {
            url = book->zipURL();
            isFTPFile = url->starts_with("ftp://");
            loadWebViewIsFTP(isFTPFile);
        }
    }
    autoLoaded = true;
    BaseListViewController::connectDone(data, requestURL, type);
}

void BookCommendViewController::connectFailed(const std::optional<platform::URLError>& error,
                                              const std::string& requestURL, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, requestURL, type);
}

std::shared_ptr<BookList> BookCommendViewController::bookAt(const NSIndexPath& indexPath) const {
    if (!fetchedRC || indexPath.section < 0 || indexPath.row < 0) return nullptr;
    auto objects = fetchedRC->fetchedObjects();
    if (static_cast<std::size_t>(indexPath.row) >= objects.size()) return nullptr;
    return std::dynamic_pointer_cast<BookList>(objects[static_cast<std::size_t>(indexPath.row)]);
}

int BookCommendViewController::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(fetchedRC ? fetchedRC->fetchedObjects().size() : 0) + 1;
}

double BookCommendViewController::calculateCellHeight(const BookList& book) const {
    const double height = wrappedHeight(book.bookTitle(), UIFont::systemFont(16)) +
                          wrappedHeight(book.bookCategory(), UIFont::systemFont(12)) +
                          wrappedHeight(book.commendReason(), UIFont::systemFont(13)) + 70;
    return std::max(height, kFooterHeight);
}

std::optional<double> BookCommendViewController::tableViewHeightForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
    auto book = bookAt(indexPath);
    return book ? calculateCellHeight(*book) : kFooterHeight;
}

std::shared_ptr<UITableViewCell> BookCommendViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto book = bookAt(indexPath);
    if (!book) return drawFooterCell();
    auto cell = std::dynamic_pointer_cast<BookCommendViewCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = application::BaseTextBoardCell::make<BookCommendViewCell>(
            UITableViewCellStyle::Default, kCellIdentifier, sharedAs<BookCommendViewController>(),
            MOC);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->drawBookCommendCell(*book);
    return cell;
}

void BookCommendViewController::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& indexPath) {
    if (auto book = bookAt(indexPath)) {
        CommonMethod::pushViewController(
            std::make_shared<BookCommendDetailViewController>(MOC, book->zipURL()), true);
    }
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

}  // namespace training
