#include "platform/window/WebEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/window/WebFonts.h"

namespace platform::window {

using ui::UIWebView;
using ui::UIWebViewNavigationType;

namespace {

// Local pages (the packages the app downloads) are never shown from file: addresses. Each
// package folder is served under its own origin of this scheme by a handler that reads only
// files inside that folder, and such pages get no script of their own. A page of that origin
// cannot reach file: addresses either, as WebKit keeps non-local origins away from them.
constexpr const char* kPackageScheme = "pelmar-package";
constexpr std::uintmax_t kMaxPackageFile = 64u << 20;

std::map<int, std::filesystem::path>& packageRoots() {
    static std::map<int, std::filesystem::path> roots;
    return roots;
}

int packageIdFor(const std::filesystem::path& root) {
    for (const auto& [id, path] : packageRoots()) {
        if (path == root) return id;
    }
    int id = static_cast<int>(packageRoots().size()) + 1;
    packageRoots()[id] = root;
    return id;
}

std::optional<std::filesystem::path> fileOf(const std::string& url) {
    if (url.rfind("file:", 0) != 0) return std::nullopt;
    gchar* name = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    if (!name) return std::nullopt;
    std::filesystem::path p(name);
    g_free(name);
    return p.lexically_normal();
}

// The package address of a local file: its folder becomes the package.
std::string packageURL(const std::filesystem::path& file) {
    int id = packageIdFor(file.parent_path());
    gchar* escaped = g_uri_escape_string(file.filename().c_str(), nullptr, FALSE);
    std::string url = std::string(kPackageScheme) + "://" + std::to_string(id) + "/" + escaped;
    g_free(escaped);
    return url;
}

struct PackageAddress {
    std::filesystem::path root;
    std::string relative;  // decoded, without a leading slash
};

std::optional<PackageAddress> parsePackageURL(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    std::optional<PackageAddress> out;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* path = g_uri_get_path(uri);  // already decoded
    if (scheme && std::string(scheme) == kPackageScheme && host && path) {
        char* end = nullptr;
        long id = std::strtol(host, &end, 10);
        auto it = packageRoots().find(static_cast<int>(id));
        if (end && *end == '\0' && it != packageRoots().end()) {
            std::string rel = path;
            while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
            out = PackageAddress{it->second, rel};
        }
    }
    g_uri_unref(uri);
    return out;
}

// The file: address a package address stands for, as the screens know it.
std::string screenURL(const std::string& url) {
    auto address = parsePackageURL(url);
    if (!address) return url;
    gchar* file = g_filename_to_uri((address->root / address->relative).c_str(), nullptr, nullptr);
    if (!file) return url;
    std::string out = file;
    g_free(file);
    return out;
}

// The file a package address may read: inside its folder after every link is followed.
std::optional<std::filesystem::path> packageFile(const PackageAddress& address) {
    std::error_code ec;
    if (address.relative.find('\0') != std::string::npos) return std::nullopt;
    std::filesystem::path root = std::filesystem::canonical(address.root, ec);
    if (ec) return std::nullopt;
    std::filesystem::path file = std::filesystem::canonical(root / address.relative, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return file;
}

const char* mimeTypeOf(const std::filesystem::path& file) {
    static const std::map<std::string, const char*> types = {
        {".html", "text/html"},     {".htm", "text/html"},         {".css", "text/css"},
        {".js", "text/javascript"}, {".json", "application/json"}, {".txt", "text/plain"},
        {".png", "image/png"},      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},      {".svg", "image/svg+xml"},     {".mp4", "video/mp4"},
        {".mp3", "audio/mpeg"},     {".xml", "text/xml"},          {".webp", "image/webp"},
    };
    std::string ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

void servePackage(WebKitURISchemeRequest* request, gpointer) {
    auto address = parsePackageURL(webkit_uri_scheme_request_get_uri(request));
    std::optional<std::filesystem::path> file;
    if (address) file = packageFile(*address);
    std::error_code ec;
    std::uintmax_t size = file ? std::filesystem::file_size(*file, ec) : 0;
    std::string data;
    if (file && !ec && size <= kMaxPackageFile) {
        std::ifstream in(*file, std::ios::binary);
        data.resize(static_cast<std::size_t>(size));
        if (!in.read(data.data(), static_cast<std::streamsize>(size))) file.reset();
    } else {
        file.reset();
    }
    if (!file) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the package");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(data.size()),
                                     mimeTypeOf(*file));
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

WebKitWebContext* sharedContext() {
    static WebKitWebContext* context = [] {
        // Website data lives only as long as the process, as the app's other caches do
        // between runs.
        WebKitWebContext* c = webkit_web_context_new_ephemeral();
        webkit_web_context_register_uri_scheme(c, kPackageScheme, servePackage, nullptr, nullptr);
        return c;
    }();
    return context;
}

// A web view's settings. Pages are drawn without the engine's compositing: its pictures of a
// page then reach the window before any answer the page's scripts send after drawing them,
// which is how the window knows that a page has been drawn before it shows it; and a page
// beside the window keeps running its frames (the compositor runs none for a widget out of
// sight, nor does it keep its pictures in step with the scripts' answers).
WebKitSettings* pageSettings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

// The engine's first page process, started before any screen needs a page: every page is made
// beside it and shares its process, as the phone's web views all run in the app. Without it the
// first web view would hold the main loop for the engine's start (a good part of a second, as
// the screen that holds it is pushed), and every web view would wait for a process of its own
// to start before its page could load. It shows nothing and is never placed in the window.
WebKitWebView*& seedView() {
    static WebKitWebView* seed = nullptr;
    return seed;
}

// Whether the seed's first page has loaded: its page process has started and answered.
bool& seedLoaded() {
    static bool loaded = false;
    return loaded;
}

// The page processes' font configuration, written on a thread of its own (reading the fonts
// and writing their copies takes seconds on a busy machine, which would keep the main loop from
// a termination signal); never destroyed, so the end of the process waits for no writing.
std::shared_future<std::string>& pageFonts() {
    static auto* fonts = new std::shared_future<std::string>();
    return *fonts;
}

void startPageFonts(std::function<void()> then) {
    if (pageFonts().valid()) return;
    const char* given = std::getenv("FONTCONFIG_FILE");
    auto written = std::make_shared<std::promise<std::string>>();
    pageFonts() = written->get_future().share();
    std::thread([system = std::string(given ? given : ""), then = std::move(then), written] {
        written->set_value(writePageFonts(system));
        if (then) RunLoop::main().post(then);
    }).detach();
}

bool terminating() { return ui::UIApplication::sharedApplication().isTerminated(); }

WebKitWebView* seed() {
    WebKitWebView*& view = seedView();
    if (!view) {
        // The page processes' fonts, before the first one starts (a page wanted before they
        // are written waits for them).
        startPageFonts(nullptr);
        static const bool fontsReady = [] {
            usePageFonts(pageFonts().get());
            return true;
        }();
        (void)fontsReady;
        WebKitSettings* settings = pageSettings();
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(),
                                            "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_ref_sink(view);
        seedLoaded() = false;
        // A load that fails ends too.
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                             if (event == WEBKIT_LOAD_FINISHED) seedLoaded() = true;
                         }),
                         nullptr);
        webkit_web_view_load_uri(view, "about:blank");
    }
    return view;
}

