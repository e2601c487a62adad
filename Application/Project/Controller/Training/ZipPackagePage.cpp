/*
 * Turns an address into a page in the lent web view, either a remote page or one unpacked from a
 * downloaded package. open() picks the route by form; for a package, derive() fills the path
 * fields that the later steps read, and the local files then decide between downloading, unpacking
 * and showing. A download goes through the shared FTPHelper and resumes in the delegate methods,
 * which rely on the form and paths stored by the last open(). The remotePage_ flag, set before
 * each load, tells the web view callbacks which rules apply.
 */
#include "Application/Project/Controller/Training/ZipPackagePage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/archive/ZipArchive.h"
#include "Application/Project/Utils/FileUtils.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLRequest.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace training {

namespace fs = std::filesystem;

namespace {

// Searching resumes behind the inserted text, so a replacement that contains the searched text
// cannot be matched again. An empty search text would match at every position and never finish,
// hence the early return.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Removes a plain file (or a link itself); never a folder.
void removePlainFile(const std::string& path) {
    // lstat looks at the link itself, so for a link the link goes and its target stays.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
        ::unlink(path.c_str());
    }
}

// A missing file gives -1, which keeps it apart from an empty one (0). Callers test for exactly 0
// to detect an empty package.
std::int64_t sizeOfFileAtPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_size;
}

}  // namespace

ZipPackagePage::Host ZipPackagePage::screenHost(
    std::weak_ptr<tpvlib::TpvRootViewController> screen,
    std::function<std::shared_ptr<platform::ui::UIWebView>()> webView) {
    Host host;
    host.showLoadingBar = [screen] {
        if (auto page = screen.lock())
            page->showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    };
    host.closeLoadingBar = [screen] {
        if (auto page = screen.lock()) page->closeAsyncLoadingView();
    };
    host.showBanner = [](const std::string& text) {
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(text, 1, true, [] {});
    };
    host.webView = std::move(webView);
    return host;
}

ZipPackagePage::ZipPackagePage(Host host) : host_(std::move(host)) {}

namespace {

// The remote path of a package address and the package's name as the address writes it.
std::pair<std::string, std::string> pathAndName(const std::string& address,
                                                std::string* baseOut = nullptr) {
    std::size_t backslash = address.find('\\');
    std::string base = backslash == std::string::npos ? address : address.substr(0, backslash);
    std::string path = address;
    replaceAll(path, base, "");
    replaceAll(path, "\\", "/");
    std::string name = path.substr(path.rfind('/') + 1);
    if (baseOut) *baseOut = base;
    return {path, name};
}

}  // namespace

bool ZipPackagePage::namesNoFile(const std::string& address) {
    return pathAndName(address).second.empty();
}

// The paths are cleared before any check, so a rejected address cannot leave those of the previous
// package behind; clearFolder() and the web view's request check take an empty folderPath as "no
// package". Only url keeps the address after a failure.
bool ZipPackagePage::derive(const std::string& address) {
    url = address;
    baseURL = fileURL = fileName = zipPath = folderPath = htmlPath = "";
    std::string base;
    auto [path, name] = pathAndName(address, &base);
    // The helper keeps the download under the decoded name; the page looks for it there.
    std::optional<std::string> decoded = platform::strings::percentDecode(name);
    // The check runs on the decoded name because that is the one used on disk: "..%2Fb.zip" has to
    // be judged as "../b.zip".
    if (!decoded || !FTPHelper::isPlainFileName(*decoded)) return false;
    // A name without an extension is its own stem: its folder then stands where the package
    // would, which no download replaces and no unpacking opens, so the page stays empty.
    std::size_t dot = decoded->rfind('.');
    // Only the last extension is cut, so "a.b.zip" has the stem "a.b". The stem needs its own
    // check: "...zip" has the stem "..", which as a folder would be the parent of the download
    // folder.
    std::string stem = dot == std::string::npos ? *decoded : decoded->substr(0, dot);
    if (!FTPHelper::isPlainFileName(stem)) return false;

    std::string folder = application::CommonMethod::getLocalDownloadFolder();
    baseURL = base;
    fileURL = path;
    // fileName and fileURL keep the address's escapes while the local paths are decoded:
    // "b%2012.zip" is stored as "b 12.zip".
    fileName = name;
    zipPath = folder + "/" + *decoded;
    folderPath = folder + "/" + stem;
    htmlPath = folderPath + "/" + stem + ".html";
    return true;
}

