#pragma once
// OADetailViewController: the office portal, the office system's home page in a web view. Each
// time it comes into view, and when its home button is tapped, it logs in again with the
// remembered office credentials and loads the home page with the fresh session key (the key is
// kept by this screen only, never stored). A reply that is not JSON is the office system's own
// page, shown over the portal. Main thread only; create with std::make_shared.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace application {

class OfficeHost;

class OADetailViewController : public tpvlib::TpvRootViewController,
                               public platform::ui::UIWebViewDelegate {
  public:
    static constexpr const char* kTitle = "办公";

    // initParentVC:
    explicit OADetailViewController(std::weak_ptr<OfficeHost> parentVC);
    ~OADetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation o) override;

    void startLogin(const std::optional<std::string>& user,
                    const std::optional<std::string>& password);
    void bringToFront();
    void goOAMenu();

    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&, const platform::URLRequest&,
                                           platform::ui::UIWebViewNavigationType) override {
        return true;
    }
    void webViewDidStartLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView& webView,
                                     const platform::URLError& error) override;

    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::string strUrl;
    std::string strTitle;
    std::shared_ptr<platform::ui::UIWebView> webView;
    std::optional<std::string> sessionKey;
    bool needBackImag = true;
    // The office system's page when it answered with one instead of JSON.
    std::shared_ptr<platform::ui::UIWebView> htmlView;

  private:
    std::weak_ptr<OfficeHost> parentVC_;
};

}  // namespace application
