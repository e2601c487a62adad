#pragma once
// CommunicationUserSearchViewController: the user search ("好友搜索"). It shows the application
// server's search form page in a web view and catches the page's submit: a navigation to
// "http://<word>/?data=<URL-encoded JSON>", where <word> is the setting "formPageCommandWord"
// (the word the form page uses). Such a link is never loaded. Its JSON must be an object with
// "ReqContent" (an object whose "special" holds an integer "invokeType") and "data" (the form's
// values); any other link with the prefix is ignored. The search sends the form's values with
// the page's invoke type and the app's own session as "common" (never the page's), stores the
// found profiles in the user data manager and opens a result list for each answered search.
// Main thread only; create with std::make_shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CommunicationUserSearchViewController : public tpvlib::TpvRootViewController,
                                              public platform::ui::UIWebViewDelegate {
  public:
    static constexpr const char* kTitle = "好友搜索";
    static constexpr const char* kCannotConnect = "未能连接到服务器";
    static constexpr std::int64_t kFormInvokeType = 3;

    // init: no data context.
    CommunicationUserSearchViewController();
    // initWithMOC:parentVC:
    CommunicationUserSearchViewController(Context moc,
                                          std::weak_ptr<tpvlib::TpvRootViewController> parent);

    void viewDidLoad() override;
    void showWebView();
    void loadURL(const std::string& url, platform::ui::UIWebView& webView);
    void startSearch(const platform::Value& envelope);
    void showSearchResult();
    void showEmptyBackground();

    // The page-command prefix the submit link must begin with.
    static std::string commandPrefix();
    // The search envelope of a submit link; nullopt when the link is not a well-formed page
    // command (wrong prefix, text that is not JSON, or a missing or mistyped field).
    static std::optional<platform::Value> searchEnvelopeFromLink(const std::string& address);

    // The search under a progress overlay (nothing in the app calls it; searchWithParam
    // answers false, so it never opens the list).
    void doSearchWithDescribe(const std::string& label, const platform::Value& param);
    void showProgressWithLabel(const std::string& label, std::function<bool()> task,
                               std::function<void(bool)> completion);
    bool searchWithParam(const platform::Value&) { return false; }

    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::UIWebView&) override;
    void webViewDidFinishLoad(platform::ui::UIWebView&) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView&, const platform::URLError&) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    platform::Value reqContentDic;
    std::shared_ptr<platform::ui::UIWebView> webview;
    // The cannot-connect placeholder, once shown.
    std::shared_ptr<platform::ui::UIImageView> emptyImageView;
    std::shared_ptr<platform::ui::UILabel> emptyLabel;
};

}  // namespace application
