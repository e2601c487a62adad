// The image walls at the top of the content screens: the paged wall (its tiles, titles, page
// control, links and taps, pictures fetched from a stand-in server once and then read from their
// local copies) and the auto-playing wall (its timing on the manual clock, the three thumbnails
// around the current picture, hand scrolling that never reaches an end, stopping and taps).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/UIPageControlCustomizeDot.h"
#include "Application/Project/Controller/Media/ImageWallContainerView.h"
#include "Application/Project/Controller/Media/ImageWallDelegate.h"
#include "Application/Project/Controller/Media/ImageWallScrollView.h"
#include "Application/Project/Controller/Media/ImageWallView.h"
#include "Application/Project/Controller/Media/ThumbnailWithTitleView.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/OrderImageList.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

using application::ImageWallContainerView;
using application::ImageWallScrollView;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

using Records = std::vector<std::shared_ptr<datastore::EntityObject>>;

// Writes down the taps the wall reports, in order.
class TapRecorder : public application::ImageWallDelegate {
  public:
    // Both callbacks answer that they are implemented, because the tests expect one tap to produce
    // both calls, the image first and the plain tap second.
    bool implementsClickedImageWithImage() const override { return true; }
    void clickedImageWithImage(platform::ui::UIImageView* image) override {
        // One list takes both kinds of call, so their order can be checked. The pointer beside it
        // may be null, for a page without a tile, and is only compared, not followed.
        heard.push_back("image");
        tiles.push_back(image);
    }
    bool implementsClickedImage() const override { return true; }
    void clickedImage() override { heard.push_back("tap"); }
    std::vector<std::string> heard;
    std::vector<platform::ui::UIImageView*> tiles;
};

// The fixture serves five small pictures, builds the records that point at them and puts walls on
// the home screen. Walls made in one test share the recorder, the database and the request count.
class MediaImageWallTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // The entities are registered before the database is prepared, and a connection still open
        // is closed first. If the assertion fails, SetUp returns at once and the test body does
        // not run.
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        // The image manager is one shared instance. A picture left in it by an earlier test could
        // spare a request and upset the counts.
        tpvlib::TpvImageManager::instance().resetForTesting();
        for (int i = 0; i < 5; ++i) {
            // The path must match the one pictureURL builds, so only 0 to 4 are served. The red
            // part is 40 * i, at most 160, which stays within a byte.
            const std::string path = "/wall/" + std::to_string(i) + ".png";
            auto png = platform::graphics::ImageIO::encodePNG(*platform::graphics::Image::filled(
                platform::graphics::Color::fromRGB8(40 * i, 90, 200), 60, 30));
            server.route("GET", path,
                         testing::HttpStandInServer::Reply::text(
                             std::string(png->begin(), png->end()), 200, "image/png"));
        }
    }
    void TearDown() override {
        tpvlib::TpvImageManager::instance().resetForTesting();
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    std::string pictureURL(int i) const {
        return server.url("/wall/" + std::to_string(i) + ".png");
    }

    // Counts since the test began, by path prefix, so requests for anything else are left out. It
    // is not reset between two walls of one test, so an unchanged number means no new fetch.
    int pictureRequests() const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path.rfind("/wall/", 0) == 0) ++n;
        return n;
    }

    // The record goes into the managed context as well as to the caller. The paged wall is handed
    // the returned records, while the auto-playing wall finds them through the context, so there
    // the result can be ignored.
    std::shared_ptr<datastore::ImageList> information(int i, const std::string& target) {
        auto p = moc->insert<datastore::ImageList>(datastore::ImageList::kEntityName);
        p->setImageID(700 + i);
        p->setImageURL(pictureURL(i));
        p->setTitle("资讯图片" + std::to_string(i));
        // An empty argument leaves the target unset rather than storing an empty string, which
        // gives the tests a record without a link.
        if (!target.empty()) p->setTarget(target);
        return p;
    }

    // The page width is 300, so page n starts at offset 300 * n in the tests below. The delegate
    // is set before the list arrives, and the layout at the end lets callers read frames straight
    // away.
    std::shared_ptr<ImageWallScrollView> wallOf(const Records& records) {
        auto wall = ImageWallScrollView::create(Rect(10, 10, 300, 150), "");
        wall->setDelegate(recorder);
        home->view()->addSubview(wall);
        wall->updateImageListArray(records);
        ui.layout();
        return wall;
    }

    bool waitFor(const std::function<bool()>& condition) {
        return loop().runUntil(
            [&] {
                // Layout runs before each check, so the condition sees the views as they stand
                // after whatever the loop has just delivered.
                ui.layout();
                return condition();
            },
            10);
    }

    std::shared_ptr<TapRecorder> recorder = std::make_shared<TapRecorder>();
};

