// The supply/demand post page against the stand-in post service: its two rows (author, post with
// flag, tappable tags, picture, age and origin) and its bar; following and no longer following;
// deleting the member's own post after the sheet; a page of comments and the counts kept in
// step; a tapped web address in the text opening the in-app browser (web pages only); the
// chat-sharing answer. Also the tag strip's rules and the post row with its counters, and the
// list opening the page.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "RequestCountingScreen.h"
#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/Business/ItemTagButton.h"
#include "Application/Project/Controller/Business/SupplyDemandItemCells.h"
#include "Application/Project/Controller/Business/SupplyDemandItemToolbar.h"
#include "Application/Project/Controller/Business/SupplyDemandItemViewController.h"
#include "Application/Project/Controller/Media/ECImageBrowseViewController.h"
#include "Application/Project/Controller/Business/SupplyDemandPostCell.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "Application/Project/Controller/Business/TagSelectionDelegate.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Web/UIWebViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Comment.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/Tag.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvTextPool;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

// GET requests carry their envelope as JSON in the ReqContent parameter. A missing parameter is
// read as empty text and unreadable JSON as a default value, so a malformed request shows up as a
// failed comparison in the test.
Value specialOfQuery(const Request& r) {
    return Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value())["special"];
}
// POST requests carry the same envelope as their body. A follow request carries it in both places,
// so that test reads it with both helpers.
Value specialOfBody(const Request& r) {
    return Value::fromJSON(r.body).value_or(Value())["special"];
}

// Records the tags themselves rather than their names, so that a test can check which stored tag a
// tap stands for.
class TagCatcher : public TagSelectionDelegate {
  public:
    void selectTagWithName(const std::shared_ptr<datastore::Tag>& tag) override {
        tapped.push_back(tag);
    }
    std::vector<std::shared_ptr<datastore::Tag>> tapped;
};

// Each test adds posts to the base fixture's context, opens the page on one of them, and then
// compares what the screen shows, what the test server received and what the post object holds.
// Routes can be replaced in mid-test, which is how refusals are played after a success.
class BusinessPostPageTest : public AppScreenTest {
  protected:
    // The base set-up comes first because the server, the context and the home screen used below
    // belong to it. The service addresses are settings, so they must be in place before a page
    // sends its first request.
    void SetUp() override {
        AppScreenTest::SetUp();
        UIUtils::resetForTesting();
        datastore::EntityModel::registerEntities();
        platform::Settings::instance().set("postServiceBaseURL", server.baseURL());
        // A process-wide function pointer that turns request values into the JSON envelope. It is
        // taken out again in TearDown so that it does not leak into other tests.
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
        CommonMethod::getInstance().setNavigationRootViewController(home);
        // The signed-in member is 42, so a post by author 42 counts as the member's own and shows
        // the delete button instead of the direct message button.
        AppManager::instance().setUserId(std::string("42"));
        // The tags 11, 12 and 13 are held from the start, so a post that names only these needs no
        // request to the tag service.
        addTag(11, "Steel");
        addTag(12, "Rice");
        addTag(13, "Timber");
        platform::Settings::instance().set("tagListURL", server.url("/TagService"));
        server.route("GET", "/TagService", Reply::text(tagsXML(), 200, "text/xml"));
        server.route("POST", "/PostService/submitPostAttention", Reply::json(R"({"code":"200"})"));
        server.route("POST", "/PostService/deletePost", Reply::json(R"({"code":"200"})"));
        // A real picture, 8 by 8 and encoded as PNG on each request, because the page decodes what
        // it receives.
        server.route("GET", "/pic.png", [](const Request&) {
            auto bytes = *platform::graphics::ImageIO::encodePNG(
                *platform::graphics::Image::filled(UIColor::fromRGB8(200, 10, 10), 8, 8));
            return Reply::text(std::string(bytes.begin(), bytes.end()), 200, "image/png");
        });
    }
    void TearDown() override {
        // The page is let go while the encoder, the navigation root and the user id are still set,
        // and before the base fixture takes down what the page was built on.
        page.reset();
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(nullptr);
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppManager::instance().setUserId(std::nullopt);
        UIUtils::resetForTesting();
        AppScreenTest::TearDown();
    }