std::shared_ptr<platform::ui::UIWebView> ZipPackagePage::webView() const {
    return host_.webView ? host_.webView() : nullptr;
}

bool ZipPackagePage::openAddress(const std::string& address) {
    // The result of mkdir is ignored, since on a repeated opening the folder is normally there
    // already.
    if (derive(address)) {
        // One level; the download folder is made at start.
        ::mkdir(folderPath.c_str(), 0700);
        return true;
    }
    TPV_LOG("No usable package in the address %s", address.c_str());
    // An address that names no file at all (no backslash, or nothing after the last one) leaves
    // the page empty; a name that is no plain file name counts as no address.
    if (!namesNoFile(address) && host_.showBanner) host_.showBanner(kNoContentText);
    return false;
}

// With checkPage an already unpacked page is shown directly; without it a package that is present
// is unpacked again at every opening. After a download starts, the work continues in
// downloadFinished() or dataDownloadFailed(), which also close the loading bar.
void ZipPackagePage::showPackage(bool checkPage) {
    if (!application::CommonMethod::isExist(zipPath)) {
        if (host_.showLoadingBar) host_.showLoadingBar();
        downloadFileWithURL(fileURL);
    } else if (checkPage && application::CommonMethod::isExist(htmlPath)) {
        if (auto web = webView()) loadURL(htmlPath, *web);
    } else {
        zipFileWithURL(zipPath);
    }
}

void ZipPackagePage::open(Form form, const std::optional<std::string>& address) {
    // Stored first because the download callbacks, which run later, choose their order of steps
    // and their cleanup by it.
    form_ = form;
    remotePage_ = false;
    std::optional<std::string> given = address;
    // For this form an address of another scheme is treated like an absent one and so ends in the
    // banner below.
    if (form == Form::InformationContent && given && given->rfind("ftp", 0) != 0) given.reset();
    if (!given) {
        url.reset();
        if (host_.showBanner) host_.showBanner(kNoContentText);
        return;
    }
    switch (form) {
        case Form::SummaryOrDocument:
        case Form::Summary:
            if (given->rfind("ftp:", 0) == 0) {
                if (openAddress(*given)) showPackage(true);
            } else if (given->rfind("http:", 0) == 0) {
                url = given;
                if (auto web = webView()) loadWebURL(*given, *web);
            }
            break;
        case Form::BookDetail:
            if (openAddress(*given)) showPackage(false);
            break;
        case Form::BookList:
            if (given->rfind("ftp://", 0) == 0) {
                if (openAddress(*given)) showPackage(false);
            } else if (auto web = webView()) {
                url = given;
                loadRomateURL(*given, *web);
            }
            break;
        case Form::InformationContent:
            if (!openAddress(*given)) break;
            if (application::CommonMethod::isExist(zipPath) && sizeOfFileAtPath(zipPath) != 0) {
                zipFileWithURL(zipPath);
                break;
            }
            // A missing package has size -1 and goes straight to the download; size 0 means an
            // empty leftover, which is removed first. clearFolder(true) also takes away the folder
            // openAddress() has just made, so zipFileWithURL() has to create it again before
            // unpacking.
            if (sizeOfFileAtPath(zipPath) == 0) {
                removePlainFile(zipPath);
                clearFolder(true);
            }
            if (host_.showLoadingBar) host_.showLoadingBar();
            downloadFileWithURL(fileURL);
            break;
    }
}

void ZipPackagePage::loadRomateURL(const std::string& address, platform::ui::UIWebView& webView) {
    // Must be set before the request starts: with the flag off,
    // webViewShouldStartLoadWithRequest() would judge the web address as a package file.
    remotePage_ = true;
    webView.setJavaScriptEnabled(true);
    webView.loadRequest(platform::URLRequest(platform::strings::percentEscape(address)));
}

