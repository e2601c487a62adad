// The chat screen's voice and picture messages: hold-to-talk recording, the voice changer,
// playing voice bubbles with their animation, the picture source sheet and picker, sending a
// picture, and opening (downloading first when needed) the picture of a bubble.

#include <cmath>
#include <cstdio>

#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/security/Digest.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIColor;
using platform::ui::UIImagePickerController;
using platform::ui::UIImagePickerControllerSourceType;
using platform::ui::UIView;
using vocen::VocenMessage;

namespace {

// Falls back to an empty string when the app manager has no user id, so the result can go straight
// into a log line or a comparison.
std::string userIdText() { return AppManager::instance().userId().value_or(""); }

// "%ld''" of the whole seconds of the message's voice.
std::string lengthText(const VocenMessage& m) {
    // The duration is in milliseconds and the division drops the remainder: 4900 gives 4'', and a
    // message without a voice object gives 0''.
    auto voice = m.voiceObject();
    return std::to_string(voice ? voice->duration() / 1000 : 0) + "''";
}

// Frame 3 of a side's animation doubles as its resting icon, which stopShowPlayMicView puts back
// when playing ends.
std::string ownIcon(bool own) { return own ? "voice_right3.png" : "voice_left3.png"; }

// The key of a download in progress: the voice's resource id or the big picture's address.
std::optional<std::string> downloadKey(const VocenMessage& m) {
    // A missing id or address becomes an empty key. The tap handlers use the same fallback when
    // they fill downloadingCell, and the two must stay alike or the callbacks will not find their
    // entry.
    if (m.type() == VocenMessage::kTypeVoice) {
        auto voice = m.voiceObject();
        return voice ? voice->resID().value_or("") : std::string();
    }
    if (m.type() == VocenMessage::kTypeBigImage) {
        auto picture = m.imageObject();
        return picture ? picture->resURL().value_or("") : std::string();
    }
    // Other message types have no download to track, and onProgressUpdate and onGetRes return at
    // once on this result.
    return std::nullopt;
}

}  // namespace

// The position of a title is the voice mode itself: the action sheet handler stores the tapped
// index in currentMode, which is then passed to the kit when recording starts. Reordering the list
// therefore changes what each title does.
const std::vector<std::string>& CommunicatChatViewController::voiceChangerTitles() {
    static const std::vector<std::string> titles = {"原声",   "圣诞老人", "擎天柱",
                                                    "海豚音", "娃娃音",   "低音炮"};
    return titles;
}

// Finds the cell of a message row in section 0, or null when there is no table or the row lies
// outside the displayed messages. Callers must check the result.
std::shared_ptr<IChatListViewCell> CommunicatChatViewController::rowCell(std::int32_t row) {
    if (!tableView || row < 0 || static_cast<std::size_t>(row) >= displayedMessages().size())
        return nullptr;
    const auto path = platform::ui::NSIndexPath::indexPathForRow(row, 0);
    if (auto shown =
            std::dynamic_pointer_cast<IChatListViewCell>(tableView->cellForRowAtIndexPath(path)))
        return shown;
    // When the table has no chat cell on hand for the row, the data source method is asked
    // directly, so callers can still reach one.
    return std::dynamic_pointer_cast<IChatListViewCell>(
        tableViewCellForRowAtIndexPath(*tableView, path));
}

// ---- Text or voice ----

void CommunicatChatViewController::changeMode() {
    if (!voiceButton_ || !changeModeButton_) return;
    // The voice button's visibility decides the direction of the switch: hidden means text mode,
    // so this tap goes to voice. isTextMode is derived from it below, which keeps the two in step.
    const bool toVoice = voiceButton_->isHidden();
    voiceButton_->setHidden(!toVoice);
    isTextMode = !toVoice;
    if (chatContentTextField_) {
        chatContentTextField_->setHidden(toVoice);
        // The keyboard belongs to the field being hidden, so it has to go along with it.
        if (toVoice) chatContentTextField_->resignFirstResponder();
    }
    // In voice mode the toggle offers the keyboard, in text mode the microphone.
    changeModeButton_->setImage(
        platform::ui::imageNamed(toVoice ? "communication_bottom_keyboard_normal.png"
                                         : "communication_bottom_voice_normal.png"),
        platform::ui::UIControlStateNormal);
    // Both button states are replaced together, otherwise a press would flash the icon of the
    // other mode.
    changeModeButton_->setImage(
        platform::ui::imageNamed(toVoice ? "communication_bottom_keyboard_highlighted.png"
                                         : "communication_bottom_voice_highlighted.png"),
        platform::ui::UIControlStateHighlighted);
}

