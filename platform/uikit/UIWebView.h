#pragma once
// UIWebView: a view that shows a web page. There is no web engine behind it: this is a
// stand-in of one that keeps what screens ask of a page and lets tests play the engine's part.
//
// What it does:
//   - loadRequest / loadHTMLString ask the delegate whether the load may start (navigation
//     type Other); when it may, the load is recorded, becomes the current request, and the
//     delegate hears did-start at once. Nothing is fetched and no HTML is parsed.
//   - The load then stays under way until the engine's part is played: finishLoad() reports
//     did-finish, failLoad() reports did-fail. stopLoading() ends it with neither.
//   - A link the page follows is played with followLink(): the delegate is asked with its
//     navigation type, and only an allowed link is loaded. That is how page commands (links
//     a page uses to call the app) reach a screen.
//   - stringByEvaluatingJavaScriptFromString does NOT run the script: it records the script
//     text and answers "" (or what a test's script responder answers).
//
// The delegate is not owned. The scroll view of the page is a subview made with the view.
//
// Where a real web engine is installed (the desktop window's, see setEngineFactory), each web
// view gets one when it is built: loads the delegate allowed go to the engine, the engine asks
// engineShouldNavigate for every navigation the page starts itself and reports its outcome
// with finishLoad / failLoad, and script evaluation runs in the page. The delegate sees the
// same calls either way, so screens do not know which one they have.
//
// A text field of the page that takes the focus makes the web view the first responder, as a
// native text input does: the keyboard comes up for it, its keys type into that field (through
// the engine), and the field losing the focus takes the view's first responder, and the
// keyboard, away. The focus going elsewhere (another input, the view leaving its window) takes
// it from the page's field too.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/uikit/UITextInputTraits.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIScrollView;
class UIWebView;

enum class UIWebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

class UIWebViewDelegate {
  public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(UIWebView&, const URLRequest& /*request*/,
                                                   UIWebViewNavigationType /*type*/) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoadWithError(UIWebView&, const URLError& /*error*/) {}
};

// The web engine behind one web view. Made by the installed factory, owned by its view, which
// outlives it; everything runs on the main thread.
class UIWebViewEngine {
  public:
    virtual ~UIWebViewEngine() = default;
    // Starts a load the delegate has already allowed (no second question for it).
    virtual void load(const URLRequest& request, const std::optional<std::string>& html,
                      const std::optional<std::string>& baseURL) = 0;
    virtual void stop() = 0;
    // Runs the script in the page and answers its result as text ("" for none).
    virtual std::string evaluate(const std::string& script) = 0;
    // The keyboard's keys, for the page's field that has the focus: text typed, the delete
    // key, the return key (a line in a text area, the form's submit in a field).
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}
    virtual void pressReturnKey() {}
    // The page's field is to lose the focus (the view is no longer the first responder).
    virtual void endEditing() {}
};

class UIWebView : public UIView {
  public:
    // A load as the stand-in recorded it: the request, and for an HTML string its text and
    // base URL (the request's URL is then the base URL, or "about:blank" without one).
    struct Load {
        URLRequest request;
        std::optional<std::string> html;
        std::optional<std::string> baseURL;
        UIWebViewNavigationType navigationType = UIWebViewNavigationType::Other;
    };
    using ScriptResponder = std::function<std::string(const std::string& script)>;

