// The post composer against the stand-in server and a real object context: the panel's box kept
// above the keyboard for each way the composer is opened, the keyboard button, Send's rules, the
// XML replies of posts and comments (requests tagged 27, 28 and 33 with the composer as their
// delegate), the close rules and their sheets, the photo strip with the photo overlay, the
// tag line after the tag chooser, and the composer tags going with the composer.

#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Found/ItemPropertiesListViewController.h"
#include "Application/Project/Controller/Media/ComposerViewController.h"
#include "Application/Project/Controller/Media/ECEditorDelegate.h"
#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECItemUploaderDelegate.h"
#include "Application/Project/Controller/Media/ECPhotoPickerOverlayViewController.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "Application/Project/Controller/Media/PhotoFetcherView.h"
#include "Application/Project/Controller/Media/TextComposerView.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/Place.h"
#include "DataStore/Entity/Tag.h"
#include "UploadLister.h"
#include "platform/graphics/Image.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using tpvlib::TpvTextPool;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// The buffer holds w * h pixels to match the size handed to create, 64 * 48 = 3072 by default. One
// flat colour is enough, because the tests look at a photo's presence and shown size and never at
// its pixels.
platform::graphics::ImagePtr mediaPhoto(int w = 64, int h = 48) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h), 0xff2080c0u);
    return platform::graphics::Image::create(w, h, std::move(px), 1.0,
                                             platform::graphics::ImageOrientation::Up, true);
}

// Tests read the composer's own fields through the shared pointer kept here, so a composer that
// has closed on screen can still be examined until the pointer is reset or replaced.
class MediaPostComposerTest : public AppScreenTest {
  protected:
    // UIUtils, PhotoAlbum and AppManager keep static or shared state that outlives a single test,
    // so it is put into a known state first. The feed group is set to 42, the same group openPost
    // uses by default, which makes a plain openPost() a post to the feed.
    void SetUp() override {
        AppScreenTest::SetUp();
        UIUtils::resetForTesting();
        datastore::EntityModel::registerEntities();
        platform::PhotoAlbum::reset();
        AppManager::instance().setFeedGroupId(platform::Value("42"));
    }
    // The composer is let go first, while the rest of the fixture still stands, and the base class
    // is torn down last. In between, the shared state goes back to neutral so that the next test
    // does not inherit a camera, saved photos or a feed group.
    void TearDown() override {
        composer.reset();
        UIImagePickerController::setCameraAvailable(false);
        platform::PhotoAlbum::reset();
        AppManager::instance().setFeedGroupId(platform::Value());
        UIUtils::resetForTesting();
        AppScreenTest::TearDown();
    }

    // Opens the composer as its openers do: inside a navigation controller presented modally.
    void present(std::shared_ptr<ComposerViewController> made) {
        // The member is replaced before the new composer is shown, so panel() and the checks that
        // follow refer to the new one. Nothing here dismisses a composer that is still up: a test
        // that opens several must have closed the earlier one.
        composer = std::move(made);
        composer->setTitle(TpvTextPool::textForKey("sharePhotoTitle"));
        auto wrapper = tpvlib::TpvNavigationController::initWithRootViewController(composer);
        home->presentModalViewController(wrapper, false);
        ui.settle(0.5);
    }
    void openPost(const std::string& group = "42") {
        present(ComposerViewController::createForGroup(moc, lister, group));
    }
    bool composerShown() const { return home->presentedViewController() != nullptr; }
    // The result is empty both when no banner is up and when its label has no text, so comparing
    // with an empty string is how the tests check that nothing was announced.
    std::string banner() const {
        auto label = UIUtils::messageLabel();
        return label && UIUtils::bannerView() ? label->text() : "";
    }
    std::shared_ptr<TextComposerView> panel() const { return composer->textComposer; }
    // Sends a request tagged with the content type through the composer and waits for its end.
    void sendThroughComposer(std::int32_t type, const std::string& path) {
        const std::string url = server.url(path);
        composer->setupAsyncConnectorForUrl(url, type)->fetchGets(url);
        // The request counts as finished once connDic has no entries left. ASSERT_TRUE leaves only
        // this helper when the wait fails, so the calling test still goes on to its own checks.
        ASSERT_TRUE(loop().runUntil([&] { return composer->connDic.empty(); }));
        ui.settle(0.5);
    }