// ---- Push to talk ----

void CommunicatChatViewController::voiceButtonDown() {
    if (groupIsDeleted) {
        showGroupIsDeleted();
        return;
    }
    TPV_LOG("voiceButtonDown:sender:%s", userIdText().c_str());
    // A press inside the tail of the last recording ends that one first.
    if (stopRecordTimer_) {
        // The pending timer must be cancelled before the new recording starts, or it would fire in
        // the middle and stop that one instead.
        stopRecordTimer_->invalidate();
        stopRecordTimer_.reset();
        stopRecordVoice();
    }
    startShowMicView();
    // Set ahead of the kit's start call because onRecording updates the running length in the last
    // row only while this flag is true.
    isRecording = true;
    if (isGroupChat())
        vocen::VocenAPI::startVoiceInGroup(groupID, currentMode);
    else if (isPrivateChat())
        vocen::VocenAPI::startVoiceToUser(friendID, currentMode);
}

// Releasing the button does not stop the recording at once: it runs on for kRecordTail so that the
// last syllable is not cut off, and the timer then calls stopRecordVoice.
void CommunicatChatViewController::voiceButtonUp() {
    TPV_LOG("voiceButtonUp:sender:%s", userIdText().c_str());
    // A second release replaces the waiting timer, so a single stop follows.
    if (stopRecordTimer_) stopRecordTimer_->invalidate();
    // The timer holds the screen weakly, so a pending tail does not keep a closed chat alive.
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    stopRecordTimer_ = platform::Timer::scheduled(kRecordTail, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) {
            // Cleared first, so that a later voiceButtonDown does not take this finished tail for
            // one still running.
            self->stopRecordTimer_.reset();
            self->stopRecordVoice();
        } else {
            // The screen went meanwhile: the kit must not record on for ever.
            vocen::VocenAPI::stopVoice();
        }
    });
}

// Shared by the tail timer and by a press that comes during the tail. It takes down the overlay
// and the flag, then tells the kit to stop.
void CommunicatChatViewController::stopRecordVoice() {
    stopShowMicView();
    isRecording = false;
    vocen::VocenAPI::stopVoice();
}

// ---- Microphone overlay ----

void CommunicatChatViewController::initMicView() {
    const Rect screen = platform::ui::UIScreen::mainScreen().bounds();
    // Centred across the screen and 50 points above the middle. Rounding down keeps the origin on
    // whole points: an overlay 125 wide on a screen of 320 would start at 97, not 97.5.
    micView = UIView::create(Rect(std::floor((screen.size.width - kMicSize) / 2),
                                  std::floor((screen.size.height - kMicSize) / 2 - 50), kMicSize,
                                  kMicSize));
    micView->setBackgroundColor(
        UIColor::pattern(platform::ui::imageNamed("communication_mic_background.png")));
    micStepImageView = platform::ui::UIImageView::create();
    micStepImageView->setFrame(Rect(0, 0, kMicSize, kMicSize));
    micView->addSubview(micStepImageView);
    // The overlay is built once and stays hidden until startShowMicView; the show and stop methods
    // just switch its visibility.
    micView->setHidden(true);
    view()->addSubview(micView);
}

void CommunicatChatViewController::startShowMicView() {
    stepIndex = 0;
    // Without this, a timer left from an earlier start would go on beside the new one and advance
    // stepIndex twice per interval.
    if (showStepMicTimer) showStepMicTimer->invalidate();
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    showStepMicTimer =
        platform::Timer::scheduled(kMicStepInterval, true, [weak](platform::Timer& t) {
            // The timer repeats, so it has to end itself once the screen is gone; nobody else
            // would be left to invalidate it.
            if (auto self = weak.lock())
                self->startShowMicStepViewTimerCallback();
            else
                t.invalidate();
        });
    if (micView) {
        micView->setHidden(false);
        // Above the list and the bars.
        view()->bringSubviewToFront(micView);
    }
}