    // Only inserts the tag. It is saved together with the next post, because addPost saves the
    // whole context.
    void addTag(std::int64_t id, const std::string& name) {
        auto tag = moc->insert<datastore::Tag>(datastore::Tag::kEntityName);
        tag->setTagId(id);
        tag->setTagName(name);
    }
    // The counts are the starting point for later checks: five followers, so that following gives
    // 6, and one comment, so that fetching three raises the count. The picture flag and the
    // address are set together, as the tests need either both or neither.
    std::shared_ptr<datastore::Post> addPost(const std::string& id, const std::string& authorId,
                                             int type, const std::string& text,
                                             const std::string& tagIds, bool picture) {
        auto post = moc->insert<datastore::Post>(datastore::Post::kEntityName);
        post->setPostId(id);
        post->setAuthorId(authorId);
        post->setAuthorName("Zhao Lei");
        post->setPostType(type);
        post->setContent(text);
        post->setTagIds(tagIds);
        post->setImageAttached(picture ? 1 : 0);
        post->setImageUrl(picture ? server.url("/pic.png") : "");
        post->setElapsedTime("3 days ago");
        post->setCreatedAt("iPhone");
        post->setAttentionCount(5);
        post->setCommentCount(1);
        tpvlib::TpvCoreDataUtils::saveMOCChange(moc);
        return post;
    }
    // The target and the refresh action have to be set before the page is pushed, since pushing
    // makes it load and lay out its rows. The layout pass at the end makes the rows available to
    // the helpers below.
    template <class Page = SupplyDemandItemViewController>
    void open(const std::shared_ptr<datastore::Post>& post) {
        auto made = std::make_shared<Page>(moc, post);
        made->target = targetToken;
        made->triggerRefreshAction = [this] { ++refreshes; };
        page = made;
        push(page);
        ui.settle(0.5);
        ui.layout();
    }
    // An empty connDic means that no request of the page is still running. Only then is the
    // animation time spent and the layout renewed, so a test should call this before reading
    // anything a reply changes. The fatal check leaves only this helper, not the calling test.
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return page->connDic.empty(); }));
        ui.settle(0.5);
        ui.layout();
    }
    // Asks the table for the row each time instead of keeping it, because a reload may put another
    // cell in its place. Row 1 is the post itself and row 0 its author.
    std::shared_ptr<SupplyDemandItemCell> contentRow() {
        return std::dynamic_pointer_cast<SupplyDemandItemCell>(
            page->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    }
    std::shared_ptr<AuthorCell> authorRow() {
        return std::dynamic_pointer_cast<AuthorCell>(
            page->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    }
    // The button's text is a label inside it, found by its tag. A missing label yields "?", which
    // matches no expected title and so makes the comparison fail without a crash.
    std::string followTitle() {
        auto label = std::dynamic_pointer_cast<UILabel>(
            page->toolbar->favButton->viewWithTag(SupplyDemandItemToolbar::kTitleTag));
        return label ? label->text() : "?";
    }
    // The text of the app's top banner while one shows.
    std::string bannerText() const {
        // The label may still hold the last message after the banner has gone, so its text counts
        // only while the banner view exists.
        auto label = UIUtils::messageLabel();
        return label && UIUtils::bannerView() ? label->text() : "";
    }
    // Returns copies in order of arrival, so a list taken earlier does not grow and has to be
    // fetched again after another request. The path is compared without the query.
    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Taps the web address at `index` of the content row's text, as a finger would.
    void tapLink(std::size_t index) {
        // Finds the line that holds the start of the link and aims at the link's second character,
        // halfway down that line. If the link starts at byte 4 of its line and each character is 5
        // wide, the first six measure 30 and the tap lands at 29, inside the sixth character,
        // which covers 25 to 30.
        auto text = contentRow()->contentTextView;
        const RichTextLink link = text->links().at(index);
        auto measurer = platform::graphics::TextMeasurer::current();
        const double lineHeight = measurer->lineHeight(text->font());
        const auto lines = RichTextView::layoutLines(text->text(), text->font(),
                                                     text->bounds().size.width);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            // Lines run from their start up to but not including their end, so a link that starts
            // exactly at a line's end belongs to the next line.
            if (link.start < lines[row].start || link.start >= lines[row].end) continue;
            const double x = measurer
                                 ->measureLine(std::string_view(text->text())
                                                   .substr(lines[row].start,
                                                           link.start - lines[row].start + 2),
                                               text->font())
                                 .width -
                             1;
            // Converting to no view gives window coordinates, which is what the tap needs.
            const Point p = text->convertPointToView(Point(x, row * lineHeight + lineHeight / 2),
                                                     nullptr);
            ui.tapAt(p);
            return;
        }
        // Reached only when no line holds the start of the link. Without it the test would go on
        // as though a tap had been made.
        FAIL() << "link not laid out";
    }

    // The post service's tag list: the tags the context holds, and "Oil".
    static std::string tagsXML() {
        // Tag 11 is also in the context, while 14 is known only here. A post with tag 14 therefore
        // shows its title only after this list has been fetched.
        return "<response><code>200</code><content><tags><tag><id>11</id><name>Steel</name></tag>"
               "<tag><id>14</id><name>Oil</name></tag></tags></content></response>";
    }

    std::shared_ptr<SupplyDemandItemViewController> page;
    // Gives the page a target object that lives as long as the fixture.
    std::shared_ptr<int> targetToken = std::make_shared<int>(0);
    int refreshes = 0;
};