// The app's own scripts in a page run in a world of their own, apart from the page's scripts
// (which may be off): they see the same document, but not each other's names.
constexpr const char* kAppWorld = "pelmar-app";
constexpr const char* kEditingMessage = "pelmarEditing";

// Tells the app whenever a text field of the page (of the top document) takes the focus or the
// page's fields lose it; the window's own losing the focus (the desktop's focus elsewhere)
// leaves the field the page's active element and is no change. A field with the focus is told
// by the return key the keyboard shows for it, as the phone's browser does: "search" for a
// search field, "go" for another field of a form (its return sends the form), "return" for a
// text area, an editable element or a field outside any form; false is no field.
constexpr const char* kEditingScript = R"JS((function () {
  function editable(e) {
    if (!e) return false;
    if (e.isContentEditable) return true;
    if (e.disabled || e.readOnly) return false;
    if (e.tagName === 'TEXTAREA') return true;
    if (e.tagName !== 'INPUT') return false;
    var types = ['text', 'search', 'email', 'url', 'tel', 'password', 'number'];
    return types.indexOf((e.type || 'text').toLowerCase()) >= 0;
  }
  function kind(e) {
    if (!editable(e)) return false;
    if (e.tagName !== 'INPUT') return 'return';
    if ((e.type || 'text').toLowerCase() === 'search') return 'search';
    return e.form ? 'go' : 'return';
  }
  var told = false;
  function tell() {
    var now = kind(document.activeElement);
    if (now === told) return;
    told = now;
    window.webkit.messageHandlers.pelmarEditing.postMessage(now);
  }
  document.addEventListener('focusin', tell, true);
  document.addEventListener('focusout', function () { setTimeout(tell, 0); }, true);
})();)JS";

// The keyboard's keys in the field that has the focus, as typing there does (the page hears
// its input events); the return key adds a line in a text area, elsewhere is Enter pressed,
// which submits the field's form as the browser's implicit submission does (its first submit
// button clicked, or the form sent when the field is its only one).
constexpr const char* kInsertScript = "document.execCommand('insertText', false, text);";
constexpr const char* kDeleteScript = "document.execCommand('delete', false, null);";
constexpr const char* kReturnScript = R"JS(var e = document.activeElement;
if (!e) return;
var init = {key: 'Enter', code: 'Enter', keyCode: 13, which: 13, bubbles: true,
            cancelable: true};
