#pragma once
// VocenMVoiceTalk: starts and ends the recordings of voice messages, one at a time
// (sharedTalk()). A recording asked for while one is still recording is refused, and the
// recording one's delegate hears "recorderBusy"; one asked for while the last is only closing
// its file starts when that is done: each task runs on the serial queue "recorderQueue", whose
// block holds on until its task has stopped and closed its file (running() is true meanwhile).
//
// Making the talk also tells the event dispatcher which list hears about recordings (that of
// the current task's receiver type) and gives the session its voice hooks again (see
// installSessionHooks).
//
// Thread: startTalkTo() and endTalk() on the kit's thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::dispatch {
class Queue;
}

namespace vocen {

class VocenMRecorderTask;
class VocenVoiceDelegate;
class VocenWhineOption;

class VocenMVoiceTalk : public std::enable_shared_from_this<VocenMVoiceTalk> {
  public:
    static std::shared_ptr<VocenMVoiceTalk> sharedTalk();
    // Ends the current task, lets its queue block go and drops the instance (tests).
    static void resetDefault();
    // Hands the public API the voice operations: the audio device, recording through the
    // talk, and playback of one file through the audio helper; and gives the session what it
    // needs of voice when the application leaves the foreground (installSessionHooks), so that
    // playback is suspended from the start, before any recording.
    static void installVoiceServices();
    // Gives the session its voice hooks: end the recording, suspend playback, close the
    // recording's file, wait for the uploads.
    static void installSessionHooks();

    VocenMVoiceTalk();
    ~VocenMVoiceTalk();

    // receiverType: 1 a user, 2 a room, 3 a group.
    bool startTalkTo(const std::string& receiverID, std::weak_ptr<VocenVoiceDelegate> delegate,
                     int receiverType, std::shared_ptr<const VocenWhineOption> option);
    bool endTalk();

    bool running() const { return running_.load(); }
    std::shared_ptr<VocenMRecorderTask> currentTask() const;

  private:
    void installHooks();

    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<VocenMRecorderTask> currentTask_;
    std::shared_ptr<platform::dispatch::Queue> queue_;
};

}  // namespace vocen