// The tag ids include 99, which neither the context nor the service's list holds, to show that an
// unknown tag keeps its place in the strip instead of shifting or ending it.
TEST_F(BusinessPostPageTest, TheRowsShowTheAuthorThePostItsTagsAndItsOrigin) {
    auto post = addPost("p1", "7", 2, "Steel coil for sale", "11,99,12", false);
    open(post);
    auto author = authorRow();
    ASSERT_TRUE(author);
    EXPECT_EQ(author->authorLabel->text(), "Zhao Lei");
    EXPECT_EQ(author->authorPhotoImageView->image(), nullptr);  // no photo address: no picture
    EXPECT_TRUE(requestsTo("/pic.png").empty());
    // The toolbar stands along the bottom of the page as laid out, whole and tappable, and the
    // table ends above it.
    const Rect bar = page->toolbar->frame();
    EXPECT_EQ(bar.maxY(), page->view()->bounds().size.height);
    EXPECT_EQ(bar.size.height, 44);
    EXPECT_EQ(page->tableView->frame().maxY(), bar.origin.y);
    // The frame alone would not show whether something covers the bar or cuts it off, so the
    // visible part is measured too.
    EXPECT_EQ(ui.visibleRect(*page->toolbar).size.height, 44);
    EXPECT_TRUE(ui.tap(page->toolbar->shareButton));

    auto row = contentRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->flagIcon->image(), imageNamed("supply.png"));
    EXPECT_NE(row->flagIcon->image(), nullptr);
    EXPECT_TRUE(ui.isTextVisible("Steel coil for sale"));
    // The tags by id: a missing tag still takes a titleless button 4 wide.
    const auto& buttons = row->tagListView->tagButtons();
    ASSERT_EQ(buttons.size(), 3u);
    // The expected positions depend on the measured width of "Steel" at size 10. Each button is
    // its name's width plus 4, followed by a gap of 10, so the next one starts 14 plus the name's
    // width further on.
    const double a = TpvCommonUtils::sizeForText("Steel", TpvCommonUtils::fontWithSize(10)).width;
    EXPECT_EQ(buttons[0]->titleForState(UIControlStateNormal), std::optional<std::string>("Steel"));
    EXPECT_EQ(buttons[1]->frame().origin.x, a + 14);
    EXPECT_EQ(buttons[1]->frame().size.width, 4);
    EXPECT_EQ(buttons[1]->titleForState(UIControlStateNormal), std::nullopt);
    // The second button starts at a + 14 and its name is 0 wide, so the third starts another 14
    // further, at a + 28.
    EXPECT_EQ(buttons[2]->frame().origin.x, a + 0 + 28);  // the missing tag's name is 0 wide
    EXPECT_EQ(row->dateLabel->text(), "3 days ago");
    EXPECT_EQ(row->createdAtLabel->text(), TpvTextPool::textForKey("fromTitle") + " iPhone");
    // The origin text is set against the right edge with a margin of 10, so its left side moves
    // with its length.
    EXPECT_EQ(row->createdAtLabel->frame().maxX(), row->frame().size.width - 10);
    // A repeated layout replaces the tags rather than adding to them.
    page->tableView->reloadData();
    // Checked on the list of buttons and again on the views in the strip, because old buttons
    // could leave the list and still stay on the screen.
    EXPECT_EQ(contentRow()->tagListView->tagButtons().size(), 3u);
    EXPECT_EQ(contentRow()->tagListView->tagsContainerView->subviews().size(), 3u);

    // Another member's post: follow, share and direct message.
    EXPECT_TRUE(page->toolbar->dmButton);
    EXPECT_FALSE(page->toolbar->deleteButton);
    // The follow button offers to follow, since this post has not been marked as followed.
    EXPECT_EQ(followTitle(), TpvTextPool::textForKey("favoriteStatusTitle"));
}

// The two halves differ only in whether a tag is missing. The first post names held tags and must
// cause no request, so the single request counted at the end belongs to the second post.
TEST_F(BusinessPostPageTest, TagsTheContextDoesNotHoldAreAskedForOnce) {
    auto known = addPost("p1", "7", 2, "Steel", "11,12", false);
    open(known);
    EXPECT_TRUE(requestsTo("/TagService").empty());
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);

    auto post = addPost("p2", "7", 2, "Oil and steel", "14,11", false);
    open(post);
    settle();
    ASSERT_EQ(requestsTo("/TagService").size(), 1u);
    EXPECT_FALSE(ui.isTextVisible(TpvTextPool::textForKey("loadingTitle")));
    // The buttons follow the order in the post, 14 then 11, although the service lists 11 first.
    const auto& buttons = contentRow()->tagListView->tagButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->titleForState(UIControlStateNormal), std::optional<std::string>("Oil"));
    EXPECT_EQ(buttons[1]->titleForState(UIControlStateNormal), std::optional<std::string>("Steel"));
}

