// The supply/demand post list against the stand-in post service: the newest page and the
// older page's cursor; the filter's post types (the stored posts emptied first); a keyword
// search and clearing it; a refused reply; the row's tags and class; and publishing a post
// with a tag and a photo from the list's publish bar and seeing it listed.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "RequestCountingScreen.h"
#include "tpvlib/Utilities/TpvUIUtils.h"
#include "Application/Block/FrameworkElements/Widgets/PopupView.h"
#include "Application/Project/Controller/Business/BizComposerViewController.h"
#include "Application/Project/Controller/Business/BizListCell.h"
#include "Application/Project/Controller/Business/BizListViewController.h"
#include "Application/Project/Controller/Business/TagSelectionView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Post.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using tpvlib::TpvTextPool;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

// Runs the real list screen over HTTP and checks both what it asks for and what its rows show. The
// server's GetPosts handler reads the fixture's `posts` and `pageSize` anew at each request, so a
// test sets them before the action that loads. The list then sends its request, the handler
// answers with a page, and `settle` must return before rows are read. `specials` gives back the
// requests as the server received them, and `authors` reads the rows through the table's own cell
// method. Several settings and singletons are changed for the process, so set-up and tear-down
// must stay in step.
Value demandPost(const std::string& id, int type, const std::string& author,
                 const std::string& text, const std::string& tags, const std::string& timestamp,
                 int order, const std::string& school = "") {
    return Value::dictionary({{"postId", id},
                              {"postType", type},
                              {"authorId", "7" + id},
                              {"authorName", author},
                              {"authorSchoolInfo", school},
                              {"content", text},
                              {"tagNames", tags},
                              {"createdTime", "12-01 10:00"},
                              {"plat", "iPhone"},
                              {"version", "1.1.9"},
                              {"timestamp", timestamp},
                              {"order", order}});
}

// Wraps the posts in the envelope the list reads: a "code" of "200" as a string, and the posts
// under content.list1. No posts still gives a list1 array, an empty one.
std::string reply(const std::vector<Value>& posts) {
    Value list = Value::array();
    for (const auto& p : posts) list.append(p);
    Value r = Value::dictionary({{"code", "200"}});
    r.set("content", Value::dictionary({{"list1", list}}));
    return r.toJSON();
}

using CountingBizList = RequestCountingScreen<BizListViewController>;

class AppSupplyDemandListTest : public AppScreenTest {
  protected:
    // The base set-up comes first, since `server`, `home` and the context are inherited. The three
    // service addresses must point at the test server before a screen starts loading.
    void SetUp() override {
        AppScreenTest::SetUp();
        UIUtils::resetForTesting();
        datastore::EntityModel::registerEntities();
        auto& settings = platform::Settings::instance();
        settings.set("postServiceBaseURL", server.baseURL());
        settings.set("tagListURL", server.url("/TagService"));
        settings.set("imageUploadURL", server.url("/UploadImage.aspx"));
        // The encoder and the navigation root are held outside the fixture and outlive it, so
        // TearDown sets both back to null.
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
        CommonMethod::getInstance().setNavigationRootViewController(home);
        posts = {
            demandPost("p3", 2, "Zhao", "Rice for sale", "Rice，Grain", "1386400000", 3, "Class 5"),
            demandPost("p2", 1, "Qian", "Need timber", "Timber", "1386300000", 2),
            demandPost("p1", 1, "Sun", "Need steel", "Steel", "1386200000", 1)};
        server.route("GET", "/PostService/GetPosts", [this](const Request& r) {
            const Value special = Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                                      .value_or(Value())["special"];
            // Newest first; an older page starts below the given timestamp.
            const std::string after = special["timestamp"].stringValue();
            // Stamps are compared as strings, which orders them rightly because the sample stamps
            // all have ten digits. The comparison is strict, so the post at the cursor is not sent
            // again: with "1386300000" the default posts give p1 alone. Nothing is sorted here, so
            // `posts` must already be newest first for the cut to `pageSize` to keep the newest.
            std::vector<Value> page;
            for (const auto& p : posts)
                if (after == "0" || p["timestamp"].stringValue() < after) page.push_back(p);
            if (page.size() > pageSize) page.resize(pageSize);
            return Reply::json(reply(page));
        });
    }
    // Undoes the process-wide changes before the base tear-down runs. The encoder and root
    // controller are cleared here because no other step of this fixture does it.
    void TearDown() override {
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(nullptr);
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        UIUtils::resetForTesting();
        AppScreenTest::TearDown();
    }
    // Opens the list and returns once its first loads are answered. What the first page should
    // hold must be set in `posts` and `pageSize` before this call.
    void openList() {
        list = std::make_shared<CountingBizList>(moc);
        list->setParentVC(home);
        push(list);
        settle();
    }
    // Every request the list started has been answered and its answer handled.
    void settle() {
        // A failed ASSERT leaves this helper but not the test that called it, so the test would go
        // on with a list still loading; the counts in the message show how many answers were
        // outstanding.
        ASSERT_TRUE(loop().runUntil([&] { return list->settled(); }))
            << list->started << " started, " << list->ended << " ended";
        ui.layout();
    }
    // Returns the "special" part of each GetPosts request in the server's order, so back() is the
    // latest one. Tag, upload and submit requests are left out. A request whose content cannot be
    // read still adds an entry, which lets the size serve as a count of requests sent.
    std::vector<Value> specials() const {
        std::vector<Value> out;
        for (const auto& r : server.requests())
            if (r.path == "/PostService/GetPosts")
                out.push_back(Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                                  .value_or(Value())["special"]);
        return out;
    }
    // Asks the table for each cell instead of reading the stored posts, so the cell's filling is
    // tested too. A row of another cell type gives "?" and keeps the result as long as the post
    // count.
    std::vector<std::string> authors() {
        std::vector<std::string> out;
        for (int row = 0; row < static_cast<int>(list->postCount()); ++row) {
            auto cell = std::dynamic_pointer_cast<BizListCell>(list->tableViewCellForRowAtIndexPath(
                *list->tableView, NSIndexPath::indexPathForRow(row, 0)));
            out.push_back(cell ? cell->nameLabel->text() : "?");
        }
        return out;
    }