    // One lister serves every composer opened within a test, so its told list keeps growing from
    // one to the next. A test that loops over cases has to clear it each time.
    std::shared_ptr<UploadLister> lister = std::make_shared<UploadLister>();
    std::shared_ptr<ComposerViewController> composer;
};

// ---- Above the keyboard ----

struct LiftCase {
    const char* name;
    std::int32_t takerType;
    bool moveDownUI;
    // This is not an argument of the factory: the test sets it on the composer after it has been
    // presented.
    bool browsedAlbum;
    double boxBottom;  // in the panel, once the keyboard is up
};

TEST_F(MediaPostComposerTest, ThePanelsBoxSitsAboveTheKeyboardForEachWayOfOpening) {
    // On the 4-inch screen the composer's view is 504 high (568 less the status and navigation
    // bars), the keyboard 216, the panel 268 with its box from y 55.
    const LiftCase cases[] = {
        // 504 - 216 = 288 left: exactly the panel's height + 20, so 25 points are kept free.
        {"on its own", 1, false, false, 263},
        // 288 - 20 (status bar) = 268: less than the panel + 20, so only 5 points.
        {"from the overlay for the feed", 0, false, false, 263},
        {"after the album was browsed", 1, false, true, 263},
        // 288 - 20 - 44 = 224.
        {"moved down under the overlay's bar", 5, true, false, 219},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<int>(0);
        present(ComposerViewController::createForGroup(moc, lister, std::string("42"), nullptr,
                                                       owner, [] {}, c.takerType, c.moveDownUI,
                                                       0));
        // The expected bottoms are worked out from these two heights, so a different layout stops
        // the test here instead of showing up later as a puzzling offset.
        ASSERT_EQ(composer->view()->frame().size.height, 504);
        ASSERT_EQ(panel()->frame().size.height, 268);
        // The flag has to be in place before the typing below raises the keyboard, since the box
        // is measured only after that.
        if (c.browsedAlbum) composer->needMoveDown20px = true;
        // The panel itself starts 44 points lower when it is moved down, which is the 44 taken off
        // in the last case's sum.
        EXPECT_EQ(panel()->frame().origin.y, c.moveDownUI ? 44 : 0);
        ASSERT_FALSE(UIKeyboard::isVisible());
        ASSERT_TRUE(ui.typeText(panel()->textView, "hi"));
        ui.settle(0.5);
        ASSERT_TRUE(UIKeyboard::isVisible());
        const Rect box = panel()->backgroundView->frame();
        EXPECT_EQ(box.origin.y, 55);
        // The gap comes off the space that is left: 288 - 25 = 263 on its own, 268 - 5 = 263 after
        // the status bar is taken off, and 224 - 5 = 219 under the overlay's bar. Three cases
        // agree on 263 though they reach it by different sums.
        EXPECT_EQ(box.maxY(), c.boxBottom);
        // The lowest 29 points of the box are kept for the row of controls. A box from 55 to 263
        // is 208 high, so the text gets 179; in the moved down case it is 164 high and the text
        // gets 135.
        EXPECT_EQ(panel()->textView->frame(), Rect(0, 0, box.size.width, box.size.height - 29));
        // The button is turned while the keyboard is up: its place is told by centre and size.
        const auto& keyboardButton = panel()->hideKeyboardButton;
        // The unturned button starts 50 points from the right edge and 29 from the bottom; half of
        // its 45 by 24 size is added to reach the centre. In a box 208 high that gives y = 208 -
        // 29 + 12 = 191.
        EXPECT_EQ(keyboardButton->center(),
                  Point(box.size.width - 50 + 22.5, box.size.height - 29 + 12));
        EXPECT_EQ(keyboardButton->bounds().size, Size(45, 24));
        EXPECT_EQ(panel()->placeLabel->frame().origin.y, box.size.height - 24);
        EXPECT_EQ(panel()->cancelPlaceButton->frame().origin.y, box.size.height - 26);
        // The keyboard goes down before the composer closes, because the next case asserts that it
        // is hidden before any typing.
        ui.dismissKeyboard();
        ui.settle(0.5);
        home->dismissModalViewControllerAnimated(false);
        ui.settle(0.5);
        composer.reset();
    }
}

