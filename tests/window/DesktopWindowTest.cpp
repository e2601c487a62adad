// The desktop window under a private virtual X server: what it shows against the headless
// render, and real pointer, wheel and keyboard input (synthesised in the X server) reaching the
// screens; web views on WebKitGTK against the stand-in HTTP server and local package pages.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/Device.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/window/DesktopWindow.h"
#include "testing/HttpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "testing/UiDriver.h"
#include "tests/window/ToolkitTimer.h"
#include "tests/window/WindowTestDisplay.h"
#include "tests/window/XInput.h"

using namespace platform;
using namespace platform::ui;
using platform::window::DesktopWindow;

extern char** environ;

namespace {

// What the process writes to its standard error (the toolkits' warnings go there) while the
// capture lives.
class StderrCapture {
  public:
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (file_) ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        if (file_) std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture and gives what was written.
    std::string text() {
        restore();
        std::string all;
        if (!file_) return all;
        std::rewind(file_);
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            all.append(chunk, n);
        return all;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

bool waitFor(const std::function<bool()>& condition, double seconds = 20) {
    return RunLoop::main().runUntil(condition, seconds);
}

// Pixels of two images that differ (any component), or -1 when their sizes differ.
long differingPixels(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
    long count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            auto p = a.pixel(x, y), q = b.pixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++count;
        }
    }
    return count;
}

// Runs one test of this program again in a process of its own whose display is an X server of
// `screen`'s size ("WIDTHxHEIGHTxDEPTH"); true when it passed. `output` is what it wrote.
bool runAgainOnAScreen(const std::string& screen, const std::string& test, std::string& output) {
    testing_support::TemporaryFolder folder;
    const std::string file = folder / "output.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(windowtest::kScreenVariable) + "=" + screen);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        output = "cannot run the program again";
        return false;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           output.find("[  PASSED  ] 1 test.") != std::string::npos;
}

class Rows : public UITableViewDataSource, public UITableViewDelegate {
  public:
    void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        selected.push_back(path.row);
    }
    std::vector<int> selected;
    int tableViewNumberOfRowsInSection(UITableView&, int) override { return 200; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = UITableViewCell::create(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
};

class RecordingWebDelegate : public UIWebViewDelegate {
  public:
    bool webViewShouldStartLoadWithRequest(UIWebView&, const URLRequest& request,
                                           UIWebViewNavigationType type) override {
        asked.push_back({request.url(), type});
        return request.url().find("refused") == std::string::npos;
    }
    void webViewDidStartLoad(UIWebView&) override { ++started; }
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void webViewDidFailLoadWithError(UIWebView&, const URLError& error) override {
        failures.push_back(error);
    }

    std::vector<std::pair<std::string, UIWebViewNavigationType>> asked;
    int started = 0;
    int finished = 0;
    std::vector<URLError> failures;
};

class ReturnCounter : public UITextFieldDelegate {
  public:
    bool textFieldShouldReturn(UITextField&) override {
        ++returns;
        return true;
    }
    int returns = 0;
};

class AlertRecorder : public UIAlertViewDelegate {
  public:
    void alertViewClickedButtonAtIndex(UIAlertView&, int index) override {
        clicked.push_back(index);
    }
    std::vector<int> clicked;
};

class SheetRecorder : public UIActionSheetDelegate {
  public:
    void actionSheetClickedButtonAtIndex(UIActionSheet&, int index) override {
        clicked.push_back(index);
    }
    std::vector<int> clicked;
};

// A line of button ink in a picture of the window: the rows of its pixels that hold ink (rows
// a few pixels apart joined), and its ink's left and right ends, in pixels.
struct InkLine {
    int top = 0, bottom = 0, left = 0, right = 0;
    int width() const { return right - left; }
};

// The lines of system 7's button titles (blue, or red for a destructive one) in `shot`, top to
// bottom.
std::vector<InkLine> buttonTitleLines(const graphics::Image& shot, int gap) {
    std::vector<InkLine> lines;
    for (int y = 0; y < shot.pixelHeight(); ++y) {
        int left = shot.pixelWidth(), right = -1;
        for (int x = 0; x < shot.pixelWidth(); ++x) {
            const auto p = shot.pixel(x, y);
            const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
            const bool blue = p.b > 150 && p.b > p.r + 90;
            const bool red = p.r > 150 && p.r > p.b + 90 && p.r > p.g + 90;
            if ((blue || red) && hi - lo > 90) left = std::min(left, x), right = std::max(right, x);
        }
        if (right < 0) continue;
        if (!lines.empty() && y - lines.back().bottom <= gap) {
            InkLine& l = lines.back();
            l.bottom = y;
            l.left = std::min(l.left, left);
            l.right = std::max(l.right, right);
        } else {
            lines.push_back({y, y, left, right});
        }
    }
    return lines;
}

class PickerDelegate : public UIImagePickerControllerDelegate {
  public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController&, const UIImagePickerMediaInfo& info) override {
        picked.push_back(info);
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancelled; }
    void imagePickerControllerDidFailToReadPicture(UIImagePickerController&,
                                                   const std::string& url) override {
        unreadable.push_back(url);
    }
    std::vector<UIImagePickerMediaInfo> picked;
    int cancelled = 0;
    std::vector<std::string> unreadable;
};

class DesktopWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        Clock::setManual(1'000'000.0);
        UIApplication::resetForTesting();
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 480}}));
        std::string error;
        window_ = DesktopWindow::open(&error);
        ASSERT_NE(window_, nullptr) << error;
        ASSERT_TRUE(waitFor([&] { return window_->isShowing(); }));
    }
    void TearDown() override {
        // What the test put on the screen goes with it, its pages too: the window shows the
        // empty screen before the next test looks at it.
        controller_.reset();
        screenWindow_.reset();
        UIApplication::resetForTesting();
        if (window_) {
            window_->refresh();
            EXPECT_TRUE(waitFor([&] { return shows(UIViewRenderer::renderScreen(window_->scale())); }))
                << "the window still shows the test's screen";
        }
        Device::setProfile(Value());
        Clock::setReal();
    }

    // A window filling the screen with a plain white screen, shown as the app would.
    std::shared_ptr<UIView> showScreen() {
        screenWindow_ = UIWindow::create(UIScreen::mainScreen().bounds());
        controller_ = UIViewController::create();
        controller_->view()->setBackgroundColor(UIColor::whiteColor());
        screenWindow_->setRootViewController(controller_);
        screenWindow_->makeKeyAndVisible();
        return controller_->view();
    }

    // A rounded button on `view` that counts its presses in `presses`.
    std::shared_ptr<UIButton> addCountingButton(UIView& view, Rect frame, const std::string& title,
                                                int& presses) {
        auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
        button->setFrame(frame);
        if (!title.empty()) button->setTitle(title, UIControlStateNormal);
        button->addTarget(
            targetOwner_, [&presses](UIControl&) { ++presses; }, UIControlEventTouchUpInside);
        view.addSubview(button);
        return button;
    }

    // A view's centre in the window's pixels.
    std::pair<int, int> pixelCentre(const UIView& view) {
        auto w = view.window();
        Rect r = view.convertRectToView(view.bounds(), w.get());
        double s = window_->scale();
        return {static_cast<int>((r.midX() + w->frame().origin.x) * s),
                static_cast<int>((r.midY() + w->frame().origin.y) * s)};
    }

    bool shows(const graphics::ImagePtr& expected) {
        auto shown = window_->capture();
        return shown && expected && differingPixels(*shown, *expected) == 0;
    }

    DesktopWindow* window_ = nullptr;
    std::shared_ptr<UIWindow> screenWindow_;
    std::shared_ptr<UIViewController> controller_;
    std::shared_ptr<int> targetOwner_ = std::make_shared<int>(0);
    testing::UiDriver ui_;
};

TEST_F(DesktopWindowTest, ShowsTheScreenWithTheSamePixelsAsTheHeadlessRender) {
    auto view = showScreen();
    auto banner = UIView::create(Rect(0, 0, 320, 44));
    banner->setBackgroundColor(UIColor(0.21, 0.47, 0.71, 1));
    view->addSubview(banner);
    auto title = UILabel::create(Rect(20, 60, 280, 30));
    title->setText("会员登录 Sign in");
    view->addSubview(title);
    auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
    button->setFrame(Rect(20, 120, 280, 44));
    button->setTitle("Login", UIControlStateNormal);
    view->addSubview(button);
    window_->refresh();

    auto expected = UIViewRenderer::renderScreen(window_->scale());
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->pixelWidth(), window_->pixelWidth());
    EXPECT_EQ(expected->pixelHeight(), window_->pixelHeight());
    EXPECT_TRUE(waitFor([&] { return shows(expected); }))
        << "differing pixels: " << differingPixels(*window_->capture(), *expected);

    // An idle app draws nothing more: the loop goes to sleep five times over (each time a
    // window with something new would draw it) and no frame comes. A change is drawn once.
    auto frames = window_->frameCount();
    int sleeps = 0;
    std::function<void()> sleepAgain = [&] {
        if (++sleeps < 5) RunLoop::main().addRealTimeout(0.01, sleepAgain);
    };
    RunLoop::main().addRealTimeout(0.01, sleepAgain);
    ASSERT_TRUE(waitFor([&] { return sleeps == 5; }));
    EXPECT_EQ(window_->frameCount(), frames);
    RunLoop::main().post([&] { banner->setBackgroundColor(UIColor(1, 0, 0, 1)); });
    ASSERT_TRUE(waitFor([&] { return window_->frameCount() == frames + 1; }));
    auto changed = UIViewRenderer::renderScreen(window_->scale());
    EXPECT_TRUE(waitFor([&] { return shows(changed); }));
}

// Something moving is drawn frame by frame without any input: a turning spinner at each of
// its steps, an animation while it runs. Once nothing moves, no frame comes.
TEST_F(DesktopWindowTest, TheWindowRedrawsWhileSomethingMovesAndNotAfter) {
    auto view = showScreen();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    spinner->setFrame(Rect(150, 200, 20, 20));
    view->addSubview(spinner);
    spinner->startAnimating();
    window_->refresh();
    // The clock moves on by steps, the loop going to sleep after each (as it does between
    // frames): each of the spinner's steps is drawn.
    auto steps = [&](int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            RunLoop::main().advance(seconds);
            RunLoop::main().runUntil([] { return false; }, 0.01);
        }
    };
    auto frames = window_->frameCount();
    steps(6, 1.0 / 12);
    EXPECT_GE(window_->frameCount(), frames + 5);
    spinner->stopAnimating();
    window_->refresh();
    frames = window_->frameCount();
    steps(6, 1.0 / 12);
    EXPECT_EQ(window_->frameCount(), frames);

    // An animation is drawn at each frame while it runs, and then no more.
    auto box = UIView::create(Rect(0, 300, 40, 40));
    box->setBackgroundColor(UIColor(1, 0, 0, 1));
    view->addSubview(box);
    UIView::animateWithDuration(0.5, [&] { box->setFrame(Rect(280, 300, 40, 40)); });
    window_->refresh();
    frames = window_->frameCount();
    steps(10, 0.05);
    EXPECT_GE(window_->frameCount(), frames + 8);
    steps(2, 0.05);
    frames = window_->frameCount();
    steps(6, 0.1);
    EXPECT_EQ(window_->frameCount(), frames);
}

// The window is one per process: a test for another phone (another device profile) gets it
// fitted to that phone's screen, drawn and clicked on at its points.
TEST_F(DesktopWindowTest, TheWindowFollowsTheScreenOfANewDeviceProfile) {
    for (double height : {568.0, 480.0}) {
        SCOPED_TRACE(height);
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", height}}));
        ASSERT_EQ(DesktopWindow::open(), window_);
        const double s = window_->scale();
        EXPECT_EQ(window_->pixelHeight(), int(std::ceil(height * s - 1e-9)));
        auto view = showScreen();
        int pressed = 0;
        auto button = addCountingButton(*view, Rect(40, height - 60, 240, 44), "Bottom", pressed);
        window_->refresh();
        auto expected = UIViewRenderer::renderScreen(s);
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected->pixelHeight(), window_->pixelHeight());
        EXPECT_TRUE(waitFor([&] { return shows(expected); }));
        auto [bx, by] = pixelCentre(*button);
        ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), bx, by));
        EXPECT_TRUE(waitFor([&] { return pressed == 1; }));
    }
}

TEST_F(DesktopWindowTest, AClickOnAButtonRunsItsActionAndAClickElsewhereDoesNot) {
    auto view = showScreen();
    int pressed = 0;
    auto button = addCountingButton(*view, Rect(40, 200, 240, 44), "Login", pressed);
    window_->refresh();

    // A second button, whose press shows that every click before it has been handled.
    int markerPressed = 0;
    auto marker = addCountingButton(*view, Rect(40, 320, 240, 44), "Marker", markerPressed);
    window_->refresh();

    auto [bx, by] = pixelCentre(*button);
    auto [mx, my] = pixelCentre(*marker);
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), 30, 30));
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), bx, by));
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), mx, my));
    ASSERT_TRUE(waitFor([&] { return markerPressed == 1; })) << "the clicks were not handled";
    EXPECT_EQ(pressed, 1);
}

