#include "Vocen/Network/VocenMVoiceTalk.h"

#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenVoiceDelegate.h"
#include "Vocen/Network/VocenMRecorderTask.h"
#include "Vocen/Network/VocenMVoiceUploader.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenSessionHooks.h"
#include "Vocen/VocenAPI.h"
#include "platform/foundation/Dispatch.h"

namespace vocen {

namespace {
std::mutex gTalkMutex;
std::shared_ptr<VocenMVoiceTalk> gTalk;

// The talk when one has been made; leaving the foreground makes none.
std::shared_ptr<VocenMVoiceTalk> existingTalk() {
    std::lock_guard lock(gTalkMutex);
    return gTalk;
}
}  // namespace

std::shared_ptr<VocenMVoiceTalk> VocenMVoiceTalk::sharedTalk() {
    std::shared_ptr<VocenMVoiceTalk> made;
    {
        std::lock_guard lock(gTalkMutex);
        if (gTalk) return gTalk;
        gTalk = made = std::make_shared<VocenMVoiceTalk>();
    }
    made->installHooks();
    return made;
}

void VocenMVoiceTalk::resetDefault() {
    std::shared_ptr<VocenMVoiceTalk> old;
    {
        std::lock_guard lock(gTalkMutex);
        old.swap(gTalk);
    }
    if (!old) return;
    if (auto task = old->currentTask()) {
        task->finish();
        task->closeVoiceFile();
    }
    VocenEventDispatcher::setRecordingTargetQuery(nullptr);
}

void VocenMVoiceTalk::installVoiceServices() {
    VocenVoiceServices services;
    services.initAudioDevice = [] { VocenAudioHelper::defalutHelper()->initAudioDevice(); };
    services.startTalk = [](const std::string& receiverID,
                            std::shared_ptr<VocenVoiceDelegate> delegate, int receiverType,
                            std::shared_ptr<const VocenWhineOption> option) {
        return sharedTalk()->startTalkTo(receiverID, delegate, receiverType, std::move(option));
    };
    services.endTalk = [] { sharedTalk()->endTalk(); };
    services.startPlay = [](const std::string& path,
                            std::shared_ptr<VocenPlaybackDelegate> delegate) {
        VocenAudioHelper::defalutHelper()->startPlay(path, std::move(delegate), nullptr);
        return true;
    };
    services.stopPlay = [] { VocenAudioHelper::defalutHelper()->stopPlay(); };
    VocenAPI::setVoiceServices(std::move(services));
    // Playback can start before any recording: the session must know from now on how to
    // quiet the voice when the application leaves the foreground.
    installSessionHooks();
}

void VocenMVoiceTalk::installSessionHooks() {
    auto session = VocenMWelcom::defaultWc();
    VocenSessionHooks hooks = session->hooks();
    hooks.suspendAudio = [] {
        if (auto talk = existingTalk()) talk->endTalk();
        VocenAudioHelper::defalutHelper()->suspendPlay();
    };
    hooks.closeRecordingFile = [] {
        if (auto talk = existingTalk())
            if (auto task = talk->currentTask()) task->closeVoiceFile();
    };
    hooks.waitForVoiceUploader = [] { VocenMVoiceUploader::sharedUploader()->waitUntilIdle(); };
    session->setHooks(std::move(hooks));
}

VocenMVoiceTalk::VocenMVoiceTalk()
    : queue_(platform::dispatch::createSerialQueue("recorderQueue")) {}

VocenMVoiceTalk::~VocenMVoiceTalk() = default;

void VocenMVoiceTalk::installHooks() {
    VocenEventDispatcher::setRecordingTargetQuery([]() -> std::optional<int> {
        std::shared_ptr<VocenMVoiceTalk> talk;
        {
            std::lock_guard lock(gTalkMutex);
            talk = gTalk;
        }
        auto task = talk ? talk->currentTask() : nullptr;
        if (!task) return std::nullopt;
        return task->receiverType();
    });
    installSessionHooks();
}

std::shared_ptr<VocenMRecorderTask> VocenMVoiceTalk::currentTask() const {
    std::lock_guard lock(mutex_);
    return currentTask_;
}

bool VocenMVoiceTalk::startTalkTo(const std::string& receiverID,
                                  std::weak_ptr<VocenVoiceDelegate> delegate, int receiverType,
                                  std::shared_ptr<const VocenWhineOption> option) {
    auto current = currentTask();
    if (current && !current->isStopRecording()) {
        // The recording one's delegate hears it, not the caller's.
        if (auto busy = current->delegate()) busy->errorOccured(VocenMRecorderTask::kErrorBusy);
        return false;
    }
    auto task = std::make_shared<VocenMRecorderTask>(receiverID, std::move(delegate), option);
    task->setReceiverType(receiverType);
    {
        std::lock_guard lock(mutex_);
        currentTask_ = task;
    }
    std::weak_ptr<VocenMVoiceTalk> weak = weak_from_this();
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto running = self->currentTask();
        if (!running) return;
        running->start();
        self->running_ = true;
        self = nullptr;  // the wait may outlast the instance in tests
        running->waitUntilClosed();
        if (auto again = weak.lock()) again->running_ = false;
    });
    return true;
}

bool VocenMVoiceTalk::endTalk() {
    auto task = currentTask();
    if (!task) return false;
    task->finish();
    return true;
}

}  // namespace vocen
