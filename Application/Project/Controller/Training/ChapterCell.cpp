#include "Application/Project/Controller/Training/ChapterCell.h"

#include <cstdio>
#include <filesystem>

#include "Application/Project/Controller/Training/DownloadInfo.h"
#include "Application/Project/Controller/Training/FTPDownloaderManager.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace training {

using namespace platform::ui;
using application::CommonMethod;
using tpvlib::TpvCommonUtils;
namespace fs = std::filesystem;

namespace {

// Ticks of every row's blink timer, shared so that rows blink in step.
unsigned blinkCounter = 0;

constexpr double kCardWidth = 304;
constexpr double kCardHeight = 50;

}  // namespace

ChapterCell::ChapterCell(UITableViewCellStyle style, std::string reuseIdentifier, bool bottom_,
                         std::int32_t index_)
    : BaseTextBoardCell(style, std::move(reuseIdentifier)), index(index_), bottom(bottom_) {}

ChapterCell::~ChapterCell() {
    if (downloadTimer_) downloadTimer_->invalidate();
}

void ChapterCell::didCreate() {
    BaseTextBoardCell::didCreate();
    setBackgroundColor(UIColor::clear());
    initViews();
    FTPDownloaderManager::instance()->registerListener(sharedAs<ChapterCell>());
}

void ChapterCell::stopListening() {
    // Its screen is gone: nothing is left to blink, and the row may go with its table.
    clearDownloadTimer();
    FTPDownloaderManager::instance()->unRegisterListener(this);
}

std::string ChapterCell::localFilePathForChapter(const datastore::ChapterList& chapter) {
    const std::string address =
        FTPDownloaderManager::normalizeChapterAddress(chapter.chapterFileURL().value_or(""));
    std::string last = address;
    if (auto slash = last.rfind('/'); slash != std::string::npos) last = last.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot != std::string::npos && last.substr(dot + 1) == "mp4")
        return CommonMethod::getChapterFilePath(address, chapter.chapterID());
    return CommonMethod::getChapterZipFilePath(address).value_or("");
}

std::string ChapterCell::unpackedFolderForZip(const std::string& zipPath) {
    fs::path path(zipPath);
    return (path.parent_path() / path.stem()).string();
}

std::string ChapterCell::pageOfZip(const std::string& zipPath) {
    fs::path path(zipPath);
    return (path.parent_path() / path.stem() / (path.stem().string() + ".html")).string();
}

void ChapterCell::initViews() {
    bgView = UIImageView::create(CommonMethod::createImageWithColor(UIColor::whiteColor()));
    bgView->setFrame(Rect(2, 0, kCardWidth, kCardHeight));
    bgView->setUserInteractionEnabled(true);
    contentView()->addSubview(bgView);

    std::weak_ptr<ChapterCell> weak = sharedAs<ChapterCell>();
    checkButton = UIButton::buttonWithType(UIButtonType::Custom);
    checkButton->setFrame(Rect(contentView()->bounds().size.width - 41, 14.5, 21, 21));
    checkButton->setBackgroundColor(UIColor::clear());
    checkButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->checkButtonClicked();
        },
        UIControlEventTouchUpInside);
    bgView->addSubview(checkButton);

    const Rect button = checkButton->frame();
    percentageLabel = initLabel(Rect(button.origin.x - 45, 12, 40, 25),
                                UIColor::fromHex(kColourProgress), UIColor::clear());
    percentageLabel->setBackgroundColor(UIColor::clear());
    percentageLabel->setFont(UIFont::systemFont(13));
    percentageLabel->setTextAlignment(TextAlignment::Right);
    bgView->addSubview(percentageLabel);

    indexLabel = initLabel(Rect(), UIColor::fromHex("0xB3B3B3"), UIColor::clear());
    indexLabel->setFont(UIFont::systemFont(15));
    indexLabel->setTextAlignment(TextAlignment::Right);
    bgView->addSubview(indexLabel);

    titleLabel = initLabel(Rect(), UIColor::fromHex("0xB3B3B3"), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(15));
    bgView->addSubview(titleLabel);
}

void ChapterCell::drawBottom() {
    if (!bottomStrip) {
        bottomStrip = UIView::create(Rect());
        bottomStrip->setBackgroundColor(UIColor::whiteColor());
        addSubview(bottomStrip);
    }
    bottomStrip->setFrame(Rect(0, 44, bounds().size.width, 10));
}