TEST_F(MediaPostComposerTest, TheKeyboardButtonHidesAndBringsBackTheKeyboard) {
    openPost();
    auto button = panel()->hideKeyboardButton;
    ASSERT_TRUE(ui.isOnScreen(*button));
    ASSERT_TRUE(ui.typeText(panel()->textView, "x"));
    ui.settle(0.5);
    // The panel's own flag and the real keyboard are checked side by side at each step, since the
    // button could change one without the other.
    EXPECT_TRUE(panel()->keyboardShowing);
    EXPECT_TRUE(UIKeyboard::isVisible());
    // Half a turn marks the state in which a tap hides the keyboard; the plain identity transform
    // marks the state in which a tap brings it back.
    EXPECT_EQ(button->transform(), AffineTransform::rotation(M_PI));

    ASSERT_TRUE(ui.tap(button));
    ui.settle(0.5);
    EXPECT_FALSE(panel()->keyboardShowing);
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(button->transform(), AffineTransform::identity());

    ASSERT_TRUE(ui.tap(button));
    ui.settle(0.5);
    EXPECT_TRUE(panel()->keyboardShowing);
    // The second tap brings the keyboard back by giving the focus to the text view, so typing can
    // go on without touching the text.
    EXPECT_TRUE(panel()->textView->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::isVisible());
}

TEST_F(MediaPostComposerTest, ThePanelsButtonsDarkenWhilePressed) {
    openPost();
    auto panel = this->panel();
    ASSERT_TRUE(panel && panel->tagButton && panel->placeButton);
    // Where each button shows only its own paint: left of its title, clear of its corners.
    auto colourOf = [&](const std::shared_ptr<UIView>& button) {
        // A null view converts to window coordinates, and rendering at scale 1.0 makes one point
        // one pixel, so the converted point can be used directly to read the shot.
        const Point p = button->convertPointToView(Point{4, 15}, nullptr);
        auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        return shot ? testing::pixelAtPoint(*shot, p) : platform::graphics::Rgba8{};
    };
    struct Case {
        const char* name;
        std::shared_ptr<UIView> button;
        platform::graphics::Rgba8 normal, pressed;
    } cases[] = {
        {"tags, red", panel->tagButton, {222, 58, 58, 255}, {177, 46, 46, 255}},
        {"place, black", panel->placeButton, {3, 3, 3, 255}, {2, 2, 2, 255}},
    };
    // The black button's pressed paint is one step darker than its normal paint: the colours
    // are compared exactly, and each pressed channel must be below the normal one.
    auto darker = [](const platform::graphics::Rgba8& a, const platform::graphics::Rgba8& b) {
        // All three channels must fall strictly. For the black button that means 3 to 2 in each,
        // where a looser comparison would also accept a button that did not change.
        return a.r < b.r && a.g < b.g && a.b < b.b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto normal = colourOf(c.button);
        EXPECT_EQ(normal, c.normal);
        auto window = c.button->window();
        ASSERT_TRUE(window);
        const Point p = c.button->convertPointToView(Point{4, 15}, window.get());
        // The touch is sent in separate steps, not as a tap, because the pressed colour exists
        // only between finger down and finger up.
        window->touchesBeganAt({p});
        const auto pressed = colourOf(c.button);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_TRUE(darker(pressed, normal));
        // Let go outside: nothing is chosen, and the button is drawn as before.
        window->touchesMovedTo({Point{p.x, p.y + 200}});
        window->touchesEndedAt({Point{p.x, p.y + 200}});
        // The loop is given a moment after the release before the colour is read again, so the
        // button has time to return to its normal paint.
        loop().advance(0.2);
        EXPECT_EQ(colourOf(c.button), normal);
    }
    // Both presses ended 200 points below their button, so no alert may have come up from either.
    EXPECT_EQ(ui.topAlert(), nullptr);
}

TEST_F(MediaPostComposerTest, ACommentOpensWithTheKeyboardAndWithoutTheStrip) {
    present(ComposerViewController::createNoPhotoFetcher(moc, lister, "item-7"));
    EXPECT_EQ(composer->contentType, 28);
    EXPECT_FALSE(composer->photoFetcherView);
    EXPECT_FALSE(panel()->tagButton);
    // The box of a comment runs from 10 to 10 above the panel's bottom, then keeps 25 points
    // free above the keyboard: 504 - 216 - 25.
    EXPECT_EQ(panel()->backgroundView->frame(), Rect(10, 10, 300, 263 - 10));
    // Nothing has been tapped or typed yet: opening a comment is enough to give the text view the
    // focus.
    EXPECT_TRUE(panel()->textView->isFirstResponder());
    EXPECT_TRUE(panel()->keyboardShowing);
    // The button object still exists for a comment but has not been put into any view, so code
    // that uses it must not take its being on screen for granted.
    EXPECT_FALSE(panel()->hideKeyboardButton->superview());
}

