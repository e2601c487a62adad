#include "Vocen/Network/VocenMRecorderTask.h"

#include <cstdio>

#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Dispatch/VocenVoiceDelegate.h"
#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMVoiceUploader.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/NotificationCenter.h"

namespace vocen {

VocenMRecorderTask::VocenMRecorderTask(std::optional<std::string> receiverID,
                                       std::weak_ptr<VocenVoiceDelegate> delegate,
                                       std::shared_ptr<const VocenWhineOption> option)
    : receiverID_(std::move(receiverID)),
      delegate_(std::move(delegate)),
      option_(std::move(option)) {}

VocenMRecorderTask::~VocenMRecorderTask() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (voiceFile_) voiceFile_->closeFile();
}

void VocenMRecorderTask::setIsWritingToFile(bool writing) {
    {
        std::lock_guard lock(closedMutex_);
        isWritingToFile_ = writing;
    }
    closedChanged_.notify_all();
}

void VocenMRecorderTask::setStopped() {
    {
        std::lock_guard lock(closedMutex_);
        isStopRecording_ = true;
    }
    closedChanged_.notify_all();
}

void VocenMRecorderTask::waitUntilClosed() {
    std::unique_lock lock(closedMutex_);
    closedChanged_.wait(lock, [this] { return isStopRecording_ && !isWritingToFile_; });
}

void VocenMRecorderTask::start() {
    std::weak_ptr<VocenMRecorderTask> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, VocenAudioHelper::kRecorderStopped, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->recorderStopped();
        });
    VocenAudioHelper::defalutHelper()->startRecord(
        [weak](const std::vector<std::uint8_t>& data, int frames) {
            if (auto self = weak.lock()) self->recordDataCallback(data, frames);
        },
        option_);
}

void VocenMRecorderTask::recordDataCallback(const std::vector<std::uint8_t>& data, int n) {
    if (!isWritingToFile_) {
        if (isStopRecording_) return;
        voiceDataBuffer_.insert(voiceDataBuffer_.end(), data.begin(), data.end());
    }
    if (data.empty()) {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        setIsWritingToFile(false);
        if (voiceFile_) voiceFile_->closeFile();
        return;
    }
    recordedSize_ += data.size();
    const int old = recordedFrames_;
    const int total = old + n;
    const long seconds = static_cast<long>(total) * kFrameMilliseconds / 1000;
    recordedFrames_ = total;
    if (seconds >= kMaxSeconds) finish();
    if (total <= kFramesInMemory) return;

    auto delegate = delegate_.lock();
    if (isWritingToFile_) {
        if (voiceFile_) voiceFile_->writeData(data);
        if (seconds != static_cast<long>(old) * kFrameMilliseconds / 1000 && delegate) {
            if (msgObject_ && msgObject_->voiceObject())
                msgObject_->voiceObject()->setDuration(total * kFrameMilliseconds);
            delegate->bufferDidFilled(msgObject_, static_cast<std::int32_t>(recordedSize_),
                                      static_cast<std::int32_t>(seconds));
        }
        return;
    }
    if (isStopRecording_) return;  // stopped within the first second: nothing to keep

    // A file that cannot be made still ends the first second: the voice goes on to its upload,
    // which finds no file and reports the message failed.
    createVoiceFile();
    if (voiceFile_) voiceFile_->writeData(voiceDataBuffer_);
    voiceDataBuffer_.clear();
    setIsWritingToFile(true);

    const double now = platform::Clock::now();
    auto message = std::make_shared<VocenMessage>();
    message->setDate(static_cast<std::int32_t>(now));
    message->setType(VocenMessage::kTypeVoice);
    message->setIsRoomMsg(receiverType_ == 2 || receiverType_ == 3);
    message->setSenderID(VocenMLogin::sharedInstance()->userID());
    message->setReceiverID(receiverID_);
    auto voice = std::make_shared<VocenVoiceObject>();
    voice->setResPath(filePath_);
    voice->setDuration(total * kFrameMilliseconds);
    message->setMediaObject(voice);
    msgObject_ = message;
    if (delegate) delegate->bufferReady(message);
    VocenMVoiceUploader::sharedUploader()->newUploadTask(shared_from_this());
}

void VocenMRecorderTask::createVoiceFile() {
    char name[64];
    std::snprintf(name, sizeof name, "send_%f.%s", platform::Clock::now(), "amr");
    const std::string userID = VocenMLogin::sharedInstance()->userID();
    std::string path;
    voiceFile_ =
        VocenMLFileHelper::OpenResFileFromDocument(name, userID, std::string("voice"), &path);
    if (!path.empty()) filePath_ = path;
    if (!voiceFile_) {
        vocenLog("cannot create the voice file");
        return;
    }
    voiceFile_->truncateFileAtOffset(0);
}

void VocenMRecorderTask::finish() {
    if (isStopRecording_) return;
    VocenAudioHelper::defalutHelper()->stopRecord();
    voiceDataBuffer_.clear();
    setStopped();
    if (!isWritingToFile_)
        if (auto delegate = delegate_.lock()) delegate->errorOccured(kErrorTooShort);
}

void VocenMRecorderTask::recorderStopped() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (auto delegate = delegate_.lock()) delegate->voiceDidFinsh(msgObject_);
    if (voiceFile_) voiceFile_->closeFile();
    setIsWritingToFile(false);
}

void VocenMRecorderTask::closeVoiceFile() {
    // The file ends here: later frames are not written.
    if (voiceFile_) voiceFile_->closeFile();
    setIsWritingToFile(false);
}

}  // namespace vocen