TEST_F(DesktopWindowTest, TypingIntoATextFieldShowsTheTextChineseAndReturnIncluded) {
    auto view = showScreen();
    auto field = std::make_shared<UITextField>(Rect(20, 100, 280, 36));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    auto returns = std::make_shared<ReturnCounter>();
    field->setDelegate(returns);
    view->addSubview(field);
    int keyboardShown = 0;
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, UIKeyboardWillShowNotification,
                                                    nullptr,
                                                    [&](const Notification&) { ++keyboardShown; });
    window_->refresh();
    auto [fx, fy] = pixelCentre(*field);
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), fx, fy));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    EXPECT_EQ(keyboardShown, 1);
    NotificationCenter::defaultCenter().removeObserver(&observer);

    ASSERT_TRUE(xinput::typeText("abcd"));
    ASSERT_TRUE(xinput::key("BackSpace"));
    // U+4F60 through the input method's code point entry.
    ASSERT_TRUE(xinput::key("u", true, true));
    ASSERT_TRUE(xinput::typeText("4f60 "));
    ASSERT_TRUE(waitFor([&] { return field->text() == "abc你"; })) << field->text();
    EXPECT_TRUE(ui_.isTextVisible("abc你"));
    ASSERT_TRUE(xinput::key("Return"));
    ASSERT_TRUE(waitFor([&] { return returns->returns == 1; }));
    EXPECT_EQ(field->text(), "abc你");

    // What the field shows reaches the window.
    auto expected = UIViewRenderer::renderScreen(window_->scale());
    EXPECT_TRUE(waitFor([&] { return shows(expected); }));
}

TEST_F(DesktopWindowTest, TheWheelScrollsTheListUnderThePointer) {
    auto view = showScreen();
    auto table = UITableView::create(Rect(0, 44, 320, 416));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    view->addSubview(table);
    table->reloadData();
    window_->refresh();
    ASSERT_TRUE(ui_.isTextVisible("Row 0"));

    auto [tx, ty] = pixelCentre(*table);
    ASSERT_TRUE(xinput::wheel(window_->nativeWindowId(), tx, ty, 5));
    ASSERT_TRUE(waitFor([&] { return table->contentOffset().y >= 200; }))
        << table->contentOffset().y;
    EXPECT_FALSE(ui_.isTextVisible("Row 0"));
    ASSERT_TRUE(xinput::wheel(window_->nativeWindowId(), tx, ty, -2));
    EXPECT_TRUE(waitFor([&] { return table->contentOffset().y <= 120; }))
        << table->contentOffset().y;
    // Wheeling outside the list (over the bar above it) leaves it alone; a click on a row
    // afterwards shows the wheel has been handled.
    double before = table->contentOffset().y;
    table->setDelegate(rows);
    ASSERT_TRUE(xinput::wheel(window_->nativeWindowId(), tx, 20, 3));
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), tx, ty));
    ASSERT_TRUE(waitFor([&] { return !rows->selected.empty(); }));
    EXPECT_EQ(table->contentOffset().y, before);
}

// The keyboard drawn over the screen while a field is edited is the phone's: clicks on it press
// its keys, and neither they, nor a drag or the wheel over it, reach the list under it.
TEST_F(DesktopWindowTest, TheKeyboardTakesTheClicksDragsAndWheelThatLandOnIt) {
    auto view = showScreen();
    auto table = UITableView::create(Rect(0, 44, 320, 436));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    view->addSubview(table);
    table->reloadData();
    auto field = std::make_shared<UITextField>(Rect(20, 4, 280, 36));
    auto returns = std::make_shared<ReturnCounter>();
    field->setDelegate(returns);
    view->addSubview(field);
    window_->refresh();
    const unsigned long id = window_->nativeWindowId();
    const double s = window_->scale();
    auto [fx, fy] = pixelCentre(*field);
    ASSERT_TRUE(xinput::clickAt(id, fx, fy));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder() && UIKeyboard::isVisible(); }));
    auto key = [&](const std::string& label) {
        for (const auto& k : detail::keyboardLayout(UIKeyboard::shownFrame()))
            if (k.label == label)
                return std::pair<int, int>{static_cast<int>(k.rect.midX() * s),
                                           static_cast<int>(k.rect.midY() * s)};
        ADD_FAILURE() << "no key " << label;
        return std::pair<int, int>{};
    };

    // The wheel and a drag over the keyboard, then a click on its A key.
    auto [ax, ay] = key("A");
    ASSERT_TRUE(xinput::wheel(id, ax, ay, 5));
    auto [gx, gy] = key("G");
    ASSERT_TRUE(xinput::moveTo(id, gx, gy));
    ASSERT_TRUE(xinput::press(1));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(xinput::moveTo(id, gx, gy - int(30 * step * s)));
    ASSERT_TRUE(xinput::release(1));
    ASSERT_TRUE(xinput::clickAt(id, ax, ay));
    ASSERT_TRUE(waitFor([&] { return field->text() == "a"; })) << field->text();
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(rows->selected.empty());
    // Its return key is the field's return.
    auto [rx, ry] = key("return");
    ASSERT_TRUE(xinput::clickAt(id, rx, ry));
    ASSERT_TRUE(waitFor([&] { return returns->returns == 1; }));
    EXPECT_TRUE(rows->selected.empty());
    // Over the list above the keyboard the wheel still scrolls (three notches of 40 points).
    auto [tx, ty] = pixelCentre(*table);
    ASSERT_TRUE(xinput::wheel(id, tx, static_cast<int>(120 * s), 3));
    EXPECT_TRUE(waitFor([&] { return table->contentOffset().y >= 120; }))
        << table->contentOffset().y;
}

TEST_F(DesktopWindowTest, AClickSelectsARowAndADragMovesTheListInstead) {
    auto view = showScreen();
    auto table = UITableView::create(Rect(0, 44, 320, 416));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    view->addSubview(table);
    table->reloadData();
    window_->refresh();
    unsigned long id = window_->nativeWindowId();
    double s = window_->scale();

    // A click on the third row (rows are 44 points high) selects it.
    auto [tx, ty] = pixelCentre(*table);
    int rowY = int((44 + 2 * 44 + 22) * s);
    ASSERT_TRUE(xinput::clickAt(id, tx, rowY));
    ASSERT_TRUE(waitFor([&] { return !rows->selected.empty(); }));
    EXPECT_EQ(rows->selected, std::vector<int>{2});

    // A finger drag up by 150 points moves the content by as much and selects nothing.
    rows->selected.clear();
    ASSERT_TRUE(xinput::moveTo(id, tx, ty));
    ASSERT_TRUE(xinput::press(1));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(xinput::moveTo(id, tx, ty - int(30 * step * s)));
    ASSERT_TRUE(waitFor([&] { return table->isDragging() && table->contentOffset().y >= 149; }))
        << table->contentOffset().y;
    ASSERT_TRUE(xinput::release(1));
    ASSERT_TRUE(waitFor([&] { return !table->isDragging(); }));
    EXPECT_GE(table->contentOffset().y, 150 - 1);
    EXPECT_TRUE(rows->selected.empty());
}

// A held button in a list (a chat bubble's copy trigger): its long press begins at the hold's
// duration on the run loop's clock while the button is still down, and the release does not
// press the button; a drag that starts on it still moves the list.
TEST_F(DesktopWindowTest, AHoldOnAButtonInAListBeginsItsLongPressWhileDownAndADragStillScrolls) {
    auto view = showScreen();
    auto table = UITableView::create(Rect(0, 44, 320, 416));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    view->addSubview(table);
    table->reloadData();
    int pressed = 0;
    auto button = addCountingButton(*table, Rect(40, 60, 240, 44), "复制", pressed);
    std::vector<UIGestureRecognizerState> states;
    auto owner = std::make_shared<int>(0);
    button->addGestureRecognizer(std::make_shared<UILongPressGestureRecognizer>(
        owner, [&](UIGestureRecognizer& g) { states.push_back(g.state()); }));
    window_->refresh();
    unsigned long id = window_->nativeWindowId();
    auto [bx, by] = pixelCentre(*button);

    ASSERT_TRUE(xinput::moveTo(id, bx, by));
    ASSERT_TRUE(xinput::press(1));
    ASSERT_TRUE(waitFor([&] { return button->isHighlighted(); }));
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(states.empty());
    RunLoop::main().advance(0.3);
    ASSERT_EQ(states, std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Began});
    ASSERT_TRUE(xinput::release(1));
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }));
    EXPECT_EQ(states.back(), UIGestureRecognizerState::Ended);
    EXPECT_EQ(pressed, 0);

    // A drag from the button moves the list, and neither presses nor holds.
    states.clear();
    const double s = window_->scale();
    ASSERT_TRUE(xinput::press(1));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(xinput::moveTo(id, bx, by - int(20 * step * s)));
    ASSERT_TRUE(waitFor([&] { return table->isDragging() && table->contentOffset().y >= 79; }))
        << table->contentOffset().y;
    ASSERT_TRUE(xinput::release(1));
    ASSERT_TRUE(waitFor([&] { return !table->isDragging(); }));
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(states.empty() || states.back() != UIGestureRecognizerState::Began);
}

TEST_F(DesktopWindowTest, AControlDragIsATwoFingerPinch) {
    auto view = showScreen();
    auto photo = UIView::create(Rect(60, 100, 200, 200));
    photo->setBackgroundColor(UIColor(0, 0, 1, 1));
    std::vector<double> scales;
    auto owner = std::make_shared<int>(0);
    auto pinch = std::make_shared<UIPinchGestureRecognizer>(owner, [&](UIGestureRecognizer& g) {
        scales.push_back(static_cast<UIPinchGestureRecognizer&>(g).scale());
    });
    photo->addGestureRecognizer(pinch);
    view->addSubview(photo);
    window_->refresh();

    auto [px, py] = pixelCentre(*photo);
    unsigned long id = window_->nativeWindowId();
    // Control held: fingers 40 points either side; dragging 40 points right doubles the spread.
    ASSERT_TRUE(xinput::moveTo(id, px, py));
    ASSERT_TRUE(xinput::keyDown("Control_L"));
    ASSERT_TRUE(xinput::press(1));
    double s = window_->scale();
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(xinput::moveTo(id, px + int(10 * step * s), py));
    ASSERT_TRUE(xinput::release(1));
    ASSERT_TRUE(xinput::keyUp("Control_L"));
    ASSERT_TRUE(waitFor([&] { return !scales.empty() && scales.back() > 1.9; }))
        << (scales.empty() ? 0.0 : scales.back());
    EXPECT_NEAR(scales.back(), 2.0, 0.05);
}

TEST_F(DesktopWindowTest, AClickOnAnAlertButtonPressesItAndNothingBehindTheAlertIsTouched) {
    auto view = showScreen();
    int behind = 0;
    addCountingButton(*view, Rect(0, 0, 320, 480), "", behind);
    auto recorder = std::make_shared<AlertRecorder>();
    auto alert = UIAlertView::create(std::string("提示"), std::string("Log out?"), recorder,
                                     std::string("Cancel"), {"OK"});
    alert->show();
    window_->refresh();
    auto expected = UIViewRenderer::renderScreen(window_->scale());
    ASSERT_TRUE(waitFor([&] { return shows(expected); }));

    double s = window_->scale();
    // A click beside the alert; the click on OK after it shows it has been handled.
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), int(20 * s), int(20 * s)));
    // The OK button where the alert is drawn.
    auto layout = detail::alertLayout(*alert, UIScreen::mainScreen().bounds());
    ASSERT_EQ(layout.buttons.size(), 2u);
    Rect ok = layout.buttons[1];
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), int(ok.midX() * s), int(ok.midY() * s)));
    ASSERT_TRUE(waitFor([&] { return !recorder->clicked.empty(); }));
    EXPECT_EQ(recorder->clicked, std::vector<int>{1});
    EXPECT_EQ(behind, 0);
    EXPECT_FALSE(ui_.topAlert());
}

// Each button of a three-button alert and of a sheet, clicked where its title shows in the
// window, reaches the delegate with that button's index. The titles are told apart by the
// width of their ink (two, four and eight characters); on 7 the alert's cancel button is the
// lowest of its stacked buttons, and the sheet's stands apart at the bottom.
TEST_F(DesktopWindowTest, AlertAndSheetButtonsAreClickedWhereTheirTitlesAreDrawn) {
    showScreen();
    ASSERT_GE(Device::systemVersionNumber(), 7);
    // The titles by the width of their ink, narrowest first.
    const std::vector<std::string> byWidth = {"取消", "拍摄照片", "从手机相册中选择"};
    const double s = window_->scale();
    for (const bool sheet : {false, true}) {
        for (const std::string& target : byWidth) {
            SCOPED_TRACE(std::string(sheet ? "sheet " : "alert ") + target);
            auto alertRecorder = std::make_shared<AlertRecorder>();
            auto sheetRecorder = std::make_shared<SheetRecorder>();
            std::shared_ptr<UIAlertView> alert;
            std::shared_ptr<UIActionSheet> actionSheet;
            int index = -1;
            if (sheet) {
                actionSheet =
                    UIActionSheet::create(std::string("头像"), sheetRecorder, std::string("取消"),
                                          std::nullopt, {"拍摄照片", "从手机相册中选择"});
                actionSheet->showInView(controller_->view());
                for (int i = 0; i < actionSheet->numberOfButtons(); ++i)
                    if (actionSheet->buttonTitleAtIndex(i) == target) index = i;
            } else {
                alert = UIAlertView::create(std::string("头像"), std::nullopt, alertRecorder,
                                            std::string("取消"), {"拍摄照片", "从手机相册中选择"});
                alert->show();
                for (int i = 0; i < alert->numberOfButtons(); ++i)
                    if (alert->buttonTitleAtIndex(i) == target) index = i;
            }
            ASSERT_GE(index, 0);
            // Once the pop-up has come in, the window shows what the renderer draws.
            RunLoop::main().advance(1.0);
            window_->refresh();
            auto expected = UIViewRenderer::renderScreen(s);
            ASSERT_TRUE(waitFor([&] { return shows(expected); }));
            auto shot = window_->capture();
            ASSERT_TRUE(shot);
            const auto lines = buttonTitleLines(*shot, int(8 * s));
            ASSERT_EQ(lines.size(), 3u);
            // The lines ranked by width stand for the titles ranked likewise.
            std::vector<std::size_t> rank = {0, 1, 2};
            std::sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
                return lines[a].width() < lines[b].width();
            });
            ASSERT_LT(lines[rank[0]].width() + 10 * s, lines[rank[1]].width());
            ASSERT_LT(lines[rank[1]].width() + 10 * s, lines[rank[2]].width());
            // 取消 is drawn lowest.
            EXPECT_EQ(rank[0], 2u);
            const std::size_t wanted =
                std::find(byWidth.begin(), byWidth.end(), target) - byWidth.begin();
            const InkLine& line = lines[rank[wanted]];
            ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), (line.left + line.right) / 2,
                                        (line.top + line.bottom) / 2));
            const std::vector<int>& clicked =
                sheet ? sheetRecorder->clicked : alertRecorder->clicked;
            ASSERT_TRUE(waitFor([&] { return !clicked.empty(); }));
            EXPECT_EQ(clicked, std::vector<int>{index});
            EXPECT_FALSE(ui_.topAlert());
            EXPECT_TRUE(UIActionSheet::visibleSheets().empty());
            // The pop-up's leaving ends before the next one shows.
            RunLoop::main().advance(1.0);
        }
    }
}