void CommunicatChatViewController::startShowMicStepViewTimerCallback() {
    ++stepIndex;
    char name[48];
    // The index is raised before use, so after a start the pictures run 1, 2, 3, 0, 1 and so on.
    // The four files must be numbered 0 to 3.
    std::snprintf(name, sizeof name, "communication_mic_%d.png", stepIndex % 4);
    micStepImageName_ = name;
    if (micStepImageView) micStepImageView->setImage(platform::ui::imageNamed(name));
}

// Can be called with no timer running or before the overlay exists; each part is checked on its
// own.
void CommunicatChatViewController::stopShowMicView() {
    if (showStepMicTimer) showStepMicTimer->invalidate();
    showStepMicTimer.reset();
    if (micView) micView->setHidden(true);
}

// ---- Voice changer ----

void CommunicatChatViewController::whineOptionClicked() {
    auto sheet = platform::ui::UIActionSheet::create(
        std::nullopt, sharedAs<CommunicatChatViewController>(), std::string("取消"), std::nullopt,
        voiceChangerTitles());
    // The screen is the delegate of several sheets, and the tag tells
    // actionSheetClickedButtonAtIndex which one was answered.
    sheet->setTag(kVoiceChangerSheetTag);
    auto window = platform::ui::UIApplication::sharedApplication().keyWindow();
    // Shown in the key window when there is one, with the screen's own view as the fallback.
    sheet->showInView(window ? std::static_pointer_cast<UIView>(window) : view());
}

// ---- Playing ----

void CommunicatChatViewController::voiceBtnClicked(std::int32_t T) {
    const auto& shown = displayedMessages();
    const auto count = static_cast<std::int32_t>(shown.size());
    if (T < 0 || T >= count) {
        TPV_LOG("voice btn overflow count:%d tag:%d", count, T);
        return;
    }
    // Copying the shared pointer keeps the message alive for the rest of the method, even if the
    // list lets go of it.
    const ChatMessagePtr M = shown[T];
    if (!M) return;
    auto V = M->voiceObject();
    // While a download under this id is marked, further taps are ignored; onGetRes removes the
    // mark.
    if (V && downloadingCell.count(V->resID().value_or(""))) return;
    auto R = rowCell(T);
    if (!R) return;
    // This tap just fetches the file. onGetRes does not start playing when it arrives, so hearing
    // the voice takes another tap.
    if (M->type() == VocenMessage::kTypeVoice && V && (!V->resPath() || V->resPath()->empty())) {
        const std::string path = getVoiceCachePath(*M);
        // One download per file: while the row's own runs, the tap waits for that one.
        if (IChatListViewCell::voiceDownloadRunning(path)) {
            downloadingCell[V->resID().value_or("")] = R;
            return;
        }
        if (IChatListViewCell::startVoiceDownload(M, path,
                                                  sharedAs<CommunicatChatViewController>())) {
            R->secbubbleLabel()->setText("0%");
            // The mark is set only when the download really started. A refused start leaves the
            // row free for another try.
            downloadingCell[V->resID().value_or("")] = R;
        }
        return;
    }
    if (M->type() != VocenMessage::kTypeVoice || !V) return;
    // Remembers the tapped row until the kit reports the start; onPlayStart then copies it into
    // playingIndex.
    currentClickIndex = T;
    if (T == playingIndex) {
        vocen::VocenAPI::stopPlayVoice();
        R->updateBubbleVoiceImage(ownIcon(R->isSelf()));
        R->secbubbleLabel()->setText(lengthText(*M));
        // Minus one means that no row is playing; playingRow and onPlaying both rely on it.
        playingIndex = -1;
        stopShowPlayMicView(R);
        return;
    }
    // Another row was playing: its label goes back to the full length and its animation stops.
    // playingIndex still names that row until onPlayStart moves it on.
    if (playingIndex >= 0) {
        if (auto P = playingRow()) {
            P->secbubbleLabel()->setText(lengthText(*shown[playingIndex]));
            stopShowPlayMicView(P);
        }
    }
    // The screen is passed as listener, so the rest of the playback runs through onPlayStart,
    // onPlaying, onPlayStop and onError.
    vocen::VocenAPI::startPlayVoice(V->resPath(), sharedAs<CommunicatChatViewController>());
    R->updateBubbleVoiceImage(ownIcon(R->isSelf()));
    R->secbubbleLabel()->setText("0''");
}

