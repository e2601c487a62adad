#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "AppTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/ContentView.h"
#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"
#include "Application/Block/FrameworkElements/Widgets/PmPageControl.h"
#include "Application/Block/FrameworkElements/Widgets/PmSearchBar.h"
#include "Application/Block/FrameworkElements/Widgets/QCheckBox.h"
#include "Application/Block/FrameworkElements/Widgets/UIImageButton.h"
#include "Application/Block/FrameworkElements/Widgets/UIImageViewLayer.h"
#include "Application/Block/FrameworkElements/Widgets/UIPageControlCustomizeDot.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/UiDriver.h"

using namespace platform::ui;
using application::QCheckBox;
using platform::Value;
namespace fs = std::filesystem;

namespace {

class AppWidgetsTest : public AppTest {
  protected:
    // The base class comes first because it prepares the test's own home folder, and the window is
    // made last, after the application state it registers with has been cleared.
    void SetUp() override {
        AppTest::SetUp();
        platform::RunLoop::main().reset();
        UIApplication::resetForTesting();
        clearNamedImages();
        window = UIWindow::create(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    // Undoes the setup in reverse: the window is let go before the application state is reset, and
    // the base class finishes last.
    void TearDown() override {
        window.reset();
        UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        clearNamedImages();
        AppTest::TearDown();
    }

    // Encodes a picture of one colour as PNG bytes, or gives an empty string when encoding fails.
    // The size and the red value are what a test later uses to recognise the picture in a view.
    static std::string png(int width, int height, int red) {
        auto image = platform::graphics::Image::filled(UIColor::fromRGB8(red, 0, 0), width, height);
        auto bytes = platform::graphics::ImageIO::encodePNG(*image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    std::shared_ptr<UIWindow> window;
    ::testing::UiDriver driver;
};

// Keeps the reported states in the order they arrive, so a test can check both how often the box
// called and with what.
struct CheckBoxListener : application::QCheckBoxDelegate {
    std::vector<bool> calls;
    void didSelectedCheckBox(QCheckBox&, bool checked) override { calls.push_back(checked); }
};

TEST_F(AppWidgetsTest, PageControlPaintsItsDotsWithPictures) {
    auto pages = std::make_shared<application::PmPageControl>(Rect(0, 100, 320, 20));
    pages->setNumberOfPages(5);
    window->addSubview(pages);
    // Five pages measure 55 wide. The fitting size asked with an empty offer gives the same width,
    // so it follows the number of pages and not the room on offer.
    EXPECT_EQ(pages->sizeForNumberOfPages(5).width, 55);
    EXPECT_EQ(pages->sizeForNumberOfPages(5).height, 20);
    EXPECT_EQ(pages->sizeThatFits({}).width, 55);

    // No pictures yet: the system's dots.
    ASSERT_EQ(pages->subviews().size(), 5u);
    EXPECT_FALSE(pages->subviews()[1]->backgroundColor()->isPattern());

    auto normal = platform::graphics::Image::filled(UIColor::fromRGB8(200, 200, 200), 9, 9);
    auto current = platform::graphics::Image::filled(UIColor::fromRGB8(255, 100, 0), 9, 9);
    pages->setImagePageStateNormal(normal);
    pages->setImagePageStateHighlighted(current);
    // Reads the dot views afresh at each call, so the index is the position at that moment, even
    // after a view has been inserted.
    auto patternOf = [&](int i) {
        return pages->subviews()[std::size_t(i)]->backgroundColor()->patternImage();
    };
    // Setting the pictures repaints the dots at once: page 0 is current and gets the highlighted
    // picture, the next dot the normal one.
    EXPECT_EQ(patternOf(0), current);
    EXPECT_EQ(patternOf(1), normal);

    // A tap right of the middle moves one page on; the pictures follow, also after a layout.
    int changes = 0;
    pages->addAction([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    // The control spans 0 to 320 across and 100 to 120 down, so the point lies inside it and right
    // of the middle at 160. The page goes from 0 to 1 with one change event.
    driver.tapAt(Point{300, 110});
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 1);
    // A layout pass must leave the pictures in place and not bring the system's dots back.
    driver.layout();
    EXPECT_EQ(patternOf(0), normal);
    EXPECT_EQ(patternOf(1), current);
    // A page set from code repaints as well: dot 4 takes the current picture and dot 1 returns to
    // the normal one.
    pages->setCurrentPage(4);
    EXPECT_EQ(patternOf(4), current);
    EXPECT_EQ(patternOf(1), normal);

    // Dots that are picture views show the picture at its own size.
    auto dot = std::make_shared<UIImageView>(Rect(3, 4, 1, 1));
    // Inserted at index 0, the picture view takes the place of the dot for page 0, which the next
    // call makes current. It keeps its origin (3, 4) and grows from 1 by 1 to the picture's 9 by
    // 9.
    pages->insertSubview(dot, 0);
    pages->setCurrentPage(0);
    EXPECT_EQ(dot->image(), current);
    EXPECT_EQ(dot->frame(), Rect(3, 4, 9, 9));
}

TEST_F(AppWidgetsTest, CustomizedDotsShowTheInformationPictures) {
    auto selected = imageNamed(application::CustomizeDot::kSelectedDot);
    auto unselected = imageNamed(application::CustomizeDot::kUnselectedDot);
    // Both pictures have to exist and differ. Otherwise the comparisons below would hold with two
    // nulls, or could not tell a selected dot from the others.
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(unselected, nullptr);
    ASSERT_NE(selected, unselected);

    // A plain page control is enough here: the painting is done by functions that take the control
    // as an argument, not by a subclass.
    auto pages = std::make_shared<UIPageControl>(Rect(0, 0, 320, 36));
    pages->setNumberOfPages(3);
    std::vector<std::shared_ptr<UIImageView>> dots;
    for (int i = 0; i < 3; ++i) {
        dots.push_back(std::make_shared<UIImageView>());
        // The views go in at positions 0 to 2, ahead of whatever the control already holds, so
        // that view i stands for page i when the dots are painted.
        pages->insertSubview(dots.back(), std::size_t(i));
    }
    application::CustomizeDot::setCurrentSelectedPage(*pages, 2);
    EXPECT_EQ(application::CustomizeDot::currentSelectedPage(*pages), 2);
    EXPECT_EQ(dots[0]->image(), unselected);
    EXPECT_EQ(dots[1]->image(), unselected);
    EXPECT_EQ(dots[2]->image(), selected);

    // No pages: nothing is painted.
    auto empty = std::make_shared<UIPageControl>(Rect(0, 0, 320, 36));
    // The control has a picture view but no pages, so painting has to go by the page count: going
    // by the subviews would give this view a picture.
    auto lone = std::make_shared<UIImageView>();
    empty->addSubview(lone);
    application::CustomizeDot::drawCustomizedDot(*empty);
    EXPECT_EQ(lone->image(), nullptr);
}

TEST_F(AppWidgetsTest, SearchBarFieldGetsTheAppPictures) {
    auto bar = application::PmSearchBar::create(Rect(0, 0, 320, 44));
    window->addSubview(bar);
    // The field is inspected after a layout pass, since the bar dresses it while laying itself
    // out.
    driver.layout();
    auto field = bar->textField();
    // Without this check a missing picture would make the next comparison hold with null on both
    // sides.
    ASSERT_NE(imageNamed(application::PmSearchBar::kFieldBackground), nullptr);
    EXPECT_EQ(field->background(), imageNamed(application::PmSearchBar::kFieldBackground));
    auto icon = std::dynamic_pointer_cast<UIImageView>(field->leftView());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->image(), imageNamed(application::PmSearchBar::kSearchIcon));
    bar->layoutSubviews();
    EXPECT_EQ(field->leftView(), icon);  // the icon view is kept from layout to layout
    // Still a working search bar.
    EXPECT_TRUE(driver.typeText(field, "报告"));
    EXPECT_EQ(bar->text(), "报告");
}

TEST_F(AppWidgetsTest, ImageButtonIsBuiltInOneCall) {
    int taps = 0;
    // Stands for the target of the button's action. The button does not keep it alive, and the
    // action runs only while it exists.
    auto owner = std::make_shared<int>(0);
    auto icon = platform::graphics::Image::filled(UIColor::black(), 16, 16);
    const EdgeInsets iconInsets{1, 2, 3, 4};
    const EdgeInsets titleInsets{0, 10, 0, 0};
    // The argument 1 before the insets is the rounding type, which gives the corner radius of 6
    // checked below. The two file names are the backgrounds for the normal and the pressed state.
    auto button = application::UIImageButton::create(
        Rect(20, 20, 120, 40), owner, [&](UIControl&) { ++taps; }, "提交", icon,
        "checkbox1_unchecked.png", "checkbox1_checked.png", UIFont::boldSystemFont(15),
        UIColor::fromRGB8(51, 51, 51), UIColor::white(0.5), 1, iconInsets, titleInsets);
    window->addSubview(button);

    EXPECT_EQ(button->frame(), Rect(20, 20, 120, 40));
    EXPECT_EQ(button->layer().cornerRadius(), 6);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "提交");
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal), UIColor::fromRGB8(51, 51, 51));
    EXPECT_EQ(button->titleShadowColorForState(UIControlStateNormal), UIColor::white(0.5));
    // The pressed title colour is not among the arguments: the button sets white by itself.
    EXPECT_EQ(button->titleColorForState(UIControlStateHighlighted), UIColor::whiteColor());
    EXPECT_EQ(button->titleLabel()->font(), UIFont::boldSystemFont(15));
    EXPECT_EQ(button->imageForState(UIControlStateNormal), icon);
    EXPECT_EQ(button->imageEdgeInsets(), iconInsets);
    EXPECT_EQ(button->titleEdgeInsets(), titleInsets);

    auto background = button->backgroundImageForState(UIControlStateNormal);
    ASSERT_NE(background, nullptr);
    // The background is made stretchable with fixed caps of 4 at the left and 10 at the top. Its
    // pixel width stays that of the named picture, so the picture is wrapped and not rescaled.
    EXPECT_TRUE(background->isStretchable());
    EXPECT_EQ(background->capInsets().left, 4);
    EXPECT_EQ(background->capInsets().top, 10);
    EXPECT_EQ(background->pixelWidth(), imageNamed("checkbox1_unchecked.png")->pixelWidth());
    auto pressed = button->backgroundImageForState(UIControlStateHighlighted);
    ASSERT_NE(pressed, nullptr);
    // Inside the box, where the ticked and the empty pictures differ.
    ASSERT_NE(imageNamed("checkbox1_checked.png")->pixel(4, 4),
              imageNamed("checkbox1_unchecked.png")->pixel(4, 4));
    EXPECT_EQ(pressed->pixel(4, 4), imageNamed("checkbox1_checked.png")->pixel(4, 4));

    driver.tap(button);
    EXPECT_EQ(taps, 1);
    owner.reset();  // the target is gone: its action no longer runs
    driver.tap(button);
    EXPECT_EQ(taps, 1);

    struct Case {
        int roundedType;
        double radius;
    } cases[] = {{0, 0}, {1, 6}, {2, 0}, {-1, 0}};
    // Only type 1 rounds the corners in these cases; 0, 2 and the out-of-range -1 leave the radius
    // at 0.
    for (const auto& c : cases) {
        // Built with no target, no action, no icon and names that match no picture. The button is
        // still made, with null images in place of the missing ones.
        auto b = application::UIImageButton::create(
            Rect(0, 0, 10, 10), {}, nullptr, "", nullptr, "none.png", "none.png",
            UIFont::systemFont(12), UIColor::black(), UIColor::black(), c.roundedType, {}, {});
        EXPECT_EQ(b->layer().cornerRadius(), c.radius) << c.roundedType;
        EXPECT_EQ(b->imageForState(UIControlStateNormal), nullptr);
        EXPECT_EQ(b->backgroundImageForState(UIControlStateNormal), nullptr);
    }
    // Building again over a button with rounded corners of its own keeps them for other types.
    button->layer().setCornerRadius(9);
    button->setButtonPropertiesWithFrame(Rect(0, 0, 50, 20), "again", nullptr, "x.png", "x.png",
                                         UIColor::black(), UIColor::black(), {}, {});
    EXPECT_EQ(button->layer().cornerRadius(), 9);
}

TEST_F(AppWidgetsTest, CheckBoxTogglesAndTellsItsDelegate) {
    auto listener = std::make_shared<CheckBoxListener>();
    // The box is handed the listener but does not keep it alive, which the end of this test relies
    // on.
    auto box = QCheckBox::create(listener);
    box->setFrame(Rect(10, 10, 100, 40));
    box->setTitle("记住密码", UIControlStateNormal);
    window->addSubview(box);

    EXPECT_TRUE(box->isExclusiveTouch());
    EXPECT_EQ(box->imageForState(UIControlStateNormal), imageNamed(QCheckBox::kUncheckedPicture));
    EXPECT_EQ(box->imageForState(UIControlStateSelected), imageNamed(QCheckBox::kCheckedPicture));
    // The picture is a square of 22, centred in the height: (40 - 22) / 2 = 9. The title starts 5
    // to the right of it, at 27, and takes the remaining width, 100 - 27 = 73.
    EXPECT_EQ(box->imageRectForContentRect(Rect(0, 0, 100, 40)), Rect(0, 9, 22, 22));
    EXPECT_EQ(box->titleRectForContentRect(Rect(0, 0, 100, 40)), Rect(27, 0, 73, 40));

    // A tap flips the checked state, brings the selected state and the picture along with it and
    // tells the delegate the new value.
    driver.tap(box);
    EXPECT_TRUE(box->checked());
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->currentImage(), imageNamed(QCheckBox::kCheckedPicture));
    driver.tap(box);
    EXPECT_FALSE(box->checked());
    EXPECT_EQ(listener->calls, (std::vector<bool>{true, false}));