// Ownership goes by the number in the author id: "0042" is member 42, "420" is not, although it
// begins with 42, and an empty author is nobody. The flag depends only on the post type, and type
// 5 has none.
TEST_F(BusinessPostPageTest, FlagsPicturesAndTheMembersOwnPostsBar) {
    struct Case {
        int type;
        const char* image;
        bool picture;
        const char* author;
        bool own;
    } cases[] = {{1, "demand.png", false, "0042", true},
                 {2, "supply.png", true, "42", true},
                 {5, nullptr, false, "420", false},
                 {1, "demand.png", true, "", false}};
    // Filled in by the cases without a picture. The order of the cases matters, because each case
    // with a picture is compared with the plain one before it.
    std::optional<double> plainHeight;
    for (const auto& c : cases) {
        // Author and type together make each post id different, so one case does not meet the post
        // of another.
        auto post = addPost(std::string("p-") + c.author + std::to_string(c.type), c.author,
                            c.type, "Need rice", "12", c.picture);
        open(post);
        auto row = contentRow();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->flagIcon->image(), c.image ? imageNamed(c.image) : nullptr) << c.type;
        EXPECT_EQ(static_cast<bool>(page->toolbar->deleteButton), c.own) << c.author;
        EXPECT_EQ(static_cast<bool>(page->toolbar->dmButton), !c.own) << c.author;
        const double height = *page->tableViewHeightForRowAtIndexPath(
            *page->tableView, NSIndexPath::indexPathForRow(1, 0));
        // Text, gaps of 10, the tag strip of 40, the picture square and its gap, the date line.
        const double width = page->view()->frame().size.width;
        // The text column is 72 narrower than the page, and the picture square has the same side,
        // which is why width - 72 appears in both.
        const double text = RichTextView::measureFrameHeightForText(
            "Need rice", tpvlib::TpvCommonUtils::systemFontName(), 15, width - 72, 0, 0);
        // Without a picture the fixed parts add up to 100. A picture on a page 320 wide adds its
        // side of 248 and a gap of 10, so 258 more.
        EXPECT_EQ(height, text + 10 + 10 + 40 + 10 + (c.picture ? width - 72 + 10 : 0) + 20 + 10);
        // The table's answer and the cell's own calculation must agree, or rows would be cut off
        // or leave empty space.
        EXPECT_EQ(height, SupplyDemandItemCell::heightForPost(*post, width));
        if (!c.picture) {
            // Either state is accepted for a post without a picture: no button was ever made, or
            // the one that exists is hidden.
            EXPECT_TRUE(!row->imageButton || row->imageButton->isHidden());
            plainHeight = height;
        } else {
            ASSERT_TRUE(row->imageButton);
            EXPECT_EQ(row->imageButton->frame().size.width, row->frame().size.width - 72);
            EXPECT_EQ(row->dateLabel->frame().origin.y, row->imageButton->frame().maxY() + 10);
            if (plainHeight) {
                EXPECT_EQ(height - *plainHeight, page->view()->frame().size.width - 72 + 10);
            }
        }
        // The page is taken off before the next case, so that each post is opened from the same
        // starting screen.
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

// Goes through following, unfollowing and a refused request on one post, so each step starts from
// what the one before left. The count goes 5, 6, 5 and then stays.
TEST_F(BusinessPostPageTest, FollowingAndNoLongerFollowingMoveTheCountAndTheButton) {
    auto post = addPost("p7", "7", 1, "Need rice", "12", false);
    open(post);
    ASSERT_TRUE(ui.tap(page->toolbar->favButton));
    settle();
    auto sent = requestsTo("/PostService/submitPostAttention");
    ASSERT_EQ(sent.size(), 1u);
    // The envelope goes both in the address and in the body.
    EXPECT_EQ(specialOfQuery(sent[0])["attentionStatus"].stringValue(), "1");
    EXPECT_EQ(specialOfBody(sent[0])["attentionStatus"].stringValue(), "1");
    EXPECT_EQ(specialOfBody(sent[0])["postId"].stringValue(), "p7");
    // The mark, the count, the title and the picture all change together once the reply is in. If
    // one of them lagged, the next tap would send the wrong status.
    EXPECT_EQ(post->isAttention(), 1);
    EXPECT_EQ(post->attentionCount(), 6);
    EXPECT_EQ(followTitle(), TpvTextPool::textForKey("deleteFavoriteTitle"));
    EXPECT_EQ(page->toolbar->favButton->imageForState(UIControlStateNormal),
              imageNamed("followed.png"));
    // The owner of the page is told to refresh, exactly once for this one change.
    EXPECT_EQ(refreshes, 1);

    ASSERT_TRUE(ui.tap(page->toolbar->favButton));
    settle();
    sent = requestsTo("/PostService/submitPostAttention");
    ASSERT_EQ(sent.size(), 2u);
    // The same button now sends status 0, as the status sent is the opposite of what the post
    // holds.
    EXPECT_EQ(specialOfBody(sent[1])["attentionStatus"].stringValue(), "0");
    EXPECT_EQ(post->isAttention(), 0);
    EXPECT_EQ(post->attentionCount(), 5);
    EXPECT_EQ(followTitle(), TpvTextPool::textForKey("favoriteStatusTitle"));

    // A refusal changes nothing and says so.
    server.route("POST", "/PostService/submitPostAttention",
                 Reply::json(R"({"code":"500","description":"busy"})"));
    ASSERT_TRUE(ui.tap(page->toolbar->favButton));
    settle();
    EXPECT_EQ(post->isAttention(), 0);
    EXPECT_EQ(post->attentionCount(), 5);
    EXPECT_EQ(followTitle(), TpvTextPool::textForKey("favoriteStatusTitle"));
    // The banner shows the app's general failure text here and not the "busy" sent by the service.
    // Deleting differs in this respect.
    EXPECT_EQ(bannerText(), TpvTextPool::textForKey("actionFaildMsg"));
}

// Three attempts on the same post: cancelled, refused and accepted. Only the last may remove
// anything, so the post, the page and the notice count are checked after the refusal as well.
TEST_F(BusinessPostPageTest, DeletingTheOwnPostAsksFirstThenLeavesThePage) {
    auto post = addPost("p9", "42", 2, "Old stock", "", false);
    int deletedNotices = 0;
    // The handler holds the local counter by reference, so the observer is removed under the same
    // key at the end of the test.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, SupplyDemandItemViewController::kPostDeletedNotify, nullptr,
        [&](const platform::Notification&) { ++deletedNotices; });
    open(post);
    ASSERT_TRUE(page->toolbar->deleteButton);

    // Cancelling the sheet sends nothing.
    ASSERT_TRUE(ui.tap(page->toolbar->deleteButton));
    ASSERT_TRUE(ui.topSheet());
    EXPECT_EQ(ui.topSheet()->title(), TpvTextPool::textForKey("deleteFeedWarningMsg"));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("cancelTitle")));
    ui.settle(0.5);
    EXPECT_TRUE(requestsTo("/PostService/deletePost").empty());

    // A refusal keeps the post and the page and shows the server's text.
    server.route("POST", "/PostService/deletePost",
                 Reply::json(R"({"code":"500","description":"not yours"})"));
    ASSERT_TRUE(ui.tap(page->toolbar->deleteButton));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("deleteActionTitle")));
    settle();
    // The service's own description is shown for a refused deletion.
    EXPECT_EQ(bannerText(), "not yours");
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(deletedNotices, 0);
    // Clears the refusal's banner, so that the text read at the end can only come from the
    // successful deletion.
    UIUtils::resetForTesting();

    server.route("POST", "/PostService/deletePost", Reply::json(R"({"code":"200"})"));
    ASSERT_TRUE(ui.tap(page->toolbar->deleteButton));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("deleteActionTitle")));
    settle();
    auto sent = requestsTo("/PostService/deletePost");
    // The refused and the accepted attempt make two. The cancelled one never reached the service.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].query.empty());  // the plain address: the envelope is the body
    EXPECT_EQ(specialOfBody(sent[1])["postId"].stringValue(), "p9");
    // Counts in the context itself, which shows that the post is gone from the store and not
    // merely from the screen.
    EXPECT_EQ(tpvlib::TpvCoreDataUtils::objectCountsFromMOC(
                  moc, datastore::Post::kEntityName, platform::FetchRequest::equals("postId", "p9")),
              0u);
    EXPECT_EQ(deletedNotices, 1);
    EXPECT_NE(nav->topViewController(), page);
    EXPECT_EQ(bannerText(), TpvTextPool::textForKey("deleteFeedDoneMsg"));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The service pages backwards in time: timestamp 0 asks for the newest comments, and later