// A result other than null also proves that playingIndex is in range and its message is set.
// Callers depend on this when they index displayedMessages with it right afterwards.
std::shared_ptr<IChatListViewCell> CommunicatChatViewController::playingRow() {
    const auto& shown = displayedMessages();
    if (playingIndex < 0 || static_cast<std::size_t>(playingIndex) >= shown.size() ||
        !shown[playingIndex])
        return nullptr;
    return rowCell(playingIndex);
}

void CommunicatChatViewController::onPlayStart() {
    // From here on the tapped row counts as the playing one, and a second tap on it stops the
    // voice.
    playingIndex = currentClickIndex;
    auto R = playingRow();
    if (!R) return;
    const VocenMessage& M = *displayedMessages()[playingIndex];
    if (R->isSelf()) {
        R->updateBubbleVoiceImage("voice_right3.png");
    } else {
        // A message is marked as listened in the database only when it sits on the other side and
        // its sender is not the current user.
        if (M.senderID().value_or("") != userIdText())
            datastore::PelmarDBManager::instance().setVoiceMessageListened(M);
        R->updateBubbleVoiceImage("voice_left3.png");
    }
    R->secbubbleLabel()->setText(lengthText(M));
    startShowPlayMicView(R);
}

void CommunicatChatViewController::onPlaying(float milliseconds) {
    if (playingIndex < 0) return;
    // Shows the elapsed whole seconds in place of the length: 3700 milliseconds reads 3''.
    if (auto R = playingRow())
        R->secbubbleLabel()->setText(std::to_string(static_cast<int>(milliseconds / 1000)) + "''");
}

// Common ending for a finished and a failed playback. An empty icon name asks for the resting icon
// of the row's side.
void CommunicatChatViewController::resetPlayingRow(const std::string& icon) {
    auto R = playingRow();
    if (!R) return;
    stopShowPlayMicView(R);
    // Must come after stopShowPlayMicView, which puts the resting icon back and would wipe out the
    // failure icon.
    R->updateBubbleVoiceImage(icon.empty() ? ownIcon(R->isSelf()) : icon);
    R->secbubbleLabel()->setText(lengthText(*displayedMessages()[playingIndex]));
    // Cleared after the label is set, because the line above still needs the index to find the
    // message.
    playingIndex = -1;
    if (tableView) tableView->reloadData();
}

void CommunicatChatViewController::onPlayStop() { resetPlayingRow(""); }

void CommunicatChatViewController::onError() {
    resetPlayingRow(IChatListViewCell::kPlayFailedIcon);
}

void CommunicatChatViewController::startShowPlayMicView(
    const std::shared_ptr<IChatListViewCell>& R) {
    if (!R) return;
    R->setPlayedIcon();
    stepPlayIndex = 0;
    // The timer is kept on the cell, so an earlier one must be ended before it is replaced, or two
    // would drive the same icon.
    if (R->voiceIconTimer()) R->voiceIconTimer()->invalidate();
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    // The cell holds the timer, so a strong reference back from the timer's callback would keep
    // both alive in a circle.
    std::weak_ptr<IChatListViewCell> row = R;
    R->setVoiceIconTimer(
        platform::Timer::scheduled(kMicStepInterval, true, [weak, row](platform::Timer& t) {
            auto self = weak.lock();
            auto cell = row.lock();
            if (!self || !cell) {
                t.invalidate();
                return;
            }
            self->startShowPlayMicStepViewTimerCallback(cell);
        }));
}

void CommunicatChatViewController::startShowPlayMicStepViewTimerCallback(
    const std::shared_ptr<IChatListViewCell>& R) {
    // Turns the counter into frames 1 to 3: steps 0, 1, 2, 3 give frames 1, 2, 3, 1. The counter
    // belongs to the screen and restarts with each playback.
    const int frame = stepPlayIndex % 3 + 1;
    R->updateBubbleVoiceImage((R->isSelf() ? "voice_right" : "voice_left") + std::to_string(frame) +
                              ".png");
    ++stepPlayIndex;
}