TEST_F(MediaImageWallTest, InformationPicturesGiveTitledPagesLinksAndLocalCopies) {
    auto wall = wallOf({information(0, "3/0/125"), information(1, "20/1/7"), information(2, "1")});
    ASSERT_EQ(wall->views.size(), 3u);
    EXPECT_EQ(wall->ltype, ImageWallScrollView::KindInformation);
    EXPECT_EQ(wall->pageControl->numberOfPages(), 3);
    EXPECT_FALSE(wall->pageControl->isHidden());
    EXPECT_EQ(wall->scrollView->contentSize().width, 900);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(wall->views[i]->titleLabel);
        EXPECT_EQ(wall->views[i]->titleLabel->text(), "资讯图片" + std::to_string(i));
        EXPECT_EQ(wall->views[i]->frame().origin.x, 300.0 * i);
        // The title band is 46 high and starts at 104, so it ends at 150, flush with the bottom of
        // the wall.
        EXPECT_EQ(wall->views[i]->titleBackgroundView->frame(), Rect(0, 104, 300, 46));
    }

    // A later list is ignored.
    wall->updateImageListArray({information(3, "9/9/9")});
    EXPECT_EQ(wall->imageListArray.size(), 3u);

    // Each picture is fetched, shown and kept under Documents/image.
    ASSERT_TRUE(waitFor([&] {
        for (auto& tile : wall->views)
            if (!tile->image()) return false;
        return true;
    }));
    // Three tiles, three requests: the picture of the ignored list is not fetched either.
    EXPECT_EQ(pictureRequests(), 3);
    testing::ScreenShots::captureIfRequested("ImageWall_InformationPictures");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            std::filesystem::exists(application::ImageWallView::localCopyPath(pictureURL(i))))
            << i;

    // A swipe to the third page and a tap: the tile, then the tap; the link of that page.
    ui.scrollTo(wall->scrollView, Point{600, 0}, Point{-1, 0});
    // After a fling the page index follows when the deceleration ends, so it is read only once the
    // movement has settled.
    ui.settle(0.5);
    EXPECT_EQ(wall->currentPageIndex, 2);
    EXPECT_EQ(application::CustomizeDot::currentSelectedPage(*wall->pageControl), 2);
    ui.tap(wall->scrollView);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"image", "tap"}));
    ASSERT_EQ(recorder->tiles.size(), 1u);
    EXPECT_EQ(recorder->tiles[0], wall->views[2].get());

    // The links of the pages: root, sub-module and target.
    struct Link {
        int page, root, sub, target, imageId;
    };
    // A target is read as root/sub/target: "3/0/125" gives 3, 0 and 125. The short form "1" gives
    // root 1, sub-module 0 and target 1. The image id is 700 plus the picture's number.
    for (const Link& l :
         std::vector<Link>{{0, 3, 0, 125, 700}, {1, 20, 1, 7, 701}, {2, 1, 0, 1, 702}}) {
        // The offset is set from code, without a drag or a fling. By the time the tap has been
        // handled the index must still match it: 600 is page 2.
        wall->scrollView->setContentOffset(Point{300.0 * l.page, 0});
        ui.tap(wall->scrollView);
        EXPECT_EQ(wall->currentPageIndex, l.page);
        EXPECT_EQ(wall->rootModule(), l.root) << l.page;
        EXPECT_EQ(wall->subModule(), l.sub) << l.page;
        EXPECT_EQ(wall->targetID(), l.target) << l.page;
        EXPECT_EQ(wall->currentImageId(), l.imageId) << l.page;
    }

    // Another wall with the same pictures reads the local copies: no new request.
    auto again = wallOf({information(0, ""), information(1, "")});
    // There is no waiting here: a picture with a local copy must be in its tile as soon as the
    // wall has been built and laid out.
    EXPECT_TRUE(again->views[0]->image());
    EXPECT_TRUE(again->views[1]->image());
    EXPECT_EQ(pictureRequests(), 3);
    EXPECT_EQ(again->rootModule(), 0) << "a record without a link reads as 0";
}