void ZipPackagePage::loadDocument(const std::string& name, platform::ui::UIWebView& webView) {
    auto bundle = platform::Bundle::mainBundle();
    std::optional<std::string> path = bundle ? bundle->pathForResource(name, "") : std::nullopt;
    if (!path) return;
    remotePage_ = false;
    // The app's own page lies outside the package folder, so its path is remembered as the one
    // extra file that webViewShouldStartLoadWithRequest() lets through.
    document_ = *path;
    webView.loadRequest(platform::URLRequest(TzFTPTransferItem::fileURLWithPath(*path)));
}

std::string ZipPackagePage::dataFilePathInDocuments(const std::string& name) {
    return (platform::AppHome::documents() / name).string();
}

bool ZipPackagePage::fileExistsAtPath(const std::string& path) {
    return application::FileUtils::fileExistsAtPath(path);
}

void ZipPackagePage::loadWebURL(const std::string& address, platform::ui::UIWebView& webView) {
    if (host_.showLoadingBar) host_.showLoadingBar();
    // Besides admitting web addresses, the flag makes the finish and failure callbacks close the
    // loading bar shown above.
    remotePage_ = true;
    webView.setJavaScriptEnabled(true);
    platform::URLRequest request(platform::strings::percentEscape(address), kRemotePageTimeout);
    request.setCachePolicy(platform::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    webView.loadRequest(request);
}

void ZipPackagePage::webViewDidFinishLoad(platform::ui::UIWebView&) {
    // For a local page the bar belongs to the download callbacks, so the end of its load leaves
    // the bar alone.
    if (remotePage_ && host_.closeLoadingBar) host_.closeLoadingBar();
}

void ZipPackagePage::webViewDidFailLoadWithError(platform::ui::UIWebView&,
                                                 const platform::URLError&) {
    if (remotePage_ && host_.closeLoadingBar) host_.closeLoadingBar();
}

// Fills the helper's shared settings and then starts the transfer, so the fields must be set
// before download(). They replace whatever an earlier user of the helper had set.
// shared_from_this() requires this object to be owned by a shared_ptr.
void ZipPackagePage::downloadFileWithURL(const std::string& remotePath) {
    if (!url || url->empty()) return;
    FTPHelper& helper = FTPHelper::sharedInstance();
    helper.urlString = baseURL;
    helper.filePath = zipPath;
    helper.uname = "";
    helper.pword = "";
    helper.delegate = shared_from_this();
    FTPHelper::download(remotePath);
}

void ZipPackagePage::zipFileWithURL(const std::string& packagePath) {
    // Existence alone is not enough here: an empty file is fetched anew instead of being handed to
    // the unpacker.
    if (!application::CommonMethod::isExist(packagePath) || sizeOfFileAtPath(packagePath) == 0) {
        downloadFileWithURL(fileURL);
        return;
    }
    ::mkdir(folderPath.c_str(), 0700);
    std::string error;
    if (!platform::ZipArchive::unpack(packagePath, folderPath, &error)) {
        TPV_LOG("Package %s cannot be unpacked: %s", fileName.c_str(), error.c_str());
        packageUnusable();
        return;
    }
    if (auto webView = host_.webView ? host_.webView() : nullptr) loadURL(htmlPath, *webView);
}

void ZipPackagePage::packageUnusable() {
    // The package and what it left in its own folder go, so that the next opening fetches it
    // again; the folder was derived from a plain name inside the download folder. The page
    // stays as it was, without a message.
    removePlainFile(zipPath);
    std::error_code ec;
    // symlink_status does not follow a link, so a link standing in the folder's place is not
    // emptied through. If the folder cannot be opened, the error code form yields no entries
    // instead of throwing.
    if (fs::is_directory(fs::symlink_status(folderPath, ec))) {
        for (const auto& entry : fs::directory_iterator(folderPath, ec))
            fs::remove_all(entry.path(), ec);
    }
    if (host_.closeLoadingBar) host_.closeLoadingBar();
}

void ZipPackagePage::clearFolder(bool removeFolder) {
    // Only the folder derived from a plain name inside the download folder, never through a
    // link.
    if (folderPath.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folderPath, ec))) return;
    for (const auto& entry : fs::directory_iterator(folderPath, ec))
        fs::remove_all(entry.path(), ec);
    // fs::remove deletes a folder only when it is empty, so one whose contents could not all be
    // removed stays.
    if (removeFolder) fs::remove(folderPath, ec);
}