if (!e.dispatchEvent(new KeyboardEvent('keydown', init))) return;
e.dispatchEvent(new KeyboardEvent('keypress', init));
if (e.tagName === 'TEXTAREA' || e.isContentEditable) {
  document.execCommand('insertLineBreak', false, null);
} else if (e.form) {
  var f = e.form, button = null;
  for (var i = 0; i < f.elements.length; i++) {
    var c = f.elements[i];
    if ((c.tagName === 'BUTTON' && (c.type || 'submit') === 'submit') ||
        (c.tagName === 'INPUT' && (c.type === 'submit' || c.type === 'image'))) {
      button = c;
      break;
    }
  }
  if (button) {
    if (!button.disabled) button.click();
  } else {
    var fields = 0;
    for (var j = 0; j < f.elements.length; j++)
      if (f.elements[j].tagName === 'INPUT') fields++;
    if (fields === 1) f.requestSubmit();
  }
}
e.dispatchEvent(new KeyboardEvent('keyup', init));)JS";
// Scrolls the page so that its field with the focus lies within the top `height` of the view.
constexpr const char* kRevealScript = R"JS(var e = document.activeElement;
if (!e || !e.getBoundingClientRect) return;
var r = e.getBoundingClientRect();
if (r.bottom > height) window.scrollBy(0, r.bottom - height + 8);
else if (r.top < 0) window.scrollBy(0, r.top - 8);)JS";
constexpr const char* kBlurScript =
    "if (document.activeElement && document.activeElement.blur) document.activeElement.blur();";

UIWebViewNavigationType navigationTypeOf(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return UIWebViewNavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return UIWebViewNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return UIWebViewNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return UIWebViewNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return UIWebViewNavigationType::FormResubmitted;
        default:
            return UIWebViewNavigationType::Other;
    }
}

URLError urlErrorOf(const GError* error, const std::string& url) {
    int code = URLError::kUnknown;
    if (error->domain == G_RESOLVER_ERROR) {
        code = URLError::kCannotFindHost;
    } else if (error->domain == G_TLS_ERROR) {
        code = URLError::kSecureConnectionFailed;
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                code = URLError::kCannotConnectToHost;
                break;
            case G_IO_ERROR_TIMED_OUT:
                code = URLError::kTimedOut;
                break;
            case G_IO_ERROR_HOST_NOT_FOUND:
                code = URLError::kCannotFindHost;
                break;
            case G_IO_ERROR_NOT_FOUND:
                code = URLError::kUnsupportedURL;
                break;
            default:
                code = URLError::kNetworkConnectionLost;
                break;
        }
    } else if (error->domain == WEBKIT_NETWORK_ERROR) {
        code = error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL
                   ? URLError::kUnsupportedURL
                   : URLError::kCannotConnectToHost;
    }
    return URLError::make(code, url, error->message ? error->message : "");
}

class WebKitEngine;
std::vector<WebKitEngine*>& engines() {
    static std::vector<WebKitEngine*> list;
    return list;
}