    box->setChecked(false);  // the same value: nothing
    EXPECT_EQ(listener->calls.size(), 2u);
    // A real change from code is reported just like a tap, so a delegate that calls setChecked
    // itself would be called again for it.
    box->setChecked(true);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(listener->calls, (std::vector<bool>{true, false, true}));

    // Disabled and showing the checked picture in the normal state, `checked` untouched.
    box->setChecked(false);
    // The first argument enables or disables the box and the second chooses the picture of the
    // normal state. The checked value stays false although the checked picture shows.
    box->updateStatus(false, true);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->checked());
    EXPECT_EQ(box->imageForState(UIControlStateNormal), imageNamed(QCheckBox::kCheckedPicture));
    driver.tap(box);
    // The fourth call came from setChecked(false) above. Neither updateStatus nor the tap on the
    // disabled box adds one.
    EXPECT_EQ(listener->calls.size(), 4u);
    box->updateStatus(true, false);
    EXPECT_EQ(box->imageForState(UIControlStateNormal), imageNamed(QCheckBox::kUncheckedPicture));

    // A delegate that has gone is not called.
    listener.reset();
    // The box had been left unchecked and enabled, so this tap still turns it on, although nobody
    // is left to be told.
    driver.tap(box);
    EXPECT_TRUE(box->checked());