void ZipPackagePage::loadURL(const std::string& path, platform::ui::UIWebView& webView) {
    remotePage_ = false;
    // Switched off at each local load, because the same web view may have shown a remote page with
    // scripts enabled.
    webView.setJavaScriptEnabled(false);
    webView.loadRequest(platform::URLRequest(TzFTPTransferItem::fileURLWithPath(path)));
}

void ZipPackagePage::prepareWebView(platform::ui::UIWebView& webView) {
    webView.setJavaScriptEnabled(false);
    // The weak reference keeps the web view from owning this object. It is empty unless a
    // shared_ptr already owns the page, so this cannot be called from a constructor.
    webView.setDelegate(weak_from_this());
}

void ZipPackagePage::downloadFinished() {
    // Summary closes the bar before the unpacking, the other forms after it; the two tests on
    // closeFirst are opposites, so one of them applies in each run.
    const bool closeFirst = form_ == Form::Summary;
    if (closeFirst && host_.closeLoadingBar) host_.closeLoadingBar();
    // An empty file just fetched is no package: fetching it again would only loop.
    if (sizeOfFileAtPath(zipPath) == 0) {
        TPV_LOG("Package %s arrived empty", fileName.c_str());
        packageUnusable();
    } else {
        zipFileWithURL(zipPath);
    }
    if (!closeFirst && host_.closeLoadingBar) host_.closeLoadingBar();
}

void ZipPackagePage::dataDownloadFailed(const std::string& reason) {
    TPV_LOG("Package %s download failed: %s", fileName.c_str(), reason.c_str());
    if (host_.closeLoadingBar) host_.closeLoadingBar();
    if (host_.showBanner) host_.showBanner(kNetworkFailedText);
    // showPackage() takes any existing file for a package, so a partial download left here would
    // be unpacked at the next opening instead of being fetched again.
    removePlainFile(zipPath);
    if (form_ == Form::InformationContent) clearFolder(true);
}

void ZipPackagePage::listingFailed() {
    TPV_LOG("Listing failed while package %s was the helper's page", fileName.c_str());
    removePlainFile(zipPath);
    if (host_.closeLoadingBar) host_.closeLoadingBar();
}

bool ZipPackagePage::webViewShouldStartLoadWithRequest(platform::ui::UIWebView&,
                                                       const platform::URLRequest& request,
                                                       platform::ui::UIWebViewNavigationType) {
    // A remote page may move on to other web addresses, but a file address is refused, so it
    // cannot navigate to local files.
    if (remotePage_) {
        const std::string& address = request.url();
        return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    }
    std::optional<std::string> path = TzFTPTransferItem::pathOfFileURL(request.url());
    // Tested before folderPath, since the app's own page can be shown when no package was ever
    // derived.
    if (path && !document_.empty() && *path == document_) return true;
    if (folderPath.empty()) return false;
    if (!path) return false;
    std::error_code ec;
    // Resolves links and ".." on both sides, so the comparison is between real locations. Without
    // it a path like b12/../other.html would seem to lie inside the folder.
    fs::path folder = fs::weakly_canonical(folderPath, ec);
    if (ec) return false;
    fs::path target = fs::weakly_canonical(*path, ec);
    if (ec) return false;
    // Compares whole path components: for folder /d/b12, /d/b12/b12.html runs through all of the
    // folder's parts and passes, while /d/b123/x.html differs at the last one. A plain text prefix
    // test would accept both. The folder itself is refused too.
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    (void)unused;
    return end == folder.end() && target != folder;
}

}  // namespace training