TEST_F(DesktopWindowTest, AWebViewLoadsFromTheServerAndItsDelegateDecidesEachNavigation) {
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    using Reply = testing::HttpStandInServer::Reply;
    server.route(
        "GET", "/page.html",
        Reply::text("<html><head><title>Members</title></head><body style='background:#00ff00'>"
                    "<a id='no' href='/refused.html'>no</a>"
                    "<a id='yes' href='/next.html'>yes</a></body></html>",
                    200, "text/html; charset=utf-8"));
    server.route("GET", "/next.html",
                 Reply::text("<html><head><title>Next</title></head><body>next</body></html>", 200,
                             "text/html; charset=utf-8"));
    server.route("GET", "/refused.html", Reply::text("refused", 200, "text/html"));

    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    ASSERT_NE(web->engine(), nullptr);
    web->loadRequest(URLRequest(server.url("/page.html")));
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Members");
    // The page is shown over the web view's frame, and nowhere else.
    // Plain variables, not a structured binding: the lambdas below capture them.
    const auto [centreX, centreY] = pixelCentre(*web);
    const int wx = centreX, wy = centreY;
    auto pixelAt = [&](int x, int y) {
        auto shot = window_->capture();
        return shot ? shot->pixel(x, y) : graphics::Rgba8{};
    };
    EXPECT_TRUE(waitFor([&] {
        auto p = pixelAt(wx, wy);
        return p.r == 0 && p.g == 255 && p.b == 0;
    }));
    auto above = pixelAt(wx, int(20 * window_->scale()));
    EXPECT_FALSE(above.r == 0 && above.g == 255 && above.b == 0);

    // The page follows a link the delegate refuses: nothing is fetched.
    web->stringByEvaluatingJavaScriptFromString("document.getElementById('no').click()");
    ASSERT_TRUE(waitFor([&] { return delegate->asked.size() == 2; }));
    EXPECT_EQ(delegate->asked[1].first, server.url("/refused.html"));
    EXPECT_EQ(delegate->asked[1].second, UIWebViewNavigationType::LinkClicked);

    // And one it allows: loaded, finished, the page's script sees the new page.
    web->stringByEvaluatingJavaScriptFromString("document.getElementById('yes').click()");
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 2; }));
    EXPECT_EQ(delegate->asked.back().first, server.url("/next.html"));
    EXPECT_EQ(delegate->asked.back().second, UIWebViewNavigationType::LinkClicked);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Next");
    std::vector<std::string> paths;
    for (auto& r : server.requests()) paths.push_back(r.path);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/refused.html"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/next.html"), 1);
    EXPECT_EQ(delegate->asked[0].second, UIWebViewNavigationType::Other);
    EXPECT_EQ(delegate->started, 2);
}

TEST_F(DesktopWindowTest, APageWithoutAMobileLayoutIsFittedToTheViewWhereThatIsAsked) {
    // A page laid out for a desktop: 980 points, red then blue. One made for phones says so
    // (its viewport): 320 points, red then blue, and is shown at its own size either way.
    testing::HttpStandInServer server;
    ASSERT_TRUE(server.isRunning());
    using Reply = testing::HttpStandInServer::Reply;
    const std::string halves =
        "<body style='margin:0'><div style='display:flex;height:2000px'>"
        "<div style='flex:none;width:W;background:#ff0000'></div>"
        "<div style='flex:none;width:W;background:#0000ff'></div></div></body>";
    auto page = [&](const char* head, const char* half) {
        std::string body = halves;
        for (std::size_t at; (at = body.find("W;")) != std::string::npos;)
            body.replace(at, 1, half);
        return "<html><head>" + std::string(head) + "</head>" + body + "</html>";
    };
    server.route("GET", "/desktop.html",
                 Reply::text(page("", "490px"), 200, "text/html; charset=utf-8"));
    server.route("GET", "/phone.html",
                 Reply::text(page("<meta name='viewport' content='width=device-width'>", "160px"),
                             200, "text/html; charset=utf-8"));
    struct Case {
        const char* name;
        const char* path;
        bool fit;
        bool blueAtThreeQuarters;
    } cases[] = {
        {"desktop page fitted: both halves across the view", "/desktop.html", true, true},
        {"desktop page at its own size: its left part only", "/desktop.html", false, false},
        {"phone page: its own size", "/phone.html", true, true},
    };
    auto view = showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto web = UIWebView::create(Rect(0, 44, 320, 436));
        web->setScalesPageToFit(c.fit);
        auto delegate = std::make_shared<RecordingWebDelegate>();
        web->setDelegate(delegate);
        view->addSubview(web);
        ASSERT_NE(web->engine(), nullptr);
        web->loadRequest(URLRequest(server.url(c.path)));
        ASSERT_TRUE(
            waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
        ASSERT_TRUE(delegate->failures.empty());
        const double s = window_->scale();
        const int y = static_cast<int>(200 * s);
        const int quarter = static_cast<int>(80 * s), threeQuarters = static_cast<int>(240 * s);
        auto isColour = [&](int x, bool blue) {
            auto shot = window_->capture();
            if (!shot) return false;
            auto p = shot->pixel(x, y);
            return blue ? (p.b > 200 && p.r < 60) : (p.r > 200 && p.b < 60);
        };
        EXPECT_TRUE(waitFor([&] { return isColour(quarter, false); }));
        EXPECT_TRUE(waitFor([&] { return isColour(threeQuarters, c.blueAtThreeQuarters); }));
        web->removeFromSuperview();
    }
}

TEST_F(DesktopWindowTest, ALoadThatIgnoresStoredCopiesAsksTheServerForThePageAgain) {
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    using Reply = testing::HttpStandInServer::Reply;
    std::atomic<int> served{0};
    // A page the server allows to be kept for an hour, and changes at every request.
    server.route("GET", "/news.html", [&](const testing::HttpStandInServer::Request&) {
        const std::string n = std::to_string(++served);
        Reply reply = Reply::text("<html><head><title>News " + n + "</title></head></html>", 200,
                                  "text/html; charset=utf-8");
        reply.headers.push_back({"Cache-Control", "max-age=3600"});
        return reply;
    });
    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    ASSERT_NE(web->engine(), nullptr);

    web->loadRequest(URLRequest(server.url("/news.html")));
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "News 1");

    URLRequest fresh(server.url("/news.html"));
    fresh.setCachePolicy(URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    web->loadRequest(fresh);
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 2 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    // The server was asked, and the page shown is the one it has now.
    std::vector<testing::HttpStandInServer::Request> requests;
    for (auto& r : server.requests())
        if (r.path == "/news.html") requests.push_back(r);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().header("Cache-Control"), std::nullopt);
    EXPECT_EQ(requests.back().header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests.back().header("Pragma"), "no-cache");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"),
              "News " + std::to_string(served.load()));
}

TEST_F(DesktopWindowTest, EmptiedStoredResponsesAreAskedForAgain) {
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    using Reply = testing::HttpStandInServer::Reply;
    std::atomic<int> served{0};
    // A style sheet the server allows to be kept for an hour.
    server.route("GET", "/page.css", [&](const testing::HttpStandInServer::Request&) {
        ++served;
        Reply reply = Reply::text("body{margin:0}", 200, "text/css");
        reply.headers.push_back({"Cache-Control", "max-age=3600"});
        return reply;
    });
    server.route("GET", "/page.html", [&](const testing::HttpStandInServer::Request&) {
        return Reply::text(
            "<html><head><link rel='stylesheet' href='/page.css'></head><body>p</body></html>",
            200, "text/html; charset=utf-8");
    });
    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    ASSERT_NE(web->engine(), nullptr);
    auto load = [&](int finished) {
        web->loadRequest(URLRequest(server.url("/page.html")));
        return waitFor([&] {
                   return delegate->finished == finished || !delegate->failures.empty();
               }) &&
               delegate->failures.empty();
    };
    ASSERT_TRUE(load(1));
    ASSERT_TRUE(waitFor([&] { return served.load() == 1; }));
    // The page again: its style sheet comes from the kept copy.
    ASSERT_TRUE(load(2));
    EXPECT_EQ(served.load(), 1);

    UIWebView::removeAllCachedResponses();
    ASSERT_TRUE(load(3));
    EXPECT_TRUE(waitFor([&] { return served.load() == 2; }));
}

TEST_F(DesktopWindowTest, TheScreensLoadingBarShowsUntilThePageIsInAndThePageStaysUnderASheet) {
    testing::HttpStandInServer server;
    ASSERT_TRUE(server.isRunning());
    using Reply = testing::HttpStandInServer::Reply;
    Reply held = Reply::stalled(Reply::Kind::StallBeforeHeaders,
                                "<html><body style='background:#00ff00;margin:0'>card</body></html>");
    held.header("Content-Type", "text/html; charset=utf-8");
    server.route("GET", "/card.html", held);

    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    // The screen's loading bar over the bottom of the page, as the app's screens put it up
    // while a page loads.
    auto bar = UIView::create(Rect(0, 440, 320, 40));
    bar->setBackgroundColor(UIColor(0, 0, 1, 1));
    screenWindow_->addSubview(bar);
    web->loadRequest(URLRequest(server.url("/card.html")));
    ASSERT_TRUE(waitFor([&] { return server.stalledCount() == 1; }));

    double s = window_->scale();
    auto pixelAt = [&](int x, int y) {
        auto shot = window_->capture();
        return shot ? shot->pixel(x, y) : graphics::Rgba8{};
    };
    // While the server holds the page back, the screen's drawing shows where the page goes:
    // the bar, and the screen's own white above it (not a blank page over both).
    const int barX = int(160 * s), barY = int(460 * s);
    const int pageX = int(160 * s), pageY = int(200 * s);
    auto loading = UIViewRenderer::renderScreen(s);
    ASSERT_TRUE(loading);
    EXPECT_TRUE(waitFor([&] { return shows(loading); }));
    auto shownBar = pixelAt(barX, barY);
    EXPECT_TRUE(shownBar.r == 0 && shownBar.g == 0 && shownBar.b == 255)
        << int(shownBar.r) << "," << int(shownBar.g) << "," << int(shownBar.b);
    // Another look a while later (the page's engine has had time to draw): still the bar.
    RunLoop::main().runUntil([] { return false; }, 1.0);
    shownBar = pixelAt(barX, barY);
    EXPECT_TRUE(shownBar.r == 0 && shownBar.g == 0 && shownBar.b == 255)
        << int(shownBar.r) << "," << int(shownBar.g) << "," << int(shownBar.b);
    if (const char* dir = std::getenv("PELMAR_SCREENSHOT_DIR"))
        graphics::ImageIO::writePNG(*window_->capture(), std::string(dir) + "/card-loading.png");

    // The page comes: the bar goes, as the screen takes it down, and the page is shown.
    server.releaseStalled();
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    bar->removeFromSuperview();
    auto isGreen = [](graphics::Rgba8 p) { return p.r == 0 && p.g == 255 && p.b == 0; };
    ASSERT_TRUE(waitFor([&] { return isGreen(pixelAt(pageX, pageY)); }));
    ASSERT_TRUE(waitFor([&] { return isGreen(pixelAt(barX, barY)); }));

    // A sheet comes up over the page: the page is still seen behind it (dimmed as the rest of
    // the screen), and the screen's picture with it is what the window shows.
    auto sheet = UIActionSheet::create(std::string("请选择照片"), {}, std::string("取消"),
                                       std::nullopt, {"照片库", "拍照"});
    sheet->showInView(view);
    // Once it has risen and the dimming has faded in.
    RunLoop::main().advance(detail::kPopupAppearDuration);
    EXPECT_FALSE(UIViewRenderer::isAnythingMoving());
    window_->refresh();
    ASSERT_TRUE(waitFor([&] { return web->layer().contents() != nullptr; }));
    auto covered = UIViewRenderer::renderScreen(s);
    ASSERT_TRUE(covered);
    EXPECT_TRUE(waitFor([&] { return shows(covered); }))
        << "differing pixels: " << differingPixels(*window_->capture(), *covered);
    auto under = pixelAt(pageX, pageY);
    EXPECT_TRUE(under.g > 60 && under.g > 2 * under.r + 20 && under.g > 2 * under.b + 20)
        << int(under.r) << "," << int(under.g) << "," << int(under.b);
    if (const char* dir = std::getenv("PELMAR_SCREENSHOT_DIR"))
        graphics::ImageIO::writePNG(*window_->capture(), std::string(dir) + "/card-sheet.png");

    // A click on its cancel button takes the sheet away: the live page is back, and the
    // picture is gone from the view.
    auto layout = detail::actionSheetLayout(*sheet, UIScreen::mainScreen().bounds());
    ASSERT_GT(static_cast<int>(layout.buttons.size()), sheet->cancelButtonIndex());
    Rect cancel = layout.buttons[static_cast<std::size_t>(sheet->cancelButtonIndex())];
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), int(cancel.midX() * s),
                                int(cancel.midY() * s)));
    ASSERT_TRUE(waitFor([&] { return UIActionSheet::visibleSheets().empty(); }));
    // The dimming fades out over the live page as the sheet slides away.
    RunLoop::main().advance(detail::kPopupLeaveDuration);
    EXPECT_TRUE(waitFor([&] { return isGreen(pixelAt(pageX, pageY)); }));
    EXPECT_EQ(web->layer().contents(), nullptr);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "card");
}

