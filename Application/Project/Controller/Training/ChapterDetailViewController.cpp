/*
 * Opens one downloaded chapter package and reports the chapter when it has been read to its end.
 * viewDidLoad builds the web view, then zipFile derives the paths and zipFileWithURL unpacks the
 * package and loads its page through the ZipPackagePage. The view must exist first, because
 * loading writes straight into it. Each outcome without a usable package ends in downloadFailed,
 * which puts the stored state and the opening row back. Once the page is shown, the scroll
 * delegate is what triggers the completion report, and its answer comes back through connectDone
 * or connectFailed.
 */
#include "Application/Project/Controller/Training/ChapterDetailViewController.h"

#include <filesystem>

#include "Application/Project/Controller/Training/ChapterCell.h"
#include "Application/Project/Controller/Training/ZipPackagePage.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace training {

using namespace platform::ui;
using application::CommonMethod;
using application::FileUtils;
using platform::Value;
namespace fs = std::filesystem;

ChapterDetailViewController::ChapterDetailViewController(
    Context moc, std::shared_ptr<datastore::ChapterList> chapter, std::string file,
    std::weak_ptr<ChapterCell> cell)
    : TpvRootViewController(std::move(moc)),
      chapterList(std::move(chapter)),
      localFile(std::move(file)),
      chapterCell_(std::move(cell)) {}

// The web view is shared and may outlive this controller, so its delegate is cleared before the
// members go.
ChapterDetailViewController::~ChapterDetailViewController() {
    if (webview) webview->setDelegate({});
}

Value ChapterDetailViewController::completionSpecial(const datastore::ChapterList& chapter) {
    return Value::dictionary({{"courseID", Value(chapter.chapterID())},
                              {"chapterID", Value(chapter.courseID())},
                              {"completion", Value(1)}});
}

void ChapterDetailViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    if (chapterList) setTitle(chapterList->chapterTitle().value_or(""));
    // On systems before 7 the whole view moves up 20 points; its size stays the same.
    if (tpvlib::TpvCommonUtils::currentOSVersion() < 7) {
        Rect moved = view()->frame();
        moved.origin.y -= 20;
        view()->setFrame(moved);
    }
    // Must come before zipFile(): a successful unpack dereferences both package_ and webview.
    addWebView();

    // zipFile() returns true for a package that exists, even when it is empty or did not unpack,
    // so the flag and the size are checked as well. A missing package or an unusable name gives
    // false, and downloadFailed then has no file to remove.
    const bool found = zipFile();
    if (found && !unpackFailed_ && FileUtils::sizeOfFileAtPath(zipPath) != 0) return;
    // No package, an empty one or one that cannot be unpacked: a failed download.
    downloadFailed(unpackFailed_ || (found && FileUtils::sizeOfFileAtPath(zipPath) == 0));
}

void ChapterDetailViewController::addWebView() {
    // The page only lends the package procedure its web view: files of the package's folder,
    // no script.
    std::weak_ptr<ChapterDetailViewController> weak = sharedAs<ChapterDetailViewController>();
    // This controller owns package_, which owns the host and its function. A strong pointer
    // captured here would close that circle and neither would ever be freed; with the weak one, a
    // call after the controller has gone gets null.
    ZipPackagePage::Host host;
    host.webView = [weak]() -> std::shared_ptr<UIWebView> {
        auto self = weak.lock();
        return self ? self->webview : nullptr;
    };
    package_ = std::make_shared<ZipPackagePage>(std::move(host));

    const Rect bounds = view()->bounds();
    webview = UIWebView::create(
        Rect(0, 0, bounds.size.width, bounds.size.height - 44 - UIApplication::kStatusBarHeight));
    // The web view is prepared before it is added and before a page is loaded into it.
    package_->prepareWebView(*webview);
    webview->setScalesPageToFit(true);
    webview->setBackgroundColor(UIColor::clear());
    webview->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(webview);
    webviewScrollView = webview->scrollView();
    // Scroll reports drive the completion report, so this controller must be the scroll view's
    // delegate.
    webviewScrollView->setDelegate(weak);
}