// ---- Send ----

TEST_F(MediaPostComposerTest, SendWaitsForTextOrAPhotoAndAPostStillAsksForText) {
    openPost();
    EXPECT_FALSE(composer->rightButton->isEnabled());
    EXPECT_EQ(composer->leftButton->currentTitle(), TpvTextPool::textForKey("closeTitle"));
    ASSERT_TRUE(ui.typeText(panel()->textView, "   "));
    // Spaces count as text.
    EXPECT_TRUE(composer->rightButton->isEnabled());
    EXPECT_EQ(composer->content, std::optional<std::string>("   "));
    // With spaces as the text, Send passes the check for empty text: no warning appears, and the
    // composer stays open.
    ASSERT_TRUE(ui.tap(composer->rightButton));
    EXPECT_EQ(banner(), "");
    EXPECT_TRUE(composerShown());

    panel()->textView->setText("");
    // Setting the text from code does not call the delegate as typing does, so the change is
    // reported by hand. Without this call Send would keep the state it had for the spaces.
    panel()->textViewDidChange(*panel()->textView);
    EXPECT_FALSE(composer->rightButton->isEnabled());
    // A photo alone enables Send, but enabling is the weaker of two rules: the tap below still
    // ends in the warning about missing text.
    composer->applyPhotoSelectedStatus(mediaPhoto());
    EXPECT_TRUE(composer->rightButton->isEnabled());
    ASSERT_TRUE(ui.tap(composer->rightButton));
    EXPECT_EQ(banner(), TpvTextPool::textForKey("chartEmptyWarningMsg"));
    EXPECT_TRUE(composerShown());
    // The send step itself sends nothing.
    EXPECT_EQ(server.requestCount(), 0u);
}

// ---- Replies ----

struct ReplyCase {
    const char* name;
    // The type does two jobs: it tags the request and it decides which factory opens the composer.
    std::int32_t type;
    // Only the posts use the group; the comment cases leave it empty.
    std::string group;
    std::string body;
    // These are the content types the lister must have been told of, in order. An empty list means
    // the refusal must not reach the list at all.
    std::vector<std::int32_t> told;
    std::string banner;
};

