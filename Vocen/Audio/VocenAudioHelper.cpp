#include "Vocen/Audio/VocenAudioHelper.h"

#include <sys/stat.h>

#include <mutex>
#include <string>

#include "Vocen/Audio/VocenAQPlayer.h"
#include "Vocen/Audio/VocenAudioItem.h"
#include "Vocen/Audio/VocenWhineOption.h"
#include "Vocen/Dispatch/VocenPlaybackDelegate.h"
#include "Vocen/VocenLog.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace vocen {

namespace {

std::mutex gHelperMutex;
std::shared_ptr<VocenAudioHelper> gHelper;

bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The player holds its data source strongly; this keeps the helper out of that cycle.
class HelperSource : public VocenAudioPlayerCallBack {
  public:
    explicit HelperSource(std::weak_ptr<VocenAudioHelper> helper) : helper_(std::move(helper)) {}
    int playDataCallback(std::vector<std::uint8_t>& data, int length) override {
        data.clear();
        auto helper = helper_.lock();
        return helper ? helper->playDataCallback(data, length) : 1;
    }
    void framesPlayed(std::uint32_t frames) override {
        if (auto helper = helper_.lock()) helper->framesPlayed(frames);
    }

  private:
    std::weak_ptr<VocenAudioHelper> helper_;
};

}  // namespace

std::shared_ptr<VocenAudioHelper> VocenAudioHelper::defalutHelper() {
    std::lock_guard lock(gHelperMutex);
    if (!gHelper) gHelper = std::make_shared<VocenAudioHelper>();
    return gHelper;
}

void VocenAudioHelper::resetDefault() {
    std::shared_ptr<VocenAudioHelper> old;
    {
        std::lock_guard lock(gHelperMutex);
        old.swap(gHelper);
    }
}

VocenAudioHelper::VocenAudioHelper() = default;

VocenAudioHelper::~VocenAudioHelper() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (recorder_) recorder_->StopRecord();
    player_.reset();
    closePlayingFile();
}

void VocenAudioHelper::initAudioDevice() {
    if (initialized_) return;
    recorder_ = std::make_unique<VocenAQRecorder>();
    recorder_->Setup(0, true);
    player_ = std::make_unique<VocenAQPlayer>(std::make_shared<HelperSource>(weak_from_this()));

    using platform::audio::AudioSession;
    auto& session = AudioSession::shared();
    std::weak_ptr<VocenAudioHelper> weak = weak_from_this();
    platform::audio::Status status =
        session.initialize([weak](AudioSession::InterruptionState state) {
            if (state != AudioSession::BeginInterruption) return;
            if (auto self = weak.lock()) self->stopPlay();
        });
    if (status != platform::audio::kStatusOK) {
        vocenLog("ERROR INITIALIZING AUDIO SESSION! " + std::to_string(status));
    } else {
        // Recording and playback at the same time, and playback through the loudspeaker.
        if (session.setCategory(AudioSession::Category::PlayAndRecord) !=
            platform::audio::kStatusOK)
            vocenLog("couldn't set audio category!");
        if (session.setOverrideCategoryDefaultToSpeaker(true) != platform::audio::kStatusOK)
            vocenLog("couldn't set audio speeker");
        if (session.setActive(true) != platform::audio::kStatusOK)
            vocenLog("AudioSessionSetActive (true) failed");
    }

    closePlayingFile();
    curItem_.reset();
    voiceMsgQueue_.clear();
    queueCanStartPlay_ = true;
    isRecStopping_ = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, VocenAQPlayer::kPlaybackQueueStopped, nullptr,
        [this](const platform::Notification&) { playbackQueueStopped(); });
    initialized_ = true;
}

// ---- Recording ----

