#pragma once
// TradeInformationContentViewController: one information item ("资讯内容"). The item's body is a
// zip package on the FTP server shown as a local page; a bar below shows how often the item was
// read and commented, opens the item's comments and shares it to WeChat under the item's own
// title. Each finished load of the page asks the application server for the reader count.
//
// Only an FTP address counts as the package's address; any other reads as none, and the page
// then says "该内容无法显示，请联系管理员". The package goes through the zip-package procedure in
// its information form; the page stays its web view's delegate and lets the procedure decide which
// loads may start. The counters start from the local store and are written back there when the
// server's reader count or the comment screen's count arrives.
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewControllerDelegate.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class InformationList;
}
namespace training {
class ZipPackagePage;
}
namespace platform::ui {
class UILabel;
}

namespace application {

class TradeInformationContentViewController
    : public tpvlib::TpvRootViewController,
      public CircleMarketingEventCommentViewControllerDelegate,
      public platform::ui::UIWebViewDelegate,
      public platform::ui::UIActionSheetDelegate,
      public platform::ui::UIAlertViewDelegate {
  public:
    static constexpr const char* kTitle = "资讯内容";
    static constexpr const char* kNoContentText = "该内容无法显示，请联系管理员";
    static constexpr const char* kShareLinkKey = "informationShareWeixinKey";

    TradeInformationContentViewController(Context moc, std::optional<std::string> url,
                                          std::int32_t infoID, std::string title);

    // initWithMOC:parentVC:url:information: and initWithMOC:parentVC:url:informationID:
    static std::shared_ptr<TradeInformationContentViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::optional<std::string>& url,
        const std::shared_ptr<datastore::InformationList>& information);
    static std::shared_ptr<TradeInformationContentViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::optional<std::string>& url, std::int32_t informationID);
    // initWithMOC:parentVC:url:title:information: and initWithMOC:parentVC:url:title:informationID:
    static std::shared_ptr<TradeInformationContentViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::optional<std::string>& url, const std::string& title,
        const std::shared_ptr<datastore::InformationList>& information);
    static std::shared_ptr<TradeInformationContentViewController> create(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        const std::optional<std::string>& url, const std::string& title,
        std::int32_t informationID);

    void viewDidLoad() override;
    void configureMOCFetchConditions() override;
    void addSubViews();
    void addBottomView();
    void showPackage();
    void updateLabelTexts();
    void comment();
    void share();
    void updateReader();
    void loadInformation() { updateReader(); }
    // "<stored prefix><infoID>".
    std::string shareLink() const;

    void updateCommentCount(std::int32_t count) override;

    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView& webView,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView& webView,
                                     const platform::URLError& error) override;
    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet,
                                         int buttonIndex) override;
    void alertViewClickedButtonAtIndex(platform::ui::UIAlertView& alert, int buttonIndex) override;
    // A WeChat send-message response with its error code.
    void onResp(int errCode);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::int32_t infoID = 0;
    std::optional<std::string> url;
    std::string shareTitle;  // the title of a share (the navigation bar always says kTitle)
    std::shared_ptr<platform::ui::UIWebView> webview;
    std::shared_ptr<platform::ui::UILabel> readLabel;
    std::shared_ptr<platform::ui::UILabel> commentLabel;
    std::shared_ptr<platform::ui::UIView> bottomView;
    // The zip-package procedure, information form.
    std::shared_ptr<training::ZipPackagePage> package;

  private:
    std::shared_ptr<platform::ui::UIActionSheet> shareSheet_;
    std::shared_ptr<platform::ui::UIAlertView> installAlert_;
};

}  // namespace application