// What the screens put over a live page is seen over it: a banner (opaque, with a button) and
// a notice (a dim box the page shows through). A click on the banner's button is the button's
// and never reaches the page; a click beside them is the page's. Once they go, the page is seen
// whole again.
TEST_F(DesktopWindowTest, ABannerAndANoticeOverAPageAreSeenOverItAndTakeTheirClicks) {
    testing::HttpStandInServer server;
    ASSERT_TRUE(server.isRunning());
    server.route("GET", "/portal.html",
                 testing::HttpStandInServer::Reply::text(
                     "<html><body style='background:#00ff00;margin:0;height:2000px'"
                     " onclick=\"document.title='clicked '+(+document.title.split(' ')[1]+1)\">"
                     "</body><script>document.title='clicked 0'</script></html>",
                     200, "text/html; charset=utf-8"));
    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    web->loadRequest(URLRequest(server.url("/portal.html")));
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    const double s = window_->scale();
    auto pixelAt = [&](Point p) {
        auto shot = window_->capture();
        return shot ? shot->pixel(int(p.x * s), int(p.y * s)) : graphics::Rgba8{};
    };
    auto near = [](graphics::Rgba8 p, int r, int g, int b) {
        return std::abs(p.r - r) <= 6 && std::abs(p.g - g) <= 6 && std::abs(p.b - b) <= 6;
    };
    const Point onBanner{60, 84}, onButton{280, 84}, inNotice{160, 260}, beside{160, 400};
    ASSERT_TRUE(waitFor([&] { return near(pixelAt(onBanner), 0, 255, 0); }));

    // The banner into the window, as the app's banners go, and the notice into the screen's
    // view, both after the page.
    auto banner = UIView::create(Rect(0, 64, 320, 40));
    banner->setBackgroundColor(UIColor(1, 0, 0, 1));
    int pressed = 0;
    addCountingButton(*banner, Rect(260, 5, 40, 30), "", pressed)
        ->setBackgroundColor(UIColor(0, 0, 1, 1));
    screenWindow_->addSubview(banner);
    auto notice = UIView::create(Rect(85, 185, 150, 150));
    notice->setBackgroundColor(UIColor(0, 0, 0, 0.6));
    view->addSubview(notice);
    window_->refresh();
    EXPECT_TRUE(waitFor([&] { return near(pixelAt(onBanner), 255, 0, 0); }))
        << "banner " << int(pixelAt(onBanner).r) << "," << int(pixelAt(onBanner).g) << ","
        << int(pixelAt(onBanner).b);
    // The banner's button (a rounded-rect button draws its own white face) over the page too.
    EXPECT_FALSE(near(pixelAt(onButton), 0, 255, 0));
    // The page's green through the dim box, not the screen's white under the page.
    EXPECT_TRUE(near(pixelAt(inNotice), 0, 102, 0))
        << int(pixelAt(inNotice).r) << "," << int(pixelAt(inNotice).g) << ","
        << int(pixelAt(inNotice).b);
    EXPECT_TRUE(near(pixelAt(beside), 0, 255, 0));
    if (const char* dir = std::getenv("PELMAR_SCREENSHOT_DIR"))
        graphics::ImageIO::writePNG(*window_->capture(), std::string(dir) + "/page-banner.png");

    auto title = [&] { return web->stringByEvaluatingJavaScriptFromString("document.title"); };
    ASSERT_EQ(title(), "clicked 0");
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), int(onButton.x * s),
                                int(onButton.y * s)));
    EXPECT_TRUE(waitFor([&] { return pressed == 1; }));
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), int(beside.x * s), int(beside.y * s)));
    EXPECT_TRUE(waitFor([&] { return title() == "clicked 1"; })) << title();
    EXPECT_EQ(pressed, 1);

    banner->removeFromSuperview();
    notice->removeFromSuperview();
    window_->refresh();
    EXPECT_TRUE(waitFor([&] {
        return near(pixelAt(onBanner), 0, 255, 0) && near(pixelAt(inNotice), 0, 255, 0);
    }));
}

TEST_F(DesktopWindowTest, AWebViewThatCannotReachItsServerReportsTheFailure) {
    std::string url;
    {
        testing::HttpStandInServer gone;
        url = gone.url("/page.html");
    }  // nothing listens there any more
    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 44, 320, 436));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    web->loadRequest(URLRequest(url));
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty() || delegate->finished > 0; }));
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_EQ(delegate->failures[0].code, URLError::kCannotConnectToHost)
        << delegate->failures[0].detail;
    EXPECT_EQ(delegate->failures[0].failingURL, url);
    EXPECT_FALSE(web->isLoading());
}

TEST_F(DesktopWindowTest, APackagePageRunsNoScriptAndReadsNothingOutsideItsFolder) {
    testing_support::TemporaryFolder root;
    std::string package = root / "course";
    ASSERT_EQ(::system(("mkdir -p '" + package + "/img'").c_str()), 0);
    auto dot = graphics::Image::filled(graphics::Color(1, 0, 0, 1), 7, 5);
    ASSERT_TRUE(graphics::ImageIO::writePNG(*dot, package + "/img/in.png"));
    ASSERT_TRUE(graphics::ImageIO::writePNG(*dot, root / "secret.png"));
    // A link inside the package that points out of it.
    ASSERT_EQ(::symlink((root / "secret.png").c_str(), (package + "/img/link.png").c_str()), 0);
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        package + "/index.html",
        "<html><head><title>Lesson</title>"
        "<script>document.title = 'script ran';</script></head><body>"
        "<img id='in' src='img/in.png'><img id='out' src='../secret.png'>"
        "<img id='escaped' src='..%2fsecret.png'><img id='link' src='img/link.png'>"
        "<img id='abs' src='file://" +
            root.path() + "/secret.png'></body></html>"));

    auto view = showScreen();
    auto web = UIWebView::create(Rect(0, 0, 320, 480));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    view->addSubview(web);
    web->loadRequest(URLRequest("file://" + package + "/index.html"));
    ASSERT_TRUE(waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
    ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
    EXPECT_EQ(web->request()->url(), "file://" + package + "/index.html");

    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Lesson");
    auto width = [&](const std::string& id) {
        return web->stringByEvaluatingJavaScriptFromString("document.getElementById('" + id +
                                                           "').naturalWidth");
    };
    EXPECT_TRUE(waitFor([&] { return width("in") == "7"; })) << width("in");
    EXPECT_EQ(width("out"), "0");
    EXPECT_EQ(width("escaped"), "0");
    EXPECT_EQ(width("link"), "0");
    EXPECT_EQ(width("abs"), "0");
}

// A screen that shows server HTML with scripts off (the event detail page) runs none of the
// page's scripts, whether the page comes from the server or as a string; with scripts on the
// same page runs its own.
TEST_F(DesktopWindowTest, AWebViewWithScriptsOffRunsNoScriptOfThePage) {
    testing::HttpStandInServer server;
    ASSERT_TRUE(server.isRunning());
    const std::string page =
        "<html><head><title>Event</title><script>document.title = 'script ran';</script>"
        "</head><body>event</body></html>";
    server.route("GET", "/event.html",
                 testing::HttpStandInServer::Reply::text(page, 200, "text/html; charset=utf-8"));
    struct Case {
        const char* name;
        bool scripts;
        bool asString;
        const char* title;
    } cases[] = {
        {"served, scripts off", false, false, "Event"},
        {"as a string, scripts off", false, true, "Event"},
        {"served, scripts on", true, false, "script ran"},
    };
    auto view = showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto web = UIWebView::create(Rect(0, 44, 320, 436));
        auto delegate = std::make_shared<RecordingWebDelegate>();
        web->setDelegate(delegate);
        web->setJavaScriptEnabled(c.scripts);
        view->addSubview(web);
        if (c.asString)
            web->loadHTMLString(page, server.url("/"));
        else
            web->loadRequest(URLRequest(server.url("/event.html")));
        ASSERT_TRUE(
            waitFor([&] { return delegate->finished == 1 || !delegate->failures.empty(); }));
        ASSERT_TRUE(delegate->failures.empty()) << delegate->failures[0].detail;
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), c.title);
        web->removeFromSuperview();
    }
}

TEST_F(DesktopWindowTest, ThePhotoAlbumIsAFileChooserForPicturesAndThereIsNoCamera) {
    EXPECT_FALSE(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
    testing_support::TemporaryFolder folder;
    auto picture = graphics::Image::filled(graphics::Color(0, 0.5, 1, 1), 12, 9);
    std::string path = folder / "holiday.png";
    ASSERT_TRUE(graphics::ImageIO::writePNG(*picture, path));
    // The album is that folder: the chooser opens there.
    const auto previousAlbum = PhotoAlbum::folderOverride();
    PhotoAlbum::setFolderOverride(folder.path());
    struct Restore {
        std::filesystem::path album;
        ~Restore() { PhotoAlbum::setFolderOverride(album); }
    } restore{previousAlbum};

    auto view = showScreen();
    // The app's screen: a red bar across it.
    auto bar = UIView::create(Rect(0, 200, 320, 60));
    bar->setBackgroundColor(UIColor(1, 0, 0, 1));
    view->addSubview(bar);
    window_->refresh();
    const auto [bx, by] = pixelCentre(*bar);
    auto delegate = std::make_shared<PickerDelegate>();
    auto picker = UIImagePickerController::create();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    picker->setAllowsEditing(true);
    picker->setDelegate(delegate);
    StderrCapture terminal;
    controller_->presentViewController(picker, true);
    RunLoop::main().advance(1);

    // The chooser comes up over the app's window, within the screen, and the file is chosen in
    // it. The app stays drawn behind it (dimmed), not a blank page.
    ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
    const unsigned long chooser = xinput::newestTopLevel(window_->nativeWindowId());
    EXPECT_NE(chooser, 0u);
    int screenWidth = 0, screenHeight = 0, x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(xinput::screenSize(screenWidth, screenHeight));
    ASSERT_TRUE(waitFor([&] {
        return xinput::windowOrigin(chooser, x, y) && xinput::windowSize(chooser, width, height) &&
               x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight;
    })) << x
        << "," << y << " " << width << "x" << height;
    // What the window draws under the chooser (the display keeps no pixels of a covered
    // window to read back).
    auto shown = UIViewRenderer::renderScreen(window_->scale());
    ASSERT_TRUE(shown);
    // Left of the album page's buttons, which stand in the middle over it.
    auto behind = shown->pixel(bx / 8, by);
    EXPECT_TRUE(behind.r > 120 && behind.g < 40 && behind.b < 40)
        << int(behind.r) << "," << int(behind.g) << "," << int(behind.b);
    EXPECT_EQ(std::filesystem::path(window_->pictureChooserFolder()), folder.path());
    ASSERT_TRUE(window_->answerPictureChooser(path));
    // The move-and-scale step comes next; its square as it stands is chosen.
    testing::UiDriver ui;
    ASSERT_TRUE(waitFor([&] { return ui.isTextVisible("选取"); }));
    ui.tapText("选取");  // the delegate keeps the picker: nothing goes
    ASSERT_TRUE(waitFor([&] { return !delegate->picked.empty() || delegate->cancelled > 0; }));
    ASSERT_FALSE(window_->isChoosingPicture());
    // Without a session bus the chooser's settings stay in memory: the terminal hears nothing
    // of the desktop settings it could not save.
    const std::string written = terminal.text();
    for (const char* warning : {"dconf", "GLib-GIO", "GSettings", "dbus-launch"})
        EXPECT_EQ(written.find(warning), std::string::npos) << warning << " in:\n" << written;
    EXPECT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
    ASSERT_EQ(delegate->picked.size(), 1u);
    const auto& info = delegate->picked[0];
    ASSERT_TRUE(info.originalImage);
    EXPECT_EQ(info.originalImage->pixelWidth(), 12);
    EXPECT_EQ(info.originalImage->pixelHeight(), 9);
    // The edited picture is the square of the picture's height in its middle.
    ASSERT_TRUE(info.editedImage);
    EXPECT_EQ(info.editedImage->pixelWidth(), 9);
    EXPECT_EQ(info.editedImage->pixelHeight(), 9);
    EXPECT_EQ(info.referenceURL, "file://" + path);
}

// A file chosen in the chooser that holds no readable picture (a file named .jpg that is none,
// a JPEG cut short, one claiming 60000 x 60000) reaches the picker's delegate as such, naming
// the file, with no move-and-scale step, so that the screen can tell the person.
TEST_F(DesktopWindowTest, AChosenFileThatIsNoReadablePictureIsToldToThePickersDelegate) {
    testing_support::TemporaryFolder folder;
    const auto files = testing::writeUnreadablePictures(folder.path());
    ASSERT_EQ(files.size(), 3u);
    showScreen();
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        auto delegate = std::make_shared<PickerDelegate>();
        auto picker = UIImagePickerController::create();
        picker->setAllowsEditing(true);
        picker->setDelegate(delegate);
        controller_->presentViewController(picker, false);
        RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
        ASSERT_TRUE(window_->answerPictureChooser(file.path));
        ASSERT_TRUE(waitFor([&] {
            return !delegate->unreadable.empty() || delegate->cancelled > 0 ||
                   !delegate->picked.empty();
        }));
        EXPECT_EQ(delegate->unreadable, std::vector<std::string>{"file://" + file.path});
        EXPECT_EQ(delegate->cancelled, 0);
        EXPECT_TRUE(delegate->picked.empty());
        EXPECT_FALSE(window_->isChoosingPicture());
        controller_->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
}

// The tests' answer to the chooser opens its file even when the chooser's selection moves
// between the file being selected and Open being pressed, as when a folder the chooser was
// still loading ends: then nothing may be selected, or another row (a folder, another
// picture). Open is pressed on the answer's file only, so the chooser neither stays up, nor
// goes into a folder, nor opens another picture. The move is made once, as Open is about to be
// pressed.
TEST_F(DesktopWindowTest, TheAnsweredFileIsOpenedWhenTheChoosersSelectionMovesBeforeOpen) {
    testing_support::TemporaryFolder folder;
    const std::string path = folder / "IMG_0003.png", other = folder / "IMG_0004.png",
                      subfolder = folder / "Screenshots";
    ASSERT_TRUE(graphics::ImageIO::writePNG(
        *graphics::Image::filled(graphics::Color(0, 0.5, 1, 1), 12, 9), path));
    ASSERT_TRUE(graphics::ImageIO::writePNG(
        *graphics::Image::filled(graphics::Color(1, 0, 0, 1), 9, 12), other));
    ASSERT_TRUE(std::filesystem::create_directory(subfolder));
    const auto previousAlbum = PhotoAlbum::folderOverride();
    PhotoAlbum::setFolderOverride(folder.path());
    struct Restore {
        DesktopWindow* window;
        std::filesystem::path album;
        ~Restore() {
            window->setBeforePictureChooserOpens(nullptr);
            PhotoAlbum::setFolderOverride(album);
        }
    } restore{window_, previousAlbum};
    showScreen();

    struct Case {
        const char* name;
        std::string movedTo;  // empty: nothing selected
    } cases[] = {{"nothing selected", ""}, {"a folder", subfolder}, {"another picture", other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<PickerDelegate>();
        auto picker = UIImagePickerController::create();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        picker->setAllowsEditing(false);
        picker->setDelegate(delegate);
        controller_->presentViewController(picker, false);
        RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
        int moved = 0;
        window_->setBeforePictureChooserOpens([&] {
            if (moved++ > 0) return;
            EXPECT_TRUE(window_->selectInPictureChooser(c.movedTo));
        });
        ASSERT_TRUE(window_->answerPictureChooser(path));
        const bool answered = waitFor([&] {
            return !window_->isChoosingPicture() &&
                   (!delegate->picked.empty() || delegate->cancelled > 0 ||
                    !delegate->unreadable.empty());
        });
        window_->setBeforePictureChooserOpens(nullptr);
        // A chooser left standing is cancelled, so the next case finds none.
        const std::string shown = window_->pictureChooserFolder();
        if (window_->isChoosingPicture()) window_->answerPictureChooser("");
        EXPECT_GE(moved, 1) << "Open was never about to be pressed";
        EXPECT_TRUE(answered) << "the chooser stayed, showing " << shown;
        EXPECT_EQ(delegate->cancelled, 0);
        EXPECT_TRUE(delegate->unreadable.empty());
        EXPECT_EQ(delegate->picked.size(), 1u);
        for (const auto& info : delegate->picked) {
            EXPECT_EQ(info.referenceURL, "file://" + path);
            EXPECT_TRUE(info.originalImage && info.originalImage->pixelWidth() == 12);
        }
        controller_->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return !window_->isChoosingPicture(); }));
    }
}