TEST_F(MediaPostComposerTest, XmlRepliesEndInTheRightBannerAndTellTheListOnlyOnSuccess) {
    const ReplyCase cases[] = {
        {"post sent", 27, "42", "<response><code>200</code></response>", {27},
         TpvTextPool::textForKey("sendFeedDoneMsg")},
        {"post refused with a reason", 27, "42",
         "<?xml version=\"1.0\"?><response><code>500</code><desc>Group+is%20closed</desc></response>",
         {}, "Group is closed"},
        {"post to the feed refused without reason", 27, "42",
         "<response><code>403</code></response>", {},
         TpvTextPool::textForKey("sendFeedFailedMsg")},
        {"comment sent", 28, "", "<response><code>200</code></response>", {28},
         TpvTextPool::textForKey("sendCommentDoneMsg")},
        {"service item comment sent", 33, "", "<response><code>200</code></response>", {33},
         TpvTextPool::textForKey("sendCommentDoneMsg")},
        {"service item comment refused", 33, "", "<response><code>403</code></response>", {},
         TpvTextPool::textForKey("sendCommentFailedMsg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The banner is shared state, so one left by the previous case could otherwise pass for
        // this case's result.
        UIUtils::resetForTesting();
        lister->told.clear();
        const std::string path = "/PostService/" + std::to_string(c.type);
        // Cases of the same type share a path, so the route is set again in each round with that
        // case's body. All of them answer with HTTP status 200: success or refusal is told by the
        // code element inside the XML.
        server.route("GET", path, Reply::text(c.body, 200, "text/xml"));
        if (c.type == 27)
            openPost(c.group);
        else if (c.type == 28)
            present(ComposerViewController::createComment(moc, lister, "item-3"));
        else
            present(ComposerViewController::createServiceItemComment(moc, lister, "item-3", "b-1"));
        ASSERT_TRUE(ui.typeText(panel()->textView, "words"));
        sendThroughComposer(c.type, path);
        EXPECT_EQ(lister->told, c.told);
        // A desc in the reply wins over the composer's own text and is decoded first, with both +
        // and %20 turned into spaces: Group+is%20closed is shown as Group is closed. Without a
        // desc the failure text for that kind of content is shown.
        EXPECT_EQ(banner(), c.banner);
        auto bar = UIUtils::loadingBar();
        EXPECT_FALSE(bar && ui.isOnScreen(*bar));
        // Posts and comments close the composer as soon as they start; the reply still came.
        EXPECT_EQ(composerShown(), c.type == 33);
        // A service item comment leaves its composer up, so it is closed by hand before the next
        // case presents another one.
        if (composerShown()) home->dismissModalViewControllerAnimated(false);
        ui.settle(0.5);
        composer.reset();
    }
}

TEST_F(MediaPostComposerTest, APostToAnotherGroupHasNoFallbackText) {
    server.route("GET", "/PostService/27", Reply::text("<response><code>500</code></response>"));
    openPost("77");
    // The fallback exists for the feed group, 42 in this fixture, and not for group 77. As the
    // reply carries no desc either, the failure leaves no text to show and the banner stays empty.
    EXPECT_EQ(composer->errorMsg(), std::nullopt);
    sendThroughComposer(27, "/PostService/27");
    EXPECT_TRUE(lister->told.empty());
    EXPECT_EQ(banner(), "");
}

TEST_F(MediaPostComposerTest, AnAnswerWithoutContentFailsWithTheComposersOwnText) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {27, TpvTextPool::textForKey("sendFeedFailedMsg")},
        {28, TpvTextPool::textForKey("sendCommentFailedMsg")},
    };
    for (const auto& [type, text] : cases) {
        SCOPED_TRACE(type);
        UIUtils::resetForTesting();
        // The utility classes of the application and of tpvlib are both reset, so the text read
        // below can only come from this round.
        tpvlib::TpvUIUtils::resetForTesting();
        const std::string path = "/PostService/empty" + std::to_string(type);
        // The HTTP status is 200 here, so what makes this a failure is the missing body and not
        // the status.
        server.route("GET", path, Reply::empty(200));
        if (type == 27)
            openPost("42");
        else
            present(ComposerViewController::createComment(moc, lister, "item-3"));
        sendThroughComposer(type, path);
        EXPECT_EQ(bannerText(), text);
        EXPECT_TRUE(lister->told.empty());
        // Posts and comments have closed themselves by now, so this loop needs no dismissal before
        // it lets the composer go.
        ui.settle(0.5);
        composer.reset();
    }
}

// ---- Closing ----

TEST_F(MediaPostComposerTest, ClosingAsksOnlyWhenThereIsTextOrAPhoto) {
    openPost();
    ASSERT_TRUE(ui.tap(composer->leftButton));
    ui.settle(0.5);
    EXPECT_FALSE(ui.topSheet());
    EXPECT_FALSE(composerShown());

    openPost();
    // The photo is set without any text, which shows that either one alone is enough to bring up
    // the question.
    composer->applyPhotoSelectedStatus(mediaPhoto());
    ASSERT_TRUE(ui.tap(composer->leftButton));
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(),
              std::optional<std::string>(TpvTextPool::textForKey("closeNotificationTitle")));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), TpvTextPool::textForKey("closeTitle"));
    // Close sits at index 0 as the destructive choice and cancel comes last, so the check holds
    // however many buttons lie between them.
    EXPECT_EQ(sheet->cancelButtonIndex(), sheet->numberOfButtons() - 1);
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("cancelTitle")));
    ui.settle(0.5);
    EXPECT_TRUE(composerShown());

    // The same composer goes on after the cancel, now with text as well. The question has to come
    // up again, and this time the close button is pressed.
    ASSERT_TRUE(ui.typeText(panel()->textView, "draft"));
    ASSERT_TRUE(ui.tap(composer->leftButton));
    ASSERT_TRUE(ui.topSheet());
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("closeTitle")));
    ui.settle(0.5);
    EXPECT_FALSE(composerShown());
}