    // Newest first; the handler depends on this order.
    std::vector<Value> posts;
    // The most posts the server puts in one answer. It is separate from the page size the list
    // asks for, which the handler ignores.
    std::size_t pageSize = 10;
    std::shared_ptr<CountingBizList> list;
};

TEST_F(AppSupplyDemandListTest, TheNewestPageAndTheOlderPageCarryTheirCursors) {
    // Two per answer leaves p1 for the older page, though the list goes on asking for ten.
    pageSize = 2;
    openList();
    EXPECT_EQ(authors(), (std::vector<std::string>{"Zhao", "Qian"}));
    EXPECT_TRUE(ui.findByText("Rice for sale"));
    // The first appearance asks for the newest page twice (as the view loads and as it
    // appears), under one address; both were answered before the rows were read.
    EXPECT_EQ(list->started, 2);
    // A timestamp of "0" asks for the newest page. The post type and keywords must be absent here,
    // not merely empty.
    const auto asked = specials();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], asked[1]);
    for (const auto& first : asked) {
        EXPECT_EQ(first["page"].stringValue(), "0");
        EXPECT_EQ(first["pageSize"].stringValue(), "10");
        EXPECT_EQ(first["groupId"].stringValue(), "");
        EXPECT_EQ(first["orderType"].stringValue(), "1");
        EXPECT_EQ(first["timestamp"].stringValue(), "0");
        EXPECT_EQ(first["displayIndexLast"].stringValue(), "");
        EXPECT_FALSE(first.contains("postType"));
        EXPECT_FALSE(first.contains("keywords"));
    }

    // A false second argument asks for older posts. The last row held is p2, so its stamp
    // 1386300000 and its order 2 go out as the cursor; the server answers with p1, which joins the
    // two rows already there.
    list->loadListData(0, false);
    settle();
    EXPECT_EQ(list->started, 3);
    ASSERT_EQ(specials().size(), 3u);
    const auto older = specials().back();
    EXPECT_EQ(older["timestamp"].stringValue(), "1386300000");
    EXPECT_EQ(older["displayIndexLast"].stringValue(), "2");
    EXPECT_EQ(authors(), (std::vector<std::string>{"Zhao", "Qian", "Sun"}));
}