// The chooser stands inside the app's window, centred over it (the display's pixels change
// nowhere else when it comes up), and speaks the device's language, GTK's own texts (places,
// column titles) included, each drawn inside the window. In the tests' tall screen the window is
// 640 pixels wide; run again on a 1366 x 768 screen (a child run, as the small-screen test below
// does) it is 433, narrower than the chooser's own least width, and the chooser still fits over
// it, its places and column titles in view.
TEST_F(DesktopWindowTest, ThePictureChooserFitsOverTheWindowAndSpeaksTheDevicesLanguage) {
    const char* screen = std::getenv(windowtest::kScreenVariable);
    const bool small = screen && *screen;
    struct Case {
        const char* language;
        std::vector<std::string> shown, notShown;
    } cases[] = {
        {"zh-Hans", {"名称", "大小", "其他位置"}, {"Name", "Size", "Other Locations"}},
        {"en", {"Name", "Size", "Other Locations"}, {"名称", "大小", "其他位置"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The program's own profile on the small screen (the window 433 pixels wide there).
        Device::setProfile(Value::dictionary({{"screenWidth", 320},
                                              {"screenHeight", small ? 568 : 480},
                                              {"preferredLanguages", Value::array({c.language})}}));
        showScreen();
        window_->refresh();
        if (small) {
            EXPECT_EQ(window_->pixelWidth(), 433);
        } else {
            EXPECT_EQ(window_->pixelWidth(), 640);
        }
        // The window shows the screen at its size before the chooser comes.
        const auto drawn = UIViewRenderer::renderScreen(window_->scale());
        ASSERT_TRUE(waitFor([&] {
            int w = 0, h = 0;
            return xinput::windowSize(window_->nativeWindowId(), w, h) &&
                   w == window_->pixelWidth() && h == window_->pixelHeight() && shows(drawn);
        }));
        int appX = 0, appY = 0;
        ASSERT_TRUE(xinput::windowOrigin(window_->nativeWindowId(), appX, appY));
        const int appWidth = window_->pixelWidth(), appHeight = window_->pixelHeight();
        auto insideApp = [&](int x, int y) {
            return x >= appX && x < appX + appWidth && y >= appY && y < appY + appHeight;
        };
        int width = 0, height = 0;
        std::vector<unsigned> before, after;
        ASSERT_TRUE(xinput::captureScreen(width, height, before));

        auto delegate = std::make_shared<PickerDelegate>();
        auto picker = UIImagePickerController::create();
        picker->setDelegate(delegate);
        controller_->presentViewController(picker, false);
        RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
        const unsigned long chooser = xinput::newestTopLevel(window_->nativeWindowId());
        ASSERT_NE(chooser, 0u);
        auto has = [](const std::vector<DesktopWindow::ShownText>& texts, const std::string& t) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const auto& shown) { return shown.text == t; });
        };
        // Drawn where it stands: each text the chooser shows holds ink of two tones at least
        // (three shades with the background) on the display, and the chooser has stayed put
        // since the last look.
        std::vector<DesktopWindow::ShownText> texts;
        auto tonesAt = [&](const DesktopWindow::ShownText& t) {
            std::vector<unsigned> tones;
            for (int y = std::max(0, t.y); y < t.y + t.height && y < height; ++y) {
                for (int x = std::max(0, t.x); x < t.x + t.width && x < width; ++x) {
                    unsigned p = after[static_cast<std::size_t>(y) * width + x];
                    if (std::find(tones.begin(), tones.end(), p) == tones.end()) tones.push_back(p);
                }
            }
            return tones.size();
        };
        int x = 0, y = 0, w = 0, h = 0, lastX = -1, lastY = -1, lastW = -1, lastH = -1;
        const bool drawnThere = waitFor([&] {
            texts = window_->pictureChooserTexts();
            const bool settled = xinput::windowOrigin(chooser, x, y) &&
                                 xinput::windowSize(chooser, w, h) && x == lastX && y == lastY &&
                                 w == lastW && h == lastH;
            lastX = x, lastY = y, lastW = w, lastH = h;
            if (!settled || !xinput::captureScreen(width, height, after)) return false;
            return std::all_of(c.shown.begin(), c.shown.end(), [&](const std::string& t) {
                auto it = std::find_if(texts.begin(), texts.end(),
                                       [&](const auto& shown) { return shown.text == t; });
                return it != texts.end() && tonesAt(*it) >= 3;
            });
        });
        EXPECT_TRUE(drawnThere);
        ASSERT_EQ(before.size(), after.size());

        // Over the window, centred on it, and within the screen.
        EXPECT_TRUE(x >= appX && x + w <= appX + appWidth && y >= appY && y + h <= appY + appHeight)
            << "chooser " << x << "," << y << " " << w << "x" << h << ", window " << appX << ","
            << appY << " " << appWidth << "x" << appHeight;
        EXPECT_NEAR(x + w / 2.0, appX + appWidth / 2.0, 1.0);
        EXPECT_NEAR(y + h / 2.0, appY + appHeight / 2.0, 1.0);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= width && y + h <= height);
        long outside = 0, changed = 0;
        for (int py = 0; py < height; ++py) {
            for (int px = 0; px < width; ++px) {
                const std::size_t i = static_cast<std::size_t>(py) * width + px;
                if (before[i] == after[i]) continue;
                ++changed;
                if (!insideApp(px, py)) ++outside;
            }
        }
        EXPECT_GT(changed, 10000);
        EXPECT_EQ(outside, 0) << "pixels of the chooser outside the window";
        for (const std::string& t : c.notShown) EXPECT_FALSE(has(texts, t)) << t;
        for (const std::string& t : c.shown) {
            auto it = std::find_if(texts.begin(), texts.end(),
                                   [&](const auto& shown) { return shown.text == t; });
            if (it == texts.end()) {
                ADD_FAILURE() << "not shown: " << t;
                continue;
            }
            // Drawn in the window: the label's place holds ink of two tones at least.
            EXPECT_TRUE(insideApp(it->x, it->y) &&
                        insideApp(it->x + it->width - 1, it->y + it->height - 1))
                << t << " at " << it->x << "," << it->y;
            EXPECT_GE(tonesAt(*it), 3u) << t;
        }
        // Ctrl+L brings the chooser's location field, which asks for more width than a small
        // window has: the chooser stays within the window all the while, the field shown.
        ASSERT_TRUE(xinput::focus(chooser));
        ASSERT_TRUE(xinput::key("l", true));
        ASSERT_TRUE(xinput::typeText("pelmar"));
        int widest = w;
        lastX = lastY = lastW = lastH = -1;
        const bool typedThere = waitFor([&] {
            int nx = 0, ny = 0, nw = 0, nh = 0;
            if (!xinput::windowOrigin(chooser, nx, ny) || !xinput::windowSize(chooser, nw, nh))
                return false;
            widest = std::max(widest, nw);
            const bool settled = nx == lastX && ny == lastY && nw == lastW && nh == lastH;
            lastX = nx, lastY = ny, lastW = nw, lastH = nh;
            // The field slides in: it holds the text at once, and shows it once it is wide.
            const auto shownTexts = window_->pictureChooserTexts();
            return settled && std::any_of(shownTexts.begin(), shownTexts.end(), [](const auto& t) {
                       return t.text == "pelmar" && t.width >= 60;
                   });
        });
        EXPECT_TRUE(typedThere) << "the location field does not show what was typed";
        EXPECT_LE(widest, appWidth) << "the chooser grew past the window";
        EXPECT_TRUE(lastX >= appX && lastX + lastW <= appX + appWidth && lastY >= appY &&
                    lastY + lastH <= appY + appHeight)
            << "chooser with its location field " << lastX << "," << lastY << " " << lastW << "x"
            << lastH << ", window " << appX << "," << appY << " " << appWidth << "x" << appHeight;
        if (const char* dir = std::getenv("PELMAR_SCREENSHOT_DIR")) {
            std::vector<std::uint8_t> rgba(after.size() * 4);
            for (std::size_t i = 0; i < after.size(); ++i) {
                rgba[i * 4] = (after[i] >> 16) & 0xff;
                rgba[i * 4 + 1] = (after[i] >> 8) & 0xff;
                rgba[i * 4 + 2] = after[i] & 0xff;
                rgba[i * 4 + 3] = 255;
            }
            graphics::ImageIO::writePNG(
                *graphics::Image::fromRGBA(width, height, rgba.data()),
                std::string(dir) + "/chooser-" + c.language + (small ? "-small" : "") + ".png");
        }
        ASSERT_TRUE(window_->answerPictureChooser(""));
        ASSERT_TRUE(waitFor([&] { return delegate->cancelled == 1; }));
        controller_->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
    if (small) return;
    // Again on a small screen, in a child run.
    std::string output;
    EXPECT_TRUE(runAgainOnAScreen(
        "1366x768x24",
        "DesktopWindowTest.ThePictureChooserFitsOverTheWindowAndSpeaksTheDevicesLanguage", output))
        << output;
}

// While it lives the whole process acts as an unprivileged user (nobody), as a member's
// program does on a desktop, where a folder closed to others cannot be read; its effective ids
// hold for every thread, the toolkit's file workers included (its effective capabilities go
// with euid 0). Root again when it goes, or at restore(). Nothing changes for a process that
// is no root to begin with: there a folder of mode 000 is closed to it already.
class ActingAsNobody {
  public:
    ActingAsNobody() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobody) != 0) return;
        if (::seteuid(kNobody) != 0) {
            if (::setegid(0) != 0) std::abort();
            return;
        }
        acting_ = true;
    }
    ~ActingAsNobody() { restore(); }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

    bool acting() const { return acting_; }
    void restore() {
        if (!acting_) return;
        acting_ = false;
        // The test cannot go on as another user (nor clean up after itself): it ends here.
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }

  private:
    static constexpr uid_t kNobody = 65534;
    bool acting_ = false;
};