    box->setUserInfo(Value::dictionary({{"row", 3}}));
    EXPECT_EQ(box->userInfo()["row"], Value(3));
}

TEST_F(AppWidgetsTest, ContentViewShowsHtmlInARoundedBox) {
    // Creating the view with HTML makes its web view and starts the load straight away.
    auto view = application::ContentView::create(Rect(10, 10, 300, 150), "<p>说明</p>");
    window->addSubview(view);
    EXPECT_EQ(view->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(view->layer().cornerRadius(), 4);
    EXPECT_EQ(view->layer().shadowOpacity(), 0.7);
    EXPECT_EQ(view->layer().shadowRadius(), 1);
    EXPECT_EQ(view->layer().shadowOffset(), (Size{0, 0}));
    ASSERT_TRUE(view->layer().shadowColor());
    // The shadow is a grey of one third, a fraction with no exact binary form, hence the small
    // tolerance.
    EXPECT_NEAR(view->layer().shadowColor()->red(), 1.0 / 3.0, 1e-9);

    auto web = view->wv();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->superview(), view);
    // The web view's frame is in the box's own coordinates: it starts 2 in and 10 down, and its
    // width is the box's 300 less 2. Its height is the full 150.
    EXPECT_EQ(web->frame(), Rect(2, 10, 298, 150));
    EXPECT_EQ(web->backgroundColor(), UIColor::clear());
    EXPECT_TRUE(web->scalesPageToFit());
    EXPECT_EQ(web->contentMode(), ContentMode::ScaleToFill);
    // The box is the delegate of its own web view, so the end of a load is reported to it.
    EXPECT_EQ(web->delegate(), view);
    ASSERT_EQ(web->loads().size(), 1u);
    EXPECT_EQ(web->loads()[0].html, "<p>说明</p>");
    // The HTML is loaded without a base address, so relative links in it have nothing to resolve
    // against.
    EXPECT_EQ(web->loads()[0].baseURL, std::nullopt);
    web->finishLoad();  // the box ignores the end of the load
    EXPECT_FALSE(web->isLoading());

    // The web view to load into is passed in by the caller. The address becomes a second load
    // after the HTML one.
    view->loadURL("http://127.0.0.1/page.html", *web);
    ASSERT_EQ(web->loads().size(), 2u);
    EXPECT_EQ(web->loads()[1].request.url(), "http://127.0.0.1/page.html");

    // Without HTML no web view is made, yet the box still gets its rounded corners. Content set
    // afterwards can be read back.
    auto plain = application::ContentView::create(Rect(0, 0, 100, 50));
    EXPECT_EQ(plain->wv(), nullptr);
    EXPECT_EQ(plain->layer().cornerRadius(), 4);
    plain->setContent("kept");
    EXPECT_EQ(plain->content(), "kept");
}