// A drag let go on the second page without a fling ends without deceleration: the dots, as
// drawn, move to that page at once, and a tap then opens it.
TEST_F(MediaImageWallTest, ADragThatStopsOnAPageMovesTheDotsThere) {
    auto wall = wallOf({information(0, "3/0/125"), information(1, "20/1/7"), information(2, "1")});
    ASSERT_EQ(wall->pageControl->subviews().size(), 3u);
    // Which dot the picture shows as the current one (dark grey; the others light grey).
    auto drawnCurrentDot = [&] {
        ui.layout();
        // Rendered at scale 1, one point is one pixel, so the middle of a dot in window
        // coordinates serves directly as the pixel to read.
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        int current = -1;
        for (int i = 0; i < 3; ++i) {
            auto dot = wall->pageControl->subviews()[static_cast<std::size_t>(i)];
            const Rect r = dot->convertRectToView(dot->bounds(), nullptr);
            const auto p = shot->pixel(static_cast<int>(r.midX()), static_cast<int>(r.midY()));
            // The two greys are 85 apart and the tolerance is 8, so no pixel can pass for both. A
            // dot that is neither fails the test instead of counting as not current, and -1 comes
            // back if none is dark.
            if (testing::near(p, {85, 85, 85, 255}, 8)) {
                EXPECT_EQ(current, -1) << "two current dots";
                current = i;
            } else {
                EXPECT_TRUE(testing::near(p, {170, 170, 170, 255}, 8)) << "dot " << i;
            }
        }
        return current;
    };
    EXPECT_EQ(drawnCurrentDot(), 0);
    // Without the third argument the finger lifts with no fling. The deceleration check below
    // confirms that the page was reached by this path, where no end of deceleration comes to
    // update the dots.
    ui.scrollTo(wall->scrollView, Point{300, 0});
    ui.settle(0.5);
    EXPECT_FALSE(wall->scrollView->isDecelerating());
    EXPECT_EQ(wall->currentPageIndex, 1);
    EXPECT_EQ(drawnCurrentDot(), 1);
    ui.tap(wall->scrollView);
    ASSERT_EQ(recorder->tiles.size(), 1u);
    EXPECT_EQ(recorder->tiles[0], wall->views[1].get());
    EXPECT_EQ(wall->rootModule(), 20);
    EXPECT_EQ(drawnCurrentDot(), 1);

    // A fling back still moves them when the deceleration ends.
    ui.scrollTo(wall->scrollView, Point{250, 0}, Point{-1, 0});
    // The finger lets go at 250, which is nearer to page 1 at 300 than to page 0, so the result is
    // read after the fling has run out.
    ui.settle(0.5);
    EXPECT_EQ(wall->currentPageIndex, 0);
    EXPECT_EQ(drawnCurrentDot(), 0);
}

