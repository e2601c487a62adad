#pragma once
// VocenMRecorderTask: one voice message being recorded. It records through the audio helper,
// keeps the first second of AMR frames in memory and then writes them to
// Documents/<user id>/voice/send_<time>.amr, while it tells its delegate (the kit's dispatcher)
// that the message began, each further whole second, the end, or an error. Once the file
// exists the voice uploader takes it and sends it as it grows. A recording is capped at 60 s;
// one that ends within its first second is too short and goes nowhere.
//
// The message's duration is that of the frames recorded (20 ms each) when the file began and at
// each whole second after; the file is closed and let go only when the recorder has really
// stopped, so the upload sends every frame of the half second after the stop.
//
// Thread: recordDataCallback(), finish() and recorderStopped() run on the kit's thread (the
// main run loop), and so do the delegate's calls; start() runs on the talk's "recorderQueue".
// The voice uploader reads isWritingToFile() from its own queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class FileHandle;
}

namespace vocen {

class VocenMessage;
class VocenVoiceDelegate;
class VocenWhineOption;

class VocenMRecorderTask : public std::enable_shared_from_this<VocenMRecorderTask> {
  public:
    static constexpr int kFrameMilliseconds = 20;
    static constexpr int kFramesInMemory = 50;  // the first second
    static constexpr int kMaxSeconds = 60;
    // Error codes of the delegate's errorOccured (domains "voiceLenTooShort", "recorderBusy").
    static constexpr int kErrorTooShort = 0;
    static constexpr int kErrorBusy = 1;

    VocenMRecorderTask(std::optional<std::string> receiverID,
                       std::weak_ptr<VocenVoiceDelegate> delegate,
                       std::shared_ptr<const VocenWhineOption> option);
    VocenMRecorderTask() : VocenMRecorderTask(std::nullopt, {}, nullptr) {}
    ~VocenMRecorderTask();
    VocenMRecorderTask(const VocenMRecorderTask&) = delete;
    VocenMRecorderTask& operator=(const VocenMRecorderTask&) = delete;

    void start();
    void finish();
    void recorderStopped();
    void recordDataCallback(const std::vector<std::uint8_t>& data, int frames);
    // Ends writing at once (the application leaves the foreground): closes the file and lets
    // the upload finish with what it holds.
    void closeVoiceFile();
    // Blocks until the task has stopped and closed its file.
    void waitUntilClosed();

    std::shared_ptr<platform::FileHandle> voiceFile() const { return voiceFile_; }
    bool isWritingToFile() const { return isWritingToFile_.load(); }
    // Whether frames still go into the file; cleared, the voice uploader finishes with what
    // the file holds. Wakes waitUntilClosed().
    void setIsWritingToFile(bool writing);
    bool isStopRecording() const { return isStopRecording_.load(); }
    const std::optional<std::string>& receiverID() const { return receiverID_; }
    const std::optional<std::string>& filePath() const { return filePath_; }
    std::shared_ptr<VocenVoiceDelegate> delegate() const { return delegate_.lock(); }
    int receiverType() const { return receiverType_; }
    void setReceiverType(int type) { receiverType_ = type; }
    std::shared_ptr<VocenMessage> msgObject() const { return msgObject_; }
    std::shared_ptr<const VocenWhineOption> option() const { return option_; }
    std::uint64_t recordedSize() const { return recordedSize_; }
    int recordedFrames() const { return recordedFrames_; }

  private:
    void setStopped();
    void createVoiceFile();

    std::uint64_t recordedSize_ = 0;
    int recordedFrames_ = 0;
    std::vector<std::uint8_t> voiceDataBuffer_;
    std::atomic<bool> isWritingToFile_{false};
    std::atomic<bool> isStopRecording_{false};
    std::shared_ptr<platform::FileHandle> voiceFile_;
    std::optional<std::string> receiverID_;
    std::optional<std::string> filePath_;
    std::weak_ptr<VocenVoiceDelegate> delegate_;
    int receiverType_ = 0;
    std::shared_ptr<VocenMessage> msgObject_;
    std::shared_ptr<const VocenWhineOption> option_;

    std::mutex closedMutex_;
    std::condition_variable closedChanged_;
};

}  // namespace vocen
