#pragma once
// BookCommendDetailViewController: one recommended book's page, from its zip package (every
// address it is given is taken as a package address). Each time it is about to appear it runs
// the package procedure: package present -> unpacked and shown; otherwise the loading bar and
// the download, then unpacked and shown; an address that names no package -> the notice
// "该内容无法显示，请联系管理员"; a failed download -> "网络异常，请检查网络".

#include <memory>
#include <optional>
#include <string>

#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::ui {
class UIWebView;
}

namespace training {

class ZipPackagePage;

class BookCommendDetailViewController : public tpvlib::TpvRootViewController {
  public:
    static constexpr const char* kTitle = "更多推荐";

    // initWithMOC:url:
    BookCommendDetailViewController(Context moc, std::optional<std::string> url);
    ~BookCommendDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::optional<std::string>& url() const { return url_; }
    const std::shared_ptr<platform::ui::UIWebView>& webview() const { return webview_; }
    const std::shared_ptr<ZipPackagePage>& package() const { return package_; }

  private:
    std::optional<std::string> url_;
    std::shared_ptr<platform::ui::UIWebView> webview_;
    std::shared_ptr<ZipPackagePage> package_;
};

}  // namespace training