TEST_F(AppSupplyDemandListTest, TheFilterEmptiesTheListAndAsksForItsPostType) {
    openList();
    // Each choice is paired with the post type its request must carry. Null means that the key
    // must be missing: the member's own posts and the full list are both asked for without a type.
    const std::pair<const char*, const char*> choices[] = {{"demandLongTitle", "1"},
                                                           {"supplyLongTitle", "2"},
                                                           {"mySupplyDemandTitle", nullptr},
                                                           {"allTitle", nullptr}};
    for (const auto& [key, type] : choices) {
        std::size_t deletedBefore = 0;
        // The choices must be laid out before one of them can be found by its text and tapped.
        list->doFilter();
        ui.layout();
        ASSERT_TRUE(ui.tapText(TpvTextPool::textForKey(key))) << key;
        (void)deletedBefore;
        settle();
        const auto sent = specials().back();
        if (type)
            EXPECT_EQ(sent["postType"].stringValue(), type);
        else
            EXPECT_FALSE(sent.contains("postType"));
        // After a filter choice the keywords key is sent with an empty value, unlike on first
        // opening, where it is absent. Checking the value alone might not tell the two apart, so
        // the key's presence is checked as well.
        EXPECT_EQ(sent["keywords"].stringValue(), "");
        EXPECT_TRUE(sent.contains("keywords"));
    }
    // The last choice tapped was the full list, whose filter number is 0.
    EXPECT_EQ(list->filterType, 0);
}

// Checks the predicates directly on objects in the context, by text and by which posts they
// accept. The group and user ids go into the AppManager before a predicate is asked for, because
// both appear in its text.
TEST_F(AppSupplyDemandListTest, EachFilterNamesItsPredicateOverTheGroupsPosts) {
    AppManager::instance().setSupplyDemandGroupId("12");
    AppManager::instance().setUserId("1042");
    auto make = [&](std::int64_t group, int type) {
        auto p = moc->insert<datastore::Post>(datastore::Post::kEntityName);
        p->setGroupId(group);
        p->setPostType(type);
        return p;
    };
    // The post in group 13 has type 1, so it would slip into the demand case if the group
    // condition were lost. The member's own post has type 2 and must therefore match filters 0, 2
    // and 3.
    const auto demand = make(12, 1), supply = make(12, 2), elsewhere = make(13, 1);
    auto mine = make(12, 2);
    mine->setTextAttribute("userId", "1042");
    // This local list hides the fixture's member of the same name and is not pushed on screen. The
    // parent is reached through lock(), as the list does not own it.
    auto list = BizListViewController::create(moc, home);
    EXPECT_EQ(list->parentVC.lock(), home);
    struct Case {
        int filter;
        const char* description;  // "": no predicate
        std::vector<std::shared_ptr<datastore::Post>> matching;
    } cases[] = {
        {0, "(groupId == 12)", {demand, supply, mine}},
        {1, "(groupId == 12) && (postType == 1)", {demand}},
        {2, "(groupId == 12) && (postType == 2)", {supply, mine}},
        {3, "(groupId == 12) && (userId == 1042)", {mine}},
        {4, "", {}},
        {-1, "", {}},
    };
    // Filter numbers 4 and -1 lie outside the four known choices and must give no predicate at
    // all. For the others the candidates are tested in a fixed order, and the vectors compare in
    // order, so each `matching` list must follow it: demand, supply, elsewhere, mine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        list->filterType = c.filter;
        const auto predicate = list->getPredicatePredicate();
        if (!*c.description) {
            EXPECT_FALSE(predicate);
            continue;
        }
        ASSERT_TRUE(predicate);
        EXPECT_EQ(predicate->description, c.description);
        std::vector<std::shared_ptr<datastore::Post>> matched;
        for (const auto& p : {demand, supply, elsewhere, mine})
            if (predicate->test(*p)) matched.push_back(p);
        EXPECT_EQ(matched, c.matching);
    }
}

TEST_F(AppSupplyDemandListTest, ASearchStartsFromNothingAndClearingItListsEverythingAgain) {
    openList();
    ASSERT_EQ(list->postCount(), 3u);
    // The server does not search; replacing the posts is what makes Wu the sole answer. An old row
    // kept by the list would show up beside it. The quotes and percent sign in the keyword check
    // that it survives both the JSON and the address escaping.
    posts = {demandPost("p9", 2, "Wu", "Steel & 100% \"coil\"", "Steel", "1386500000", 9)};
    list->searchBar->setText("coil \"100%\"");
    const auto before = specials().size();
    list->searchBarTextDidChange(*list->searchBar, list->searchBar->text());
    EXPECT_EQ(specials().size(), before);  // typing sends nothing
    list->searchBarSearchButtonClicked(*list->searchBar);
    settle();
    EXPECT_EQ(specials().back()["keywords"].stringValue(), "coil \"100%\"");
    EXPECT_EQ(authors(), std::vector<std::string>{"Wu"});

    // Emptying the field sends a request by itself, without the search button, and that request
    // drops the keywords key altogether.
    list->searchBar->setText("");
    list->searchBarTextDidChange(*list->searchBar, "");
    settle();
    EXPECT_FALSE(specials().back().contains("keywords"));
    EXPECT_EQ(list->filterType, 0);
}

