#include "Vocen/Network/VocenMVoiceUploader.h"

#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/VocenMChatRoom.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMRecorderTask.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/security/SecureRandom.h"

namespace vocen {

namespace {

std::mutex gUploaderMutex;
std::shared_ptr<VocenMVoiceUploader> gUploader;

// The JSON object of a 200 answer, or nothing.
std::optional<platform::Value> answerObject(const platform::URLConnection::Result& result) {
    if (result.error || !result.response || result.response->statusCode() != 200)
        return std::nullopt;
    auto value = platform::Value::fromJSON(
        std::string_view(reinterpret_cast<const char*>(result.data.data()), result.data.size()));
    if (!value || !value->isDictionary()) return std::nullopt;
    return value;
}

}  // namespace

void VocenMVoiceUploader::UploadRequest::setField(const std::string& name, std::string value) {
    for (auto& [key, text] : fields) {
        if (key == name) {
            text = std::move(value);
            return;
        }
    }
    fields.emplace_back(name, std::move(value));
}

std::shared_ptr<VocenMVoiceUploader> VocenMVoiceUploader::sharedUploader() {
    std::lock_guard lock(gUploaderMutex);
    if (!gUploader) gUploader = std::make_shared<VocenMVoiceUploader>();
    return gUploader;
}

void VocenMVoiceUploader::resetDefault() {
    std::shared_ptr<VocenMVoiceUploader> old;
    {
        std::lock_guard lock(gUploaderMutex);
        old.swap(gUploader);
    }
    if (!old) return;
    old->stopping_ = true;
    old->resume();
    // An upload may be waiting for the kit's thread (its identity headers); keep that thread
    // turning while waiting on it.
    if (platform::RunLoop::isMainThread()) {
        platform::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(old->mutex_);
                return old->queued_ == 0;
            },
            30);
    }
    old->waitUntilIdle();
}

VocenMVoiceUploader::VocenMVoiceUploader()
    : queue_(platform::dispatch::createSerialQueue("uploadQueue")) {}

VocenMVoiceUploader::~VocenMVoiceUploader() = default;

void VocenMVoiceUploader::suspend() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
}

void VocenMVoiceUploader::resume() {
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    changed_.notify_all();
}

void VocenMVoiceUploader::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_ == 0; });
}

void VocenMVoiceUploader::newUploadTask(const std::shared_ptr<VocenMRecorderTask>& task) {
    if (!task) return;
    {
        std::lock_guard lock(mutex_);
        ++queued_;
    }
    auto self = shared_from_this();
    queue_->async([self, task] {
        {
            std::unique_lock lock(self->mutex_);
            self->changed_.wait(lock, [&] { return !self->suspended_; });
        }
        self->runBlock(task);
        {
            std::lock_guard lock(self->mutex_);
            --self->queued_;
        }
        self->changed_.notify_all();
    });
}

void VocenMVoiceUploader::runBlock(const std::shared_ptr<VocenMRecorderTask>& task) {
    running_ = true;
    Error error;
    std::optional<std::string> fileID = startUpload(*task, &error);
    auto message = task->msgObject();
    const int receiverType = task->receiverType();
    auto self = shared_from_this();
    if (!fileID || !error.domain.empty()) {
        vocenLog("voice upload failed: " + error.domain + " (" + std::to_string(error.code) + ")");
        platform::dispatch::mainQueue()->async([self, message, receiverType] {
            HttpPhotoUploadResult record;
            record.receiverType = static_cast<std::uint32_t>(receiverType);
            record.message = message;
            platform::NotificationCenter::defaultCenter().post(
                kUploadVoiceFailed, self.get(), VocenMFoundation::mwFdConvertParamter(&record));
        });
    } else {
        platform::dispatch::mainQueue()->async([message, receiverType, id = *fileID] {
            if (!message) return;
            if (auto voice = message->voiceObject()) voice->setResID(id);
            switch (receiverType) {
                case 1:
                    VocenMSingleChat::defalutSc()->sendMessage(message);
                    break;
                case 2:
                    VocenMChatRoom::defaultMroom()->sendMessage(message);
                    break;
                case 3:
                    VocenMGroup::defaultGroup()->sendMessage(message);
                    break;
                default:
                    break;
            }
        });
    }
    running_ = false;
}

VocenMVoiceUploader::Identity VocenMVoiceUploader::identity() const {
    Identity id;
    platform::dispatch::mainQueue()->sync([&id] {
        id.server = VocenMHttp::defalutHttp()->server();
        id.uid = platform::strings::percentEscapeComponent(VocenMLogin::sharedInstance()->userID());
        id.ukey = VocenMWelcom::defaultWc()->userkey();
    });
    return id;
}