// requests name the oldest one held. The comment count of the post moves in two ways, raised to
// the number fetched and increased by one for a comment that was sent.
TEST_F(BusinessPostPageTest, CommentsPageByTheLastHeldCommentAndKeepTheCountInStep) {
    auto post = addPost("p3", "7", 1, "Need rice", "", false);
    // Answers three comments to a request from timestamp 0, newest first and numbered 3 down to 1,
    // and an empty list to any other.
    server.route("GET", "/PostService/GetPostComments", [](const Request& r) {
        const Value special = specialOfQuery(r);
        Value list = Value::array();
        if (special["timestamp"].stringValue() == "0")
            for (int i = 3; i >= 1; --i)
                list.append(Value::dictionary({{"commentId", "c" + std::to_string(i)},
                                               {"content", "ok"},
                                               {"timestamp", "13864000" + std::to_string(i)},
                                               {"displayIndex", i}}));
        Value reply = Value::dictionary({{"code", "200"}});
        reply.set("content", Value::dictionary({{"list1", list}}));
        return Reply::json(reply.toJSON());
    });
    open(post);
    page->loadComments(1, true);
    // The flag is up as soon as the request is made and down again after the reply, also after a
    // failed one as the end of the test shows.
    EXPECT_TRUE(page->loadingComments);
    settle();
    EXPECT_FALSE(page->loadingComments);
    auto sent = requestsTo("/PostService/GetPostComments");
    ASSERT_EQ(sent.size(), 1u);
    const Value first = specialOfQuery(sent[0]);
    EXPECT_EQ(first["postId"].stringValue(), "p3");
    EXPECT_EQ(first["timestamp"].stringValue(), "0");
    // No comment is held yet, so there is no last index to name and the field is sent empty.
    EXPECT_EQ(first["displayIndexLast"].stringValue(), "");
    EXPECT_EQ(first["pageSize"].stringValue(), "30");
    ASSERT_EQ(page->comments().size(), 3u);
    // The post started with a count of 1. Three fetched comments prove that to be too low, so it
    // is raised to 3.
    EXPECT_EQ(post->commentCount(), 3);  // raised to what was fetched

    page->loadComments(0, false);
    settle();
    sent = requestsTo("/PostService/GetPostComments");
    ASSERT_EQ(sent.size(), 2u);
    // The last comment held is the third in the list, c1, with timestamp 138640001 and index 1.
    // Both are sent as the place to go on from.
    EXPECT_EQ(specialOfQuery(sent[1])["timestamp"].stringValue(), "138640001");
    EXPECT_EQ(specialOfQuery(sent[1])["displayIndexLast"].stringValue(), "1");
    EXPECT_EQ(page->comments().size(), 3u);  // an older, empty page keeps what is held

    // A comment sent elsewhere on the page: the count goes up, the comments load anew.
    server.route("POST", "/PostService/sendComment", Reply::json(R"({"code":"200"})"));
    const std::string url = server.url("/PostService/sendComment");
    // Sends through the page's own connector under the comment-sent type, so that the reply takes
    // the path it takes after a comment has been written.
    page->setupAsyncConnectorForUrl(url, SupplyDemandItemViewController::kCommentSentType)
        ->postCommonInfoDic(Value::dictionary({{"postId", "p3"}}), url);
    settle();
    // Raised from 3 to 4 by the sent comment. The reload that follows brings only three comments
    // and must not lower it again.
    EXPECT_EQ(post->commentCount(), 4);
    // The first page, the older page and the reload after sending make three. The reload starts
    // again from timestamp 0.
    EXPECT_EQ(requestsTo("/PostService/GetPostComments").size(), 3u);
    EXPECT_EQ(specialOfQuery(requestsTo("/PostService/GetPostComments")[2])["timestamp"]
                  .stringValue(),
              "0");

    // A failed load says so and changes no count.
    UIUtils::resetForTesting();
    server.route("GET", "/PostService/GetPostComments", Reply::json(R"({"code":"500"})"));
    page->loadComments(1, true);
    settle();
    EXPECT_EQ(bannerText(), TpvTextPool::textForKey("loadCommentFailedMsg"));
    // Neither raised nor lowered by the failed load, so 4 remains from the step before.
    EXPECT_EQ(post->commentCount(), 4);
    EXPECT_FALSE(page->loadingComments);
}