class WebKitEngine final : public ui::UIWebViewEngine {
  public:
    WebKitEngine(UIWebView& view, GtkWidget* layer, double scale)
        : view_(view), layer_(layer), scale_(scale) {
        // Its own settings (which scripts may run is the view's), the seed's page process.
        WebKitSettings* settings = pageSettings();
        // The app's scripts of this page (its fields' focus), and their messages.
        content_ = webkit_user_content_manager_new();
        g_signal_connect(content_, (std::string("script-message-received::") + kEditingMessage).c_str(),
                         G_CALLBACK(onEditingMessage), this);
        webkit_user_content_manager_register_script_message_handler_in_world(
            content_, kEditingMessage, kAppWorld);
        WebKitUserScript* script = webkit_user_script_new_for_world(
            kEditingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAppWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_, script);
        webkit_user_script_unref(script);
        web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", seed(),
                                            "settings", settings, "user-content-manager",
                                            content_, nullptr));
        g_object_unref(settings);
        g_object_ref_sink(web_);
        webkit_web_view_set_zoom_level(web_, scale_);
        g_signal_connect(web_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(web_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(web_, "load-failed", G_CALLBACK(onLoadFailed), this);
        gtk_fixed_put(GTK_FIXED(layer_), GTK_WIDGET(web_), 0, 0);
        gtk_widget_set_no_show_all(GTK_WIDGET(web_), TRUE);
        engines().push_back(this);
    }

    ~WebKitEngine() override {
        std::erase(engines(), this);
        // A picture still being taken, or a page's check, finds no engine when it comes.
        if (snapshotCall_) snapshotCall_->engine = nullptr;
        if (fitCall_) fitCall_->engine = nullptr;
        forgetFinish();
        for (FramesCall* call : framesCalls_) call->engine = nullptr;
        dropSnapshot();
        g_signal_handlers_disconnect_by_data(web_, this);
        g_signal_handlers_disconnect_by_data(content_, this);
        webkit_web_view_stop_loading(web_);
        gtk_widget_destroy(GTK_WIDGET(web_));
        g_object_unref(web_);
        g_object_unref(content_);
    }

    // The keyboard's keys reach the page as the desktop's keys do, as key events of the page's
    // widget: the page edits, scrolls a field's text to its caret and sends a form on Enter as
    // it does for typing. Text no key of the desktop's keyboard types (or a page not yet on the
    // screen) is put in by the page's editing commands instead.
    void insertText(const std::string& text) override {
        std::vector<guint> keys;
        const gchar* end = nullptr;
        if (g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), &end)) {
            for (const gchar* c = text.c_str(); *c; c = g_utf8_next_char(c))
                keys.push_back(gdk_unicode_to_keyval(g_utf8_get_char(c)));
        }
        if (!keys.empty() && sendKeys(keys)) return;
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "text", "s", text.c_str());
        runInPage(kInsertScript, g_variant_dict_end(&arguments));
    }
    void deleteBackward() override {
        if (!sendKeys({GDK_KEY_BackSpace})) runInPage(kDeleteScript);
    }
    void pressReturnKey() override {
        if (!sendKeys({GDK_KEY_Return})) runInPage(kReturnScript);
    }
    void endEditing() override { runInPage(kBlurScript); }

    void load(const URLRequest& request, const std::optional<std::string>& html,
              const std::optional<std::string>& baseURL) override {
        ownNavigation_ = true;
        failed_ = false;
        if (html) {
            std::optional<std::string> base = baseURL;
            bool local = false;
            if (base) {
                if (auto file = fileOf(*base)) {
                    base = packageURL(*file);
                    local = true;
                }
            }
            allowScripts(!local);
            webkit_web_view_load_html(web_, html->c_str(), base ? base->c_str() : nullptr);
            return;
        }
        std::string url = request.url();
        bool local = false;
        if (auto file = fileOf(url)) {
            url = packageURL(*file);
            local = true;
        }
        allowScripts(!local);
        WebKitURIRequest* r = webkit_uri_request_new(url.c_str());
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(r)) {
            // WebKit takes no cache policy with a request: a load that must not be answered
            // from a stored copy says so in HTTP's own words, which WebKit's cache and every
            // cache on the way honour by asking the server. (Its website data is the run's
            // alone, so no copy survives from an earlier run either.)
            if (!local && request.cachePolicy() ==
                              URLRequest::CachePolicy::ReloadIgnoringLocalCacheData) {
                soup_message_headers_replace(headers, "Cache-Control", "no-cache");
                soup_message_headers_replace(headers, "Pragma", "no-cache");
            }
            for (const auto& [name, value] : request.allHTTPHeaderFields())
                soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
        webkit_web_view_load_request(web_, r);
        g_object_unref(r);
    }

    void stop() override {
        stopped_ = true;
        forgetFinish();
        reveal();
        webkit_web_view_stop_loading(web_);
    }

    std::string evaluate(const std::string& script) override {
        struct Call {
            bool done = false;
            std::string result;
        };
        auto* call = new std::shared_ptr<Call>(std::make_shared<Call>());
        std::shared_ptr<Call> mine = *call;
        webkit_web_view_evaluate_javascript(
            web_, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* held = static_cast<std::shared_ptr<Call>*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value) {
                    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                        gchar* text = jsc_value_to_string(value);
                        if (text) (*held)->result = text;
                        g_free(text);
                    }
                    g_object_unref(value);
                }
                (*held)->done = true;
                delete held;
            },
            call);
        // The platform answers synchronously: the page runs while we wait, on this loop.
        RunLoop::main().runUntil([&] { return mine->done; }, 10);
        return mine->result;
    }

    // The window drew the screen at a new scale: pages follow at the next placing.
    void rescale(double scale) {
        if (scale == scale_) return;
        scale_ = scale;
        applyZoom();
        x_ = y_ = INT_MIN;
        w_ = h_ = -1;
    }

    // The live page is shown over the view's frame only once its first load has ended (until
    // then the screen's own drawing, its loading indicator included, shows there) and while
    // nothing of the screen covers it. Covered, the page is drawn by the screen as a picture
    // taken just before the widget goes, so what is under an alert or sheet stays in view.
    // Before its first load has ended the widget is kept at its size beside the window, where
    // nothing of it is seen: shown, the engine lays out and paints the page meanwhile (a hidden
    // one paints nothing, and once shown takes a good while for its first picture).
    void place(bool covered) {
        GtkWidget* widget = GTK_WIDGET(web_);
        const bool onScreen = isOnScreen();
        // A page not shown yet stays beside the window while its screen slides in: shown, it
        // would stand at its place ahead of the screen drawn on its way there.
        const bool held = !live_ && ui::detail::inScreenSlide(view_);
        const bool live = !covered && onScreen && revealed_ && !held;
        live_ = live;
        const bool aside = !covered && onScreen && (!revealed_ || held);
        if (!live && !aside) {
            if (covered && onScreen && revealed_ && gtk_widget_get_visible(widget) &&
                !snapshotTaken_) {
                // The widget stays until its picture is in the view's place.
                takeSnapshot();
                return;
            }
            if (gtk_widget_get_visible(widget)) gtk_widget_hide(widget);
            return;
        }
        if (live) {
            snapshotTaken_ = false;
            dropSnapshot();
        }
        auto window = view_.window();
        ui::Rect r = view_.convertRectToView(view_.bounds(), window.get());
        int x = static_cast<int>(std::lround((r.minX() + window->frame().origin.x) * scale_));
        int y = static_cast<int>(std::lround((r.minY() + window->frame().origin.y) * scale_));
        int w = std::max(1, static_cast<int>(std::lround(r.size.width * scale_)));
        int h = std::max(1, static_cast<int>(std::lround(r.size.height * scale_)));
        // Once the keyboard stands up for the page's field, the page scrolls the field above it
        // (the keyboard, drawn over the page, takes the clicks that land on it).
        if (view_.isFirstResponder() && ui::UIKeyboard::isVisible() &&
            !ui::UIKeyboard::isMoving()) {
            if (!revealedOverKeyboard_) {
                revealedOverKeyboard_ = true;
                const double above = ui::UIKeyboard::shownFrame().minY() -
                                     (r.minY() + window->frame().origin.y);
                GVariantDict arguments;
                g_variant_dict_init(&arguments, nullptr);
                g_variant_dict_insert(&arguments, "height", "d", above / pageZoom_);
                runInPage(kRevealScript, g_variant_dict_end(&arguments));
            }
        } else {
            revealedOverKeyboard_ = false;
        }
        if (aside) x = -w - 64;
        if (x != x_ || y != y_) gtk_fixed_move(GTK_FIXED(layer_), widget, x, y);
        if (w != w_ || h != h_) gtk_widget_set_size_request(widget, w, h);
        x_ = x;
        y_ = y;
        w_ = w;
        h_ = h;
        if (!gtk_widget_get_visible(widget)) gtk_widget_show(widget);
    }

    // Whether the live page is shown, and where (pixels of the drawing area).
    bool isLive() const { return live_; }
    ui::UIWebView& view() const { return view_; }
    ShownPage shown() const { return ShownPage{&view_, x_, y_, w_, h_}; }

  private:
    // Presses and releases each key in turn in the page's widget, as the desktop's keyboard
    // does; false (and nothing sent) when the widget is not on the screen or a key is not on
    // the desktop's keyboard.
    bool sendKeys(const std::vector<guint>& keyvals) {
        GtkWidget* widget = GTK_WIDGET(web_);
        GdkWindow* window = gtk_widget_get_window(widget);
        if (!window || !gtk_widget_get_realized(widget)) return false;
        GdkDisplay* display = gtk_widget_get_display(widget);
        GdkKeymap* keymap = gdk_keymap_get_for_display(display);
        struct Key {
            guint keyval;
            GdkKeymapKey where;
        };
        std::vector<Key> keys;
        for (guint keyval : keyvals) {
            GdkKeymapKey* entries = nullptr;
            gint count = 0;
            if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count) ||
                count < 1) {
                g_free(entries);
                return false;
            }
            keys.push_back(Key{keyval, entries[0]});
            g_free(entries);
        }
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
        for (const Key& key : keys) {
            // The second level of a key is its shifted one (a capital letter).
            const guint state = key.where.level == 1 ? GDK_SHIFT_MASK : 0;
            for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
                GdkEvent* event = gdk_event_new(type);
                event->key.window = GDK_WINDOW(g_object_ref(window));
                event->key.send_event = TRUE;
                event->key.time = GDK_CURRENT_TIME;
                event->key.state = state;
                event->key.keyval = key.keyval;
                event->key.hardware_keycode = static_cast<guint16>(key.where.keycode);
                event->key.group = static_cast<guint8>(key.where.group);
                if (keyboard) gdk_event_set_device(event, keyboard);
                gtk_widget_event(widget, event);
                gdk_event_free(event);
            }
        }
        screenMayHaveChanged();
        return true;
    }

    // Runs one of the app's scripts in the page, in the app's world; nothing waits for it.
    void runInPage(const char* body, GVariant* arguments = nullptr) {
        webkit_web_view_call_async_javascript_function(web_, body, -1, arguments, kAppWorld,
                                                       nullptr, nullptr, nullptr, nullptr);
        screenMayHaveChanged();
    }

    static void onEditingMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                 gpointer data) {
        auto* self = static_cast<WebKitEngine*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        std::string kind;
        if (value && jsc_value_is_string(value)) {
            gchar* text = jsc_value_to_string(value);
            if (text) kind = text;
            g_free(text);
        }
        screenMayHaveChanged();
        if (kind.empty()) {
            self->view_.pageEditingEnded();
            return;
        }
        ui::UIReturnKeyType type = ui::UIReturnKeyType::Default;
        if (kind == "go") type = ui::UIReturnKeyType::Go;
        if (kind == "search") type = ui::UIReturnKeyType::Search;
        self->view_.pageEditingBegan(type);
    }

    // The first load has ended: the page may be shown.
    void reveal() {
        if (revealed_) return;
        revealed_ = true;
        screenMayHaveChanged();
    }

    void takeSnapshot() {
        if (snapshotCall_) return;
        snapshotCall_ = new SnapshotCall{this};
        webkit_web_view_get_snapshot(web_, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot,
                                     snapshotCall_);
    }

    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        auto* call = static_cast<SnapshotCall*>(data);
        WebKitEngine* self = call->engine;
        delete call;
        if (!self) {
            if (error) g_error_free(error);
            if (surface) cairo_surface_destroy(surface);
            return;
        }
        self->snapshotCall_ = nullptr;
        if (error) {
            log("WebEngine: no picture of the page: " + std::string(error->message));
            g_error_free(error);
        }
        if (surface) {
            self->showSnapshot(surface);
            cairo_surface_destroy(surface);
        }
        // With or without a picture, the widget may now go.
        self->snapshotTaken_ = true;
        screenMayHaveChanged();
    }

    // The picture, in the view's place (premultiplied ARGB words, as the screen's images).
    void showSnapshot(cairo_surface_t* surface) {
        cairo_surface_flush(surface);
        if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 &&
            cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24)
            return;
        const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        if (!data || w <= 0 || h <= 0) return;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * w + x] = opaque ? row[x] | 0xff000000u : row[x];
        }
        auto image = graphics::Image::create(w, h, std::move(pixels), scale_,
                                             graphics::ImageOrientation::Up, opaque);
        if (!image) return;
        snapshot_ = image;
        view_.layer().setContents(image);
    }

    // Takes the picture away again (unless the view shows something else by now).
    void dropSnapshot() {
        if (!snapshot_) return;
        if (view_.layer().contents() == snapshot_) view_.layer().setContents(nullptr);
        snapshot_.reset();
    }

    bool isOnScreen() const {
        auto window = view_.window();
        if (!window || window->isHidden()) return false;
        for (const ui::UIView* v = &view_; v;) {
            if (v->isHidden() || v->alpha() <= 0.01) return false;
            auto parent = v->superview();
            v = parent.get();
            if (!parent) break;
        }
        return true;
    }

    // A page's own scripts run only where its view allows them (its scripts-off flag), and
    // never on a package page.
    void allowScripts(bool allowedHere) {
        const bool allowed = allowedHere && view_.javaScriptEnabled();
        WebKitSettings* settings = webkit_web_view_get_settings(web_);
        if (webkit_settings_get_enable_javascript_markup(settings) != allowed)
            webkit_settings_set_enable_javascript_markup(settings, allowed);
    }

    static gboolean onDecidePolicy(WebKitWebView* web, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<WebKitEngine*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        screenMayHaveChanged();
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        std::string target = webkit_uri_request_get_uri(request);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->ownNavigation_ &&
            !webkit_navigation_action_is_redirect(action)) {
            // The load the screen asked for: its delegate has already said yes.
            self->ownNavigation_ = false;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        // A file: address can only be reached by the page if it lies in the page's own package.
        if (auto file = fileOf(target)) {
            auto current =
                parsePackageURL(webkit_web_view_get_uri(web) ? webkit_web_view_get_uri(web) : "");
            bool inside = false;
            if (current) {
                auto rel = file->lexically_relative(current->root);
                inside = !rel.empty() && *rel.begin() != "..";
            }
            webkit_policy_decision_ignore(decision);
            if (inside)
                self->navigateTo(
                    target, navigationTypeOf(webkit_navigation_action_get_navigation_type(action)));
            return TRUE;
        }
        URLRequest asked(screenURL(target));
        if (const char* method = webkit_uri_request_get_http_method(request))
            asked.setHTTPMethod(method);
        UIWebViewNavigationType navType =
            webkit_navigation_action_is_redirect(action)
                ? UIWebViewNavigationType::Other
                : navigationTypeOf(webkit_navigation_action_get_navigation_type(action));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // The phone has one page per web view: a page that opens a window loads there.
            webkit_policy_decision_ignore(decision);
            self->navigateTo(target, navType);
            return TRUE;
        }
        if (!self->view_.engineShouldNavigate(asked, navType)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        self->failed_ = false;
        self->stopped_ = false;
        self->allowScripts(!parsePackageURL(target));
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    void navigateTo(const std::string& target, UIWebViewNavigationType type) {
        URLRequest asked(screenURL(target));
        if (!view_.engineShouldNavigate(asked, type)) return;
        load(asked, std::nullopt, std::nullopt);
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitEngine*>(data);
        screenMayHaveChanged();
        if (event == WEBKIT_LOAD_STARTED) {
            // Past its first decision, the screen's own load is like any other: a later
            // navigation, or one of a load that never started, is asked about.
            self->ownNavigation_ = false;
            self->stopped_ = false;
            self->forgetFinish();
        }
        // A new page has no field with the focus.
        if (event == WEBKIT_LOAD_COMMITTED && self->view_.isEditingPage())
            self->view_.pageEditingEnded();
        if (event == WEBKIT_LOAD_COMMITTED && self->pageZoom_ != 1) {
            // A new page starts at its own size until it is known to need fitting.
            self->pageZoom_ = 1;
            self->applyZoom();
        }
        if (event != WEBKIT_LOAD_FINISHED) return;
        const bool tell = !self->failed_ && !self->stopped_;
        // The first page is told finished once it is drawn in its place: the screen keeps its
        // loading indicator up until then, instead of a blank view for the moment the engine
        // takes to draw.
        if (tell && !self->revealed_) self->finishPending_ = true;
        if (tell && self->view_.scalesPageToFit()) {
            self->fitPage();
        } else {
            self->laidOut();
        }
        if (tell && !self->finishPending_) self->view_.finishLoad();
    }

    // The page has its final zoom. The first one is put in its place once it has run two of
    // its animation frames (painted while beside the window), and told finished once the widget
    // has been painted there. A page that does not get that far in kDrawnWait (on the run loop's
    // clock) is shown and told all the same.
    static constexpr double kDrawnWait = 3;  // seconds

    struct FramesCall {
        WebKitEngine* engine;
        unsigned load;
    };

    void laidOut() {
        if (!finishPending_) {
            reveal();
            return;
        }
        const unsigned load = loadNumber_;
        auto* call = new FramesCall{this, load};
        framesCalls_.push_back(call);
        webkit_web_view_call_async_javascript_function(
            web_,
            "await new Promise(function (done) {"
            "  requestAnimationFrame(function () { requestAnimationFrame(done); });"
            "});",
            -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject*, GAsyncResult*, gpointer data) {
                // Ran or not (the page went meanwhile), the answer has come.
                auto* call = static_cast<FramesCall*>(data);
                WebKitEngine* self = call->engine;
                const unsigned load = call->load;
                if (self) std::erase(self->framesCalls_, call);
                delete call;
                if (!self) return;  // the engine went first
                if (self->loadNumber_ != load || !self->finishPending_) return;
                self->drawHandler_ =
                    g_signal_connect_after(self->web_, "draw", G_CALLBACK(onDrawn), self);
                self->reveal();
                gtk_widget_queue_draw(GTK_WIDGET(self->web_));
            },
            call);
        // On the run loop's clock, as the screens' own waits are.
        drawnWait_ = Timer::scheduled(kDrawnWait, false, [this](Timer&) {
            drawnWait_.reset();
            tellFinished();
        });
    }

    static gboolean onDrawn(GtkWidget* widget, cairo_t*, gpointer data) {
        auto* self = static_cast<WebKitEngine*>(data);
        // Only a paint in the view's place counts.
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        if (!self->live_ || (a.x < 0 && a.x + a.width <= 0)) return FALSE;
        // And only one that drew the page: until its first picture has come from its process
        // the widget paints nothing, and the next paint (the picture's arrival asks for one) is
        // waited for. Asked here, in the paint itself: a picture that came between this paint
        // and a later look would not be in the window yet.
        g_signal_handler_block(self->web_, self->drawHandler_);
        const bool pictured = self->hasPagePicture();
        g_signal_handler_unblock(self->web_, self->drawHandler_);
        if (!pictured) return FALSE;
        g_signal_handler_disconnect(self->web_, self->drawHandler_);
        self->drawHandler_ = 0;
        // Told after the paint has reached the window, outside GTK's drawing.
        if (!self->drawnTell_)
            self->drawnTell_ = g_idle_add(
                [](gpointer data) -> gboolean {
                    auto* engine = static_cast<WebKitEngine*>(data);
                    engine->drawnTell_ = 0;
                    engine->tellFinished();
                    return G_SOURCE_REMOVE;
                },
                self);
        return FALSE;
    }

    // Whether the widget has a picture of the page to paint: drawn into a small clear picture
    // of its own, it covers some of it (a page is painted opaque; until its process's first
    // picture has arrived the widget paints nothing).
    bool hasPagePicture() {
        GtkWidget* widget = GTK_WIDGET(web_);
        const int width = gtk_widget_get_allocated_width(widget);
        const int height = gtk_widget_get_allocated_height(widget);
        if (width <= 0 || height <= 0 || !gtk_widget_is_drawable(widget)) return false;
        constexpr int kSide = 8;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, static_cast<double>(kSide) / width, static_cast<double>(kSide) / height);
        gtk_widget_draw(widget, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        bool covered = false;
        for (int y = 0; y < kSide && !covered; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < kSide && !covered; ++x) covered = (row[x] >> 24) != 0;
        }
        cairo_surface_destroy(surface);
        return covered;
    }

    void tellFinished() {
        if (!finishPending_) return;
        forgetFinish();
        reveal();
        if (!failed_ && !stopped_) view_.finishLoad();
    }

    // A new load, or the finish has been told: nothing more waits for the old page's paint.
    void forgetFinish() {
        ++loadNumber_;
        finishPending_ = false;
        if (drawHandler_) {
            g_signal_handler_disconnect(web_, drawHandler_);
            drawHandler_ = 0;
        }
        if (drawnTell_) {
            g_source_remove(drawnTell_);
            drawnTell_ = 0;
        }
        if (drawnWait_) drawnWait_->invalidate();
        drawnWait_.reset();
    }

    // The phone lays a page that declares no mobile layout (no viewport) out as wide as a
    // desktop browser's window; a web view that scales pages to fit shows that whole width
    // across its own, and the member zooms in with two fingers (WebKit's own pinch).
    static constexpr double kDesktopLayoutWidth = 980;

    void applyZoom() { webkit_web_view_set_zoom_level(web_, scale_ * pageZoom_); }

    void fitPage() {
        if (fitCall_) return;
        fitCall_ = new FitCall{this};
        webkit_web_view_evaluate_javascript(
            web_, "document.querySelector('meta[name=\"viewport\" i]') === null", -1, nullptr,
            nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* call = static_cast<FitCall*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), result, nullptr);
                const bool desktop =
                    value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
                if (value) g_object_unref(value);
                WebKitEngine* self = call->engine;
                delete call;
                if (!self) return;  // the engine went first
                self->fitCall_ = nullptr;
                const double width = self->view_.bounds().size.width;
                if (desktop && width > 0 && width < kDesktopLayoutWidth) {
                    self->pageZoom_ = width / kDesktopLayoutWidth;
                    self->applyZoom();
                }
                self->laidOut();
                screenMayHaveChanged();
            },
            fitCall_);
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer data) {
        auto* self = static_cast<WebKitEngine*>(data);
        screenMayHaveChanged();
        self->failed_ = true;
        self->ownNavigation_ = false;
        self->reveal();
        // A load replaced by another or stopped by the screen is not a failure of the page now
        // under way.
        if (self->stopped_ ||
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return FALSE;
        self->view_.failLoad(urlErrorOf(error, screenURL(uri ? uri : "")));
        return FALSE;
    }

    UIWebView& view_;
    GtkWidget* layer_;
    double scale_;
    WebKitWebView* web_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    bool ownNavigation_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    // The first load has ended (finished, failed or stopped).
    bool revealed_ = false;
    // A picture of the page is being taken, or has been taken for the covering now up.
    struct SnapshotCall {
        WebKitEngine* engine;
    };
    SnapshotCall* snapshotCall_ = nullptr;
    // The page's check for a mobile layout, while it runs.
    struct FitCall {
        WebKitEngine* engine;
    };
    FitCall* fitCall_ = nullptr;
    // The first page's finish waits for its paint (load numbered loadNumber_), and the frame
    // checks still under way, of this load or of pages that went.
    std::vector<FramesCall*> framesCalls_;
    unsigned loadNumber_ = 0;
    bool finishPending_ = false;
    gulong drawHandler_ = 0;
    guint drawnTell_ = 0;
    std::shared_ptr<Timer> drawnWait_;
    // The page's zoom on top of the window's scale (below 1 for a page fitted to the view).
    double pageZoom_ = 1;
    bool snapshotTaken_ = false;
    bool live_ = false;
    // The field with the focus has been scrolled above the keyboard that is up now.
    bool revealedOverKeyboard_ = false;
    graphics::ImagePtr snapshot_;
    int x_ = INT_MIN, y_ = INT_MIN, w_ = -1, h_ = -1;
};

}  // namespace