TEST_F(MediaPostComposerTest, OpenedByTheOverlayItClosesThroughTheOverlaysAction) {
    // The composer takes an owner object together with a closing action. A plain shared int does
    // for the owner here, and the counter shows how often the action ran.
    auto overlay = std::make_shared<int>(0);
    int closed = 0;
    present(ComposerViewController::createForServiceItem(
        "item-9", moc, lister, mediaPhoto(), overlay, [&] { ++closed; }, false, 0));
    // The factory for service items sets this type itself; it is not among the arguments above.
    EXPECT_EQ(composer->photoTakerType, 5);
    EXPECT_EQ(composer->originalItemId, std::optional<std::string>("item-9"));
    // The composer was opened with a photo, so closing asks first, and the overlay's action runs
    // only after the sheet is answered.
    ASSERT_TRUE(ui.tap(composer->leftButton));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("closeTitle")));
    ui.settle(0.5);
    EXPECT_EQ(closed, 1);
    // The overlay closes the whole picker; the composer does not dismiss itself.
    EXPECT_TRUE(composerShown());

    home->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);
    // For the feed there is no Close button; a start of sending closes through the overlay too.
    present(ComposerViewController::createForGroup(
        moc, lister, std::string("42"), mediaPhoto(), overlay, [&] { ++closed; }, 0, false, 0));
    EXPECT_FALSE(composer->leftButton);
    EXPECT_FALSE(composer->photoFetcherView->photoButton->isUserInteractionEnabled());
    server.route("GET", "/PostService/27", Reply::text("<response><code>200</code></response>"));
    sendThroughComposer(27, "/PostService/27");
    // One run came from the Close button of the first composer and one from the start of sending
    // in the second, so the count goes from 1 to 2.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(lister->told, (std::vector<std::int32_t>{27}));
}

// ---- Photo ----

TEST_F(MediaPostComposerTest, ACameraPhotoIsSavedToTheAlbumWhenTheComposerLoads) {
    auto owner = std::make_shared<int>(0);
    present(ComposerViewController::createForGroup(
        moc, lister, std::string("42"), mediaPhoto(400, 300), owner, [] {}, 0, false, 1));
    // The last argument of the factory makes the difference: 1 here, for which the photo is saved,
    // and 0 further down, for which it is not.
    EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
    EXPECT_TRUE(composer->rightButton->isEnabled());
    auto button = composer->photoFetcherView->photoButton;
    EXPECT_EQ(button->frame(), Rect(100, 10, 120, 120));
    auto shown = button->imageForState(UIControlStateNormal);
    ASSERT_TRUE(shown);
    // The 400 by 300 photo is shown as a square picture of exactly the button's size, 120 by 120.
    EXPECT_EQ(shown->size(), Size(120, 120));
    EXPECT_EQ(button->alpha(), 1.0);
    EXPECT_EQ(button->layer().shadowOpacity(), 0.8);
    // The shadow follows the button's own bounds, starting at 0, 0 and not at its place in the
    // strip.
    EXPECT_EQ(button->layer().shadowPath(), std::optional<Rect>(Rect(0, 0, 120, 120)));
    home->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);

    // An album photo is not saved again.
    present(ComposerViewController::createForGroup(
        moc, lister, std::string("42"), mediaPhoto(), owner, [] {}, 0, false, 0));
    // The album still holds the first composer's photo, so a count that stays at 1 means the
    // second one added nothing.
    EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
}

// As a picker's own delegate the composer takes the picked photo and leaves the picker up; the
// picker's cancel closes it.
TEST_F(MediaPostComposerTest, APhotoPickedInAPickerItHeadsIsTakenAndThePickerStays) {
    openPost();
    auto picker = UIImagePickerController::create();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    // The composer is made the picker's delegate directly, without the photo overlay in between.
    // That is why it has to handle both the pick and the cancel itself.
    picker->setDelegate(composer);
    composer->presentModalViewController(picker, false);
    ui.settle(0.5);
    picker->pick(mediaPhoto(200, 100));
    ui.settle(0.5);
    ASSERT_TRUE(composer->selectedPhoto);
    EXPECT_TRUE(composer->rightButton->isEnabled());
    EXPECT_EQ(composer->photoFetcherView->photoButton->currentTitle(), "");
    EXPECT_EQ(composer->presentedViewController(), picker);
    picker->cancel();
    ui.settle(0.5);
    EXPECT_FALSE(composer->presentedViewController());
}

