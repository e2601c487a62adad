#pragma once
// ZipPackagePage: the download-unpack-show procedure that every page showing a zip package
// carries. A package address, as the application server writes it (ftp://host\books\b12.zip),
// gives the package's fields: baseURL (up to the first backslash), fileURL (the rest with "/"
// separators), fileName, and the local zipPath, folderPath and htmlPath in the download
// folder (Documents/download/b12.zip, .../b12, .../b12/b12.html).
//
// The package is downloaded anonymously with the FTP stream helper, unpacked into its folder
// and its page shown in the web view. Safety: the package's name must be one plain file name
// with an extension (decoded), else the address counts as no address; the unpacking refuses a
// package any of whose entries would land outside its folder (nothing is written then); a
// package that cannot be unpacked is removed with what it left in its own folder, and the page
// says so; every failed download closes the loading bar and says so. The page runs no script,
// and its web view loads nothing but files inside the package's folder.
//
// The host page owns the procedure and lends it its loading bar, banner and web view. Main
// thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"
#include "platform/uikit/UIWebView.h"

namespace training {

class ZipPackagePage : public FTPHelperDelegate,
                       public platform::ui::UIWebViewDelegate,
                       public std::enable_shared_from_this<ZipPackagePage> {
  public:
    static constexpr const char* kNoContentText = "该内容无法显示，请联系管理员";
    static constexpr const char* kNetworkFailedText = "网络异常，请检查网络";

    // What the page lends the procedure.
    struct Host {
        std::function<void()> showLoadingBar;
        std::function<void()> closeLoadingBar;
        std::function<void(const std::string& text)> showBanner;
        std::function<std::shared_ptr<platform::ui::UIWebView>()> webView;
    };

    explicit ZipPackagePage(Host host);

    // Derives the package's fields from the address; false (fields cleared) when it names no
    // usable package.
    bool derive(const std::string& address);

    std::optional<std::string> url;
    std::string baseURL;
    std::string fileURL;
    std::string fileName;
    std::string zipPath;
    std::string folderPath;
    std::string htmlPath;

    // The book detail form: absent address or no usable package -> banner; package present ->
    // unpack; else the loading bar and the download.
    void openPackage(const std::optional<std::string>& address);

    void downloadFileWithURL(const std::string& remotePath);
    void zipFileWithURL(const std::string& packagePath);
    void loadURL(const std::string& path, platform::ui::UIWebView& webView);

    // Prepares a web view for package pages: no scripts, this procedure as its delegate.
    void prepareWebView(platform::ui::UIWebView& webView);

    // FTPHelperDelegate
    void downloadFinished() override;
    void dataDownloadFailed(const std::string& reason) override;

    // UIWebViewDelegate: files of the package only.
    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView& webView,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType type) override;

  private:
    void packageUnusable();
    Host host_;
};

}  // namespace training
