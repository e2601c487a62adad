#pragma once
// ZipPackagePage: the download-unpack-show procedure that every page showing a zip package
// carries. A package address, as the application server writes it (ftp://host\books\b12.zip),
// gives the package's fields: baseURL (up to the first backslash), fileURL (the rest with "/"
// separators), fileName, and the local zipPath, folderPath and htmlPath in the download
// folder (Documents/download/b12.zip, .../b12, .../b12/b12.html).
//
// The package is downloaded anonymously with the FTP stream helper, unpacked into its folder
// and its page shown in the web view. An address that names no file (no backslash) leaves the
// page empty without a message; so does a name without an extension, whose folder (made at
// once, of the same name) stands where the package would be. Safety: the package's name and its
// stem must be plain file names (decoded), else the address counts as no address; the unpacking
// refuses a package
// any of whose entries would land outside its folder (nothing is written then); a package that
// cannot be unpacked (or arrives empty) is removed with what it left in its own folder, so that
// the next opening fetches it again, and the page stays empty without a message; every failed
// download closes the loading bar and says so. The page runs no script, and its web view loads
// nothing but files inside the package's folder.
//
// The pages differ in how they read their address (Form): the summary and business document
// pages take a package ("ftp:") or a remote page ("http:", loaded with the loading bar, fresh,
// 20 s time-out) and skip the unpacking when the package's page is already there; the book
// detail page takes every address as a package; the book list's first tab takes "ftp://" as a
// package and loads anything else as a plain remote page; the information content page takes
// only "ftp" addresses and fetches again a package left empty, removing it and its folder
// first (and removes the folder too when a download fails). Remote pages may run their scripts.
//
// The host page owns the procedure and lends it its loading bar, banner and web view. Main
// thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"
#include "platform/uikit/UIWebView.h"

namespace tpvlib {
class TpvRootViewController;
}

namespace training {

class ZipPackagePage : public FTPHelperDelegate,
                       public platform::ui::UIWebViewDelegate,
                       public std::enable_shared_from_this<ZipPackagePage> {
  public:
    static constexpr const char* kNoContentText = "该内容无法显示，请联系管理员";
    static constexpr const char* kNetworkFailedText = "网络异常，请检查网络";
    static constexpr double kRemotePageTimeout = 20;

    // Summary reads its address as SummaryOrDocument (the business document page) does, but
    // closes the loading bar before unpacking a fresh download; every other form unpacks first.
    enum class Form { SummaryOrDocument, BookDetail, BookList, InformationContent, Summary };

    // What the page lends the procedure.
    struct Host {
        std::function<void()> showLoadingBar;
        std::function<void()> closeLoadingBar;
        std::function<void(const std::string& text)> showBanner;
        std::function<std::shared_ptr<platform::ui::UIWebView>()> webView;
    };

    // The host a screen lends: its own loading bar (titled "loadingTitle"), the top banner, and
    // the web view that webView names. The screen is held weakly: a download that ends after
    // the screen went touches nothing.
    static Host screenHost(std::weak_ptr<tpvlib::TpvRootViewController> screen,
                           std::function<std::shared_ptr<platform::ui::UIWebView>()> webView);

    explicit ZipPackagePage(Host host);

    // Derives the package's fields from the address; false (fields cleared) when it names no
    // usable package.
    bool derive(const std::string& address);
    // Whether the address names no file at all: no backslash, or nothing after the last one.
    static bool namesNoFile(const std::string& address);

    std::optional<std::string> url;
    std::string baseURL;
    std::string fileURL;
    std::string fileName;
    std::string zipPath;
    std::string folderPath;
    std::string htmlPath;

    // Runs the procedure in the page's form (see above).
    void open(Form form, const std::optional<std::string>& address);
    // The book detail form: absent address or no usable package -> banner (an address naming
    // no file: nothing); package present -> unpack; else the loading bar and the download.
    void openPackage(const std::optional<std::string>& address) { open(Form::BookDetail, address); }

    void downloadFileWithURL(const std::string& remotePath);
    void zipFileWithURL(const std::string& packagePath);
    void loadURL(const std::string& path, platform::ui::UIWebView& webView);
    // The book list's name for loadURL.
    void loadLocalURL(const std::string& path, platform::ui::UIWebView& webView) {
        loadURL(path, webView);
    }
    // A plain remote page (the book list's other addresses): escaped, default cache policy and
    // time-out, no loading bar.
    void loadRomateURL(const std::string& address, platform::ui::UIWebView& webView);
    // A page of the app's own resources, by file name, into the web view; nothing when the
    // bundle has no such file.
    void loadDocument(const std::string& name, platform::ui::UIWebView& webView);
    // The Documents folder + a name, and whether a file is there.
    static std::string dataFilePathInDocuments(const std::string& name);
    static bool fileExistsAtPath(const std::string& path);
    // A remote page: the loading bar, then the escaped address, fresh, with a 20 s time-out.
    void loadWebURL(const std::string& address, platform::ui::UIWebView& webView);

    // Prepares a web view for package pages: no scripts, this procedure as its delegate.
    void prepareWebView(platform::ui::UIWebView& webView);

    // FTPHelperDelegate
    void downloadFinished() override;
    void dataDownloadFailed(const std::string& reason) override;
    // A listing on the helper while this page was its delegate broke down: the package file
    // goes (its unpacked folder stays) and the loading bar closes.
    void listingFailed() override;

    // UIWebViewDelegate: files of the package only (web addresses too while a remote page is
    // shown); the end of a remote page's load closes the loading bar.
    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView& webView,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::ui::UIWebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView& webView,
                                     const platform::URLError& error) override;

  private:
    bool openAddress(const std::string& address);
    void showPackage(bool checkPage);
    void packageUnusable();
    void clearFolder(bool removeFolder);
    std::shared_ptr<platform::ui::UIWebView> webView() const;
    Host host_;
    Form form_ = Form::BookDetail;
    bool remotePage_ = false;
    std::string document_;  // the app's own page loadDocument showed
};

}  // namespace training