TEST_F(MediaPostComposerTest, ThePhotoButtonPicksAPhotoAndItsSheetClearsItCompletely) {
    openPost();
    // The same button object is kept throughout, so the checks at the end compare it with the look
    // it has here before any photo was chosen.
    auto button = composer->photoFetcherView->photoButton;
    EXPECT_EQ(button->currentTitle(), TpvTextPool::textForKey("addPhotoTitle"));
    EXPECT_EQ(button->imageForState(UIControlStateNormal), imageNamed("addPhoto.png"));
    // Without a camera the photo overlay opens on the album; its accept brings the photo back.
    // The overlay covers the whole 4-inch screen.
    window()->setFrame(Rect(0, 0, 320, 568));
    ASSERT_TRUE(ui.tap(button));
    ui.settle(0.5);
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(
        composer->presentedViewController());
    ASSERT_TRUE(picker);
    // The overlay controller is held only while its picker is up; after the accept the member must
    // be empty again.
    ASSERT_TRUE(composer->pickerOverlayVC);
    EXPECT_EQ(picker, composer->pickerOverlayVC->imagePicker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::PhotoLibrary);
    picker->pick(mediaPhoto(200, 100));
    ui.settle(0.5);
    ASSERT_TRUE(ui.tap(ui.findByAccessibilityLabel("agree.png")));
    ui.settle(0.5);
    EXPECT_FALSE(composer->presentedViewController());
    EXPECT_FALSE(composer->pickerOverlayVC);
    ASSERT_TRUE(composer->selectedPhoto);
    EXPECT_TRUE(composer->rightButton->isEnabled());
    EXPECT_EQ(button->currentTitle(), "");
    // The photo came out of the album, so accepting it must not write a second copy back.
    EXPECT_TRUE(platform::PhotoAlbum::savedImages().empty());

    // Once a photo is chosen the same button no longer opens the picker but asks with a sheet,
    // which offers another photo or clearing the present one.
    ASSERT_TRUE(ui.tap(button));
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), std::nullopt);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), TpvTextPool::textForKey("chooseExistingPhotoTitle"));
    ASSERT_TRUE(ui.pressSheetButton(TpvTextPool::textForKey("clearCurrentSelection")));
    ui.settle(0.5);
    EXPECT_FALSE(composer->selectedPhoto);
    EXPECT_FALSE(composer->rightButton->isEnabled());
    EXPECT_EQ(button->imageForState(UIControlStateNormal), imageNamed("addPhoto.png"));
    EXPECT_EQ(button->currentTitle(), TpvTextPool::textForKey("addPhotoTitle"));
    // A photo changes the button's opacity, title, picture and shadow, so clearing has to put back
    // each of them. Opacity, for example, is 1.0 with a photo and 0.7 without.
    EXPECT_EQ(button->alpha(), 0.7);
    // Left 66 under the Chinese texts, 65 under the others.
    EXPECT_EQ(button->imageEdgeInsets(),
              (EdgeInsets{-160, tpvlib::TpvCommonUtils::currentLanguage() == 2 ? 66.0 : 65.0, -118,
                          -10}));
    EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{10, -77, -100, 0}));
    EXPECT_TRUE(button->layer().masksToBounds());
    EXPECT_EQ(button->layer().shadowOpacity(), 0.0);
    EXPECT_EQ(button->layer().shadowOffset(), Size(0, 0));
    EXPECT_EQ(button->layer().shadowPath(), std::nullopt);
}

// ---- Tags ----

TEST_F(MediaPostComposerTest, TheTagLineNamesTheTagsChosenInTheChooser) {
    // Four tags are stored but only three are tapped below, so the tag line also has to leave out
    // d. The id doubles as the order, which fixes the sequence a, b, c.
    for (auto [id, name] : {std::pair<int, const char*>{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}) {
        auto tag = moc->insert<datastore::ComposerTag>("ComposerTag");
        tag->setTagId(id);
        tag->setTagName(std::string(name));
        tag->setOrder(id);
        tag->setSelected(0);
    }
    moc->save();
    openPost();
    EXPECT_EQ(panel()->infoLabel->text(), "");
    ASSERT_TRUE(ui.tap(panel()->tagButton));
    ui.settle(0.5);
    auto chooser = std::dynamic_pointer_cast<ItemPropertiesListViewController>(
        composer->navigationController()->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), std::optional<std::string>(TpvTextPool::textForKey("tagTitle")));
    EXPECT_EQ(chooser->type, 0);
    EXPECT_EQ(chooser->tagType, 100);
    for (const char* name : {"a", "b", "c"}) {
        bool tapped = false;
        // The buttons are looked up afresh for each name, and the search stops at the first match.
        // The flag catches a name that no button carries, which the loop alone would pass over in
        // silence.
        for (auto& b : ui.findAll<UIButton>()) {
            if (b->currentTitle() != name) continue;
            tapped = ui.tap(b) != nullptr;
            break;
        }
        ASSERT_TRUE(tapped) << name;
    }
    testing::ScreenShots::captureIfRequested("MediaTagChooser");
    // Leaving the chooser through its left bar button is the step after which the panel's line
    // shows the choice.
    ASSERT_TRUE(ui.tap(chooser->navigationItem()->leftBarButtonItem()->customView()));
    ui.settle(0.5);
    EXPECT_EQ(panel()->infoLabel->text(), TpvTextPool::textForKey("tagHeader") + " a, b, c");
    composer->applyPhotoSelectedStatus(mediaPhoto(400, 300));
    testing::ScreenShots::captureIfRequested("MediaPostComposer");
    EXPECT_EQ(composer->fetchSelectedTags().size(), 3u);

    // The choice ends with the composer.
    home->dismissModalViewControllerAnimated(false);
    ui.settle(0.5);
    // The test drops its own references to the chooser and the composer so that the composer can
    // be destroyed. Its tags must leave the store with it, including d, which was never chosen.
    chooser.reset();
    composer.reset();
    EXPECT_FALSE(tpvlib::TpvCoreDataUtils::objectInLocalStorage(moc, "ComposerTag"));
}

