/*
 * Shows one transfer item and lets the user drive it. setTransferItem makes a transfer for the
 * item and names the view as its delegate; button taps then call start, stop, pause or resume on
 * it. Reports come back through the two tzFTPTransfer overloads, which both end in
 * updateUIWithState, where label and bar are refreshed. The button titles follow the item's state
 * as read just after each call, not the reports.
 */
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TaskTransferView.h"

#include <cstdio>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/AppHome.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace training {

using namespace platform::ui;

TaskTransferView::TaskTransferView(const Rect& frame) : UIView(frame) {}

std::shared_ptr<TaskTransferView> TaskTransferView::create(const Rect& frame) {
    // layoutUI needs a shared pointer to this view, which exists only after make_shared has
    // returned, so the constructor cannot run it.
    auto view = std::make_shared<TaskTransferView>(frame);
    view->layoutUI();
    return view;
}

// Covers the 20 point label row above the slider and the 30 point button row below it; keep the 50
// in step with layoutUI.
double TaskTransferView::viewHeight() { return UISlider().frame().size.height + 50; }

void TaskTransferView::layoutUI() {
    const double w = bounds().size.width;

    transferDesLabel_ = std::make_shared<UILabel>(Rect(0, 0, w, 20));
    transferDesLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(transferDesLabel_);

    progressSlider_ = std::make_shared<UISlider>(Rect(0, 20, w, 29));
    progressSlider_->setUserInteractionEnabled(false);
    progressSlider_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // A bar, not a control: no knob.
    progressSlider_->setThumbImage(UIImage::filled(UIColor::clear()));
    addSubview(progressSlider_);

    const double barBottom =
        progressSlider_->frame().origin.y + progressSlider_->frame().size.height;
    // The view owns the buttons and they keep these handlers; a strong pointer here would form a
    // cycle and the view would never be freed.
    std::weak_ptr<TaskTransferView> weak = sharedAs<TaskTransferView>();

    startOrStopBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    // At a width of 320 this button spans x 180 to 240 and the next one 250 to 320; the flexible
    // left margin keeps both at the right edge when the view widens.
    startOrStopBtn_->setFrame(Rect(w - 140, barBottom, 60, 30));
    startOrStopBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    startOrStopBtn_->setBackgroundColor(UIColor::white(0.5));
    startOrStopBtn_->setTitle("Start", UIControlStateNormal);
    startOrStopBtn_->setSelected(false);
    startOrStopBtn_->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) self->startOrStop(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    addSubview(startOrStopBtn_);

    pauseOrResumeBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    pauseOrResumeBtn_->setFrame(Rect(w - 70, barBottom, 70, 30));
    pauseOrResumeBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    pauseOrResumeBtn_->setBackgroundColor(UIColor::white(0.5));
    pauseOrResumeBtn_->setTitle("Pause", UIControlStateNormal);
    pauseOrResumeBtn_->setSelected(false);
    pauseOrResumeBtn_->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) self->pauseOrResume(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    addSubview(pauseOrResumeBtn_);
}

// A null item leaves no transfer, and the buttons then command nothing. The label and bar keep
// what they showed until the next report.
void TaskTransferView::setTransferItem(const std::shared_ptr<TzFTPTransferItem>& item) {
    transferItem_ = item;
    itemTransfer_ = item ? TzFTPTransfer::transferWithItem(item) : nullptr;
    if (!itemTransfer_) return;
    itemTransfer_->setTransferItem(item);
    itemTransfer_->setDelegate(sharedAs<TaskTransferView>());
}

// The selected flag tells which half is due: clear means start, set means stop. TzFTPDownloader
// changes the item's state before these calls return, so the new title can be chosen at once, and
// only if the state shows that the call took effect.
void TaskTransferView::startOrStop(UIButton& sender) {
    if (itemTransfer_ && transferItem_) {
        if (sender.isSelected()) {
            itemTransfer_->stop();
            if (transferItem_->transferState() == TzFTPTransferStateStopped) {
                sender.setTitle("Start", UIControlStateNormal);
            }
        } else {
            itemTransfer_->start();
            if (isTransferring(transferItem_->transferState())) {
                sender.setTitle("Stop", UIControlStateNormal);
            }
        }
    }
    sender.setSelected(!sender.isSelected());
}