// Only the last part of localFile is used; the folder comes from CommonMethod. A name whose stem
// is empty or a dot name is refused, since folderPath would then be the download folder itself or
// its parent, and downloadFailed empties folderPath.
bool ChapterDetailViewController::zipFile() {
    if (localFile.empty()) {
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(ZipPackagePage::kNoContentText, 1, true);
        return false;
    }
    fileName = fs::path(localFile).filename().string();
    const std::string folder = CommonMethod::getLocalTrainingDownloadFolder();
    const std::string stem = fs::path(fileName).stem().string();
    if (fileName.empty() || stem.empty() || stem == "." || stem == "..") return false;
    zipPath = folder + "/" + fileName;
    folderPath = folder + "/" + stem;
    htmlPath = folderPath + "/" + stem + ".html";
    if (!FileUtils::fileExistsAtPath(folderPath)) FileUtils::mkdir(folderPath);
    return zipFileWithURL(zipPath);
}

bool ChapterDetailViewController::zipFileWithURL(const std::string& packagePath) {
    if (!CommonMethod::isExist(packagePath)) return false;
    // An empty package counts as found, so that viewDidLoad sees the zero size and has the file
    // removed.
    if (FileUtils::sizeOfFileAtPath(packagePath) == 0) return true;
    std::string error;
    if (!platform::ZipArchive::unpack(packagePath, folderPath, &error)) {
        platform::log("Chapter package " + fileName + " cannot be unpacked: " + error);
        unpackFailed_ = true;
        return true;
    }
    // The package object gets its three paths before loadURL is called on it.
    package_->folderPath = folderPath;
    package_->zipPath = zipPath;
    package_->htmlPath = htmlPath;
    package_->loadURL(htmlPath, *webview);
    return true;
}

void ChapterDetailViewController::downloadFailed(bool removePackage) {
    if (removePackage && !zipPath.empty()) {
        // symlink_status looks at the entry itself, so a link at zipPath is not a regular file and
        // stays. The error code overloads keep a failed check or removal from throwing.
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(zipPath, ec))) fs::remove(zipPath, ec);
        // What a refused package may have left in its own folder goes too (never through a
        // link).
        if (!folderPath.empty() && fs::is_directory(fs::symlink_status(folderPath, ec))) {
            // Only the contents are removed; the folder itself stays, and the next zipFile() finds
            // it already made.
            for (const auto& entry : fs::directory_iterator(folderPath, ec))
                fs::remove_all(entry.path(), ec);
        }
    }
    if (chapterList)
        datastore::PelmarDBManager::instance().resetDownloadInfo(chapterList->courseID(),
                                                                 chapterList->chapterID());
    // The row may have gone, or the page may have been opened without one; the stored reset above
    // does not depend on it.
    if (auto cell = chapterCell_.lock()) cell->resetDownloadStatus();
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(kDownloadFailedText, 1, true);
}

// Runs when a flick has come to rest. A page of 400 in a view of 500 counts as read at any such
// stop. A page of 1500 in the same view counts from offset 1000 on, because 1500 - 500 = 1000.
void ChapterDetailViewController::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    if (&scrollView != webviewScrollView.get()) return;
    const double contentHeight = scrollView.contentSize().height;
    const double height = scrollView.bounds().size.height;
    const double offset = scrollView.contentOffset().y;
    if (contentHeight <= height) {
        platform::log("did end");
        submitChapterCompletion();
    } else if (offset >= contentHeight - height && offset >= 0) {
        platform::log("scroll to the end");
        submitChapterCompletion();
    }
}

void ChapterDetailViewController::submitChapterCompletion() {
    if (!chapterList) return;
    currentType = datastore::SUBMIT_CHAPTER_COMPLETION_TY;
    Value body = Value::dictionary();
    // The common part is left out of the body when it is null, rather than sent as a null value.
    const Value& common = application::AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", completionSpecial(*chapterList));
    const std::string url = platform::Settings::instance().string("appServerBaseURL") +
                            "/TrainingService/ChapterCompletion";
    const std::string json = body.toJSON();
    setupAsyncConnectorForUrl(url, datastore::SUBMIT_CHAPTER_COMPLETION_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void ChapterDetailViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                              std::int32_t type) {
    // The parser's result is not used here; the base class is told of the answer whatever it was.
    if (type == datastore::SUBMIT_CHAPTER_COMPLETION_TY)
        datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url, 0);
    TpvRootViewController::connectDone(data, url, type);
}

void ChapterDetailViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                const std::string& url, std::int32_t type) {
    // The general text fills in only when the error brings no message of its own, and it must be
    // set before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace training
