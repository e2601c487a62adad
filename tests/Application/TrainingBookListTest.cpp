// The recommended books against the stand-in application server and a real FTP server: the
// first tab downloads, unpacks and shows its book's package and keeps only that book in the
// local store; the second lists every book and opens a row's page; a web address is shown as a
// remote page; every load asks for the same first page; the sort panel only moves its highlight.

#include <filesystem>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Training/BookCommendDetailViewController.h"
#include "Application/Project/Controller/Training/BookCommendViewController.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWebView.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace training;
using namespace platform::ui;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using testing_support::TemporaryFolder;
using tpvlib::TpvDBConnection;
namespace fs = std::filesystem;

namespace {

// Drives a BookCommendViewController through the base class's loop, ui and HTTP server, while a
// second server, ftp, hands out zip packages from the temporary folder. SetUp fills books, and the
// list route answers from that array; a test calls open with a book id, waits in settled, then
// checks the screen, the local database and the requests the servers recorded. The current screen
// is shared state that open assigns, so settled and the checks after it need open first.
class TrainingBookListTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        // Closed before it is prepared, so the test does not go on with a connection left open
        // earlier in the process; TearDown closes it again.
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        // Screens open others on the home container's navigation, here the test's.
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
        fs::create_directories(platform::AppHome::documents() / "download");
        fs::create_directories(served / "books");
        // The page inside carries the package's own name, b12.html in b12.zip. The first test
        // reads these same bytes back through the package's htmlPath.
        ASSERT_TRUE(platform::ZipArchive::create(
            served / "books/b12.zip",
            {platform::ZipArchive::Entry::fromBytes("b12.html", bytes("<html>本月好书</html>"))}));
        ASSERT_TRUE(ftp.isRunning());
        // One book of each address kind: an FTP package written with backslashes and a plain web
        // page. Book 12 stands before book 7 on purpose of the order check: row 0 must open book
        // 7, which the reply's own order would not give.
        books = {
            book(12, ftp.anonymousURL("") + "\\books\\b12.zip", "营销之道", "管理", "值得一读"),
            book(7, "http://127.0.0.1:9/books/7.html", "服务的艺术", "服务", "")};
        // The handler reads books when a request arrives, not when the route is set, so a test
        // that changes the array sees the change in the next reply.
        server.route("GET", "/InformationService/List",
                     [this](const testing::HttpStandInServer::Request&) {
                         Value list = Value::array();
                         for (const Value& entry : books) list.append(entry);
                         Value reply =
                             Value::dictionary({{"code", Value("200")},
                                                {"timestamp", Value(1386466000.0)},
                                                {"content", Value::dictionary({{"list1", list}})}});
                         return Reply::json(reply.toJSON());
                     });
    }
    void TearDown() override {
        // CommonMethod is a shared instance that outlives the test, so it must let go of this
        // test's home container before the base class tears the screens down.
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    static platform::Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }
    // param8 is the address to load, and param22 to param24 are the texts a row shows. param2 is 4
    // for both books, the same number the requests carry as informationType.
    static Value book(int id, const std::string& zip, const std::string& title,
                      const std::string& category, const std::string& reason) {
        return Value::dictionary({{"param1", Value(id)},
                                  {"param2", Value(4)},
                                  {"param8", Value(zip)},
                                  {"param21", Value("")},
                                  {"param22", Value(title)},
                                  {"param23", Value(category)},
                                  {"param24", Value(reason)}});
    }
    std::shared_ptr<BookCommendViewController> open(int bookId) {
        screen = std::make_shared<BookCommendViewController>(moc, home, bookId);
        push(screen);
        return screen;
    }
    // An empty connDic alone could also mean that nothing was sent yet, hence the request count.
    // This waits for the list request only, up to 20 on the loop's clock; a package download needs
    // its own wait, and so does a second request, as the count is then already above zero.
    bool settled() {
        return loop().runUntil([&] { return screen->connDic.empty() && server.requestCount() > 0; },
                               20);
    }
    // The ids of the books the local store holds.
    std::vector<int> storedBooks() {
        std::vector<int> ids;
        auto statement = TpvDBConnection::statementWithQuery("select bookID from bookList");
        // A null statement ends the loop before it starts, so a query that could not be prepared
        // reads like an empty table.
        while (statement && statement->step() == tpvlib::TpvStatement::kRow)
            ids.push_back(statement->getInt32(0));
        return ids;
    }
    std::vector<Value> specials() const {
        std::vector<Value> result;
        for (const auto& request : server.requests()) {
            // A request without readable ReqContent still adds an entry, so the size of the result
            // equals the number of requests.
            Value envelope =
                Value::fromJSON(request.queryValue("ReqContent").value_or("")).value_or(Value());
            result.push_back(envelope["special"]);
        }
        return result;
    }

    // Must stay declared before ftp: members are built in this order and ftp takes its path, and
    // they are destroyed in reverse, so the server goes before its folder.
    TemporaryFolder served;
    testing::FtpStandInServer ftp{served.path()};
    std::vector<Value> books;
    std::shared_ptr<BookCommendViewController> screen;
};