void VocenAudioHelper::startRecord(VocenAQRecorder::DeliveryMethod method,
                                   std::shared_ptr<const VocenWhineOption> option) {
    // The recording tasks call from their own queue; the player and the queue flags belong to
    // the kit's thread, so the start is made there.
    auto self = shared_from_this();
    platform::dispatch::mainQueue()->sync([self, &method, &option] {
        if (self->isRecStopping_) {
            vocenLog("rec is stopping, start record delay");
            std::weak_ptr<VocenAudioHelper> weak = self;
            platform::dispatch::afterOnMain(kRecordStopDelay, [weak, method, option] {
                if (auto helper = weak.lock()) helper->startRecordImp(method, option);
            });
        } else {
            self->startRecordImp(method, option);
        }
    });
}

void VocenAudioHelper::startRecordImp(VocenAQRecorder::DeliveryMethod method,
                                      std::shared_ptr<const VocenWhineOption> option) {
    if (!recorder_) return;
    queueCanStartPlay_ = false;
    isRecStopping_ = false;
    if (player_ && player_->IsRunning()) {
        player_->Stop();
        closePlayingFile();
    }
    if (recorder_->IsRunning()) recorder_->StopRecord();
    if (option) recorder_->SetPitchChange(option->pitch, option->tempo);
    recorder_->StartRecord(std::move(method));
}

void VocenAudioHelper::stopRecord() {
    if (isRecStopping_) return;
    isRecStopping_ = true;
    std::weak_ptr<VocenAudioHelper> weak = weak_from_this();
    platform::dispatch::afterOnMain(kRecordStopDelay, [weak] {
        if (auto self = weak.lock()) self->stoprecordImp();
    });
}

void VocenAudioHelper::stoprecordImp() {
    if (recorder_) recorder_->StopRecord();
    std::weak_ptr<VocenAudioHelper> weak = weak_from_this();
    if (platform::ui::UIApplication::sharedApplication().applicationState() ==
        platform::ui::UIApplicationState::Active) {
        platform::dispatch::afterOnMain(kQueueGap, [weak] {
            if (auto self = weak.lock()) self->resumePlay();
        });
    }
    isRecStopping_ = false;
    // Batches the audio thread handed over before the stop are still on their way to the
    // kit's thread; the notice follows them, so the task has every frame before it closes
    // its file.
    platform::dispatch::mainQueue()->async(
        [] { platform::NotificationCenter::defaultCenter().post(kRecorderStopped); });
}

bool VocenAudioHelper::isRecording() const { return recorder_ && recorder_->IsRunning(); }

// ---- Playback ----

void VocenAudioHelper::startPlay(const std::string& path) { startPlay(path, nullptr, nullptr); }

void VocenAudioHelper::startPlay(const std::string& path,
                                 std::shared_ptr<VocenPlaybackDelegate> delegate,
                                 std::shared_ptr<void> tag) {
    startPlayImp(std::make_shared<VocenAudioItem>(path, std::move(delegate), std::move(tag)));
}

void VocenAudioHelper::startPlayImp(const std::shared_ptr<VocenAudioItem>& item) {
    if (!player_ || !item) return;
    if (player_->IsRunning()) {
        player_->Stop();
        closePlayingFile();
        // The stop's notice comes after this item has started; it is about the item before.
        ++staleStopNotices_;
    }
    // An item that ran out and is cut off here ends now, before the next one starts.
    tellEnd();
    curItem_ = item;
    if (fileExists(item->filePath) &&
        (playingFile_ = std::fopen(item->filePath.c_str(), "rb")) != nullptr) {
        playingFileName_ = item->filePath;
        lastPlayPosition_ = 0;
        std::weak_ptr<VocenAudioHelper> weak = weak_from_this();
        player_->Start(false, [weak] {
            if (auto self = weak.lock()) self->stopPlay();
        });
    } else if (item->playDelegate) {
        item->playDelegate->onError();
    }
}

bool VocenAudioHelper::isPlayingFile() const { return player_ && player_->IsRunning(); }

void VocenAudioHelper::stopPlay() {
    auto self = shared_from_this();
    platform::dispatch::mainQueue()->sync([self] { self->impStopPlay(); });
}

void VocenAudioHelper::impStopPlay() {
    if (player_ && player_->IsRunning()) player_->Stop();
}