// Covers the path from a finger's position through the found link to the browser, and then the
// filter on the kind of address that stands before the browser.
TEST_F(BusinessPostPageTest, ATappedWebAddressOpensTheInAppBrowserAndOnlyForWebPages) {
    auto post = addPost("p4", "7", 2, "See www.example.com/steel for details", "", false);
    open(post);
    auto text = contentRow()->contentTextView;
    // Only the address is a link. The words before and after it are not part of it.
    ASSERT_EQ(text->links().size(), 1u);
    tapLink(0);
    ui.settle(0.5);
    // The browser is shown modally inside a navigation controller of its own, so it has to be
    // unwrapped before it can be examined.
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto browser = std::dynamic_pointer_cast<UIWebViewController>(wrapper->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->strUrl, "http://www.example.com/steel");
    EXPECT_EQ(browser->strTitle, "");
    EXPECT_EQ(wrapper->navigationBar()->tintColor(), UIColor::fromRGB8(180, 18, 21));
    // Closed again so that the checks below, which expect nothing to be presented, start from a
    // clear screen.
    nav->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);

    // Tapping the text away from the address opens nothing.
    ui.tapAt(text->convertPointToView(Point(2, 2), nullptr));
    ui.settle(0.5);
    EXPECT_FALSE(nav->presentedViewController());

    // Addresses of other kinds never reach the browser.
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "tel:10086"}) {
        // The page's handler is called directly with a made-up link, so the filter is tested on
        // its own, whether or not the text view would turn such an address into a link.
        page->textViewLinkTapped(*text, RichTextLink{0, 3, url});
        ui.settle(0.5);
        EXPECT_FALSE(nav->presentedViewController()) << url;
    }
}

// The picture arrives in two stages, first on the page and then on the row's button, and the tests
// wait for each. A tap before the button has its picture would not show what a reader does.
TEST_F(BusinessPostPageTest, ThePictureIsKeptAndOpensTheImageBrowser) {
    auto post = addPost("p5", "7", 2, "Pallets", "", true);
    open(post);
    ASSERT_TRUE(loop().runUntil([&] { return page->postImage != nullptr; }));
    auto row = contentRow();
    ASSERT_TRUE(row->imageButton);
    ASSERT_TRUE(loop().runUntil(
        [&] { return row->imageButton->imageForState(UIControlStateNormal) != nullptr; }));
    ASSERT_TRUE(ui.tap(row->imageButton));
    ui.settle(0.5);
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto browser = std::dynamic_pointer_cast<ECImageBrowseViewController>(wrapper->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->imageUrl, server.url("/pic.png"));
    EXPECT_EQ(browser->title(), TpvTextPool::textForKey("bigPicTitle"));
    // The browser shows the picture the page shows.
    ASSERT_TRUE(loop().runUntil([&] { return browser->imageView && browser->imageView->image(); }));
    nav->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);
    // An empty address opens nothing, which covers posts that have no picture.
    page->openImageUrl("");
    ui.settle(0.5);
    EXPECT_FALSE(nav->presentedViewController());
}

// Two separate matters share one page: selecting the author row leads to the member's page, and an
// answer from the chat app turns into a banner or into silence.
TEST_F(BusinessPostPageTest, TheAuthorRowOpensTheMembersPageAndSharingAnswersShowBanners) {
    auto post = addPost("p6", "0077", 1, "Need rice", "", false);
    open(post);
    ASSERT_TRUE(ui.selectRow(page->tableView, NSIndexPath::indexPathForRow(0, 0)));
    ui.settle(0.5);
    auto member =
        std::dynamic_pointer_cast<CommunicationPersonalInfoViewController>(nav->topViewController());
    ASSERT_TRUE(member);
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);

    // Code 0 shows the success text and -1 the failure text, while -2 shows nothing. An answer of
    // another kind is silent even with -1, so the kind is checked before the code.
    struct Case {
        platform::BaseResp::Kind kind;
        int code;
        std::string banner;
    } cases[] = {{platform::BaseResp::Kind::SendMessageToWX, -2, ""},
                 {platform::BaseResp::Kind::SendMessageToWX, 0,
                  TpvTextPool::textForKey("appShareByWeChatDoneMsg")},
                 {platform::BaseResp::Kind::SendMessageToWX, -1,
                  TpvTextPool::textForKey("appShareByWeChatFailedMsg")},
                 {platform::BaseResp::Kind::Other, -1, ""}};
    for (const auto& c : cases) {
        // Removes the banner of the case before. Otherwise a case that expects silence would read
        // the earlier text.
        UIUtils::resetForTesting();
        platform::BaseResp resp;
        resp.kind = c.kind;
        resp.errCode = c.code;
        page->onResp(resp);
        EXPECT_EQ(bannerText(), c.banner) << c.code;
    }
}

// ---- The rich text, the tag strip and the post row ----

TEST_F(BusinessPostPageTest, RichTextWrapsAtSpacesAndBetweenWideCharacters) {
    // The test measurer: ASCII characters are half the point size wide, others the full size.
    const UIFont font = UIFont::systemFont(10);
    // At 10 points and a width of 50, a line holds ten ASCII characters of 5 or five wide ones of
    // 10. In the fourth case "ab " takes 15 and three wide characters 30, which makes 45, and a
    // fourth would reach 55. The break itself disappears at a newline, while a space stays at the
    // end of its line.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {{"aaaa bbbb cccc", {"aaaa bbbb ", "cccc"}},
                 {"aaaa bbbbbbbbbbbb", {"aaaa ", "bbbbbbbbbb", "bb"}},
                 {"甲乙丙丁戊己", {"甲乙丙丁戊", "己"}},
                 {"ab 甲乙丙丁戊", {"ab 甲乙丙", "丁戊"}},
                 {"one\ntwo", {"one", "two"}},
                 {"", {}}};
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // Start and end are byte offsets into the UTF-8 text, so they can be passed to substr even
        // when the characters take several bytes.
        for (const auto& line : RichTextView::layoutLines(c.text, font, 50))
            lines.push_back(c.text.substr(line.start, line.end - line.start));
        EXPECT_EQ(lines, c.lines) << c.text;
        // Each line is 12.5 high and the total is rounded up: two lines give 25, three give 37.5
        // and so 38. The small subtraction keeps a rounding error just above a whole number from
        // adding another point.
        EXPECT_EQ(RichTextView::measureFrameHeightForText(c.text, font.name(), 10, 50, 0, 0),
                  std::ceil(c.lines.size() * 12.5 - 1e-6))
            << c.text;
    }
}