TEST_F(AppWidgetsTest, ImageViewLayerSetters) {
    auto view = UIImageView::create();
    window->addSubview(view);
    driver.layout();
    // The view has to be settled first, otherwise the check after the border width is set could
    // not show that the setter asked for the layout.
    ASSERT_FALSE(view->needsLayout());
    application::UIImageViewLayer::setBorderWidth(*view, 2);
    EXPECT_TRUE(view->needsLayout());
    application::UIImageViewLayer::setBorderColor(*view, UIColor::fromRGB8(1, 2, 3));
    application::UIImageViewLayer::setCornerRadius(*view, 5);
    application::UIImageViewLayer::setMaskToBounds(*view, true);
    EXPECT_EQ(view->layer().borderWidth(), 2);
    EXPECT_EQ(view->layer().borderColor(), UIColor::fromRGB8(1, 2, 3));
    EXPECT_EQ(view->layer().cornerRadius(), 5);
    EXPECT_TRUE(view->layer().masksToBounds());
}

TEST_F(AppWidgetsTest, PictureFileNamesFlattenTheURLAndId) {
    using application::CommonMethod;
    fs::path folder = CommonMethod::getLocalImageFolder();
    EXPECT_EQ(folder, home_.root() / "Documents" / "image");
    // The slash and the dot of the address become underscores, then another underscore and the id
    // follow: "a/b.c" with "7" gives "a_b_c_7". The result is a single name directly inside the
    // picture folder.
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value("a/b.c"), "7"),
              (folder / "a_b_c_7").string());
    // A null address has no file name at all, unlike an empty one, which is tried further down.
    EXPECT_EQ(CommonMethod::getLocalDownloadFileName(Value::null(), "7"), std::nullopt);
    // The id cannot lead out of the folder either.
    auto escaped = CommonMethod::getLocalDownloadFileName(Value("x"), "../../etc/passwd");
    ASSERT_TRUE(escaped);
    // An id full of slashes must still give a name whose parent is the picture folder.
    EXPECT_EQ(fs::path(*escaped).parent_path(), folder);

    // A view given a null URL keeps its picture and asks for nothing.
    {
        ::testing::LogCapture log;
        auto view = application::PmImageView::create(Rect(0, 0, 10, 10), "checkbox1_checked.png");
        // Both forms of the call, with and without an id, have to ignore a null address.
        view->updateImage(Value::null(), "7");
        view->updateImage(Value::null());
        // Running the loop until it is idle gives any work that was started by mistake a chance to
        // show before the checks.
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(view->downloadFile(), "");
        EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));
        // The "localFileName" line is logged when a file name has been worked out, so a count of 0
        // shows that the view stopped before that step.
        EXPECT_EQ(log.count("localFileName"), 0u);
    }
    // An empty one names a file like any other address ("_" and the id); nothing arrives for
    // it, and the view keeps its picture.
    {
        ::testing::LogCapture log;
        auto view = application::PmImageView::create(Rect(0, 0, 10, 10), "checkbox1_checked.png");
        view->updateImage(Value(""), "7");
        EXPECT_EQ(view->downloadFile(), (folder / "_7").string());
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(log.count("localFileName"), 1u);
        EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));
        EXPECT_FALSE(fs::exists(folder / "_7"));
    }
}