void CommunicatChatViewController::stopShowPlayMicView(
    const std::shared_ptr<IChatListViewCell>& R) {
    if (!R) return;
    if (R->voiceIconTimer()) R->voiceIconTimer()->invalidate();
    R->setVoiceIconTimer(nullptr);
    // Leaves the row on its resting icon; a caller that wants a different one has to set it after
    // this call.
    R->updateBubbleVoiceImage(ownIcon(R->isSelf()));
}

std::string CommunicatChatViewController::getVoiceCachePath(const VocenMessage& m) {
    // The same name the row gives the file, so either can find what the other saved.
    return IChatListViewCell::getVoiceCachePath(m);
}

// ---- Recording callbacks ----

void CommunicatChatViewController::onStartVoice(const ChatMessagePtr& M) {
    if (!M) return;
    // Notes the message as sent from here before it is stored and the list refreshed, the same
    // order sendPicMsg follows.
    if (isGroupChat() || isPrivateChat()) noteSentHere(M);
    if (isGroupChat())
        VocenDataBase::addGroupMsg(M, groupID);
    else if (isPrivateChat())
        VocenDataBase::addFriendMsg(M, friendID);
    else
        return;
    // The recording joins the messages shown, after them, like a text sent from here. The
    // store holds only the last history answer and what came since (a pull leaves the older
    // page there), so the list is not rebuilt from it: that would drop what is on screen.
    refreshMsgList(true);
}

void CommunicatChatViewController::onRecording(const ChatMessagePtr& M, std::int32_t,
                                               std::int32_t) {
    if (tableView) tableView->reloadData();
    if (!isRecording || allMessages_.empty()) return;
    // The running recording is taken to be the last message: with 12 messages, row 11 gets the
    // timer. If the kit passes no message, the last one in the list is used instead.
    if (auto last = rowCell(static_cast<std::int32_t>(allMessages_.size()) - 1))
        last->updateTimer(M ? M : allMessages_.back());
}

void CommunicatChatViewController::onRecordError(std::int32_t errorCode) {
    TPV_LOG("onRecordError:%d", errorCode);
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
        tpvlib::TpvTextPool::textForKey("ICchatRecordFail"), 1, true);
    // Besides the notice to the user, a recording error makes the chat service log in again.
    iChatInstance::instance()->imRelogin();
}

// Nothing is left to do here: onStartVoice has already stored the message and added it to the
// list.
void CommunicatChatViewController::onStopVoice(const ChatMessagePtr&) {}

// ---- Pictures ----

void CommunicatChatViewController::pictureBtnClicked() {
    if (groupIsDeleted) {
        showGroupIsDeleted();
        return;
    }
    TPV_LOG("pictureBtnClicked:sender:%s", userIdText().c_str());
    // The order of the two titles matters: the sheet handler takes index 0 as the camera and index
    // 1 as the existing photos.
    auto sheet = platform::ui::UIActionSheet::create(
        std::nullopt, sharedAs<CommunicatChatViewController>(),
        tpvlib::TpvTextPool::textForKey("cancelTitle"), std::nullopt,
        {tpvlib::TpvTextPool::textForKey("takePhotoTitle"),
         tpvlib::TpvTextPool::textForKey("chooseExistingPhotoTitle")});
    sheet->setTag(kPictureSourceSheetTag);
    sheet->showInView(view());
}

