/*
 * Shows a string of HTML in a web view under a fixed title. The constructor takes the string, and
 * viewDidLoad builds the view and loads it once, so a later change to content leaves the page as
 * it is.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingMoreDetailViewController.h"

#include "Application/Project/Utils/GlobalInfo.h"
#include "platform/uikit/UIWebView.h"

namespace application {

using namespace platform::ui;

CircleMarketingMoreDetailViewController::CircleMarketingMoreDetailViewController(
    Context moc, std::string content)
    : TpvRootViewController(std::move(moc)), content(std::move(content)) {}

void CircleMarketingMoreDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    setTitle("更多详情");
    const Size screen = GlobalInfo::getDeviceSize();
    // Leaves 64 points of the screen height free: a 568-point screen gives a 504-point web view.
    webview = std::make_shared<UIWebView>(Rect(0, 0, screen.width, screen.height - 20 - 44));
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setContentMode(ContentMode::ScaleToFill);
    // The description is the server's HTML: shown as text and pictures, its scripts not run.
    webview->setJavaScriptEnabled(false);
    view()->addSubview(webview);
    webview->loadHTMLString(content, std::nullopt);
}

}  // namespace application