void ChapterCell::drawChapter(const std::shared_ptr<datastore::ChapterList>& chapter,
                              const std::shared_ptr<datastore::CourseDetailList>& course,
                              std::int32_t type, std::int32_t rowIndex) {
    indexLabel->setText("");
    titleLabel->setText("");
    isDownloaded_ = false;
    chapterList_ = chapter;
    courseDetail_ = course;
    courseType = type;
    if (!chapter) return;

    localFileName_ = localFilePathForChapter(*chapter);
    // Following another chapter now: whatever blinked for the old one stops.
    clearDownloadTimer();
    transfer_ = getTransferInfo();

    titleLabel->setNumberOfLines(2);
    titleLabel->setText(chapter->chapterTitle().value_or(""));
    const double h = TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font()).height;
    const double y = (kCardHeight - 2 * h) / 2;
    titleLabel->setFrame(Rect(37, y, kCardWidth - 97, 2 * h));
    titleLabel->sizeToFit();

    indexLabel->setText(std::to_string(rowIndex + 1) + ".");
    indexLabel->setFrame(Rect(12, y, 25, h));

    for (const auto& label : {indexLabel, titleLabel, percentageLabel})
        label->setBackgroundColor(UIColor::clear());
    updateUI(*chapter);

    // The state of a transfer already under way shows at once.
    if (transfer_ && transfer_->transferItem()) {
        const std::int32_t state = transfer_->transferItem()->transferState();
        if (state == TzFTPTransferStatePending || state == TzFTPTransferStateDownloading ||
            state == TzFTPTransferStatePaused) {
            updateStauts(state);
            updatePercentageStatus(state);
        }
    }

    if (!separatorLine) {
        separatorLine = UIView::create(Rect(0, 49.5, 320, 0.5));
        separatorLine->setBackgroundColor(UIColor::fromHex("0x666666"));
        bgView->addSubview(separatorLine);
    }
    // The table hands rows round: a row that ended the list before keeps no bottom strip over
    // its line unless it ends the list again (drawBottom).
    if (bottomStrip) {
        bottomStrip->removeFromSuperview();
        bottomStrip.reset();
    }
}

std::shared_ptr<TzFTPTransfer> ChapterCell::transferForChapter(
    const std::shared_ptr<datastore::ChapterList>& chapter,
    const std::shared_ptr<datastore::CourseDetailList>& course) {
    if (!chapter) return nullptr;
    const std::string localPath = localFilePathForChapter(*chapter);
    if (localPath.empty()) return nullptr;
    auto info = std::make_shared<DownloadInfo>();
    info->userName = "anonymous";
    info->password = "";
    info->downloadPath =
        FTPDownloaderManager::normalizeChapterAddress(chapter->chapterFileURL().value_or(""));
    info->localPath = localPath;
    info->uniqueKey = localPath;
    info->chapterList = chapter;
    info->courseDetail = course;
    return FTPDownloaderManager::instance()->getTransferByDownloadInfo(info);
}

std::shared_ptr<TzFTPTransfer> ChapterCell::getTransferInfo() {
    return transferForChapter(chapterList_, courseDetail_);
}

void ChapterCell::setStatusImage(const char* name) {
    statusImageName_ = name;
    checkButton->setImage(imageNamed(name), UIControlStateNormal);
}

void ChapterCell::updateUI(const datastore::ChapterList& chapter) {
    if (datastore::PelmarDBManager::instance().isDownloaded(chapter.courseID(),
                                                            chapter.chapterID()))
        isDownloaded_ = true;
    if (isDownloaded_) {
        setStatusImage(kImageFinished);
        updatePercentageStatus(TzFTPTransferStateFinished);
        return;
    }
    const double p = chapter.percentage();
    if (p > 0 && p < 1) {
        setStatusImage(kImagePause);
    } else if (p == 0) {
        setStatusImage(kImageIdle);
    }
}

void ChapterCell::updateStauts(std::int32_t state) {
    switch (state) {
        case TzFTPTransferStatePending:
        case TzFTPTransferStateDownloading:
            setStatusImage(kImageIdle);
            if (!downloadTimer_) {
                // The timer does not keep the row: a row whose table has gone ends its timer.
                std::weak_ptr<ChapterCell> weak = sharedAs<ChapterCell>();
                downloadTimer_ =
                    platform::Timer::scheduled(1.0, true, [weak](platform::Timer& timer) {
                        if (auto self = weak.lock())
                            self->downloadingStatus();
                        else
                            timer.invalidate();
                    });
                downloadTimer_->fire();
            }
            break;
        case TzFTPTransferStatePaused:
            setStatusImage(kImagePause);
            clearDownloadTimer();
            break;
        case TzFTPTransferStateStopped:
            setStatusImage(kImageIdle);
            clearDownloadTimer();
            break;
        case TzFTPTransferStateFinished:
            setStatusImage(kImageFinished);
            clearDownloadTimer();
            break;
        default:
            break;
    }
}