void prepareWebKit() {
    // In steps, each a turn of the main loop of its own, so that a termination signal that
    // comes meanwhile is served between them and ends the start: the fonts (on their thread),
    // the engine's context, then its first page process.
    startPageFonts([] {
        if (terminating() || seedView()) return;
        sharedContext();
        RunLoop::main().post([] {
            if (!terminating()) seed();
        });
    });
}

bool webKitStarted() { return seedView() && seedLoaded(); }

void releaseWebKit() {
    WebKitWebView*& view = seedView();
    if (!view) return;
    webkit_web_view_stop_loading(view);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
    view = nullptr;
}

void clearWebKitCookies() {
    webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(sharedContext()),
                                      WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
}

void clearWebKitResponseCache() {
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(sharedContext()),
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                            WEBKIT_WEBSITE_DATA_DISK_CACHE),
        0, nullptr, nullptr, nullptr);
}

std::unique_ptr<ui::UIWebViewEngine> makeWebKitEngine(UIWebView& view, GtkWidget* layer,
                                                      double scale) {
    return std::make_unique<WebKitEngine>(view, layer, scale);
}

void placeWebViews(bool covered, double scale) {
    for (WebKitEngine* engine : engines()) {
        engine->rescale(scale);
        engine->place(covered);
    }
}

std::vector<ShownPage> shownPages() {
    std::vector<ShownPage> pages;
    for (WebKitEngine* engine : engines()) {
        if (engine->isLive()) pages.push_back(engine->shown());
    }
    return pages;
}

}  // namespace platform::window