TEST_F(MediaImageWallTest, BusinessAndEventPicturesHaveNoTitlesNorLinksAndOtherRecordsLeaveGaps) {
    auto project =
        moc->insert<datastore::BusinessImageList>(datastore::BusinessImageList::kEntityName);
    project->setImageURL(pictureURL(0));
    auto single = wallOf({project});
    // A single page needs no dots, so the control is hidden.
    EXPECT_TRUE(single->pageControl->isHidden());
    EXPECT_EQ(single->ltype, ImageWallScrollView::KindBusiness);
    EXPECT_FALSE(single->views[0]->titleBackgroundView);
    ui.tap(single->scrollView);
    EXPECT_EQ(single->rootModule(), 0);
    EXPECT_EQ(single->targetID(), 0);

    // The first wall's tap is still in the shared recorder and would be counted with the next one.
    recorder->heard.clear();
    recorder->tiles.clear();
    auto event = moc->insert<datastore::EventImageList>(datastore::EventImageList::kEntityName);
    event->setImageUrl(pictureURL(1));
    auto order = moc->insert<datastore::OrderImageList>(datastore::OrderImageList::kEntityName);
    auto mixed = wallOf({event, order});
    // The wall takes its kind from the event picture although an order record follows it.
    EXPECT_EQ(mixed->ltype, ImageWallScrollView::KindEvent);
    ASSERT_EQ(mixed->views.size(), 2u);
    // A record of another kind keeps its page but gets a null entry, so positions in views still
    // match page numbers. Code that walks views has to allow for null.
    EXPECT_FALSE(mixed->views[1]);
    mixed->scrollView->setContentOffset(Point{300, 0});
    ui.tap(mixed->scrollView);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"image", "tap"}));
    // A tap on the gap is still reported, with a null image, so a delegate must accept null.
    EXPECT_EQ(recorder->tiles, (std::vector<platform::ui::UIImageView*>{nullptr}));
}

TEST_F(MediaImageWallTest, AnEmptyListBuildsAnEmptyStripAndTheNextListBuildsOverIt) {
    auto wall = wallOf({});
    EXPECT_TRUE(wall->pageControl->isHidden());
    EXPECT_TRUE(wall->views.empty());
    // Only a list with pictures locks the wall: after an empty one the next list is taken.
    wall->updateImageListArray({information(0, ""), information(1, "")});
    EXPECT_EQ(wall->views.size(), 2u);
    // Counting the scroll views shows that the empty strip was replaced and not merely covered by
    // a second one.
    int strips = 0;
    for (const auto& v : wall->subviews())
        if (std::dynamic_pointer_cast<platform::ui::UIScrollView>(v)) ++strips;
    EXPECT_EQ(strips, 1);
}

// ---- The auto-playing wall ----

class AutoPlayingWallTest : public MediaImageWallTest {
  protected:
    // The wall looks up its own records by type and paramId, so they must be inserted before this
    // call. It is 320 wide, which puts the three thumbnails at 0, 320 and 640, with the current
    // one in the middle.
    std::shared_ptr<ImageWallContainerView> carousel(int type, int paramId = 0) {
        auto wall = ImageWallContainerView::create(
            Rect(0, 0, 320, 150), {}, {}, moc, owner, [this] { ++actions; }, true, type, paramId);
        home->view()->addSubview(wall);
        ui.layout();
        return wall;
    }
    void fivePictures() {
        for (int i = 0; i < 5; ++i) information(i, "1/2/" + std::to_string(40 + i));
    }
    // The titles of the three thumbnails, left to right.
    static std::vector<std::string> strip(const ImageWallContainerView& wall) {
        std::vector<std::string> out;
        for (const auto& t : wall.currentimages) out.push_back(t->titleLabel->text());
        return out;
    }
    static std::string title(int i) { return "资讯图片" + std::to_string(i); }

    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int actions = 0;
};

