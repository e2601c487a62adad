#pragma once
// The marketing library's leaf pages:
//   SummaryViewController         a node's page address (param8) shown through the zip-package
//                                 procedure: an "ftp:" package (downloaded, unpacked, shown
//                                 from the download folder) or an "http:" page (fresh, under the
//                                 loading bar). No address says "该内容无法显示，请联系管理员";
//                                 any other address shows nothing. With showBottom the page
//                                 leaves 44 points for the tab bar under it.
//   CaseDetailViewController, ExecuteContentViewController, GuideViewController and
//   QuestionViewController: plain web pages. The address is loaded (percent-escaped) each time
//   the page is about to appear; no address, an empty one or a failed load leaves the page
//   empty, silently.
// Safety: the plain pages show web pages only: an address, or a link followed inside a page,
// that is not http or https is not loaded. Main thread only; create with make_shared.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChildSubCategory;
}
namespace training {
class ZipPackagePage;
}

namespace application {

// Lets a plain library page load http and https addresses only.
class LibraryWebPolicy : public platform::ui::UIWebViewDelegate {
  public:
    static bool isWebAddress(const std::string& address);
    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType) override;
    // loadURL:webView: with the address escaped, when it is present, not empty and a web
    // address; a request of the default cache policy and time-out.
    static void loadAddress(const std::optional<std::string>& address,
                            platform::ui::UIWebView& webView);
};

class SummaryViewController : public tpvlib::TpvRootViewController {
  public:
    // initWithRootCategory:showBottom:
    SummaryViewController(const datastore::ChildSubCategory& node, bool showBottom);
    ~SummaryViewController() override;

    void viewDidLoad() override;
    void addSubViews();

    std::optional<std::string> url;
    std::string pageTitle;
    bool showBottom = false;
    std::shared_ptr<platform::ui::UIWebView> webview;
    std::shared_ptr<training::ZipPackagePage> package;
};

// The web view the plain pages share: made with the view's bounds, fitted, clear.
class LibraryPlainPage {
  public:
    virtual ~LibraryPlainPage() = default;
    std::shared_ptr<platform::ui::UIWebView> webview;

  protected:
    void addWebview(platform::ui::UIView& view, double reservedHeight);
    std::shared_ptr<LibraryWebPolicy> policy_ = std::make_shared<LibraryWebPolicy>();
};

class CaseDetailViewController : public tpvlib::TpvRootViewController, public LibraryPlainPage {
  public:
    // initWithURL:andTitle:
    CaseDetailViewController(std::optional<std::string> url, std::string navTitle);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addWebview();

    std::optional<std::string> url;
    std::string navTitle;
};

class ExecuteContentViewController : public tpvlib::TpvRootViewController, public LibraryPlainPage {
  public:
    // initWithURL:title:
    ExecuteContentViewController(std::optional<std::string> url, std::string pageTitle);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addWebview();

    std::optional<std::string> url;
    std::string pageTitle;
};

class GuideViewController : public platform::ui::UIViewController, public LibraryPlainPage {
  public:
    // initWithRootCategory:
    explicit GuideViewController(std::shared_ptr<datastore::ChildSubCategory> rootCate);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void addWebview();

    std::shared_ptr<datastore::ChildSubCategory> rootCate;
};

class QuestionViewController : public GuideViewController {
  public:
    using GuideViewController::GuideViewController;
};

}  // namespace application