void VocenAudioHelper::tellEnd() {
    auto ended = std::move(endedItem_);
    endedItem_.reset();
    if (ended && ended->playDelegate) ended->playDelegate->onPlayStop();
}

void VocenAudioHelper::playbackQueueStopped() {
    if (staleStopNotices_ > 0) {
        --staleStopNotices_;
    } else {
        tellEnd();
        playingFileName_.reset();
        closePlayingFile();
        curItem_.reset();
    }
    if (!queueCanStartPlay_ || voiceMsgQueue_.empty()) return;
    voiceMsgQueue_.pop_front();
    if (voiceMsgQueue_.empty()) return;
    std::weak_ptr<VocenAudioHelper> weak = weak_from_this();
    platform::dispatch::afterOnMain(kQueueGap, [weak, next = voiceMsgQueue_.front()] {
        if (auto self = weak.lock()) self->startPlayImp(next);
    });
}

void VocenAudioHelper::addMsgToPlayingQueue(const std::string& path,
                                            std::shared_ptr<VocenPlaybackDelegate> delegate,
                                            std::shared_ptr<void> tag) {
    if (!fileExists(path)) return;
    voiceMsgQueue_.push_back(
        std::make_shared<VocenAudioItem>(path, std::move(delegate), std::move(tag)));
    if (queueCanStartPlay_ && voiceMsgQueue_.size() == 1) startPlayImp(voiceMsgQueue_.front());
}

void VocenAudioHelper::clearPlayingQueue() {
    voiceMsgQueue_.clear();
    stopPlay();
    queueCanStartPlay_ = true;
}

void VocenAudioHelper::suspendPlay() {
    queueCanStartPlay_ = false;
    stopPlay();
}

void VocenAudioHelper::resumePlay() {
    queueCanStartPlay_ = true;
    if (!voiceMsgQueue_.empty()) startPlayImp(voiceMsgQueue_.front());
}

std::shared_ptr<VocenPlaybackDelegate> VocenAudioHelper::currentDelegate() const {
    return curItem_ ? curItem_->playDelegate : nullptr;
}

int VocenAudioHelper::playDataCallback(std::vector<std::uint8_t>& data, int length) {
    auto delegate = currentDelegate();
    data.clear();
    if (playingFile_) {
        if (std::ftell(playingFile_) == 0 && delegate) delegate->onPlayStart();
        if (length > 0) {
            data.resize(static_cast<std::size_t>(length));
            data.resize(std::fread(data.data(), 1, data.size(), playingFile_));
        }
    } else if (delegate) {
        delegate->onError();
    }
    if (!data.empty()) {
        // The player decodes up to three buffers (three seconds) ahead of the sound, and reads
        // a short file whole while it starts: what it has decoded is no position the listener
        // has heard. The position told is what has been played out.
        tellPlayed(player_ ? player_->PlayedFrameCount() : 0);
        return 0;
    }
    // The file has run out, but the player still holds up to three buffers of it, and a short
    // file runs out while the player is being primed, before its start has returned: the
    // listener hears the end when the sound has ended (the player's stop), once.
    if (playingFile_ && curItem_)
        endedItem_ = curItem_;
    else if (delegate)
        delegate->onPlayStop();
    return 1;
}

void VocenAudioHelper::framesPlayed(std::uint32_t frames) {
    // Each buffer the player has played out moves the position on, also while nothing more is
    // read (a file read whole at the start: a voice of silence is a few hundred bytes).
    tellPlayed(frames);
}

void VocenAudioHelper::tellPlayed(std::uint32_t frames) {
    // Once per position, and never back.
    if (frames <= lastPlayPosition_) return;
    lastPlayPosition_ = frames;
    if (auto delegate = currentDelegate()) delegate->onPlaying(static_cast<float>(frames * 20));
}

void VocenAudioHelper::closePlayingFile() {
    if (playingFile_) std::fclose(playingFile_);
    playingFile_ = nullptr;
}

}  // namespace vocen
