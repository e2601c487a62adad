#pragma once
// VocenAudioHelper: the kit's one contact with the device's audio (defalutHelper()). It owns the
// one recorder and the one player, sets up the audio session (play and record, to the
// loudspeaker), starts and stops the recordings of voice messages, and plays voice files, one
// at a time or from a queue, being itself the player's data source. The item being played hears
// about it through its VocenPlaybackDelegate: start, position, end of the file, or a missing
// file. A position is told once the sound has played it (as each of the player's buffers has
// sounded, never from what the player has decoded ahead), once, and never goes back; the end is
// told when the sound has ended.
//
// Recording: a stop takes effect 0.5 s after it is asked for (the last half second is still
// recorded), then "recorderStopped" is posted; a start asked for meanwhile begins 0.5 s later.
// Starting a recording ends playback and holds the queue; the end of a recording, while the
// application is active, lets the queue go on 0.5 s later.
//
// Queue: items play one after another, 0.5 s apart, each one leaving the queue when its
// playback has stopped; suspendPlay() stops the current item and keeps it first, resumePlay()
// plays it again from its beginning.
//
// Thread: the kit's thread (the main run loop) for everything but startRecord(), which the
// recording tasks call from their own queue, and stopPlay(), which may be called from any
// thread; both do their work on the kit's thread and wait for it. The first call of
// defalutHelper() must come from the kit's thread.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Audio/VocenAQRecorder.h"
#include "Vocen/Audio/VocenAudioPlayerCallBack.h"

namespace vocen {

class VocenAQPlayer;
class VocenAudioItem;
class VocenPlaybackDelegate;
class VocenWhineOption;

class VocenAudioHelper : public VocenAudioPlayerCallBack,
                         public std::enable_shared_from_this<VocenAudioHelper> {
  public:
    static constexpr const char* kRecorderStopped = "recorderStopped";
    static constexpr double kRecordStopDelay = 0.5;
    static constexpr double kQueueGap = 0.5;

    static std::shared_ptr<VocenAudioHelper> defalutHelper();
    // Drops the instance (tests); the next defalutHelper() makes a fresh one.
    static void resetDefault();

    VocenAudioHelper();
    ~VocenAudioHelper() override;
    VocenAudioHelper(const VocenAudioHelper&) = delete;
    VocenAudioHelper& operator=(const VocenAudioHelper&) = delete;

    // Makes the recorder and the player and sets up the session; only the first call works.
    void initAudioDevice();

    // The method receives each batch of encoded frames on the kit's thread. A null option
    // keeps the voice changer's last settings.
    void startRecord(VocenAQRecorder::DeliveryMethod method,
                     std::shared_ptr<const VocenWhineOption> option);
    void startRecordImp(VocenAQRecorder::DeliveryMethod method,
                        std::shared_ptr<const VocenWhineOption> option);
    void stopRecord();
    void stoprecordImp();

    void startPlay(const std::string& path);
    void startPlay(const std::string& path, std::shared_ptr<VocenPlaybackDelegate> delegate,
                   std::shared_ptr<void> tag);
    void startPlayImp(const std::shared_ptr<VocenAudioItem>& item);
    bool isPlayingFile() const;
    void stopPlay();
    void impStopPlay();

    void addMsgToPlayingQueue(const std::string& path,
                              std::shared_ptr<VocenPlaybackDelegate> delegate,
                              std::shared_ptr<void> tag);
    void clearPlayingQueue();
    void suspendPlay();
    void resumePlay();

    void playbackQueueStopped();
    int playDataCallback(std::vector<std::uint8_t>& data, int length) override;
    // Tells the current item's listener the position played, when it is past what it was told.
    void framesPlayed(std::uint32_t frames) override;

    const std::optional<std::string>& playingFileName() const { return playingFileName_; }
    void setPlayingFileName(std::optional<std::string> name) { playingFileName_ = std::move(name); }
    // What the tests and the session look at.
    std::size_t queuedItemCount() const { return voiceMsgQueue_.size(); }
    bool queueCanStartPlay() const { return queueCanStartPlay_; }
    bool isRecStopping() const { return isRecStopping_; }
    bool isRecording() const;
    const VocenAQRecorder* recorder() const { return recorder_.get(); }

  private:
    void closePlayingFile();
    void tellEnd();
    void tellPlayed(std::uint32_t frames);
    std::shared_ptr<VocenPlaybackDelegate> currentDelegate() const;

    std::unique_ptr<VocenAQPlayer> player_;
    std::unique_ptr<VocenAQRecorder> recorder_;
    std::FILE* playingFile_ = nullptr;
    std::deque<std::shared_ptr<VocenAudioItem>> voiceMsgQueue_;
    bool queueCanStartPlay_ = true;
    std::shared_ptr<VocenAudioItem> curItem_;
    bool isRecStopping_ = false;
    // The furthest position (in frames played out) the current item's listener has been told.
    std::uint32_t lastPlayPosition_ = 0;
    std::optional<std::string> playingFileName_;
    bool initialized_ = false;
    // Stop notices still to come for items that a newer start replaced.
    int staleStopNotices_ = 0;
    // The item whose file has run out: its listener hears the end once the player has played
    // what it holds and stopped.
    std::shared_ptr<VocenAudioItem> endedItem_;
};

}  // namespace vocen
