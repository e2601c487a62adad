#pragma once
// ChapterDetailViewController: one downloaded chapter: its zip package is unpacked into a folder
// beside it (Documents/download/training/c12.zip -> .../c12/, page .../c12/c12.html) each time
// the page opens, and the page shown with no script, reading nothing outside its folder. When
// the reader's scroll comes to rest at the end of the page, the chapter is reported completed
// (every time).
//
// A missing, empty or unusable package takes the failed-download road: the package goes (with
// what it left in its folder), the chapter's stored download state is reset, the row that
// opened the page (if any, and still there) shows it not downloaded, and a banner asks for a new
// download. Main thread only; create with std::make_shared.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChapterList;
}
namespace platform::ui {
class UIWebView;
}

namespace training {

class ChapterCell;
class ZipPackagePage;

class ChapterDetailViewController : public tpvlib::TpvRootViewController,
                                    public platform::ui::UIScrollViewDelegate {
  public:
    static constexpr const char* kDownloadFailedText = "下载失败， 请重新下载";

    // initWithMOC:chapter:localFile:chapterCell: (the row is not owned) and
    // initWithMOC:chapter:localFile:.
    ChapterDetailViewController(Context moc, std::shared_ptr<datastore::ChapterList> chapter,
                                std::string localFile, std::weak_ptr<ChapterCell> cell = {});
    ~ChapterDetailViewController() override;

    void viewDidLoad() override;

    // The special part of the completion report. The server's keys are crossed: the chapter's
    // id travels as "courseID" and the course's as "chapterID"; this is the one place that says
    // so.
    static platform::Value completionSpecial(const datastore::ChapterList& chapter);

    bool zipFile();
    bool zipFileWithURL(const std::string& packagePath);
    void submitChapterCompletion();

    void scrollViewDidEndDecelerating(platform::ui::UIScrollView& scrollView) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<datastore::ChapterList> chapterList;
    std::string localFile;
    std::string fileName, zipPath, folderPath, htmlPath;
    std::shared_ptr<platform::ui::UIWebView> webview;
    std::shared_ptr<platform::ui::UIScrollView> webviewScrollView;

  private:
    void addWebView();
    void downloadFailed(bool removePackage);
    std::weak_ptr<ChapterCell> chapterCell_;
    std::shared_ptr<ZipPackagePage> package_;
    bool unpackFailed_ = false;
};

}  // namespace training