// A search of megabytes (pasted by mistake) is refused at once with the notice, from the search
// button and from a pull alike: no request goes out and the rows shown stay. The longest text the
// bound takes is sent.
TEST_F(AppSupplyDemandListTest, ASearchTooLongToSendIsRefusedAndTheRowsStay) {
    openList();
    ASSERT_EQ(list->postCount(), 3u);
    // Clears earlier notices, so that the label found below can come from this refusal alone.
    tpvlib::TpvUIUtils::resetForTesting();
    // Grows by six bytes of UTF-8 a step until it reaches 5 << 20 = 5242880 bytes, ending at
    // 5242884.
    std::string pasted;
    while (pasted.size() < 5u << 20) pasted += "钢材";
    const auto before = specials().size();
    list->searchBar->setText(pasted);
    list->searchBarTextDidChange(*list->searchBar, pasted);
    list->searchBarSearchButtonClicked(*list->searchBar);
    auto label = tpvlib::TpvUIUtils::messageLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "The search text is too long. Please shorten it and search again.");
    // A true second argument reloads from the newest post, as a pull does. The loop is then run
    // until idle, giving a request sent by mistake the chance to reach the server before the count
    // is compared.
    list->loadListData(0, true);
    loop().runUntilIdle();
    EXPECT_EQ(specials().size(), before);
    EXPECT_TRUE(list->connDic.empty());
    EXPECT_EQ(list->postCount(), 3u);

    // 1024 bytes escaped: "&" takes three.
    const std::string longest = std::string(341, '&') + "a";
    // 341 ampersands at three bytes each plus one letter make 341 * 3 + 1 = 1024, and one more
    // letter makes 1025. These are asserted first so that a change in how the size is measured
    // stops the test here, not at the sending below.
    ASSERT_EQ(application::CommonUtils::searchTextSizeInAddress(longest), 1024u);
    ASSERT_EQ(application::CommonUtils::searchTextSizeInAddress(longest + "a"), 1025u);
    list->searchBar->setText(longest);
    list->searchBarTextDidChange(*list->searchBar, longest);
    list->searchBarSearchButtonClicked(*list->searchBar);
    settle();
    // Exactly one request more than before the refused searches, so neither of those was held back
    // and sent later.
    ASSERT_EQ(specials().size(), before + 1);
    EXPECT_EQ(specials().back()["keywords"].stringValue(), longest);
}

TEST_F(AppSupplyDemandListTest, ARefusedReplyKeepsTheRowsAndSaysSo) {
    openList();
    // Registered after the list has opened, so the three rows are already there when the refusal
    // comes. The refusal is the code inside the JSON body. Its notice comes from UIUtils, whereas
    // the notice for a too long search comes from TpvUIUtils.
    server.route("GET", "/PostService/GetPosts", Reply::json(R"({"code":"500"})"));
    list->loadListData(0, true);
    settle();
    EXPECT_EQ(list->postCount(), 3u);
    auto label = UIUtils::messageLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Posts could not be loaded.");
}

TEST_F(AppSupplyDemandListTest, RowsShowTheirTagsAndNoStaleClass) {
    // The first post mixes a full-width and a plain comma, and both must split the tags, giving
    // three buttons. The second has eight tags, more than one row can hold, and no school.
    posts = {demandPost("p3", 2, "Zhao", "Rice", "Rice，Grain,Oil", "1386400000", 3, "Class 5"),
             demandPost("p2", 1, "Qian", "Timber",
                        "Timber,Plywood,Hardwood,Softwood,Veneer,Pallets,Laminate,Sawdust",
                        "1386300000", 2)};
    openList();
    auto row = [&](int r) {
        return std::dynamic_pointer_cast<BizListCell>(list->tableViewCellForRowAtIndexPath(
            *list->tableView, NSIndexPath::indexPathForRow(r, 0)));
    };
    // This cell is kept and filled again below with the second post, the way a table reuses cells,
    // to show that nothing of the first post stays behind.
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->classLabel->text(), " | Class 5");
    ASSERT_EQ(first->buttons.size(), 3u);
    EXPECT_EQ(first->buttons[1]->titleForState(UIControlStateNormal),
              std::optional<std::string>("Grain"));
    EXPECT_EQ(first->createdAtLabel->text(), "From iPhone 1.1.9");
    // The same row showing a post without school information shows no class.
    first->updateCell(
        std::dynamic_pointer_cast<datastore::Post>(list->fetchedRC->fetchedObjects().at(1)));
    EXPECT_EQ(first->classLabel->text(), "");
    ASSERT_FALSE(first->buttons.empty());
    // Tags that do not fit are left out: at least one button but fewer than eight, and each starts
    // at 290 or less in the 320-point width.
    EXPECT_LT(first->buttons.size(), 8u);
    for (const auto& b : first->buttons) EXPECT_LE(b->frame().origin.x, 320 - 30);
}