// ---- The tag strip and the post row ----

TEST_F(BusinessPostPageTest, TheTagStripStopsAtItsWidthAndForwardsTaps) {
    // Eight names of ten characters, too many for one strip, followed by a one-letter tag that
    // could still fit in the space left over.
    for (int i = 0; i < 8; ++i) addTag(20 + i, "Tag" + std::to_string(i) + "xxxxxx");
    addTag(40, "A");
    auto catcher = std::make_shared<TagCatcher>();
    auto strip = TagListView::create(Rect(0, 0, 320, 40), catcher, moc);
    window()->addSubview(strip);
    // No ids means no buttons, no content width and no fade mask.
    strip->drawTagIds("");
    EXPECT_TRUE(strip->tagButtons().empty());
    EXPECT_EQ(strip->tagsContainerView->contentSize().width, 0);
    EXPECT_FALSE(strip->maskLayer);

    strip->drawTagIds("20,21,22,23,24,25,26,27,40");
    ASSERT_FALSE(strip->tagButtons().empty());
    const auto& buttons = strip->tagButtons();
    // The limit is 290 in a strip of 320, with the gap of 10 after the last button counted in. At
    // 5 per character a button is 54 wide and the next starts 64 further on. The fourth ends at
    // 246, and a fifth starting at 256 would end at 310.
    for (const auto& b : buttons) EXPECT_LE(b->frame().maxX() + 10, 290);
    // The first tag that does not fit ends the strip: the short tag after it is not tried.
    EXPECT_LT(buttons.size(), 9u);
    // The one-letter tag would need only 9 points and would have fitted from 256, so its absence
    // shows that the strip stops at the first tag that is too wide.
    for (const auto& b : buttons)
        EXPECT_NE(b->titleForState(UIControlStateNormal), std::optional<std::string>("A"));
    EXPECT_EQ(strip->tagsContainerView->contentSize().width, buttons.back()->frame().maxX() + 10);

    ui.layout();
    ASSERT_TRUE(ui.tap(buttons[1]));
    ASSERT_EQ(catcher->tapped.size(), 1u);
    // The delegate receives the tag itself, here the second one drawn, whose id is 21.
    EXPECT_EQ(catcher->tapped[0]->tagId(), 21);

    // No delegate, or a button without its tag: nothing happens.
    auto lone = TagListView::create(Rect(0, 0, 320, 40));
    // This strip has neither a delegate nor a context, and it still makes one button for the id,
    // which the call below relies on.
    lone->drawTagIds("20");
    auto empty = ItemTagButton::buttonWithType(UIButtonType::Custom);
    // The strip does have a delegate, but the button carries no tag, so there is nothing to
    // report.
    strip->selectTag(*empty);
    lone->selectTag(*lone->tagButtons().at(0));
    EXPECT_EQ(catcher->tapped.size(), 1u);
    // The strip was put directly on the window, not on a page, so it is taken off by hand.
    strip->removeFromSuperview();
}

// Drawing from tag objects makes labels in a scrolling strip, unlike drawing from ids, which makes
// buttons and stops at the width. The tags here are made without a context.
TEST_F(BusinessPostPageTest, PlainTagsScrollUnderAFadeThatStaysAtTheEdges) {
    auto strip = TagListView::create(Rect(0, 0, 200, 40));
    std::vector<std::shared_ptr<datastore::Tag>> tags;
    for (int i = 0; i < 10; ++i) {
        auto tag = std::make_shared<datastore::Tag>();
        tag->setTagId(i + 1);
        tag->setTagName("Label" + std::to_string(i));
        tags.push_back(tag);
    }
    strip->drawViews(tags);
    EXPECT_EQ(strip->tagAndLabelDic.size(), 10u);
    // Ten labels are wider than the strip of 200, so there is something to scroll and a reason for
    // the fade.
    EXPECT_GT(strip->tagsContainerView->contentSize().width, strip->tagsContainerView->frame().size.width);
    ASSERT_TRUE(strip->maskLayer);
    EXPECT_EQ(strip->tagsContainerView->layer().mask(), strip->maskLayer);
    // The stops put the fade in the first and last twentieth of the strip's width and leave the
    // part between them untouched.
    EXPECT_EQ(strip->maskLayer->locations, (std::vector<double>{0, 0.05, 0.95, 1}));
    const auto mask = strip->maskLayer;
    strip->tagsContainerView->setContentOffset(Point(60, 0));
    // The mask lies in the scrolled layer and would move away with the content. Setting its
    // position to the offset, here 60, keeps the fade at the visible edges.
    strip->scrollViewDidScroll(*strip->tagsContainerView);
    EXPECT_EQ(strip->maskLayer->position(), Point(60, 0));
    // Built once: a second draw keeps the labels and the mask.
    strip->drawViews({});
    EXPECT_EQ(strip->tagAndLabelDic.size(), 10u);
    // The same mask object is expected, not merely an equal one.
    EXPECT_EQ(strip->maskLayer, mask);
}