void ChapterCell::clearDownloadTimer() {
    checkButton->setAlpha(1.0);
    if (downloadTimer_) downloadTimer_->invalidate();
    downloadTimer_.reset();
}

void ChapterCell::downloadingStatus() {
    const unsigned c = blinkCounter++;
    const double from = c % 2 == 0 ? 0.2 : 1.0;
    const double to = c % 2 == 0 ? 1.0 : 0.2;
    checkButton->setAlpha(from);
    auto button = checkButton;
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [button, to] { button->setAlpha(to); });
}

void ChapterCell::updatePercentageStatus(std::int32_t state) {
    switch (state) {
        case TzFTPTransferStatePending:
            percentageLabel->setText(tpvlib::TpvTextPool::textForKey("downloadStatusPending"));
            percentageLabel->setTextColor(UIColor::fromHex(kColourDone));
            updateStauts(TzFTPTransferStatePending);
            break;
        case TzFTPTransferStateDownloading:
            percentageLabel->setTextColor(UIColor::fromHex(kColourProgress));
            break;
        case TzFTPTransferStatePaused:
            percentageLabel->setText(tpvlib::TpvTextPool::textForKey("downloadStatusPause"));
            percentageLabel->setTextColor(UIColor::fromHex(kColourProgress));
            break;
        case TzFTPTransferStateFailed:
            if (isResetDownload_) {
                isResetDownload_ = false;
                if (transfer_) transfer_->start();
            }
            break;
        case TzFTPTransferStateFinished:
            percentageLabel->setText("");
            percentageLabel->setTextColor(UIColor::fromHex(kColourDone));
            updateStauts(TzFTPTransferStateFinished);
            break;
        default:
            break;
    }
}

void ChapterCell::updatePercentage(double fileSize, double finishedSize) {
    if (fileSize > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f%%", finishedSize * 100 / fileSize);
        percentageLabel->setText(text);
    }
    updatePercentageStatus(TzFTPTransferStateDownloading);
}

void ChapterCell::checkButtonClicked() {
    // The chapter's transfer as the manager holds it now: once the download was deleted, that
    // is a new one, started from the first byte.
    if (chapterList_) transfer_ = getTransferInfo();
    const std::int32_t state =
        transfer_ && transfer_->transferItem() ? transfer_->transferItem()->transferState() : 0;
    switch (state) {
        case TzFTPTransferStateDownloading:
            transfer_->pause();
            break;
        case TzFTPTransferStatePaused:
            transfer_->start();
            break;
        case TzFTPTransferStateFinished:
            startStudy();
            break;
        case TzFTPTransferStateStopped:
            break;
        default:
            if (chapterList_ && datastore::PelmarDBManager::instance().isDownloaded(
                                    chapterList_->courseID(), chapterList_->chapterID())) {
                startStudy();
            } else if (transfer_) {
                transfer_->start();
            }
            break;
    }
    if (transfer_ && transfer_->transferItem())
        updateStauts(transfer_->transferItem()->transferState());
    if (chapterList_) updateUI(*chapterList_);
}

void ChapterCell::startStudy() {
    if (auto delegate = delegate_.lock()) delegate->startStudy(*this, chapterList_, localFileName_);
}

void ChapterCell::resetDownloadStatus() {
    isResetDownload_ = true;
    isDownloaded_ = false;
    if (transfer_ && transfer_->transferItem()) transfer_->transferItem()->setTransferState(-1);
    updateStauts(TzFTPTransferStateStopped);
    percentageLabel->setText("");
}

void ChapterCell::prepareForReuse() {
    BaseTextBoardCell::prepareForReuse();
    percentageLabel->setText("");
}

void ChapterCell::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item,
                                const std::optional<TzFTPError>&) {
    if (&transfer != transfer_.get()) return;
    const std::int32_t state = item.transferState();
    updateStauts(state);
    if (state == TzFTPTransferStateFinished) isDownloaded_ = true;
    if (state == TzFTPTransferStateFailed) {
        // Not downloaded any more: the transfer removed its partial file and the manager the
        // stored progress.
        clearDownloadTimer();
        setStatusImage(kImageIdle);
        percentageLabel->setText("");
    }
    updatePercentageStatus(state);
}

void ChapterCell::tzFTPTransfer(TzFTPTransfer& transfer, TzFTPTransferItem& item) {
    if (&transfer != transfer_.get()) return;
    updatePercentage(static_cast<double>(item.fileSize()),
                     static_cast<double>(item.finishedSize()));
}

}  // namespace training
