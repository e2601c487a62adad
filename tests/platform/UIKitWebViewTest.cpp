// The application's entry into the run loop, and the web view stand-in.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"

using namespace platform;
using namespace platform::ui;

namespace {

class UIKitEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        UIApplication::resetForTesting();
    }
    void TearDown() override {
        UIApplication::resetForTesting();
        RunLoop::main().reset();
    }
};

class ScriptedDelegate : public UIApplicationDelegate {
  public:
    std::vector<std::string> calls;
    std::function<void()> onLaunch;
    std::function<void()> onActive;
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value&) override {
        calls.push_back("launch");
        if (onLaunch) onLaunch();
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override {
        calls.push_back("active");
        if (onActive) onActive();
    }
    void applicationWillTerminate(UIApplication&) override { calls.push_back("terminate"); }
};

bool signalBlocked(int sig) {
    sigset_t current;
    pthread_sigmask(SIG_BLOCK, nullptr, &current);
    return sigismember(&current, sig) == 1;
}

int runMain(const std::shared_ptr<UIApplicationDelegate>& delegate) {
    char arg0[] = "app";
    char* argv[] = {arg0, nullptr};
    return UIApplicationMain(1, argv, delegate);
}

TEST_F(UIKitEntryTest, MainRunsTheLoopUntilTerminatedAndTerminatesOnce) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    std::vector<std::string> notes;
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(
        &observer, UIApplicationWillTerminateNotification, nullptr,
        [&](const Notification&) { notes.push_back("will terminate"); });
    int ticks = 0;
    // Work keeps arriving on the loop until the third piece ends the application; a second
    // terminate is not heard of.
    std::function<void()> tick = [&] {
        if (++ticks == 3) {
            UIApplication::sharedApplication().terminate();
            UIApplication::sharedApplication().terminate();
        } else {
            RunLoop::main().post(tick);
        }
    };
    delegate->onActive = [&] { RunLoop::main().post(tick); };
    EXPECT_EQ(runMain(delegate), 0);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch", "active", "terminate"}));
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(UIApplication::sharedApplication().delegate(), delegate);
    // No stop request is left behind: the loop runs normally afterwards.
    bool ran = false;
    RunLoop::main().post([&] {
        ran = true;
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_TRUE(ran);
}

TEST_F(UIKitEntryTest, TerminatedWhileLaunchingTheLoopIsNotEntered) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    delegate->onLaunch = [] { UIApplication::sharedApplication().terminate(); };
    EXPECT_EQ(runMain(delegate), 0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch", "terminate"}));
}

TEST_F(UIKitEntryTest, ASignalTerminatesAndAnEscapingExceptionPutsTheSignalsBack) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    delegate->onActive = [] {
        RunLoop::main().post([] {
            EXPECT_TRUE(signalBlocked(SIGTERM));
            pthread_kill(pthread_self(), SIGTERM);
        });
    };
    EXPECT_EQ(runMain(delegate), 0);
    EXPECT_EQ(delegate->calls.back(), "terminate");
    EXPECT_FALSE(signalBlocked(SIGTERM));

    UIApplication::resetForTesting();
    auto throwing = std::make_shared<ScriptedDelegate>();
    throwing->onActive = [] {
        RunLoop::main().post([] { throw std::runtime_error("callback failed"); });
    };
    EXPECT_THROW(runMain(throwing), std::runtime_error);
    EXPECT_FALSE(signalBlocked(SIGTERM));
    EXPECT_FALSE(signalBlocked(SIGINT));
    EXPECT_EQ(throwing->calls, (std::vector<std::string>{"launch", "active"}));
}

class RecordingWebDelegate : public UIWebViewDelegate {
  public:
    std::vector<std::string> calls;
    std::string refusePrefix = "app://";
    bool webViewShouldStartLoadWithRequest(UIWebView&, const URLRequest& request,
                                           UIWebViewNavigationType type) override {
        calls.push_back("should " + request.url() + " " + std::to_string(int(type)));
        return request.url().rfind(refusePrefix, 0) != 0;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
    void webViewDidFailLoadWithError(UIWebView&, const URLError& error) override {
        calls.push_back("fail " + std::to_string(error.code));
    }
};

TEST_F(UIKitEntryTest, WebViewAsksStartsAndReportsLoadsAsTheEngineWould) {
    auto web = UIWebView::create(Rect(0, 0, 320, 400));
    auto delegate = std::make_shared<RecordingWebDelegate>();
    web->setDelegate(delegate);
    ASSERT_NE(web->scrollView(), nullptr);
    EXPECT_EQ(web->scrollView()->superview(), web);
    EXPECT_EQ(web->scrollView()->frame(), Rect(0, 0, 320, 400));

    web->loadRequest(URLRequest("https://example.org/a"));
    EXPECT_TRUE(web->isLoading());
    web->finishLoad();
    web->finishLoad();  // nothing under way any more
    EXPECT_FALSE(web->isLoading());
    web->loadHTMLString("<p>hi</p>", std::nullopt);
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url(), "about:blank");
    web->failLoad(URLError::make(URLError::kTimedOut));
    // A page command: asked about, refused, never loaded.
    EXPECT_FALSE(web->followLink(URLRequest("app://cmd/?data=%7B%7D")));
    EXPECT_TRUE(web->followLink(URLRequest("https://example.org/b")));
    web->stopLoading();
    web->finishLoad();
    web->reload();
    EXPECT_EQ(
        delegate->calls,
        (std::vector<std::string>{
            "should https://example.org/a 5", "start", "finish", "should about:blank 5", "start",
            "fail -1001", "should app://cmd/?data=%7B%7D 0", "should https://example.org/b 0",
            "start", "should https://example.org/b 3", "start"}));
    ASSERT_EQ(web->loads().size(), 4u);
    EXPECT_EQ(web->loads()[1].html, "<p>hi</p>");
    EXPECT_FALSE(web->loads()[1].baseURL);
    EXPECT_EQ(web->request()->url(), "https://example.org/b");

    // A refused load changes nothing.
    delegate->refusePrefix = "https://";
    web->loadRequest(URLRequest("https://example.org/c"));
    EXPECT_EQ(web->request()->url(), "https://example.org/b");
    EXPECT_EQ(web->loads().size(), 4u);
}

TEST_F(UIKitEntryTest, WebViewRecordsScriptsWithoutRunningThem) {
    auto web = std::make_shared<UIWebView>(Rect(0, 0, 100, 100));
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "");
    web->setScriptResponder([](const std::string& s) { return s == "1+1" ? "2" : ""; });
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("1+1"), "2");
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"document.title", "1+1"}));
    // Made without create(): the scroll view joins on first use.
    EXPECT_EQ(web->scrollView()->superview(), web);
    EXPECT_EQ(web->subviews().size(), 1u);
}

}  // namespace