TEST_F(MediaPostComposerTest, TheGroupsComposerTagsAreCopiedUnselectedFromItsTags) {
    for (auto [id, group] : {std::pair<int, int>{1, 42}, {2, 7}, {3, 42}}) {
        auto tag = moc->insert<datastore::Tag>("Tag");
        tag->setTagId(id);
        tag->setTagName("g" + std::to_string(id));
        tag->setGroupId(group);
        // The order runs against the ids: 1, 2 and 3 get 9, 8 and 7. Sorted by order, g3 therefore
        // comes before g1, which proves that the order was copied and that the ids do not decide.
        tag->setOrder(10 - id);
        // The source tags are selected on purpose, since the copies must start out unselected.
        tag->setSelected(1);
    }
    // This leftover has no name, so if it survived the copying it would show up in the list below
    // as a question mark.
    auto stale = moc->insert<datastore::ComposerTag>("ComposerTag");
    stale->setTagId(99);
    auto place = moc->insert<datastore::Place>("Place");
    place->setSelected(1);
    moc->save();
    openPost();
    composer->prepareDataForShare();
    std::vector<std::string> names;
    for (auto& o : tpvlib::TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(moc, "ComposerTag",
                                                                          std::nullopt,
                                                                          {{"order", true}})) {
        auto t = std::dynamic_pointer_cast<datastore::ComposerTag>(o);
        // A star marks a selected tag, so the expected names without stars check the cleared
        // selection as well. g2 is absent because it belongs to group 7.
        names.push_back(t->tagName().value_or("?") + (t->selected() ? "*" : ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"g3", "g1"}));
    // The selected place stored above must be gone too, so a new post does not start with an old
    // choice.
    EXPECT_FALSE(tpvlib::TpvCoreDataUtils::objectInLocalStorage(moc, "Place"));
    EXPECT_TRUE(composer->needTagMandatory());
}

// ---- The SMS form ----

class SmsRecorder : public ECEditorDelegate {
  public:
    // Each call is added to the list, so the test can check how many calls came and in which
    // order, not just the last state.
    void chooseSMS(bool checked) override { states.push_back(checked); }
    std::vector<bool> states;
};

TEST_F(MediaPostComposerTest, TheSmsBoxFlipsOnEachTapAndTellsItsOwner) {
    auto owner = std::make_shared<SmsRecorder>();
    auto sms = TextComposerView::createSMS(Rect(0, 0, 320, 180), UIColor::whiteColor(),
                                           UIColor::whiteColor(), owner, moc, 27, true);
    home->view()->addSubview(sms);
    ui.layout();
    ASSERT_TRUE(sms->smsView);
    EXPECT_FALSE(sms->tagButton);
    // The box shares its row with the keyboard button, so both must start at the same height.
    EXPECT_EQ(sms->smsView->frame().origin.y, sms->hideKeyboardButton->frame().origin.y);
    EXPECT_EQ(sms->checkboxImage->image(), imageNamed("btn_check.png"));
    ASSERT_TRUE(ui.tap(sms->checkboxImage));
    EXPECT_EQ(sms->checkboxImage->image(), imageNamed("btn_checked.png"));
    ASSERT_TRUE(ui.tap(sms->checkboxImage));
    EXPECT_EQ(sms->checkboxImage->image(), imageNamed("btn_check.png"));
    // The box starts unchecked, so two taps report true and then false. Exactly two entries also
    // means that building the view told the owner nothing.
    EXPECT_EQ(owner->states, (std::vector<bool>{true, false}));
}

}  // namespace