TEST_F(AutoPlayingWallTest, FivePicturesAdvanceTwoSecondsAfterLoadingThenEveryEightSeconds) {
    fivePictures();
    auto wall = carousel(ImageWallContainerView::TypeInformation);
    ASSERT_EQ(wall->currentimages.size(), 3u);
    // With picture 0 current, its left neighbour wraps round to picture 4. Three thumbnails are
    // enough for five records because they are filled again after each move.
    EXPECT_EQ(strip(*wall), (std::vector<std::string>{title(4), title(0), title(1)}));
    EXPECT_EQ(wall->wallView->contentOffset().x, 320);
    EXPECT_EQ(wall->wallView->contentSize().width, 960);

    loop().advance(1.9);
    EXPECT_EQ(wall->currentPageIndex, 0);
    EXPECT_FALSE(wall->autoScrolling);
    loop().advance(0.1);
    EXPECT_TRUE(wall->autoScrolling);
    EXPECT_EQ(wall->currentPageIndex, 1) << "the first advance comes at once";
    loop().advance(0.5);  // the slide ends and the three are laid out again
    EXPECT_EQ(strip(*wall), (std::vector<std::string>{title(0), title(1), title(2)}));
    EXPECT_EQ(wall->wallView->contentOffset().x, 320);

    // From here each tick comes 8 s after the last; the dots follow once the slide is laid out.
    std::vector<int> shown;
    // The first tick came at 2.0, and 0.5 and 7.4 more make 9.9, just short of the next at 10.0.
    // Each round below adds 0.1 + 0.5 + 7.4 = 8.0, so it again starts 0.1 before a tick.
    loop().advance(7.4);
    for (int tick = 0; tick < 5; ++tick) {
        const int before = wall->currentPageIndex;
        loop().advance(0.1);
        EXPECT_NE(wall->currentPageIndex, before) << tick;
        shown.push_back(wall->currentPageIndex);
        loop().advance(0.5);
        EXPECT_EQ(application::CustomizeDot::currentSelectedPage(*wall->pageControl),
                  wall->currentPageIndex);
        EXPECT_EQ(wall->wallView->contentOffset().x, 320);
        loop().advance(7.4);
        EXPECT_EQ(wall->currentPageIndex, shown.back()) << "nothing moves between ticks";
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 0, 1}));

    // The pictures come through the shared image cache.
    ASSERT_TRUE(waitFor([&] {
        for (auto& t : wall->currentimages)
            if (!t->image()) return false;
        return true;
    }));
    wall->stopPlay();
}

TEST_F(AutoPlayingWallTest, ADragSkipsATickAndHandScrollingGoesRoundBothEnds) {
    fivePictures();
    auto wall = carousel(ImageWallContainerView::TypeInformation);
    loop().advance(2.5);
    ASSERT_EQ(wall->currentPageIndex, 1);

    wall->wallView->beginDragging();
    // The clock goes from 2.5 to 10.5 and so passes the tick due at 10.
    loop().advance(8);
    EXPECT_EQ(wall->currentPageIndex, 1) << "a tick during a drag is skipped";
    wall->wallView->endDragging();
    loop().advance(0.5);

    // Past the right end: the next picture, back on the middle page.
    const int now = wall->currentPageIndex;
    // Offset 640 is the right-hand thumbnail. Reaching it moves the index on by one and puts the
    // strip back at 320, so there is again a neighbour on both sides.
    wall->wallView->setContentOffset(Point{640, 0});
    EXPECT_EQ(wall->currentPageIndex, wall->validPageValue(now + 1));
    EXPECT_EQ(wall->wallView->contentOffset().x, 320);
    // Back before the first picture: the last one.
    wall->stopPlay();
    // stopPlay has set the index back to 0, and the thumbnails are laid out again to match before
    // the scroll to the left is tried.
    wall->arrangeThumbails();
    ASSERT_EQ(wall->currentPageIndex, 0);
    wall->wallView->setContentOffset(Point{0, 0});
    EXPECT_EQ(wall->currentPageIndex, 4);
    EXPECT_EQ(strip(*wall), (std::vector<std::string>{title(3), title(4), title(0)}));
    // One step outside the range wraps round: with five pictures -1 becomes 4 and 5 becomes 0,
    // while 3 is inside and stays.
    EXPECT_EQ(wall->validPageValue(-1), 4);
    EXPECT_EQ(wall->validPageValue(5), 0);
    EXPECT_EQ(wall->validPageValue(3), 3);
}