// The chooser's own dialogs stand over the app's window as the chooser does. A folder the
// chooser cannot list (one closed to the member, with a long name), named in its location
// field, brings up GTK's error over the chooser, naming the folder and its path. On a small
// screen (1366 x 768, run again in a child, the window 433 pixels wide there) the error comes
// up within the window, centred on it, and never stands wider while it is up; its texts are
// shown whole, the path wrapped. Its OK button closes it; the chooser, showing that folder's
// long name, still stands within the window, and answers with a picture.
TEST_F(DesktopWindowTest, TheChoosersOwnErrorStandsWithinTheWindowOnASmallScreen) {
    const char* screen = std::getenv(windowtest::kScreenVariable);
    if (!screen || !*screen) {
        std::string output;
        EXPECT_TRUE(runAgainOnAScreen(
            "1366x768x24",
            "DesktopWindowTest.TheChoosersOwnErrorStandsWithinTheWindowOnASmallScreen", output))
            << output;
        return;
    }
    namespace fs = std::filesystem;
    Device::setProfile(Value::dictionary({{"screenWidth", 320},
                                          {"screenHeight", 568},
                                          {"preferredLanguages", Value::array({"zh-Hans"})}}));
    // The album holds a picture and a folder closed to all but its owner, root (to all, when
    // the tests run as another user); others may look into the album itself.
    testing_support::TemporaryFolder album;
    const std::string closedName = "thealbumsfolderthatnobodybutitsownermayopenorlistatall";
    const fs::path closed = album / closedName;
    ASSERT_TRUE(fs::create_directory(closed));
    fs::permissions(album.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::permissions(closed, ::geteuid() == 0 ? fs::perms::owner_all : fs::perms::none);
    struct Reopen {
        fs::path folder;
        ~Reopen() {
            std::error_code ec;
            fs::permissions(folder, fs::perms::owner_all, ec);
        }
    } reopen{closed};
    auto picture = graphics::Image::filled(graphics::Color(0, 0.5, 1, 1), 12, 9);
    const std::string picturePath = album / "holiday.png";
    ASSERT_TRUE(graphics::ImageIO::writePNG(*picture, picturePath));
    const auto previousAlbum = PhotoAlbum::folderOverride();
    struct Restore {
        fs::path album;
        ~Restore() { PhotoAlbum::setFolderOverride(album); }
    } restore{previousAlbum};

    showScreen();
    window_->refresh();
    ASSERT_EQ(window_->pixelWidth(), 433);
    const auto drawn = UIViewRenderer::renderScreen(window_->scale());
    ASSERT_TRUE(waitFor([&] {
        int w = 0, h = 0;
        return xinput::windowSize(window_->nativeWindowId(), w, h) &&
               w == window_->pixelWidth() && h == window_->pixelHeight() && shows(drawn);
    }));
    int appX = 0, appY = 0;
    ASSERT_TRUE(xinput::windowOrigin(window_->nativeWindowId(), appX, appY));
    const int appWidth = window_->pixelWidth(), appHeight = window_->pixelHeight();
    auto withinApp = [&](int x, int y, int w, int h) {
        return x >= appX && y >= appY && x + w <= appX + appWidth && y + h <= appY + appHeight;
    };

    // What the dialog showed, looked at from the toolkit's loop while it stands: its window, its
    // place once it stood still with its texts drawn, and the screen then.
    struct Seen {
        unsigned long window = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<DesktopWindow::ShownText> texts;
        std::vector<unsigned> screen;
        int screenWidth = 0, screenHeight = 0;
        bool settled = false, closedByOk = false;
    };
    auto textOf = [](const std::vector<DesktopWindow::ShownText>& texts, auto&& is) {
        auto it = std::find_if(texts.begin(), texts.end(), is);
        return it == texts.end() ? std::optional<DesktopWindow::ShownText>()
                                 : std::optional<DesktopWindow::ShownText>(*it);
    };
    // Distinct pixel values of a text's place on the screen: the background, and ink of two
    // tones at least where the text is drawn.
    auto tonesAt = [](const Seen& seen, const DesktopWindow::ShownText& t) {
        std::vector<unsigned> tones;
        for (int y = std::max(0, t.y); y < t.y + t.height && y < seen.screenHeight; ++y) {
            for (int x = std::max(0, t.x); x < t.x + t.width && x < seen.screenWidth; ++x) {
                const unsigned p = seen.screen[static_cast<std::size_t>(y) * seen.screenWidth + x];
                if (std::find(tones.begin(), tones.end(), p) == tones.end()) tones.push_back(p);
            }
        }
        return tones.size();
    };

    PhotoAlbum::setFolderOverride(album.path());
    const std::string title = "无法读取 " + closedName + " 的内容";
    auto isTitle = [&](const DesktopWindow::ShownText& t) { return t.text == title; };
    auto isDetail = [&](const DesktopWindow::ShownText& t) {
        return t.text.find(closed.string()) != std::string::npos;
    };
    auto isOk = [](const DesktopWindow::ShownText& t) {
        return t.text.find("确定") != std::string::npos;
    };
    Seen seen;
    xinput::TopLevelWatch watch;
    std::optional<ActingAsNobody> nobody;
    int looks = 0, lastX = -1, lastY = -1, lastW = -1, lastH = -1, stillLooks = 0;
    std::vector<int> lastPlaces;
    enum class Step { Awaited, Shown, Closing, Gone } step = Step::Awaited;
    auto look = [&] {
        ++looks;
        const auto dialogs = window_->pictureChooserDialogs();
        switch (step) {
            case Step::Awaited:
                if (dialogs.empty()) return true;
                // The folder has been read (and refused) by now: root again before the app
                // does anything else.
                if (nobody) nobody->restore();
                seen.window = dialogs.front().window;
                step = Step::Shown;
                looks = 0;
                return true;
            case Step::Shown: {
                if (dialogs.empty() || dialogs.front().window != seen.window) {
                    step = Step::Gone;
                    return false;
                }
                int x = 0, y = 0, w = 0, h = 0;
                const bool still = xinput::windowOrigin(seen.window, x, y) &&
                                   xinput::windowSize(seen.window, w, h) && x == lastX &&
                                   y == lastY && w == lastW && h == lastH;
                lastX = x, lastY = y, lastW = w, lastH = h;
                seen.texts = dialogs.front().texts;
                // Still means the window and every text in its place for a few looks running:
                // on a loaded machine the toolkit lays the texts out again a while after the
                // window took its size.
                std::vector<int> places;
                for (const auto& t : seen.texts)
                    places.insert(places.end(), {t.x, t.y, t.width, t.height, t.lines});
                stillLooks = still && places == lastPlaces ? stillLooks + 1 : 0;
                lastPlaces = std::move(places);
                const auto titleText = textOf(seen.texts, isTitle);
                const auto detail = textOf(seen.texts, isDetail);
                const auto ok = textOf(seen.texts, isOk);
                seen.settled =
                    stillLooks >= 5 && titleText && detail && ok &&
                    xinput::captureScreen(seen.screenWidth, seen.screenHeight, seen.screen) &&
                    tonesAt(seen, *titleText) >= 3 && tonesAt(seen, *detail) >= 3;
                // Looked at for ten seconds at most: it is closed all the same.
                if (!seen.settled && looks < 500) return true;
                seen.x = x, seen.y = y, seen.width = w, seen.height = h;
                if (ok) {
                    xinput::clickAt(seen.window, ok->x - x + ok->width / 2,
                                    ok->y - y + ok->height / 2);
                }
                step = Step::Closing;
                looks = 0;
                return true;
            }
            case Step::Closing:
                if (!dialogs.empty() && looks < 250) return true;
                seen.closedByOk = dialogs.empty();
                // Still up after five seconds: it goes with the chooser, cancelled, so that
                // the test ends.
                if (!dialogs.empty()) window_->answerPictureChooser("");
                step = Step::Gone;
                return false;
            case Step::Gone:
                break;
        }
        return false;
    };
    auto delegate = std::make_shared<PickerDelegate>();
    auto picker = UIImagePickerController::create();
    picker->setDelegate(delegate);
    std::optional<windowtest::ToolkitTimer> timer;
    controller_->presentViewController(picker, false);
    RunLoop::main().advance(1);
    ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
    const unsigned long chooser = window_->pictureChooserPlace().window;
    ASSERT_NE(chooser, 0u);
    // The chooser shows the album, its column titles drawn.
    ASSERT_TRUE(waitFor([&] {
        const auto texts = window_->pictureChooserTexts();
        return fs::path(window_->pictureChooserFolder()) == album.path() &&
               std::any_of(texts.begin(), texts.end(),
                           [](const auto& t) { return t.text == "名称"; });
    }));
    nobody.emplace();
    ASSERT_TRUE(nobody->acting() || ::geteuid() != 0) << "cannot act as another user";
    timer.emplace(20, look);
    // The member opens the closed folder by its name in the location field.
    ASSERT_TRUE(xinput::focus(chooser));
    ASSERT_TRUE(xinput::key("l", true));
    ASSERT_TRUE(xinput::typeText(closedName));
    ASSERT_TRUE(xinput::key("Return"));
    const bool ended = waitFor([&] { return !timer->running(); }, 60);
    nobody->restore();
    ASSERT_TRUE(ended) << "no dialog came up over the chooser";
    ASSERT_NE(seen.window, 0u) << "no dialog came up over the chooser";
    EXPECT_EQ(::geteuid(), ::getuid());

    // Within the window, centred on it, from its first showing on.
    EXPECT_TRUE(seen.settled) << "the dialog did not stand still with its texts drawn";
    EXPECT_TRUE(withinApp(seen.x, seen.y, seen.width, seen.height))
        << "dialog " << seen.x << "," << seen.y << " " << seen.width << "x" << seen.height
        << ", window " << appX << "," << appY << " " << appWidth << "x" << appHeight;
    EXPECT_NEAR(seen.x + seen.width / 2.0, appX + appWidth / 2.0, 1.0);
    EXPECT_NEAR(seen.y + seen.height / 2.0, appY + appHeight / 2.0, 1.0);
    const auto places = watch.placesShown(seen.window);
    EXPECT_FALSE(places.empty());
    for (const auto& p : places) {
        EXPECT_TRUE(withinApp(p.x, p.y, p.width, p.height))
            << "the dialog stood at " << p.x << "," << p.y << " " << p.width << "x"
            << p.height;
    }
    // Its texts shown whole in it: the path wrapped onto lines no wider than the dialog.
    const auto titleText = textOf(seen.texts, isTitle);
    const auto detail = textOf(seen.texts, isDetail);
    std::string shownTexts;
    for (const auto& t : seen.texts) shownTexts += "\n  " + t.text;
    EXPECT_TRUE(titleText) << "not shown: " << title << "; shown:" << shownTexts;
    EXPECT_TRUE(detail) << "the folder's path is not shown";
    if (detail) {
        EXPECT_GE(detail->lines, 2) << detail->text;
    }
    for (const auto& t : seen.texts) {
        EXPECT_LE(t.textWidth, t.width) << t.text;
        EXPECT_TRUE(t.x >= seen.x && t.y >= seen.y && t.x + t.width <= seen.x + seen.width &&
                    t.y + t.height <= seen.y + seen.height)
            << t.text << " at " << t.x << "," << t.y << " " << t.width << "x" << t.height;
    }
    if (titleText) {
        EXPECT_GE(tonesAt(seen, *titleText), 3u);
    }
    if (detail) {
        EXPECT_GE(tonesAt(seen, *detail), 3u);
    }
    EXPECT_TRUE(seen.closedByOk) << "its OK button did not close it";

    // The chooser is still up over the window, and answers.
    ASSERT_TRUE(window_->isChoosingPicture());
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(xinput::windowOrigin(chooser, x, y) && xinput::windowSize(chooser, w, h));
    EXPECT_TRUE(withinApp(x, y, w, h)) << "chooser " << x << "," << y << " " << w << "x" << h;
    ASSERT_TRUE(window_->answerPictureChooser(picturePath));
    ASSERT_TRUE(waitFor([&] { return !delegate->picked.empty() || delegate->cancelled > 0; }));
    ASSERT_EQ(delegate->picked.size(), 1u);
    ASSERT_TRUE(delegate->picked[0].originalImage);
    EXPECT_EQ(delegate->picked[0].originalImage->pixelWidth(), 12);
    EXPECT_EQ(delegate->picked[0].originalImage->pixelHeight(), 9);
    controller_->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
}

TEST_F(DesktopWindowTest, ClosingThePictureChooserCancelsThePicker) {
    showScreen();
    auto delegate = std::make_shared<PickerDelegate>();
    auto picker = UIImagePickerController::create();
    picker->setDelegate(delegate);
    controller_->presentViewController(picker, false);
    RunLoop::main().advance(1);
    ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
    ASSERT_TRUE(window_->answerPictureChooser(""));
    ASSERT_TRUE(waitFor([&] { return delegate->cancelled == 1; }));
    EXPECT_TRUE(delegate->picked.empty());
    EXPECT_FALSE(window_->isChoosingPicture());

    // The app's window takes the pointer again at once, in the middle where the chooser stood.
    controller_->dismissViewControllerAnimated(false);
    int pressed = 0;
    auto button = addCountingButton(*controller_->view(), Rect(40, 200, 240, 44), "Login", pressed);
    window_->refresh();
    auto [bx, by] = pixelCentre(*button);
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), 30, 30));
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), bx, by));
    EXPECT_TRUE(waitFor([&] { return pressed == 1; }));
}