TEST_F(AppWidgetsTest, ImageViewShowsAPictureAlreadyThereAtOnce) {
    ::testing::HttpStandInServer server;
    // Nothing is routed under this address: the server is here so that its request count can prove
    // the picture came from disk.
    std::string url = server.url("/pic/there.png");
    auto path = application::CommonMethod::getLocalDownloadFileName(Value(url), "3");
    ASSERT_TRUE(path);
    // The picture folder need not exist yet, and the stream below would not create it.
    fs::create_directories(fs::path(*path).parent_path());
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the view looks for it.
    std::ofstream(*path, std::ios::binary) << png(6, 5, 200);

    auto view = application::PmImageView::create(Rect(0, 0, 60, 50), "checkbox1_checked.png");
    EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));
    // The stored picture appears within the call itself, without the run loop being run. It is
    // known by its width of 6 and red of 200.
    view->updateImage(Value(url), "3");
    ASSERT_NE(view->image(), nullptr);
    EXPECT_EQ(view->image()->pixelWidth(), 6);
    EXPECT_EQ(view->image()->pixel(0, 0).r, 200);
    EXPECT_EQ(view->downloadFile(), *path);
    EXPECT_EQ(server.requestCount(), 0u);

    // No URL changes nothing.
    view->updateImage(Value::null(), "3");
    EXPECT_EQ(view->downloadFile(), *path);
    EXPECT_EQ(view->image()->pixelWidth(), 6);
}

