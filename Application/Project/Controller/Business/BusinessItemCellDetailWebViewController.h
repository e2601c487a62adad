#pragma once
// BusinessItemCellDetailWebViewController: one document of a business project under its title.
// The document is either a zip package on the FTP server ("ftp:" address: downloaded when
// missing, unpacked when its page is missing, then shown from the download folder, so a second
// opening needs no network) or a remote page ("http:" address, loaded fresh under the loading
// bar). No address says "该内容无法显示，请联系管理员"; a failed download says
// "网络异常，请检查网络". The zip-package procedure does that work; the page lends it its
// loading bar, banner and web view. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIWebView;
}
namespace training {
class ZipPackagePage;
}

namespace application {

class BusinessItemCellDetailWebViewController : public tpvlib::TpvRootViewController {
  public:
    // initWithUrl:title:
    BusinessItemCellDetailWebViewController(std::optional<std::string> url, std::string title);
    ~BusinessItemCellDetailWebViewController() override;

    void viewDidLoad() override;
    void addSubViews();

    const std::optional<std::string>& url() const { return url_; }
    const std::shared_ptr<platform::ui::UIWebView>& webview() const { return webview_; }
    const std::shared_ptr<training::ZipPackagePage>& package() const { return package_; }

  private:
    std::optional<std::string> url_;
    std::string title_;
    std::shared_ptr<platform::ui::UIWebView> webview_;
    std::shared_ptr<training::ZipPackagePage> package_;
};

}  // namespace application
