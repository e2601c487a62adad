#pragma once
// UIWebViewController: the app's simple in-app browser, presented modally inside a navigation
// controller: one page by address under a title, closed by the back button or the close
// button. Optionally a full-screen background picture behind a transparent page, and a long
// press on a picture of the page that offers to save the picture to the photo album or to copy
// its address.
//
// Addresses: one that does not begin with "http://" or "https://" gets "http://" in front
// (so an https page stays https); the whole address is then percent-escaped in UTF-8.
//
// The picture menu asks the page (the bundle's script "JSTools.js") what lies under the finger;
// a second press while one is being handled is ignored. Saving reads the picture on a worker
// queue and reaches back to the main thread only through the two (empty) save hooks. Set the
// fields before presenting; main thread only; create with std::make_shared.

#include <memory>
#include <string>
#include <utility>

#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIGestureRecognizer;
}

namespace application {

class UIWebViewController : public tpvlib::TpvRootViewController,
                            public platform::ui::UIWebViewDelegate,
                            public platform::ui::UIActionSheetDelegate {
  public:
    static constexpr double kMinimumPressDuration = 0.4;

    explicit UIWebViewController(Context moc = nullptr);
    ~UIWebViewController() override;

    // The address the page is asked for.
    static std::string pageAddress(const std::string& strUrl);

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;
    void doClose();

    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&, const platform::URLRequest&,
                                           platform::ui::UIWebViewNavigationType) override {
        return true;
    }
    void webViewDidStartLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView& webView,
                                     const platform::URLError& error) override;

    // ---- Picture menu ----
    void onLongPress(platform::ui::UIGestureRecognizer& recognizer);
    void openContextualMenuAt(platform::ui::Point point);
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    // Reads the picture at the address and saves it to the photo album; worker thread.
    void saveImageURL(const std::string& url);
    virtual void showStartSaveAlert() {}
    virtual void showFinishedSaveAlert() {}

    // Set by the opener before the screen shows.
    void setStrUrl(std::string url) { strUrl = std::move(url); }
    void setStrTitle(std::string title) { strTitle = std::move(title); }

    std::string strUrl;
    std::string strTitle;
    bool needShowImageSave = false;
    bool needBackImag = false;
    std::shared_ptr<platform::ui::UIWebView> webView;
    std::string selectedImageURL;
    bool isShowing = false;
};

}  // namespace application