void CommunicatChatViewController::actionSheetClickedButtonAtIndex(
    platform::ui::UIActionSheet& sheet, int i) {
    // Raised for every sheet answer and lowered at the end unless a picker opens. The two early
    // returns below leave it set while the picker is up; sending, cancelling or a read failure
    // then clears it.
    isTakePic = true;
    switch (sheet.tag()) {
        case kPictureSourceSheetTag:
            if (i == 0) {
                showCamera();
                return;
            }
            if (i == 1) {
                showGallery();
                return;
            }
            break;
        case kVoiceChangerSheetTag:
            // An index outside the titles, such as that of a cancel button, leaves the chosen mode
            // unchanged.
            if (i >= 0 && i < static_cast<int>(voiceChangerTitles().size())) currentMode = i;
            break;
        case kPrivateDialogSheetTag:
            // The sheets about a member (never shown here) name the chat's friend.
            if (i == 0) showPrivateDialogTo(friendID);
            break;
        case kFriendSheetTag:
            if (i == 0) addFriend(friendID);
            if (i == 1) showPrivateDialogTo(friendID);
            break;
        default:
            break;
    }
    // No picker follows: the picture flow ends with the sheet, so the screen is free to leave
    // the bridge again when it goes.
    isTakePic = false;
}

void CommunicatChatViewController::presentPicker(UIImagePickerControllerSourceType source) {
    auto picker = UIImagePickerController::create();
    picker->setSourceType(source);
    picker->setVideoQuality(platform::ui::UIImagePickerControllerQualityType::Low);
    picker->setModalTransitionStyle(platform::ui::UIModalTransitionStyle::CoverVertical);
    // With editing off, the original image is the one that the finish callback sends.
    picker->setAllowsEditing(false);
    picker->setDelegate(sharedAs<CommunicatChatViewController>());
    presentModalViewController(picker, true);
}

void CommunicatChatViewController::showCamera() {
    // A device without a camera gets the photo library instead, so the choice still leads to a
    // picker.
    if (!UIImagePickerController::isSourceTypeAvailable(
            UIImagePickerControllerSourceType::Camera)) {
        showGallery();
        return;
    }
    presentPicker(UIImagePickerControllerSourceType::Camera);
}

void CommunicatChatViewController::showGallery() {
    presentPicker(UIImagePickerControllerSourceType::PhotoLibrary);
}

void CommunicatChatViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController&, const platform::ui::UIImagePickerMediaInfo& info) {
    dismissModalViewControllerAnimated(true);
    // A false result covers a missing image, a refusal by the kit, and a chat that is neither
    // group nor private; all three show the same failure notice.
    if (!sendPicMsg(info.originalImage)) popSendFailed();
}

void CommunicatChatViewController::imagePickerControllerDidCancel(UIImagePickerController&) {
    dismissModalViewControllerAnimated(true);
    isTakePic = false;
}

void CommunicatChatViewController::imagePickerControllerDidFailToReadPicture(
    UIImagePickerController&, const std::string&) {
    // Nothing could go: no send, and no relogin either, the connection being as it was.
    dismissModalViewControllerAnimated(true);
    isTakePic = false;
    CommonUtils::tellPictureUnreadable();
}

bool CommunicatChatViewController::sendPicMsg(const platform::graphics::ImagePtr& image) {
    // Cleared before any check, so the picture flow ends on the failing paths too.
    isTakePic = false;
    if (!image) return false;
    if (isGroupChat()) {
        auto M = vocen::VocenAPI::sendPicInGroup(image, groupID);
        // Without a message from the kit nothing is stored or shown, so a failed send leaves no
        // bubble behind.
        if (!M) return false;
        noteSentHere(M);
        VocenDataBase::addGroupMsg(M, groupID);
        refreshMsgList(true);
        return true;
    }
    if (isPrivateChat()) {
        auto M = vocen::VocenAPI::sendPicToUser(image, friendID);
        if (!M) return false;
        noteSentHere(M);
        VocenDataBase::addFriendMsg(M, friendID);
        refreshMsgList(true);
        return true;
    }
    return false;
}

// The path depends on the message alone. That lets imageButtonClicked find a file saved earlier
// and onGetRes open the one just downloaded, so changing the naming would orphan files already on
// disk.
std::string CommunicatChatViewController::bigPictureLocalPath(const VocenMessage& m) {
    std::string name;
    auto picture = m.imageObject();
    if (picture && picture->resURL() && !picture->resURL()->empty())
        name = CommonMethod::convertURLToLocal(platform::Value(*picture->resURL())).value_or("");
    if (name.empty()) {
        // The uuid is the sender's: a plain id names the file, anything else its digest.
        name = IChatListViewCell::voiceFileName(m.uuid());
    } else if (name.size() > 128) {
        // An address too long for a file name is kept under its digest.
        name = platform::Digest::sha256Hex(name);
    }
    return FileUtils::pathOfDocumentDir() + "/" + name;
}

