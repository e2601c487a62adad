#pragma once
// VocenMVoiceUploader: sends a voice file to the messaging portal while it is being recorded
// (sharedUploader()), then hands the finished message to the chat of its receiver type. Each
// recording that reached its file gets one upload block on the serial queue "uploadQueue".
//
// An upload reads the file in chunks of up to 4096 bytes and posts each to "UploadFile" with
// its position and the file id the portal gave for the first chunk; when the file has nothing
// new while the recording goes on, it looks again 2 s later. After a failed request it pauses
// 2 s and resumes where the portal says the file stops ("GetFileInfo"), or from the start while
// no id is held; the fifth failure of one upload ends it ("time out"). A missing file ("file
// not exist") or a portal that answers with another file id ("inconsistent file id") ends it
// too. A failed upload posts "resp_http_upload_voice_er"; the voice file is kept either way.
//
// Thread: the requests and the pauses run on "uploadQueue". What the upload needs of the kit
// (the portal address, the identity headers) is read on the kit's thread, and the send of the
// finished message and the failure notice are made there too, so the codec, the send queues
// and the listeners see the kit's thread only. The pauses follow platform::Clock, so tests
// cross them with the manual clock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::dispatch {
class Queue;
}

namespace vocen {

class VocenMRecorderTask;

class VocenMVoiceUploader : public std::enable_shared_from_this<VocenMVoiceUploader> {
  public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr int kMaxFailures = 5;
    static constexpr double kPause = 2.0;
    static constexpr double kTimeout = 20.0;
    static constexpr const char* kUploadVoiceFailed = "resp_http_upload_voice_er";

    // An upload's outcome when it has none to give but the error's domain and code.
    struct Error {
        std::string domain;
        int code = 0;
    };
    // One chunk's request: where it goes, its identity headers and its text fields in order
    // ("Ext", "Pos", "FileID").
    struct UploadRequest {
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::vector<std::pair<std::string, std::string>> fields;
        void setField(const std::string& name, std::string value);
    };

    static std::shared_ptr<VocenMVoiceUploader> sharedUploader();
    // Waits for the queued uploads and drops the instance (tests).
    static void resetDefault();

    VocenMVoiceUploader();
    ~VocenMVoiceUploader();

    void newUploadTask(const std::shared_ptr<VocenMRecorderTask>& task);
    // Holds the queue's next upload block until resume(); a block under way goes on.
    void suspend();
    void resume();
    // Blocks the caller until no upload is queued or running. Not from the kit's thread, which
    // a running upload may be waiting for.
    void waitUntilIdle();
    bool running() const { return running_.load(); }

    // Blocking, on the upload queue.
    std::optional<std::string> startUpload(VocenMRecorderTask& task, Error* error);
    // The bytes the portal holds of the file; 0 for no id, -1 when it cannot be asked.
    int getUploadedSize(const std::optional<std::string>& fileID);
    std::optional<std::string> doUpload(const UploadRequest& request, const platform::Bytes& data);
    UploadRequest createUploadRequest();

  private:
    struct Identity {
        std::string server;
        std::string uid;
        std::string ukey;
    };
    Identity identity() const;
    void runBlock(const std::shared_ptr<VocenMRecorderTask>& task);
    void pause(double seconds) const;

    std::atomic<bool> running_{false};
    // Set when the instance is dropped: pauses end and the upload gives up.
    std::atomic<bool> stopping_{false};
    std::shared_ptr<platform::dispatch::Queue> queue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool suspended_ = false;
    int queued_ = 0;
};

}  // namespace vocen