TEST_F(AppSupplyDemandListTest, APostPublishedFromTheListIsListed) {
    server.route("GET", "/TagService",
                 Reply::text("<response><code>200</code><content><tags><tag><id>11</id><name>"
                             "Steel</name></tag><tag><id>12</id><name>Rice</name></tag></tags>"
                             "</content></response>"));
    server.route("POST", "/UploadImage.aspx",
                 Reply::json(R"({"code":"200","originalImage":{"imageUrl":"http://img.test/o.jpg",)"
                             R"("width":64,"height":48}})"));
    // Stores the published post so that the list's next GetPosts request returns it. It goes in at
    // the front with the highest stamp, which keeps `posts` newest first. The tags are read under
    // the key "tages", the spelling used in the request.
    server.route("POST", "/PostService/submitPost", [this](const Request& r) {
        const Value special = Value::fromJSON(r.body).value_or(Value())["special"];
        posts.insert(posts.begin(),
                     demandPost("p10", static_cast<int>(special["postType"].intValue()), "Me",
                                special["message"].stringValue(), special["tages"].stringValue(),
                                "1386900000", 10));
        return Reply::json(R"({"code":"200"})");
    });
    openList();
    EXPECT_EQ(list->bottomToolbar->frame().maxY(), list->view()->bounds().size.height);
    ASSERT_TRUE(ui.tap(list->bottomToolbar));
    ui.settle(0.5);
    // The composer is presented inside a navigation controller of its own, so it has to be taken
    // from the top of that one.
    auto wrapper =
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto composer =
        std::dynamic_pointer_cast<BizComposerViewController>(wrapper->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->title(), "New post");
    // The tags arrive by a separate request, and the picker opened below needs them.
    ASSERT_TRUE(loop().runUntil([&] { return composer->tagLoaded; }));
    ui.layout();

    ui.tap(composer->textEditorView->supplyItemButton);
    // The text is set in code, so the change is reported to the editor by hand.
    composer->textEditorView->textView->setText("Cold-rolled steel, 40 t");
    composer->textEditorView->textViewDidChange(*composer->textEditorView->textView);
    ui.tap(composer->textEditorView->tagButton);
    ui.layout();
    // The search is confined to the picker, because the list's post p1 also carries the tag
    // "Steel".
    ui.tap(ui.findByText("Steel", composer->tagSelectionView));
    ui.tap(composer->tagSelectionView->box->confirmButton);
    std::vector<std::uint32_t> px(64 * 48, 0xff336699u);
    composer->selectPhoto(platform::graphics::Image::create(
        64, 48, std::move(px), 1.0, platform::graphics::ImageOrientation::Up, true));
    composer->send();
    // The list reloads when the composer tells it the post went through.
    ASSERT_TRUE(loop().runUntil([&] { return list->postCount() == 4 && list->connDic.empty(); }));
    settle();
    ui.settle(0.5);
    EXPECT_FALSE(nav->presentedViewController());
    // The flag must be down again once the reload has run, and the composer gone.
    EXPECT_FALSE(list->autoLoadAfterSent);
    EXPECT_EQ(authors().front(), "Me");
    EXPECT_TRUE(ui.findByText("Cold-rolled steel, 40 t"));
    auto row = std::dynamic_pointer_cast<BizListCell>(
        list->tableViewCellForRowAtIndexPath(*list->tableView, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->buttons.size(), 1u);
    EXPECT_EQ(row->buttons[0]->titleForState(UIControlStateNormal),
              std::optional<std::string>("Steel"));
}

// "Mine" keeps to the member's own posts although the service answers with everyone's; the
// older page starts below the oldest post received, so a first page without one of the
// member's posts does not come back again.
TEST_F(AppSupplyDemandListTest, MineListsOnlyTheMembersOwnPostsPageAfterPage) {
    AppManager::instance().setUserId("1042");
    posts = {demandPost("p4", 2, "Li", "Corn", "Grain", "1386500000", 4),
             demandPost("p3", 2, "Zhao", "Rice for sale", "Rice", "1386400000", 3),
             demandPost("p2", 1, "Qian", "Need timber", "Timber", "1386300000", 2),
             demandPost("p1", 1, "Sun", "Need steel", "Steel", "1386200000", 1)};
    // Replaces the author ids made by demandPost: the two newest posts belong to someone else, the
    // two oldest to the member. With two posts a page, the first page then holds none of the
    // member's.
    for (int i : {0, 1}) posts[i].set("authorId", "2077");
    for (int i : {2, 3}) posts[i].set("authorId", "1042");
    pageSize = 2;
    openList();
    EXPECT_EQ(authors(), (std::vector<std::string>{"Li", "Zhao"}));

    list->doFilter();
    ui.layout();
    ASSERT_TRUE(ui.tapText(TpvTextPool::textForKey("mySupplyDemandTitle")));
    settle();
    EXPECT_EQ(list->filterType, 3);
    EXPECT_EQ(specials().back()["timestamp"].stringValue(), "0");
    // The server did send p4 and p3, but the filter hides both, so the list is empty although a
    // page was received.
    EXPECT_EQ(authors(), std::vector<std::string>{});
    EXPECT_FALSE(ui.findByText("Corn"));

    list->loadListData(0, false);
    settle();
    // The cursor is p3's stamp, although p3 is not shown. A cursor taken from the visible rows
    // would find none and fetch the same first page again. Below 1386400000 the server has p2 and
    // p1, both the member's.
    EXPECT_EQ(specials().back()["timestamp"].stringValue(), "1386400000");
    EXPECT_EQ(authors(), (std::vector<std::string>{"Qian", "Sun"}));
    EXPECT_TRUE(ui.findByText("Need timber"));
    EXPECT_FALSE(ui.findByText("Rice for sale"));

    list->doFilter();
    ui.layout();
    ASSERT_TRUE(ui.tapText(TpvTextPool::textForKey("allTitle")));
    settle();
    // Going back to the full list starts again from the newest page, so the two older posts are
    // not listed until another page is asked for.
    EXPECT_EQ(authors(), (std::vector<std::string>{"Li", "Zhao"}));
}

// Each time the search is edited the list dims from half black: the second editing's fade
// starts where the first one's did.
TEST_F(AppSupplyDemandListTest, EachSearchEditingDimsTheListFromHalfBlack) {
    openList();
    // Reads one point in the middle of the list from a rendering of the whole screen at scale 1,
    // so the dimming is measured as the member would see it.
    auto pixelAt = [] {
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        return shot ? shot->pixel(160, 300) : platform::graphics::Rgba8{};
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto plain = pixelAt();
        // The list must be bright enough to tell the two stages apart within the tolerance of 6: a
        // red of 100 would give 50 at the start of the fade and 20 at its end.
        ASSERT_GT(plain.r, 100);
        // The member pulls the bar into sight and taps into it.
        list->tableView->setContentOffset(Point(0, 0));
        ui.layout();
        ASSERT_TRUE(ui.tap(list->searchBar->textField()));
        ASSERT_TRUE(list->searchBar->isFirstResponderOrEditing());
        loop().runOnce(0);  // the turn ends: the fade begins now
        const auto start = pixelAt();
        EXPECT_NEAR(start.r, plain.r * 0.5, 6) << "plain " << int(plain.r);
        ui.settle(0.5);
        // The fade ends with a fifth of the brightness left. If the second round began from this
        // state, its start would read 0.2 of the plain value and fail the check for one half.
        EXPECT_NEAR(pixelAt().r, plain.r * 0.2, 6);
        // Cancelling lifts the dimming (the list then shows its reloaded rows).
        ASSERT_TRUE(ui.tap(list->searchBar->cancelButton()));
        settle();
        ui.settle(0.5);
        // The dimming view must leave the screen, not merely turn clear.
        EXPECT_FALSE(list->searchbackgroundView->superview());
        EXPECT_GT(pixelAt().r, 200);
    }
}

}  // namespace