// On a machine without a pictures folder the chooser opens on the album's folder, made for it;
// where none can be made, on the home folder: never on an empty list of recent files.
TEST_F(DesktopWindowTest, ThePictureChooserOpensOnTheAlbumMadeWhenMissingOrElseTheHomeFolder) {
    testing_support::TemporaryFolder folder;
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(folder / "a-file", "not a folder"));
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home && std::filesystem::is_directory(home));
    struct Case {
        std::string album, opensAt;
        bool made;
    } cases[] = {
        {folder / "home/Pictures", folder / "home/Pictures", true},
        // A file stands where the album's folder would be made.
        {folder / "a-file/Pictures", home, false},
    };
    const auto previousAlbum = PhotoAlbum::folderOverride();
    struct Restore {
        std::filesystem::path album;
        ~Restore() { PhotoAlbum::setFolderOverride(album); }
    } restore{previousAlbum};
    showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.album);
        PhotoAlbum::setFolderOverride(c.album);
        ASSERT_FALSE(std::filesystem::exists(c.album));
        auto delegate = std::make_shared<PickerDelegate>();
        auto picker = UIImagePickerController::create();
        picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
        picker->setDelegate(delegate);
        controller_->presentViewController(picker, false);
        RunLoop::main().advance(1);
        ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
        EXPECT_EQ(std::filesystem::path(window_->pictureChooserFolder()),
                  std::filesystem::path(c.opensAt));
        EXPECT_EQ(std::filesystem::is_directory(c.album), c.made);
        // The folder's name is shown (the chooser's path bar), not the recent files' place.
        const std::string name = std::filesystem::path(c.opensAt).filename().string();
        EXPECT_TRUE(waitFor([&] {
            auto texts = window_->pictureChooserTexts();
            return std::any_of(texts.begin(), texts.end(),
                               [&](const auto& t) { return t.text == name; });
        })) << name;
        ASSERT_TRUE(window_->answerPictureChooser(""));
        ASSERT_TRUE(waitFor([&] { return delegate->cancelled == 1; }));
        controller_->dismissViewControllerAnimated(false);
        RunLoop::main().advance(1);
    }
}

TEST_F(DesktopWindowTest, CopiedTextIsOnTheDesktopClipboardAndTheEditKeysUseIt) {
    auto view = showScreen();
    auto field = std::make_shared<UITextField>(Rect(20, 100, 280, 36));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    view->addSubview(field);
    window_->refresh();
    xinput::ClipboardPeer other;

    // What the app copies, another program pastes.
    UIPasteboard::generalPasteboard().setString("收到：会员 copy");
    other.askForText();
    ASSERT_TRUE(waitFor([&] { return other.answered(); }));
    EXPECT_EQ(other.answer(), "收到：会员 copy");

    // What another program copies, Ctrl+V in the app's input pastes, as the input's own paste
    // does; the pasteboard reads it too.
    other.copy("外部的文字 pasted");
    ASSERT_TRUE(waitFor([&] {
        return UIPasteboard::generalPasteboard().string() ==
               std::optional<std::string>("外部的文字 pasted");
    }));
    auto [fx, fy] = pixelCentre(*field);
    ASSERT_TRUE(xinput::clickAt(window_->nativeWindowId(), fx, fy));
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    ASSERT_TRUE(xinput::typeText("ab"));
    ASSERT_TRUE(xinput::key("v", true));
    ASSERT_TRUE(waitFor([&] { return field->text() == "ab外部的文字 pasted"; })) << field->text();
    EXPECT_TRUE(field->paste());
    EXPECT_EQ(field->text(), "ab外部的文字 pasted外部的文字 pasted");
    // What the field shows reaches the window.
    auto expected = UIViewRenderer::renderScreen(window_->scale());
    EXPECT_TRUE(waitFor([&] { return shows(expected); }));

    // Ctrl+A and Ctrl+C: the whole text reaches the other program; Ctrl+A and Backspace clear
    // the field at once.
    ASSERT_TRUE(xinput::key("a", true));
    ASSERT_TRUE(xinput::key("c", true));
    ASSERT_TRUE(waitFor([&] {
        return UIPasteboard::generalPasteboard().string() ==
               std::optional<std::string>("ab外部的文字 pasted外部的文字 pasted");
    }));
    other.askForText();
    ASSERT_TRUE(waitFor([&] { return other.answered(); }));
    EXPECT_EQ(other.answer(), "ab外部的文字 pasted外部的文字 pasted");
    EXPECT_EQ(field->text(), "ab外部的文字 pasted外部的文字 pasted");
    ASSERT_TRUE(xinput::key("a", true));
    ASSERT_TRUE(xinput::key("BackSpace"));
    EXPECT_TRUE(waitFor([&] { return field->text().empty(); })) << field->text();
}

// Another program's window laid over the window and taken away: where it lay, the display
// shows the window's picture at once, before the window has painted there again (the loop
// does not turn in between), never black; also once the picture has changed. Then the window
// paints the same picture there.
TEST_F(DesktopWindowTest, WhereAnotherWindowOverItGoesTheDisplayShowsItsPictureNeverBlack) {
    auto view = showScreen();
    view->setBackgroundColor(UIColor(0.95, 0.6, 0.2, 1));
    auto label = UILabel::create(Rect(20, 180, 280, 60));
    label->setText("会员 Pelmar");
    label->setFont(UIFont::boldSystemFont(30));
    view->addSubview(label);
    const UIColor backgrounds[] = {UIColor(0.95, 0.6, 0.2, 1), UIColor(0.3, 0.7, 0.45, 1)};
    for (const UIColor& background : backgrounds) {
        SCOPED_TRACE(background.red());
        view->setBackgroundColor(background);
        window_->refresh();
        const auto drawn = UIViewRenderer::renderScreen(window_->scale());
        ASSERT_TRUE(drawn);
        ASSERT_TRUE(waitFor([&] { return shows(drawn); }));
        int appX = 0, appY = 0;
        ASSERT_TRUE(xinput::windowOrigin(window_->nativeWindowId(), appX, appY));
        const int x = drawn->pixelWidth() / 4, y = drawn->pixelHeight() / 4;
        const int w = drawn->pixelWidth() / 2, h = drawn->pixelHeight() / 2;
        std::vector<unsigned> seen;
        {
            xinput::OtherWindow other(appX + x, appY + y, w, h, 0xff00ff);
            ASSERT_TRUE(other.shown());
            int screenW = 0, screenH = 0;
            ASSERT_TRUE(xinput::captureScreen(screenW, screenH, seen));
            EXPECT_EQ(seen[static_cast<std::size_t>(appY + y + h / 2) * screenW + appX + x + w / 2],
                      0xffff00ffu)
                << "the other window is not over the window";
            other.takeAway();
            ASSERT_TRUE(xinput::captureArea(window_->nativeWindowId(), x, y, w, h, seen));
        }
        long black = 0, differing = 0;
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                const unsigned p = seen[static_cast<std::size_t>(row) * w + column];
                const auto q = drawn->pixel(x + column, y + row);
                const unsigned expected =
                    0xff000000u | unsigned(q.r) << 16 | unsigned(q.g) << 8 | unsigned(q.b);
                black += (p & 0xffffffu) == 0 && p != expected;
                differing += p != expected;
            }
        }
        EXPECT_EQ(black, 0) << "black where the other window lay (the picture is not)";
        EXPECT_EQ(differing, 0) << "not the window's picture where the other window lay";
        EXPECT_TRUE(waitFor([&] { return shows(drawn); }));
    }
}

// While the picture chooser stands, another program's window laid over the app's window and the
// chooser's top and taken away leaves none of its pixels there: the display shows the window's
// picture (the picker's page over the dimmed screen) above the chooser and the chooser as it
// was, at once (the loop does not turn in between, so nothing has painted) and after.
TEST_F(DesktopWindowTest, WhileThePictureChooserStandsAWindowTakenAwayLeavesNothingOnTheWindow) {
    // The chooser opens at an album of the test's own, which nothing else changes meanwhile.
    testing_support::TemporaryFolder album;
    ASSERT_TRUE(graphics::ImageIO::writePNG(
        *graphics::Image::filled(graphics::Color(0, 0.5, 1, 1), 12, 9), album / "holiday.png"));
    struct Restore {
        std::filesystem::path album;
        ~Restore() { PhotoAlbum::setFolderOverride(album); }
    } restore{PhotoAlbum::folderOverride()};
    PhotoAlbum::setFolderOverride(album.path());
    auto view = showScreen();
    view->setBackgroundColor(UIColor(0.3, 0.7, 0.45, 1));
    window_->refresh();
    auto delegate = std::make_shared<PickerDelegate>();
    auto picker = UIImagePickerController::create();
    picker->setDelegate(delegate);
    controller_->presentViewController(picker, false);
    RunLoop::main().advance(1);
    ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
    const unsigned long app = window_->nativeWindowId();
    int appX = 0, appY = 0;
    ASSERT_TRUE(xinput::windowOrigin(app, appX, appY));
    DesktopWindow::ChooserPlace place;
    ASSERT_TRUE(waitFor([&] {
        place = window_->pictureChooserPlace();
        return place.window != 0 && xinput::newestTopLevel(app) == place.window;
    }));
    window_->refresh();
    const auto drawn = UIViewRenderer::renderScreen(window_->scale());
    ASSERT_TRUE(drawn);
    // The window's strip above the chooser, across the window; and the chooser's top rows.
    const int w = drawn->pixelWidth(), above = place.y - appY;
    ASSERT_GT(above, 40) << "no room above the chooser";
    const int chooserLeft = std::max(place.x, appX);
    const int chooserWidth = std::min(place.x + place.width, appX + w) - chooserLeft;
    const int chooserRows = std::min(80, place.height);
    ASSERT_GT(chooserWidth, 40);
    // What the display shows in both: the window's strip against its picture, the chooser's
    // against `chooserBefore` (pixels that differ, and those in the other window's colour).
    struct Seen {
        long differing = 0, magenta = 0, chooserDiffering = 0, chooserMagenta = 0;
        std::vector<unsigned> chooser;
    };
    std::vector<unsigned> chooserBefore;
    auto look = [&](Seen& seen) {
        std::vector<unsigned> screen;
        int screenWidth = 0, screenHeight = 0;
        if (!xinput::captureScreen(screenWidth, screenHeight, screen)) return false;
        auto at = [&](int x, int y) {
            return screen[static_cast<std::size_t>(y) * screenWidth + x] & 0xffffffu;
        };
        seen = Seen{};
        for (int row = 0; row < above; ++row)
            for (int column = 0; column < w; ++column) {
                const unsigned p = at(appX + column, appY + row);
                const auto q = drawn->pixel(column, row);
                seen.differing += p != (unsigned(q.r) << 16 | unsigned(q.g) << 8 | unsigned(q.b));
                seen.magenta += p == 0xff00ffu;
            }
        for (int row = 0; row < chooserRows; ++row)
            for (int column = 0; column < chooserWidth; ++column) {
                const unsigned p = at(chooserLeft + column, place.y + row);
                const std::size_t i = seen.chooser.size();
                seen.chooser.push_back(p);
                seen.chooserDiffering += i < chooserBefore.size() && p != chooserBefore[i];
                seen.chooserMagenta += p == 0xff00ffu;
            }
        return true;
    };
    // The picker's page shows above the chooser, and the chooser has painted and stands still
    // (the same in two looks a moment apart).
    Seen seen;
    ASSERT_TRUE(waitFor([&] { return look(seen) && seen.differing == 0; }))
        << "the picker's page is not shown above the chooser";
    ASSERT_TRUE(waitFor([&] {
        Seen first, second;
        if (!look(first)) return false;
        RunLoop::main().runUntil([] { return false; }, 0.3);
        if (!look(second) || first.chooser != second.chooser) return false;
        chooserBefore = second.chooser;
        return true;
    })) << "the chooser does not stand still";
    {
        xinput::OtherWindow other(appX, appY, w, above + chooserRows, 0xff00ff);
        ASSERT_TRUE(other.shown());
        ASSERT_TRUE(look(seen));
        ASSERT_GT(seen.magenta, long(w) * above / 2) << "the other window is not over the window";
        ASSERT_GT(seen.chooserMagenta, long(chooserWidth) * chooserRows / 2)
            << "the other window is not over the chooser";
        other.takeAway();
        ASSERT_TRUE(look(seen));
    }
    EXPECT_EQ(seen.magenta, 0) << "the other window's pixels on the window at once after it went";
    EXPECT_EQ(seen.differing, 0) << "not the window's picture at once after the other window went";
    EXPECT_EQ(seen.chooserMagenta, 0)
        << "the other window's pixels on the chooser at once after it went";
    EXPECT_EQ(seen.chooserDiffering, 0)
        << "not what the chooser showed at once after the other window went";
    // And after the loop has turned a while.
    const bool repainted = waitFor(
        [&] {
            return look(seen) && seen.differing == 0 && seen.magenta == 0 &&
                   seen.chooserMagenta == 0 && seen.chooserDiffering == 0;
        },
        5);
    EXPECT_TRUE(repainted) << seen.differing << " pixels not the window's picture, "
                           << seen.magenta << " of the other window's; on the chooser "
                           << seen.chooserDiffering << " changed, " << seen.chooserMagenta
                           << " of the other window's";
    EXPECT_TRUE(window_->isChoosingPicture());
    ASSERT_TRUE(window_->answerPictureChooser(""));
    ASSERT_TRUE(waitFor([&] { return delegate->cancelled == 1; }));
    controller_->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);
}