TEST_F(AppWidgetsTest, ImageViewDownloadsThePictureThenShowsIt) {
    ::testing::HttpStandInServer server;
    const std::string body = png(8, 3, 90);
    // The route is written with "%20" while the view is given the address with a plain blank, so
    // the request matches only if the view escapes it.
    server.route("GET", "/pic/new%20one.png",
                 ::testing::HttpStandInServer::Reply::text(body, 200, "image/png"));
    ::testing::LogCapture log;
    auto view = application::PmImageView::create(Rect(0, 0, 80, 30), "checkbox1_checked.png");
    Value url(server.baseURL() + "/pic/new one.png");
    view->updateImage(url);
    // The call returns before the download has ended, and until then the default picture stays.
    EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));

    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return view->image() && view->image()->pixelWidth() == 8; }, 10));
    EXPECT_EQ(view->image()->pixel(1, 1).r, 90);
    EXPECT_EQ(server.requestCount(), 1u);
    // The finished picture stands under its final name and the ".tmp" file is gone, so a file
    // under the final name is a complete one.
    EXPECT_TRUE(fs::exists(view->downloadFile()));
    EXPECT_FALSE(fs::exists(view->downloadFile() + ".tmp"));
    EXPECT_EQ(log.count("download finished!"), 1u);

    // Another view of the same picture shows the stored file without asking again.
    auto other = application::PmImageView::create(Rect(0, 0, 80, 30), "checkbox1_checked.png");
    other->updateImage(url);
    ASSERT_NE(other->image(), nullptr);
    EXPECT_EQ(other->image()->pixelWidth(), 8);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AppWidgetsTest, ImageViewResumesAnInterruptedDownload) {
    using Server = ::testing::HttpStandInServer;
    // Keeps the requests themselves, as the Range header of the second one is read at the end.
    Server server{Server::kKeepRequests};
    // The zero bytes follow the end of the PNG data, so the file still decodes to a picture 40
    // wide while the body is at least 2000 bytes long.
    const std::string body = png(40, 40, 7) + std::string(2000, '\0');  // trailing padding
    // Counted in the server's handler and read by the test, which may be on different threads,
    // hence atomic.
    std::atomic<int> served{0};
    server.route("GET", "/pic/big.png", [&](const Server::Request& request) {
        // The count is compared before it goes up, so just the first request is cut off in
        // mid-body. Later ones get the rest they ask for.
        if (served++ == 0) return Server::Reply::closed(Server::Reply::Kind::CloseMidBody, body);
        std::string range = request.header("Range").value_or("");
        // The prefix "bytes=" has six characters, so "bytes=1200-" leaves "1200-", and the
        // conversion stops at the dash with 1200.
        std::size_t from = std::stoul(range.substr(6));  // "bytes=N-"
        Server::Reply reply = Server::Reply::text(body.substr(from), 206, "image/png");
        // The last position is inclusive, hence the size less one: with 2100 bytes and a start of
        // 1200 the header reads "bytes 1200-2099/2100".
        reply.header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                          std::to_string(body.size() - 1) + "/" +
                                          std::to_string(body.size()));
        return reply;
    });
    ::testing::LogCapture log;
    auto view = application::PmImageView::create(Rect(0, 0, 40, 40), "checkbox1_checked.png");
    Value url(server.url("/pic/big.png"));
    view->updateImage(url);
    // The file name is known as soon as updateImage returns, long before the download ends.
    std::string tmp = view->downloadFile() + ".tmp";
    // The second request goes out only once the first download has ended (a new request for
    // the same file while it runs would join it).
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return log.count("Picture download to") == 1; }, 10));
    EXPECT_EQ(served.load(), 1);
    // What arrived before the break is kept in the ".tmp" file, and nothing stands under the final
    // name, so the cut picture is not taken for a finished one.
    ASSERT_TRUE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(view->downloadFile()));
    EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));
    // Measured before the second request, which goes on writing to the download and would change
    // the size.
    auto partial = fs::file_size(tmp);
    ASSERT_LT(partial, body.size());

    view->updateImage(url);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return view->image() && view->image()->pixelWidth() == 40; }, 10));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Positions count from 0, so the first byte still wanted has the number of the bytes already
    // stored: 1200 bytes on disk ask for "bytes=1200-".
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(partial) + "-");
    std::ifstream in(view->downloadFile(), std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing the whole file shows that the two parts were joined with no byte lost or repeated,
    // which the width of the picture alone would not.
    EXPECT_EQ(stored, body);
}

TEST_F(AppWidgetsTest, ImageViewKeepsItsDefaultWhenTheServerRefuses) {
    ::testing::HttpStandInServer server;  // every path answers 404
    ::testing::LogCapture log;
    auto view = application::PmImageView::create(Rect(0, 0, 40, 40), "checkbox1_checked.png");
    view->updateImage(Value(server.url("/pic/missing.png")), "1");
    // The picture does not change on a refusal, so the wait is for the log line that marks the
    // failed end of a download, as in the interrupted case.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return log.count("Picture download to") > 0; }, 10));
    EXPECT_EQ(view->image(), imageNamed("checkbox1_checked.png"));
    // The body of the 404 answer must not be stored as the picture, since a file under this name
    // would be shown without asking the server again.
    EXPECT_FALSE(fs::exists(view->downloadFile()));
    EXPECT_EQ(log.count("download finished!"), 0u);
}

}  // namespace