// The two cases are opposites: no comments and no picture, then comments with a picture. Between
// them they cover both starting points for the counter line and both states of the line under it.
TEST_F(BusinessPostPageTest, ThePostRowShowsItsCountersAndTheCommentLineOnlyWithComments) {
    struct Case {
        int comments, followers, shares;
        bool picture;
    } cases[] = {{0, 12, 3, false}, {7, 0, 150, true}};
    for (const auto& c : cases) {
        auto post = std::make_shared<datastore::Post>();
        post->setPostType(1);
        post->setContent("Need timber");
        // The names are separated by the full-width comma used in Chinese text, and the two labels
        // expected at the end show that it is split there.
        post->setTagNames("Timber，Plywood");
        post->setHasImage(c.picture ? 1 : 0);
        post->setImageUrl(c.picture ? server.url("/pic.png") : "");
        post->setCommentCount(c.comments);
        post->setAttentionCount(c.followers);
        post->setShareCount(c.shares);
        post->setCreatedTime("12-01 10:00");
        // All the delegates are empty weak pointers, so the row must be able to draw itself with
        // nobody listening.
        auto row = BaseTextBoardCell::make<SupplyDemandPostCell>(
            UITableViewCellStyle::Default, "post", std::weak_ptr<RichTextViewDelegate>(),
            std::weak_ptr<TagSelectionDelegate>(), std::weak_ptr<tpvlib::TpvImageDisplayerDelegate>(),
            std::weak_ptr<ECClickableElementDelegate>());
        row->drawCellWithPost(post);
        EXPECT_EQ(row->flagIcon->image(), imageNamed("supplyDemand_qiu"));
        EXPECT_EQ(row->commentLabel->text(), std::to_string(c.comments));
        EXPECT_EQ(row->favoriteLabel->text(), std::to_string(c.followers));
        EXPECT_EQ(row->shareLabel->text(), std::to_string(c.shares));
        // The counters stand 10 below the lowest thing above them, which is the picture if there
        // is one and the tag strip if not.
        const double y0 = (c.picture ? row->imageButton->frame().maxY()
                                     : row->tagListView->frame().maxY()) + 10;
        EXPECT_EQ(row->commentLabel->frame().origin.y, y0);
        EXPECT_EQ(row->commentIV->frame().origin.x, 62);
        // Each icon starts where the counter before it ends: that counter's icon takes 35 and its
        // number the measured width. The result is cut to a whole point, so a number 5.5 wide
        // gives 102 and not 102.5. A longer number pushes the icons after it to the right.
        EXPECT_EQ(row->favoriteIV->frame().origin.x,
                  std::trunc(62 + 35 + row->commentLabel->frame().size.width));
        EXPECT_EQ(row->shareIV->frame().origin.x,
                  std::trunc(row->favoriteIV->frame().origin.x + 35 +
                             row->favoriteLabel->frame().size.width));
        EXPECT_EQ(row->commentLineIV->isHidden(), c.comments == 0);
        EXPECT_EQ(row->commentLineIV->frame().origin.y, y0 + 20);
        EXPECT_EQ(row->createdAtLabel->frame().maxX(), 320 - 10);
        // The tag names show as plain labels.
        EXPECT_EQ(row->tagListView->tagAndLabelDic.size(), 2u);
        // The strip starts at 52, under the text, and runs to the right edge of a row 320 wide,
        // which makes it 268 wide.
        EXPECT_EQ(row->tagListView->frame(),
                  Rect(52, row->contentTextView->frame().maxY() + 10, 320 - 52, 40));
    }
}

// Here the list makes the page, so the test shows that the selected post is handed over and that
// its deletion on the page also empties the list.
TEST_F(BusinessPostPageTest, TheListOpensThePageOfTheSelectedPostAndForgetsADeletedOne) {
    AppManager::instance().setUserId(std::string("42"));
    server.route("GET", "/PostService/GetPosts", [](const Request&) {
        Value list = Value::array();
        // The author is the signed-in member, which gives the page its delete button, and the only
        // tag is one the context already holds.
        list.append(Value::dictionary({{"postId", "p1"},
                                       {"postType", 2},
                                       {"authorId", "42"},
                                       {"authorName", "Me"},
                                       {"content", "Steel for sale"},
                                       {"tagIds", "11"},
                                       {"commentCount", 2},
                                       {"timestamp", "1386400000"},
                                       {"order", 1}}));
        Value reply = Value::dictionary({{"code", "200"}});
        reply.set("content", Value::dictionary({{"list1", list}}));
        return Reply::json(reply.toJSON());
    });
    auto list = std::make_shared<RequestCountingScreen<BizListViewController>>(moc);
    list->setParentVC(home);
    push(list);
    // Both first-page answers are in before the post is deleted (a later one would bring it
    // back).
    ASSERT_TRUE(loop().runUntil([&] { return list->settled() && list->postCount() == 1; }));
    ui.layout();
    ASSERT_TRUE(ui.selectRow(list->tableView, NSIndexPath::indexPathForRow(0, 0)));
    ui.settle(0.5);
    // The page made by the list is stored in the fixture's member so that helpers such as
    // contentRow work on it.
    page = std::dynamic_pointer_cast<SupplyDemandItemViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    ui.layout();
    ASSERT_TRUE(page->item);
    EXPECT_EQ(page->item->postId(), std::optional<std::string>("p1"));
    EXPECT_EQ(page->item->commentCount(), 2);
    EXPECT_EQ(contentRow()->tagListView->tagButtons().size(), 1u);
    ASSERT_TRUE(page->toolbar->deleteButton);
    ASSERT_TRUE(ui.tap(page->toolbar->deleteButton));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("deleteActionTitle")));
    ASSERT_TRUE(loop().runUntil([&] { return page->connDic.empty(); }));
    ui.settle(0.5);
    // The page leaves by itself after the deletion, back to the same list object, which still
    // holds the state from before.
    EXPECT_EQ(nav->topViewController(), list);
    ui.layout();
    EXPECT_EQ(list->postCount(), 0u);
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 1);  // only the footer row
}

}  // namespace