void VocenMVoiceUploader::pause(double seconds) const {
    // On a manual clock the pause lasts until the clock has been moved past it.
    platform::Clock::sleepUntil(platform::Clock::now() + seconds,
                                [this] { return stopping_.load(); });
}

std::optional<std::string> VocenMVoiceUploader::startUpload(VocenMRecorderTask& task,
                                                            Error* error) {
    auto fail = [error](const char* domain, int code) {
        if (error) *error = {domain, code};
    };
    const auto path = task.filePath();
    auto file = path ? platform::FileHandle::forReadingAtPath(*path) : nullptr;
    if (!file || !file->isOpen()) {
        fail("file not exist", -1);
        return std::nullopt;
    }
    std::optional<std::string> fileID;
    std::uint64_t position = 0;
    int failures = 0;
    while (true) {
        // The resume point.
        if (failures >= kMaxFailures || stopping_) {
            fail("time out", -4);
            file->closeFile();
            return fileID;
        }
        if (fileID && !fileID->empty()) {
            const int held = getUploadedSize(fileID);
            if (held < 0) {
                ++failures;
                pause(kPause);
                continue;
            }
            position = static_cast<std::uint64_t>(held);
        }
        file->seekToFileOffset(position);
        platform::Bytes chunk = file->readDataOfLength(kChunkSize);
        bool resume = false;
        while (!chunk.empty() || task.isWritingToFile()) {
            if (chunk.empty()) {
                pause(kPause);
                chunk = file->readDataOfLength(kChunkSize);
            }
            UploadRequest request = createUploadRequest();
            request.setField("Pos", std::to_string(position));
            request.setField("FileID", fileID.value_or(""));
            auto answer = doUpload(request, chunk);
            if (!answer) {
                ++failures;
                pause(kPause);
                resume = true;
                break;
            }
            if (!fileID) fileID = answer;
            if (*answer != *fileID) {
                fail("inconsistent file id", -2);
                file->closeFile();
                return fileID;
            }
            position = file->offsetInFile();
            chunk = file->readDataOfLength(kChunkSize);
        }
        if (resume) continue;
        file->closeFile();
        return fileID;
    }
}

int VocenMVoiceUploader::getUploadedSize(const std::optional<std::string>& fileID) {
    if (!fileID || fileID->empty()) return 0;
    const Identity id = identity();
    platform::URLRequest request(platform::strings::percentEscape(id.server + "GetFileInfo"),
                                 kTimeout);
    request.setHTTPMethod("POST");
    request.setValue(id.uid, "UID");
    request.setValue(id.ukey, "UKEY");
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue("close", "Connection");
    request.setHTTPBody("FileID=" + platform::strings::percentEscapeComponent(*fileID));
    auto answer = answerObject(platform::URLConnection::sendSynchronousRequest(request));
    if (!answer) return -1;
    // An answer that names no length holds nothing yet: the upload starts from the beginning.
    return static_cast<int>((*answer)["Length"].intValue());
}

VocenMVoiceUploader::UploadRequest VocenMVoiceUploader::createUploadRequest() {
    const Identity id = identity();
    UploadRequest request;
    request.url = platform::strings::percentEscape(id.server + "UploadFile");
    request.headers = {{"UID", id.uid}, {"UKEY", id.ukey}, {"Connection", "close"}};
    request.fields = {{"Ext", "amr"}};
    return request;
}

std::optional<std::string> VocenMVoiceUploader::doUpload(const UploadRequest& upload,
                                                         const platform::Bytes& data) {
    std::string boundary = "----VocenVoiceBoundary";
    static const char* hex = "0123456789abcdef";
    for (auto b : platform::SecureRandom::bytes(12).value_or(platform::Bytes(12, 0x5a))) {
        boundary += hex[b >> 4];
        boundary += hex[b & 15];
    }
    std::string head;
    for (const auto& [name, value] : upload.fields)
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    head += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"read_data\"; filename=\"file\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    platform::Bytes body(head.begin(), head.end());
    body.insert(body.end(), data.begin(), data.end());
    body.insert(body.end(), tail.begin(), tail.end());

    platform::URLRequest request(upload.url, kTimeout);
    request.setHTTPMethod("POST");
    for (const auto& [name, value] : upload.headers) request.setValue(value, name);
    request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
    request.setHTTPBody(std::move(body));
    auto answer = answerObject(platform::URLConnection::sendSynchronousRequest(request));
    if (!answer) return std::nullopt;
    const platform::Value& id = (*answer)["FileID"];
    if (!id.isString() && !id.isNumber()) return std::nullopt;
    return id.stringValue();
}

}  // namespace vocen
