/*
 * Shows one web address in a closable screen, with an optional menu for saving or copying a
 * picture on the page. viewDidLoad() builds the bar buttons and the web view and starts the load;
 * the web view's callbacks then show and close the activity box. A long press asks the page
 * through script what lies under the finger and opens an action sheet, whose answer is handled
 * later through selectedImageURL. isShowing holds off further presses while a menu is open. Saving
 * runs on a worker queue and returns to the main queue for its alerts.
 */
#include "Application/Project/Controller/Web/UIWebViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

namespace {

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
        return p == std::tolower(static_cast<unsigned char>(t));
    });
}

// Falls back to the given view's width when there is no application delegate or it has no window.
double mainWindowWidth(const UIView& fallback) {
    if (auto delegate = UIApplication::sharedApplication().delegate()) {
        if (auto window = delegate->window()) return window->frame().size.width;
    }
    return fallback.frame().size.width;
}

}  // namespace

UIWebViewController::UIWebViewController(Context moc) : TpvRootViewController(std::move(moc)) {}

UIWebViewController::~UIWebViewController() {
    // The page can be released long after it was closed (a picture save holds it); by then the
    // activity box may stand over another screen, which keeps it.
    UIUtils::closeActivityViewOwnedBy(viewIfLoaded().get());
    // webView is null when the view was never loaded. The delegate is cleared before the load is
    // stopped, so that stopping cannot call back into an object being destroyed.
    if (webView) {
        webView->setDelegate({});
        webView->stopLoading();
    }
}

std::string UIWebViewController::pageAddress(const std::string& given) {
    // Links tapped in posts can carry https; only an address without a web scheme gets one.
    std::string address = given;
    if (!startsWithNoCase(address, "http://") && !startsWithNoCase(address, "https://")) {
        address = "http://" + address;
    }
    return platform::strings::percentEscape(address);
}

void UIWebViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle(strTitle);
    // The button handlers hold the screen weakly. A strong pointer would form a cycle, since the
    // screen's own views and bar items keep those handlers.
    std::weak_ptr<UIWebViewController> weak = sharedAs<UIWebViewController>();
    auto close = [weak] {
        if (auto self = weak.lock()) self->doClose();
    };

    auto backButton = tpvlib::TpvBarItemButton::initBackStyleButtonWithFrame(Rect(0, 0, 48, 44));
    backButton->addTarget(
        weak, [close](UIControl&) { close(); }, UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(backButton));
    addRightBarButtonWithTitle(TpvTextPool::textForKey("closeTitle"), weak, close);

    const Rect bounds = view()->frame();
    const Rect pageFrame(bounds.origin.x, 0, mainWindowWidth(*view()), bounds.size.height - 48);
    // The picture goes behind the web view, which is made clear and non-opaque below; an opaque
    // page view would cover it.
    if (needBackImag) {
        auto background = std::make_shared<UIImageView>(pageFrame);
        background->setImage(
            imageNamed(CommonUtils::screenHeightIs4Inch() ? "login4.png" : "login3.5.png"));
        view()->addSubview(background);
        view()->sendSubviewToBack(background);
    }
    webView = UIWebView::create(pageFrame);
    webView->setBackgroundColor(needBackImag ? UIColor::clear() : UIColor::whiteColor());
    webView->setOpaque(false);
    webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
    webView->setScalesPageToFit(true);
    webView->setUserInteractionEnabled(true);
    // Set before loadRequest, so that the callbacks of the first load already reach this screen
    // and the activity box appears.
    webView->setDelegate(sharedAs<UIWebViewController>());

    view()->addSubview(webView);
    webView->loadRequest(platform::URLRequest(pageAddress(strUrl)));

    if (needShowImageSave) {
        auto press =
            std::make_shared<UILongPressGestureRecognizer>(weak, [weak](UIGestureRecognizer& r) {
                if (auto self = weak.lock()) self->onLongPress(r);
            });
        press->setMinimumPressDuration(kMinimumPressDuration);
        view()->addGestureRecognizer(press);
    }
}

bool UIWebViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait;
}

void UIWebViewController::doClose() {
    // A page closed while still loading has the activity box up, so the box is closed here without
    // waiting for a load callback.
    UIUtils::closeActivityView();
    dismissViewControllerAnimated(true);
}

void UIWebViewController::webViewDidStartLoad(UIWebView&) {
    UIUtils::showActivityView(view(), TpvTextPool::textForKey("loadingTitle"));
}

void UIWebViewController::webViewDidFinishLoad(UIWebView& page) {
    UIUtils::closeActivityView();
    if (!needShowImageSave) return;
    // Turns off the page's own text selection and touch menu, which would otherwise compete with
    // the long-press menu. The styles belong to the loaded document, so they are set again after
    // each load.
    page.stringByEvaluatingJavaScriptFromString(
        "document.documentElement.style.webkitUserSelect='none';");
    page.stringByEvaluatingJavaScriptFromString(
        "document.documentElement.style.webkitTouchCallout='none';");
}