void CommunicatChatViewController::imageButtonClicked(std::int32_t T) {
    const auto count = static_cast<std::int32_t>(allMessages_.size());
    if (T < 0 || T >= count) {
        TPV_LOG("array overflow: tag:%d count:%d", T, count);
        return;
    }
    const ChatMessagePtr M = allMessages_[T];
    if (!M) return;
    auto P = M->imageObject();
    if (!P) return;
    if (downloadingCell.count(P->resURL().value_or(""))) return;
    const bool hasFile = P->resPath() && !P->resPath()->empty();
    // A message that is not a big picture, or one whose file is known, opens from what it already
    // holds: the thumbnail data for a plain image, otherwise the file. A big picture without a
    // file goes on to the disk check and the download.
    if (M->type() != VocenMessage::kTypeBigImage || hasFile) {
        platform::graphics::ImagePtr image;
        if (M->type() == VocenMessage::kTypeImage) {
            if (P->thumbData()) image = platform::graphics::ImageIO::decode(*P->thumbData());
        } else if (hasFile) {
            image = platform::graphics::ImageIO::decodeFile(*P->resPath(), 1);
        }
        openImage(image);
        return;
    }
    const std::string local = bigPictureLocalPath(*M);
    // The message may not know its file although an earlier download saved it under this name;
    // looking on disk avoids fetching it again.
    if (CommonMethod::isExist(local)) {
        openImage(platform::graphics::ImageIO::decodeFile(local, 1));
        return;
    }
    // The entry is stored even if rowCell gives null: the key alone blocks repeated taps, and
    // onProgressUpdate checks the cell before using it.
    if (vocen::VocenAPI::downloadRes(M, local, sharedAs<CommunicatChatViewController>()))
        downloadingCell[P->resURL().value_or("")] = rowCell(T);
}

void CommunicatChatViewController::openImage(const platform::graphics::ImagePtr& image) {
    // A picture that cannot be read opens nothing rather than an empty viewer.
    if (!image) return;
    auto viewer = std::make_shared<CommunicatScrollViewController>(
        MOC, std::vector<platform::ui::UIImagePtr>{image});
    viewer->parentVC = parentVC;
    // Outside a navigation controller the shared helper pushes the viewer instead.
    if (auto nav = navigationController())
        nav->pushViewController(viewer, true);
    else
        CommonMethod::pushViewController(viewer, true);
}

// ---- Downloads ----

void CommunicatChatViewController::onProgressUpdate(const ChatMessagePtr& M, float p) {
    if (!M) return;
    auto key = downloadKey(*M);
    if (!key) return;
    auto found = downloadingCell.find(*key);
    // Progress for a download that is not marked here, or whose row had no cell, is dropped.
    if (found == downloadingCell.end() || !found->second) return;
    // The progress is a fraction and the percentage is cut, not rounded: 0.756 shows 75%.
    found->second->showDownloadText(std::to_string(static_cast<int>(p * 100)) + "%");
}

void CommunicatChatViewController::onGetRes(const ChatMessagePtr& M, bool ok) {
    if (!M) return;
    auto key = downloadKey(*M);
    if (!key) return;
    auto found = downloadingCell.find(*key);
    // Without a mark the result is ignored, so a second report for the same download neither
    // reloads the table nor opens the picture again.
    if (found == downloadingCell.end()) return;
    // A voice loses its mark whether or not the download worked, which lets the user tap again to
    // play or retry.
    if (M->type() == VocenMessage::kTypeVoice) {
        downloadingCell.erase(found);
        if (tableView) tableView->reloadData();
        return;
    }
    // A failed picture lets go of its mark as well: kept, it would turn every later tap on the
    // picture away as "still downloading" until the chat is opened again.
    downloadingCell.erase(found);
    if (tableView) tableView->reloadData();
    if (!ok) return;
    // Reads the same path that imageButtonClicked gave the kit as the download target.
    openImage(platform::graphics::ImageIO::decodeFile(bigPictureLocalPath(*M), 1));
}

}  // namespace application