// The window on desktop screens smaller than the phone's 2x screen. Each screen needs an X
// server of its size, and the window is one per process: the test runs this program again for
// each, with the screen's size in the environment, and the run there checks the window.
TEST(DesktopWindowOnASmallScreen, ShowsTheWholePhoneScreenScaledWithTapsOnTheirPoints) {
    const char* screen = std::getenv(windowtest::kScreenVariable);
    if (screen && *screen) {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        Clock::setManual(1'000'000.0);
        UIApplication::resetForTesting();
        // The program's own device profile: 320 x 568 points at 2x, 640 x 1136 pixels.
        Device::setProfile(Value::dictionary({{"screenWidth", 320}, {"screenHeight", 568}}));
        struct Restore {
            ~Restore() {
                UIApplication::resetForTesting();
                Device::setProfile(Value());
                Clock::setReal();
            }
        } restore;
        std::string error;
        DesktopWindow* window = DesktopWindow::open(&error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_TRUE(waitFor([&] { return window->isShowing(); }));

        int screenWidth = 0, screenHeight = 0;
        ASSERT_TRUE(xinput::screenSize(screenWidth, screenHeight));
        const double expectedScale =
            std::min(2.0, std::min(screenWidth / 320.0, screenHeight / 568.0));
        EXPECT_NEAR(window->scale(), expectedScale, 0.002);
        EXPECT_LE(window->pixelWidth(), screenWidth);
        EXPECT_LE(window->pixelHeight(), screenHeight);
        EXPECT_EQ(window->pixelHeight(), int(std::ceil(568 * window->scale() - 1e-9)));
        unsigned long id = window->nativeWindowId();
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(xinput::windowOrigin(id, x, y));
        ASSERT_TRUE(xinput::windowSize(id, width, height));
        EXPECT_EQ(width, window->pixelWidth());
        EXPECT_EQ(height, window->pixelHeight());
        EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight)
            << x << "," << y << " " << width << "x" << height;

        // A screen with a tab bar at the very bottom, as the home screen has.
        auto screenWindow = UIWindow::create(UIScreen::mainScreen().bounds());
        auto controller = UIViewController::create();
        controller->view()->setBackgroundColor(UIColor::whiteColor());
        screenWindow->setRootViewController(controller);
        screenWindow->makeKeyAndVisible();
        auto view = controller->view();
        auto title = UILabel::create(Rect(20, 40, 280, 30));
        title->setText("佩尔玛会员群 Members");
        view->addSubview(title);
        auto owner = std::make_shared<int>(0);
        std::vector<std::string> pressed;
        auto addButton = [&](Rect frame, const std::string& name) {
            auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
            button->setFrame(view->convertRectFromView(frame, nullptr));
            button->setTitle(name, UIControlStateNormal);
            button->addTarget(
                owner, [&pressed, name](UIControl&) { pressed.push_back(name); },
                UIControlEventTouchUpInside);
            view->addSubview(button);
            return button;
        };
        // Screen points: three tabs across the bottom 49 points, and a marker up top.
        auto chat = addButton(Rect(0, 519, 100, 49), "chat");
        auto office = addButton(Rect(110, 519, 100, 49), "office");
        auto me = addButton(Rect(220, 519, 100, 49), "me");
        auto marker = addButton(Rect(20, 100, 280, 44), "marker");
        window->refresh();
        const double s = window->scale();
        auto click = [&](double px, double py) {
            return xinput::clickAt(id, int(px * s), int(py * s));
        };
        // The bottom row of points, the middle tab, a point between two tabs, the first tab.
        ASSERT_TRUE(click(300, 567.4));
        ASSERT_TRUE(click(160, 540));
        ASSERT_TRUE(click(105, 540));
        ASSERT_TRUE(click(30, 530));
        ASSERT_TRUE(click(160, 122));
        ASSERT_TRUE(waitFor([&] { return !pressed.empty() && pressed.back() == "marker"; }));
        EXPECT_EQ(pressed, (std::vector<std::string>{"me", "office", "chat", "marker"}));

        // Drawn at the window's scale: text and lines rendered for it, pixel for pixel what
        // the renderer draws at that scale.
        auto expected = UIViewRenderer::renderScreen(s);
        ASSERT_TRUE(expected);
        EXPECT_EQ(expected->pixelWidth(), window->pixelWidth());
        EXPECT_EQ(expected->pixelHeight(), window->pixelHeight());
        auto shows = [&] {
            auto shown = window->capture();
            return shown && differingPixels(*shown, *expected) == 0;
        };
        EXPECT_TRUE(waitFor(shows))
            << "differing pixels: " << differingPixels(*window->capture(), *expected);
        if (const char* folder = std::getenv("PELMAR_SCREENSHOT_DIR")) {
            if (auto shot = window->capture())
                graphics::ImageIO::writePNG(*shot,
                                            std::string(folder) + "/window-" + screen + ".png");
        }
        delete window;
        return;
    }

    // The parent run: one child per screen.
    for (const char* size : {"1366x768x24", "1920x1080x24"}) {
        SCOPED_TRACE(size);
        std::string output;
        EXPECT_TRUE(runAgainOnAScreen(
            size, "DesktopWindowOnASmallScreen.ShowsTheWholePhoneScreenScaledWithTapsOnTheirPoints",
            output))
            << output;
    }
}

// A page's load is told finished once the page is on the screen: at that moment the window
// shows it, so a screen that takes its loading indicator down then never leaves a blank view in
// its place; until then the screen's own drawing (its indicator) shows there. Pages fitted to
// the view and pages shown at their own size alike. Told by the page's drawing: the wait after
// which a page that is never drawn is told all the same runs on the run loop's clock, which
// stands still here unless the test moves it; a page whose view is hidden is told once it has
// passed.
TEST_F(DesktopWindowTest, ALoadIsToldFinishedOnceItsPageIsDrawn) {
    testing::HttpStandInServer server;
    ASSERT_TRUE(server.isRunning());
    const std::string green =
        "<html><body style='background:#00ff00;margin:0'><p>page</p></body></html>";
    server.route("GET", "/desktop.html",
                 testing::HttpStandInServer::Reply::text(green, 200, "text/html; charset=utf-8"));
    server.route("GET", "/mobile.html",
                 testing::HttpStandInServer::Reply::text(
                     "<html><head><meta name='viewport' content='width=device-width'></head>" +
                         green.substr(6),
                     200, "text/html; charset=utf-8"));

    class Watcher : public UIWebViewDelegate {
      public:
        void webViewDidStartLoad(UIWebView&) override {
            if (look) atStart = look();
        }
        void webViewDidFinishLoad(UIWebView&) override {
            ++finished;
            if (look) atFinish = look();
        }
        std::function<graphics::Rgba8()> look;
        graphics::Rgba8 atStart{}, atFinish{};
        int finished = 0;
    };
    auto view = showScreen();
    const double s = window_->scale();
    struct Case {
        const char* path;
        bool fit;
    };
    for (const Case c : {Case{"/desktop.html", true}, Case{"/mobile.html", true},
                         Case{"/desktop.html", false}}) {
        SCOPED_TRACE(std::string(c.path) + (c.fit ? " fitted" : ""));
        auto web = UIWebView::create(Rect(0, 44, 320, 436));
        web->setScalesPageToFit(c.fit);
        auto watcher = std::make_shared<Watcher>();
        watcher->look = [&] {
            auto shot = window_->capture();
            return shot ? shot->pixel(int(160 * s), int(300 * s)) : graphics::Rgba8{};
        };
        web->setDelegate(watcher);
        view->addSubview(web);
        web->loadRequest(URLRequest(server.url(c.path)));
        ASSERT_TRUE(waitFor([&] { return watcher->finished == 1; }));
        const graphics::Rgba8 p = watcher->atFinish;
        EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0)
            << int(p.r) << "," << int(p.g) << "," << int(p.b);
        const graphics::Rgba8 q = watcher->atStart;
        EXPECT_FALSE(q.r == 0 && q.g == 255 && q.b == 0);
        web->removeFromSuperview();
        // Gone from the window before the next page comes.
        ASSERT_TRUE(waitFor([&] {
            const graphics::Rgba8 shown = watcher->look();
            return !(shown.r == 0 && shown.g == 255 && shown.b == 0);
        }));
    }

    auto hidden = UIWebView::create(Rect(0, 44, 320, 436));
    hidden->setHidden(true);
    auto watcher = std::make_shared<Watcher>();
    hidden->setDelegate(watcher);
    view->addSubview(hidden);
    hidden->loadRequest(URLRequest(server.url("/mobile.html")));
    double waited = 0;
    ASSERT_TRUE(waitFor([&] {
        if (watcher->finished == 1) return true;
        RunLoop::main().advance(0.25);
        waited += 0.25;
        return false;
    }));
    EXPECT_GE(waited, 3.0);
    hidden->removeFromSuperview();
}

// While the chooser stands, the window shows the screen behind it as that screen is now: a
// title that changed there shows as the new title alone, never over the one it replaced (a
// screen out of the window still drops what it showed before), on the faces from 7 and below 7
// (where the screen starts under the status bar, the top of its bar in the picture's first
// rows).
TEST_F(DesktopWindowTest, BehindThePictureChooserATitleThatChangedShowsAlone) {
    struct Case {
        const char* name;
        // Seconds after the picker is presented (during the album page's slide, or once it
        // stands); past the first second, once the chooser stands.
        double at;
        bool changedBeforeTheChooser = false;
    } cases[] = {{"changed while the chooser stands", 99},
                 {"changed just before the picker is presented", -1, true},
                 {"changed 0.05 s into the slide", 0.05},
                 {"changed 0.15 s into the slide", 0.15},
                 {"changed 0.3 s into the slide", 0.3},
                 {"changed 0.45 s in", 0.45},
                 {"changed 0.7 s in", 0.7}};
    // On each face: from 7 the screen reaches up under the status bar; below 7 it starts below
    // the status bar, its bar in the top rows of the picture taken of it.
    std::vector<std::pair<const char*, const Case*>> runs;
    for (const char* version : {"7.0", "6.1"})
        for (const Case& c : cases) runs.emplace_back(version, &c);
    for (const auto& [version, run] : runs) {
        const Case& c = *run;
        SCOPED_TRACE(std::string(c.name) + " on " + version);
        screenWindow_.reset();
        controller_.reset();
        UIApplication::resetForTesting();
        Device::setProfile(Value::dictionary(
            {{"screenWidth", 320}, {"screenHeight", 480}, {"systemVersion", version}}));
        screenWindow_ = UIWindow::create(UIScreen::mainScreen().bounds());
        auto list = UIViewController::create();
        list->setTitle("Groups");
        list->view()->setBackgroundColor(UIColor::whiteColor());
        auto navigation = UINavigationController::create(list);
        controller_ = navigation;
        screenWindow_->setRootViewController(navigation);
        screenWindow_->makeKeyAndVisible();
        window_->refresh();
        // The chat comes in with its wide title; the bar's change of items ends.
        auto chat = UIViewController::create();
        chat->setTitle("正在连接...");
        chat->view()->setBackgroundColor(UIColor::whiteColor());
        navigation->pushViewController(chat, true);
        RunLoop::main().advance(0);
        RunLoop::main().advance(2);
        window_->refresh();
        auto bar = navigation->navigationBar();
        const Rect barRect = bar->convertRectToView(bar->bounds(), screenWindow_.get());

        if (c.changedBeforeTheChooser) chat->setTitle("群");
        auto delegate = std::make_shared<PickerDelegate>();
        auto picker = UIImagePickerController::create();
        picker->setDelegate(delegate);
        chat->presentViewController(picker, true);
        bool changed = c.changedBeforeTheChooser;
        for (double t = 0; t < 1; t += 0.05) {
            if (!changed && t >= c.at) {
                chat->setTitle("群");
                changed = true;
            }
            RunLoop::main().advance(0.05);
            waitFor([] { return false; }, 0.01);
        }
        ASSERT_TRUE(waitFor([&] { return window_->isChoosingPicture(); }));
        if (!changed) chat->setTitle("群");
        // The picture behind follows within its refresh.
        RunLoop::main().advance(2 * UIImagePickerController::kBehindRefresh + 0.1);
        window_->refresh();
        auto shown = UIViewRenderer::renderScreen(window_->scale());
        ASSERT_TRUE(shown);

        // The bar's band (its back button on the left aside): the ink of the title "群" stands
        // within a square of the bar's height around the middle; beside it on the right, and on
        // the left beyond the back button's reach, the bar is bare.
        const double s = window_->scale();
        const int top = static_cast<int>(std::ceil((barRect.minY() + 4) * s));
        const int bottom = static_cast<int>(std::floor((barRect.maxY() - 4) * s));
        const double mid = barRect.midX();
        const int inkFrom = static_cast<int>((mid - 22) * s), inkTo = static_cast<int>((mid + 22) * s);
        const auto ground = shown->pixel(static_cast<int>((barRect.maxX() - 6) * s), top);
        auto isInk = [&](int x, int y) {
            const auto p = shown->pixel(x, y);
            return std::abs(int(p.r) - int(ground.r)) + std::abs(int(p.g) - int(ground.g)) +
                       std::abs(int(p.b) - int(ground.b)) >
                   24;
        };
        int inkInside = 0, inkBeside = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = inkFrom; x <= inkTo; ++x) inkInside += isInk(x, y);
            for (int x = inkTo + 1; x < static_cast<int>((barRect.maxX() - 4) * s); ++x)
                inkBeside += isInk(x, y);
            for (int x = static_cast<int>((barRect.minX() + 110) * s); x < inkFrom; ++x)
                inkBeside += isInk(x, y);
        }
        EXPECT_GT(inkInside, 0) << "the new title";
        EXPECT_EQ(inkBeside, 0) << "pixels of the old title beside the new one";

        ASSERT_TRUE(window_->answerPictureChooser(""));
        ASSERT_TRUE(waitFor([&] { return delegate->cancelled == 1; }));
        chat->dismissViewControllerAnimated(false);
        window_->refresh();
    }
}

}  // namespace