    UIWebView();
    explicit UIWebView(const Rect& frame);
    ~UIWebView() override;
    static std::shared_ptr<UIWebView> create(const Rect& frame = {});

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIWebViewDelegate> d) { delegate_ = std::move(d); }

    void loadRequest(const URLRequest& request);
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);
    void reload();
    void stopLoading();

    // The request of the page shown or being loaded; nullopt before the first load.
    const std::optional<URLRequest>& request() const { return request_; }
    bool isLoading() const { return loading_; }
    // Every load that started, oldest first.
    const std::vector<Load>& loads() const { return loads_; }

    // Records the script and answers what the script responder says ("" without one).
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }
    // Whether the page's own scripts may run (pages from outside sources are shown without).
    // Recorded for the engine; the stand-in runs no script either way.
    bool javaScriptEnabled() const { return javaScriptEnabled_; }
    void setJavaScriptEnabled(bool enabled) { javaScriptEnabled_ = enabled; }
    bool allowsInlineMediaPlayback() const { return inlineMedia_; }
    void setAllowsInlineMediaPlayback(bool a) { inlineMedia_ = a; }
    bool mediaPlaybackRequiresUserAction() const { return mediaNeedsAction_; }
    void setMediaPlaybackRequiresUserAction(bool r) { mediaNeedsAction_ = r; }

    std::shared_ptr<UIScrollView> scrollView();

    // ---- The engine's part, played by tests ----
    // The load under way finished (did-finish) or failed (did-fail); no-ops when none is.
    void finishLoad();
    void failLoad(const URLError& error);
    // The page follows a link; false when the delegate refused it.
    bool followLink(const URLRequest& request,
                    UIWebViewNavigationType type = UIWebViewNavigationType::LinkClicked);
    void setScriptResponder(ScriptResponder responder) { scriptResponder_ = std::move(responder); }

    // ---- A real engine ----
    using EngineFactory = std::function<std::unique_ptr<UIWebViewEngine>(UIWebView&)>;
    // Installs the factory for web views built from now on (an empty one: the stand-in again).
    static void setEngineFactory(EngineFactory factory);
    UIWebViewEngine* engine() const { return engine_.get(); }
    // The shared cookie store of the installed engine: the engine's clearer is installed with
    // it (an empty one: none). clearCookies() deletes every cookie; the stand-in keeps none.
    using CookieClearer = std::function<void()>;
    static void setCookieClearer(CookieClearer clearer);
    static void clearCookies();
    // The responses the installed engine keeps for later loads (the app's one response cache:
    // the HTTP connectors keep none): its clearer is installed with it (an empty one: none).
    // removeAllCachedResponses() drops them all, so later loads ask the server again.
    using ResponseCacheClearer = std::function<void()>;
    static void setResponseCacheClearer(ResponseCacheClearer clearer);
    static void removeAllCachedResponses();
    // The engine's page starts a navigation: the delegate decides, and an allowed one becomes
    // the load under way (did-start) without being handed back to the engine.
    bool engineShouldNavigate(const URLRequest& request, UIWebViewNavigationType type);

    void didMoveToSuperview() override { build(); }
    void didMoveToWindow() override;

    // ---- A field of the page being edited ----
    // Whether a text field of the page has the focus (the view is then the first responder).
    bool isEditingPage() const { return editingPage_; }
    bool canBecomeFirstResponder() const override { return editingPage_; }
    bool resignFirstResponder() override;
    // The keyboard's keys, into the page's field; nothing while none is edited.
    void insertText(const std::string& text);
    void deleteBackward();
    void pressReturnKey();
    // The engine's part: a text field of the page took the focus (with the return key the
    // keyboard shows for it), or the page's fields lost it.
    void pageEditingBegan(UIReturnKeyType returnKey = UIReturnKeyType::Default);
    void pageEditingEnded();
    // The return key of the page's field being edited.
    UIReturnKeyType returnKeyType() const { return returnKey_; }

  protected:
    // Puts the scroll view in; create() does it, and so does the first use of scrollView() or
    // a move into a superview for a view made with make_shared.
    void build();

  private:
    bool start(Load load, bool toEngine = true);
    void didBecomeFirstResponder() override;

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    bool built_ = false;
    std::optional<URLRequest> request_;
    std::optional<Load> current_;
    bool loading_ = false;
    std::vector<Load> loads_;
    std::vector<std::string> scripts_;
    ScriptResponder scriptResponder_;
    std::unique_ptr<UIWebViewEngine> engine_;
    bool scalesPageToFit_ = false;
    bool javaScriptEnabled_ = true;
    bool inlineMedia_ = false;
    bool mediaNeedsAction_ = true;
    bool editingPage_ = false;
    UIReturnKeyType returnKey_ = UIReturnKeyType::Default;
    // The page itself ended the editing: its field needs no telling.
    bool pageEnded_ = false;
};

}  // namespace platform::ui