TEST_F(TrainingBookListTest, FirstTabShowsItsBooksPackageAndStoresOnlyIt) {
    open(12);
    EXPECT_EQ(screen->title(), "书目推荐");
    EXPECT_TRUE(screen->tableView->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(settled());
    // The list reply only names the package; the page is requested after the FTP download and
    // unpacking, hence this second wait.
    loop().runUntil([&] { return screen->webview->request().has_value(); }, 20);

    const auto& package = *screen->package;
    EXPECT_EQ(screen->webview->request()->url(),
              TzFTPTransferItem::fileURLWithPath(package.htmlPath));
    EXPECT_EQ(TemporaryFolder::readFile(package.htmlPath), "<html>本月好书</html>");
    EXPECT_FALSE(screen->webview->javaScriptEnabled());
    EXPECT_EQ(storedBooks(), std::vector<int>{12});
    // The command names the bare file although it lies in books, so the folder has to be entered
    // beforehand. The single entry also shows that the package is fetched once.
    EXPECT_EQ(ftp.commands("RETR"), std::vector<std::string>{"RETR b12.zip"});

    // The request: the first page from time 0, every time.
    ASSERT_EQ(specials().size(), 1u);
    const Value special = specials().front();
    EXPECT_EQ(special["pageNo"].intValue(), 1);
    EXPECT_EQ(special["informationType"].intValue(), 4);
    EXPECT_EQ(special["specifiedID"].intValue(), 0);
    // Compared through the same conversion the app offers, so the test does not depend on how time
    // 0 is written.
    EXPECT_EQ(special["startTime"].stringValue(),
              application::CommonMethod::convertLongTimeToString(0));
    EXPECT_EQ(special["endTime"].stringValue(), "");
    EXPECT_EQ(special["keyword"].stringValue(), "");
    // Left out altogether, unlike endTime and keyword, which are sent as empty strings.
    EXPECT_TRUE(special["keyApiURL"].isAbsent());
}

TEST_F(TrainingBookListTest, SecondTabListsEveryBookAndOpensARowsPage) {
    open(99);  // in no reply: an empty first tab
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen->webview->request());
    // The reply held books 12 and 7, but neither has id 99, so nothing is kept.
    EXPECT_TRUE(storedBooks().empty());

    ui.tapText("更多推荐");
    loop().advance(0.5);
    EXPECT_EQ(screen->currentIndex, 1);
    EXPECT_FALSE(screen->tableView->isHidden());
    // The web view is gone here, not merely hidden, so code running on the second tab cannot count
    // on it.
    EXPECT_FALSE(screen->webview);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem());
    ui.layout();
    for (const char* text : {"营销之道", "服务的艺术", "类别：管理", "推荐理由：值得一读"})
        EXPECT_TRUE(ui.isTextVisible(text)) << text;
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 3);  // two books and the footer

    // A pull asks for the same first page again, and the list then is written whole.
    ui.pullDown(screen->tableView, 70);
    // settled would return at once here, because the first request already satisfies its count;
    // only a count of 2 proves that the pull sent one.
    ASSERT_TRUE(
        loop().runUntil([&] { return server.requestCount() >= 2 && screen->connDic.empty(); }, 20));
    for (const Value& special : specials()) {
        EXPECT_EQ(special["pageNo"].intValue(), 1);
        EXPECT_EQ(special["startTime"].stringValue(),
                  application::CommonMethod::convertLongTimeToString(0));
    }
    EXPECT_EQ(storedBooks(), (std::vector<int>{7, 12}));

    // Rows are ordered by book id: the first opens book 7's page.
    ASSERT_TRUE(ui.selectRow(screen->tableView, NSIndexPath{0, 0}));
    auto detail =
        std::dynamic_pointer_cast<BookCommendDetailViewController>(nav->topViewController());
    // The cast gives null for any other controller on top, so this checks both that a page was
    // pushed and that it is of the right type.
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->url(), "http://127.0.0.1:9/books/7.html");
}

TEST_F(TrainingBookListTest, AWebAddressIsAPlainRemotePage) {
    open(7);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(screen->webview->request());
    EXPECT_EQ(screen->webview->request()->url(), "http://127.0.0.1:9/books/7.html");
    // Time passes before the check, so a loading text that lingers or comes late would be found
    // too.
    loop().advance(1);
    EXPECT_FALSE(ui.findByText(tpvlib::TpvTextPool::textForKey("loadingTitle")));
    EXPECT_TRUE(ftp.commands().empty());
}

TEST_F(TrainingBookListTest, SortPanelOnlyMovesItsHighlight) {
    open(12);
    ASSERT_TRUE(settled());
    ui.tapText("更多推荐");
    auto panel = screen->filterView;
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(screen->currentButton->titleForState(UIControlStateNormal), "章节排序");
    auto navButton = std::dynamic_pointer_cast<UIButton>(
        screen->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(navButton);
    ui.tap(navButton);
    EXPECT_FALSE(panel->isHidden());
    std::shared_ptr<UIButton> video;
    for (const auto& view : panel->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && button->tag() == 2)
            video = button;
    ASSERT_TRUE(video);
    ui.tap(video);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(screen->currentButton, video);
    EXPECT_TRUE(video->isSelected());
    // Counts over the whole panel, since a selected video button alone would not show that the
    // previous button lost its highlight.
    int selected = 0;
    for (const auto& view : panel->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && button->isSelected())
            ++selected;
    EXPECT_EQ(selected, 1);
    // The list keeps its order.
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("服务的艺术"));

    // Back on the first tab the sort button goes.
    ui.tapText("最新推荐");
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_TRUE(screen->tableView->isHidden());
}

}  // namespace
