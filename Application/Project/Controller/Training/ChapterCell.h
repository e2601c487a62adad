#pragma once
// ChapterCell: the row of one chapter on the course detail screen: its number, title and a
// status button that shows and drives the chapter's download (not downloaded, waiting,
// downloading with a blinking button, paused, finished, with a percentage). It gets the
// chapter's transfer from the download manager and listens to the manager for that transfer's
// reports, matched by the transfer's identity. The manager records progress and completion in
// the local database; the row only shows them, so a row reused for another chapter loses
// nothing. A complete chapter is opened through the delegate.
//
// A failed download stops the blinking and shows the chapter as not downloaded; after a reset by
// the study page (an unusable package) the next failure starts the download once by itself.
// Main thread only; made with BaseTextBoardCell::make<ChapterCell>(...), which registers the
// row with the manager; stopListening() (its screen going) lets it go and stops its blinking.
// The blink timer does not keep the row alive. A tap acts on the chapter's transfer as the
// manager holds it at that moment (a new one after the download was deleted).

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace datastore {
class ChapterList;
class CourseDetailList;
}  // namespace datastore
namespace platform {
class Timer;
}
namespace platform::ui {
class UIButton;
class UIImageView;
}  // namespace platform::ui

namespace training {

class ChapterCell;

class ChapterCellDelegate {
  public:
    virtual ~ChapterCellDelegate() = default;
    // startStudy:chapterList:fileName: — open the complete chapter from its local file.
    virtual void startStudy(ChapterCell& cell,
                            const std::shared_ptr<datastore::ChapterList>& chapter,
                            const std::string& fileName) = 0;
};

class ChapterCell : public application::BaseTextBoardCell, public TzFTPTransferDelegate {
  public:
    static constexpr const char* kImageIdle = "training_cell_download_status_1.png";
    static constexpr const char* kImagePause = "training_cell_download_status_pause.png";
    static constexpr const char* kImageFinished = "training_cell_download_status_finished.png";
    static constexpr const char* kColourProgress = "0xe83e0b";
    static constexpr const char* kColourDone = "0x59c16c";

    ChapterCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier,
                bool bottom = false, std::int32_t index = 0);
    ~ChapterCell() override;

    // The chapter's local file: the video path for an address ending in exactly "mp4", else
    // the zip package path; empty when the address names no usable file. Every screen derives
    // a chapter's file here, from the normalised address.
    static std::string localFilePathForChapter(const datastore::ChapterList& chapter);
    // The chapter's transfer from the manager (made on first request): anonymous, the
    // normalised address, keyed by the local file. Every screen asks here, so a chapter has
    // one transfer whichever screen started it. Nothing when the chapter names no file.
    static std::shared_ptr<TzFTPTransfer> transferForChapter(
        const std::shared_ptr<datastore::ChapterList>& chapter,
        const std::shared_ptr<datastore::CourseDetailList>& course);
    // The package's unpacked folder and its page, beside the zip file.
    static std::string unpackedFolderForZip(const std::string& zipPath);
    static std::string pageOfZip(const std::string& zipPath);

    void drawChapter(const std::shared_ptr<datastore::ChapterList>& chapter,
                     const std::shared_ptr<datastore::CourseDetailList>& course,
                     std::int32_t courseType, std::int32_t index);
    void drawBottom();
    void checkButtonClicked();
    void startDownloadChapter() { checkButtonClicked(); }
    void resetDownloadStatus();
    void startStudy();
    void updateUI(const datastore::ChapterList& chapter);
    void updateStauts(std::int32_t state);
    void updatePercentageStatus(std::int32_t state);
    void updatePercentage(double fileSize, double finishedSize);
    std::shared_ptr<TzFTPTransfer> getTransferInfo();
    void clearDownloadTimer();
    void downloadingStatus();
    void prepareForReuse() override;
    // Unregisters from the manager and stops the blink timer (the owning screen calls it when
    // it goes).
    void stopListening();

    // Reports from the manager.
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                       const std::optional<TzFTPError>& error) override;
    void tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) override;

    bool isDownloaded() const { return isDownloaded_; }
    const std::string& localFileName() const { return localFileName_; }
    const std::shared_ptr<datastore::ChapterList>& chapterList() const { return chapterList_; }
    const std::shared_ptr<TzFTPTransfer>& transfer() const { return transfer_; }
    const std::shared_ptr<platform::Timer>& downloadTimer() const { return downloadTimer_; }
    // The picture the status button shows, by its resource name.
    const std::string& statusImageName() const { return statusImageName_; }
    void setDelegate(std::weak_ptr<ChapterCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    std::shared_ptr<platform::ui::UIImageView> bgView;
    std::shared_ptr<platform::ui::UIButton> checkButton;
    // The row's dark grey bottom line (made once) and the white strip of the list's last row.
    std::shared_ptr<platform::ui::UIView> separatorLine, bottomStrip;
    LabelPtr percentageLabel, indexLabel, titleLabel;
    std::int32_t courseType = 0;
    std::int32_t index = 0;
    bool bottom = false;

  protected:
    void didCreate() override;

  private:
    void initViews();
    void setStatusImage(const char* name);
    std::shared_ptr<datastore::ChapterList> chapterList_;
    std::shared_ptr<datastore::CourseDetailList> courseDetail_;
    std::string localFileName_;
    std::shared_ptr<TzFTPTransfer> transfer_;
    bool isDownloaded_ = false;
    bool isResetDownload_ = false;
    std::shared_ptr<platform::Timer> downloadTimer_;
    std::weak_ptr<ChapterCellDelegate> delegate_;
    std::string statusImageName_;
};

}  // namespace training