TEST_F(AutoPlayingWallTest, StoppedItStaysAtTheFirstPictureTapsSendTheActionAndItGoesWithItsOwner) {
    fivePictures();
    auto wall = carousel(ImageWallContainerView::TypeInformation);
    loop().advance(2.5);
    wall->stopPlay();
    EXPECT_EQ(wall->currentPageIndex, 0);
    // Sixteen seconds would hold two ticks if the timer were still running.
    loop().advance(16);
    EXPECT_EQ(wall->currentPageIndex, 0);
    // Playing again advances at once, from 0 to 1, without the clock moving. Picture 1 has the
    // target "1/2/41", so the type is its first number and the id its last.
    wall->play();
    EXPECT_EQ(wall->currentPageIndex, 1);
    EXPECT_EQ(wall->informationID(), 41);
    EXPECT_EQ(wall->informationType(), 1);
    EXPECT_EQ(wall->currentImageId(), 701);

    ui.tap(wall->wallView);
    EXPECT_EQ(actions, 1);

    // Let go without stopPlay: the timer does not keep it.
    std::weak_ptr<ImageWallContainerView> gone = wall;
    // The home view also holds the wall, so it must be taken out there before the last reference
    // is dropped. It is still playing at this point, and the clock then runs on past the ticks
    // that were due.
    wall->removeFromSuperview();
    wall.reset();
    EXPECT_TRUE(gone.expired());
    loop().advance(16);

    // Without records: no pictures, no dots, and taps do nothing.
    auto empty = carousel(ImageWallContainerView::TypeBusiness, 99);
    EXPECT_FALSE(empty->canBeClick);
    // This wall hides its dots by alpha, where the paged wall uses the hidden flag.
    EXPECT_EQ(empty->pageControl->alpha(), 0);
    ui.tap(empty->wallView);
    EXPECT_EQ(actions, 1);
    loop().advance(10);
    EXPECT_FALSE(empty->autoScrolling);
}

TEST_F(AutoPlayingWallTest, APictureWithoutATitleShowsAnEmptyBandNotAPlaceholder) {
    // The helper has already given the record a title, and this clears it. The label must still
    // exist, with empty text.
    information(0, "")->setTitle(std::nullopt);
    auto wall = carousel(ImageWallContainerView::TypeInformation);
    ASSERT_EQ(wall->currentimages.size(), 1u);
    EXPECT_EQ(strip(*wall), (std::vector<std::string>{""}));
    EXPECT_FALSE(ui.isTextVisible("(null)"));
}

TEST_F(AutoPlayingWallTest, TwoPicturesMakeAPlainStripThatNeverPlays) {
    auto first =
        moc->insert<datastore::BusinessImageList>(datastore::BusinessImageList::kEntityName);
    first->setImageURL(pictureURL(0));
    first->setProjectId(7);
    auto second =
        moc->insert<datastore::BusinessImageList>(datastore::BusinessImageList::kEntityName);
    second->setImageURL(pictureURL(1));
    second->setProjectId(7);
    auto other =
        moc->insert<datastore::BusinessImageList>(datastore::BusinessImageList::kEntityName);
    other->setImageURL(pictureURL(2));
    other->setProjectId(8);
    auto wall = carousel(ImageWallContainerView::TypeBusiness, 7);
    ASSERT_TRUE(wall->allImages);
    // Only the two records of project 7 are taken; the one of project 8 is left out.
    EXPECT_EQ(wall->allImages->size(), 2u);
    EXPECT_EQ(wall->wallView->contentSize().width, 640);
    EXPECT_EQ(wall->currentimages.size(), 2u);
    // Twenty seconds cover the first advance at 2 and the ticks at 10 and 18 that a playing wall
    // would have had.
    loop().advance(20);
    EXPECT_FALSE(wall->autoScrolling);
    EXPECT_EQ(wall->currentPageIndex, 0);
    // With two pictures the strip is 2 * 320 = 640 wide and is not re-centred, so offset 320 is
    // simply the second page.
    ui.scrollTo(wall->wallView, Point{320, 0}, Point{-1, 0});
    ui.settle(0.5);
    EXPECT_EQ(wall->currentPageIndex, 1);
}

}  // namespace