void UIWebViewController::webViewDidFailLoadWithError(UIWebView&, const platform::URLError&) {
    UIUtils::closeActivityView();
}

// ---- Picture menu ----

void UIWebViewController::onLongPress(UIGestureRecognizer& recognizer) {
    // A long-press recognizer can report the same press several times as it changes and ends. The
    // flag drops those repeats while the menu is open.
    if (isShowing) return;
    isShowing = true;
    openContextualMenuAt(recognizer.locationInView(webView.get()));
}

void UIWebViewController::openContextualMenuAt(Point point) {
    // The helper script is put into the page at each press, because a newly loaded document no
    // longer has the functions called below.
    if (auto path = platform::Bundle::mainBundle()->pathForResource("JSTools", "js")) {
        if (auto script = platform::readWholeFile(*path)) {
            webView->stringByEvaluatingJavaScriptFromString(
                std::string(script->begin(), script->end()));
        }
    }
    // The fractions are dropped to form the script arguments: a press at 12.7, 30.2 gives
    // "(12,30);".
    const int x = static_cast<int>(point.x);
    const int y = static_cast<int>(point.y);
    const std::string at = "(" + std::to_string(x) + "," + std::to_string(y) + ");";
    const std::string tags =
        webView->stringByEvaluatingJavaScriptFromString("MyAppGetHTMLElementsAtPoint" + at);
    const std::string source =
        webView->stringByEvaluatingJavaScriptFromString("MyAppGetLinkSRCAtPoint" + at);
    // The commas on both sides make this match a whole tag name. With no picture under the finger
    // the flag must be released, or later presses would be ignored.
    if (tags.find(",IMG,") == std::string::npos) {
        isShowing = false;
        return;
    }
    // Kept in a member because the sheet's answer arrives in a later call, after this method has
    // returned.
    selectedImageURL = source;
    auto sheet = UIActionSheet::create(
        selectedImageURL, sharedAs<UIWebViewController>(), TpvTextPool::textForKey("cancelTitle"),
        std::nullopt,
        {TpvTextPool::textForKey("saveImageTitle"), TpvTextPool::textForKey("copyImageTitle")});
    sheet->showInView(webView);
}

void UIWebViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, int index) {
    // Buttons are told apart by their title, not their index, so the order in the sheet does not
    // matter. Any other button, such as cancel, just ends the menu.
    const std::string pressed = sheet.buttonTitleAtIndex(index);
    if (pressed == TpvTextPool::textForKey("copyImageTitle")) {
        UIPasteboard::generalPasteboard().setString(selectedImageURL);
    } else if (pressed == TpvTextPool::textForKey("saveImageTitle")) {
        auto self = sharedAs<UIWebViewController>();
        // The worker gets its own copy, since another press may replace selectedImageURL while the
        // picture is still being fetched.
        const std::string url = selectedImageURL;
        platform::dispatch::globalQueue()->async([self, url]() mutable {
            self->saveImageURL(url);
            // The screen may have been closed while the picture was saved: the worker lets go
            // of it on the main thread, where a screen is torn down, never on its own.
            platform::dispatch::mainQueue()->async([screen = std::move(self)] {});
        });
    }
    // Released as soon as the sheet is answered, so a new menu can open while a save is still
    // running.
    isShowing = false;
}

// Must run off the main thread: the sync calls to the main queue would deadlock there, and the
// request blocks until it ends. The caller keeps the screen alive for the whole run, which the
// captured this relies on.
void UIWebViewController::saveImageURL(const std::string& url) {
    auto main = platform::dispatch::mainQueue();
    main->sync([this] { showStartSaveAlert(); });
    // The page chose the address: what comes back is bounded as any picture is.
    platform::URLRequest request(url);
    request.setMaximumBodyBytes(platform::caps::kPictureBytes);
    request.setExchangeDeadline(platform::caps::kPictureDeadline);
    auto result = platform::URLConnection::sendSynchronousRequest(request);
    // Status 404 counts as a failure and 200 as a success; a result that has neither an error nor
    // a response object is accepted too.
    const bool ok = !result.error && (!result.response || result.response->statusCode() < 400);
    if (ok) {
        // A picture that cannot be read or decoded is simply not saved.
        if (auto picture = platform::graphics::ImageIO::decode(result.data))
            platform::PhotoAlbum::saveImage(picture);
    }
    // Runs after a failed download or decode as well, so the start alert is followed by this one
    // whether or not a picture was saved.
    main->sync([this] { showFinishedSaveAlert(); });
}

}  // namespace application