// TzFTPDownloader ignores a pause when nothing is running and still returns true, so the item's
// state is checked here, not the return value.
void TaskTransferView::pauseOrResume(UIButton& sender) {
    if (itemTransfer_ && transferItem_) {
        if (sender.isSelected()) {
            itemTransfer_->resume();
            if (isTransferring(transferItem_->transferState())) {
                sender.setTitle("Pause", UIControlStateNormal);
            }
        } else {
            itemTransfer_->pause();
            if (transferItem_->transferState() == TzFTPTransferStatePaused) {
                sender.setTitle("Resume", UIControlStateNormal);
            }
        }
    }
    sender.setSelected(!sender.isSelected());
}

float TaskTransferView::fractionOf(const TzFTPTransferItem& item) {
    std::uint64_t fileSize = item.fileSize();
    if (fileSize == 0) {
        // Nothing to measure against: whole once finished, empty before.
        return item.transferState() == TzFTPTransferStateFinished ? 1.0f : 0.0f;
    }
    // 150 of 200 bytes gives 0.75. The count can pass the size, as when the last read brings more
    // than the server announced, so 250 of 200 is held at 1.
    float fraction = static_cast<float>(item.finishedSize()) / static_cast<float>(fileSize);
    return fraction > 1.0f ? 1.0f : fraction;
}

void TaskTransferView::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item,
                                     const std::optional<TzFTPError>& error) {
    char text[32];
    std::string des;
    if (error) {
        std::snprintf(text, sizeof text, "ErrorCode:%d", error->code);
        des = text;
    } else {
        des = item.itemName();
    }
    // After a stop the downloader reports an error too, but transferInfoStr drops the description
    // for that state, so only "Stopped" is shown.
    updateUIWithState(item.transferState(), fractionOf(item), des);
}

void TaskTransferView::tzFTPTransfer(TzFTPTransfer&, TzFTPTransferItem& item) {
    updateUIWithState(item.transferState(), fractionOf(item), item.itemName());
}

void TaskTransferView::updateUIWithState(std::int32_t state, float percent,
                                         const std::string& transferDes) {
    // Stored before the label is set, since transferInfoStr reads these fields rather than the
    // arguments.
    transferState_ = state;
    transferPercent_ = percent;
    transferDes_ = transferDes;
    TPV_LOG("The percent is %f", static_cast<double>(percent));
    transferDesLabel_->setText(transferInfoStr());
    progressSlider_->setValue(percent, false);
}

std::string TaskTransferView::stateWord(std::int32_t state) {
    switch (state) {
        case TzFTPTransferStateUnknown:
            return "Unknown";
        case TzFTPTransferStateReady:
            return "Ready";
        case TzFTPTransferStatePending:
            return "Pending";
        case TzFTPTransferStateUploading:
            return "Uploading";
        case TzFTPTransferStateDownloading:
            return "Downloading";
        case TzFTPTransferStatePaused:
            return "Paused";
        case TzFTPTransferStateStopped:
            return "Stopped";
        case TzFTPTransferStateFailed:
            return "Failed";
        case TzFTPTransferStateFinished:
            return "Finished";
        default:
            return {};
    }
}

// With a.zip, Downloading gives "Downloading a.zip" while Paused gives just "Paused"; a value that
// is no state gives an empty line.
std::string TaskTransferView::transferInfoStr() const {
    std::string word = stateWord(transferState_);
    if (transferState_ == TzFTPTransferStateUploading ||
        transferState_ == TzFTPTransferStateDownloading ||
        transferState_ == TzFTPTransferStateFailed) {
        return word + " " + transferDes_;
    }
    return word;
}

// The URL form suits an item's destURL, which the downloader turns back into a path with
// pathOfFileURL.
std::string TaskTransferView::localFileURLForRemoteFileName(const std::string& name) {
    return TzFTPTransferItem::fileURLWithPath((platform::AppHome::documents() / name).string());
}

}  // namespace training
