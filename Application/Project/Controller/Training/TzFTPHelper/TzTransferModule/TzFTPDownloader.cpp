#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferReports.h"
#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLError.h"
#include "platform/net/FtpReadStream.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace training {

using platform::FtpReadStream;
using platform::RunLoop;

namespace {
std::atomic<std::int64_t> maximumBytes{platform::caps::kPackageBytes};
}  // namespace

void TzFTPDownloader::setMaximumBytesForTesting(std::int64_t bytes) { maximumBytes = bytes; }

namespace {

constexpr const char* kTemporarySuffix = ".download";

// A thread that runs its own run loop until stopped: the worker of one start. What the thread
// uses is shared with it, so that a worker let go of on its own thread (it is then detached)
// leaves the thread nothing that has gone.
class Worker {
  public:
    Worker() : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_] {
            RunLoop& loop = RunLoop::current();
            {
                std::lock_guard lock(state->mutex);
                state->loop = &loop;
            }
            state->ready.notify_all();
            loop.run();
            {
                std::lock_guard lock(state->mutex);
                state->loop = nullptr;
            }
            // A task posted between the loop's end and the line above still runs (a stop that
            // came as the transfer finished, say); nothing can be posted any more.
            loop.runUntilIdle();
        });
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [this] { return state_->loop != nullptr; });
    }

    ~Worker() {
        stop();
        if (!thread_.joinable()) return;
        if (isCurrent()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }

    // False when the worker has ended (the task is not run).
    bool post(std::function<void()> task) {
        std::lock_guard lock(state_->mutex);
        if (!state_->loop) return false;
        state_->loop->post(std::move(task));
        return true;
    }

    // Ends the loop once the tasks posted before have run.
    void stop() {
        std::lock_guard lock(state_->mutex);
        if (state_->loop) state_->loop->stop();
    }

    void join() {
        stop();
        if (thread_.joinable() && !isCurrent()) thread_.join();
    }

    bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        RunLoop* loop = nullptr;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Removes a plain file (or a link, never what it points to); folders and other things are
// left alone.
void removeLocalFile(const std::string& path) {
    if (path.empty()) return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ::unlink(path.c_str());
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// One start of the downloader: its worker, its stream and its local file. Everything but
// construction runs on the worker's thread.
struct TzFTPDownloader::Run : TzFTPTransferReports {
    std::string destination;  // empty when destURL is no file URL
    // The serial work queue ("DownloadQueue") of this start: a thread with its own run loop.
    std::unique_ptr<Worker> currentQueue;
    std::shared_ptr<FtpReadStream> readStream;
    RunLoop* downloadRunLoop = nullptr;
    // The local (temporary) file, opened for appending.
    int writeStream = -1;
    std::vector<std::uint8_t> readBuffer;  // kReadSize bytes once the file is open
    bool sizeKnown = false;
    std::int64_t maximumBytes = platform::caps::kPackageBytes;
    // The transfer is over (finished, failed, stopped): no stream event is handled any more.
    std::atomic<bool> ended{false};
    // Taken by every stream event on the worker and by pause, resume and stop on the caller's
    // thread, so that the item's state and the local files change under one hand: a state set
    // by the caller is never overwritten by an event that was already under way.
    std::mutex gate;

    std::string temporary() const { return temporaryPath(destination); }

    // The size of what is already here: the partial file, or a finished destination.
    std::uint64_t localSize() const {
        if (destination.empty()) return 0;
        if (isRegularFile(temporary())) return fileSizeAtPath(temporary());
        if (isRegularFile(destination)) return fileSizeAtPath(destination);
        return 0;
    }

    std::int32_t activeState() const {
        return item->transferType() == TzFTPTransferTypeUpload ? TzFTPTransferStateUploading
                                                               : TzFTPTransferStateDownloading;
    }

    void closeStreams() {
        if (readStream) {
            readStream->setClient(nullptr);
            readStream->unscheduleFromRunLoop();
            readStream->close();
            readStream.reset();
        }
        downloadRunLoop = nullptr;
        if (writeStream >= 0) {
            ::close(writeStream);
            writeStream = -1;
        }
        std::vector<std::uint8_t>().swap(readBuffer);
    }

    // The transfer is over: the worker ends once this task has run.
    void end() {
        ended = true;
        if (currentQueue) currentQueue->stop();
    }

    // transferDidFinished
    void transferDidFinished() {
        if (item->transferState() == TzFTPTransferStateFinished) return;
        closeStreams();
        if (isRegularFile(temporary()) && ::rename(temporary().c_str(), destination.c_str()) != 0) {
            transferStoppedWithError(transferError(TzFTPErrorLocalWrite));
            return;
        }
        item->setTransferState(TzFTPTransferStateFinished);
        report(std::nullopt);
        end();
    }

    // transferStoppedWithError:
    void transferStoppedWithError(const TzFTPError& error) {
        TPV_LOG("FTP download of %s failed: %d %s", item->itemName().c_str(), error.code,
                error.errorMsg.c_str());
        closeStreams();
        item->setFinishedSize(0);
        item->setTransferState(TzFTPTransferStateFailed);
        removeLocalFile(temporary());
        removeLocalFile(destination);
        report(error);
        end();
    }

    void failWith(int code) { transferStoppedWithError(transferError(code)); }

    // The whole file, what an earlier start left included, may not pass the cap.
    bool overCap(std::uint64_t size) const {
        return size > static_cast<std::uint64_t>(maximumBytes);
    }
    void failOverCap() {
        using platform::URLError;
        transferStoppedWithError(
            errorWithCode(URLError::kDataLengthExceedsMaximum,
                          URLError::descriptionForCode(URLError::kDataLengthExceedsMaximum)));
    }

    // transferProgressDidChangedWithDetaSize:
    void transferProgressDidChangedWithDetaSize(std::uint64_t bytes) {
        countProgress(bytes, kProgressStep);
    }

    void opened(FtpReadStream& stream) {
        std::optional<std::uint64_t> announced = stream.resourceSize();
        sizeKnown = announced && *announced != 0;
        if (sizeKnown && overCap(*announced)) {
            failOverCap();
            return;
        }
        if (sizeKnown) item->setFileSize(*announced);
        item->setFinishedSize(localSize());
        if (sizeKnown && item->finishedSize() >= item->fileSize()) {
            transferProgressDidChangedWithDetaSize(item->finishedSize());
            transferDidFinished();
            return;
        }
        if (destination.empty()) {
            failWith(TzFTPErrorLocalWrite);
            return;
        }
        // A finished destination that the server now has more of is continued, not kept.
        if (!isRegularFile(temporary()) && isRegularFile(destination) &&
            ::rename(destination.c_str(), temporary().c_str()) != 0) {
            failWith(TzFTPErrorLocalWrite);
            return;
        }
        writeStream = ::open(temporary().c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (writeStream < 0) {
            failWith(TzFTPErrorLocalWrite);
            return;
        }
        readBuffer.resize(kReadSize);
    }

    void bytesAvailable(FtpReadStream& stream) {
        if (readBuffer.empty()) readBuffer.resize(kReadSize);
        std::uint8_t* buffer = readBuffer.data();
        std::ptrdiff_t n = stream.read(buffer, readBuffer.size());
        if (n == 0) {
            failWith(TzFTPErrorNoMoreBytes);
            return;
        }
        if (n < 0) {
            failWith(TzFTPErrorRemoteRead);
            return;
        }
        // Counted as received: a server may send more than it announced, or announce nothing
        // and never stop.
        if (overCap(item->finishedSize() + static_cast<std::uint64_t>(n))) {
            failOverCap();
            return;
        }
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(n)) {
            ssize_t w = writeStream < 0
                            ? -1
                            : ::write(writeStream, buffer + written, std::size_t(n) - written);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failWith(TzFTPErrorLocalWrite);
                return;
            }
            written += static_cast<std::size_t>(w);
        }
        item->setFinishedSize(item->finishedSize() + written);
        transferProgressDidChangedWithDetaSize(written);
        if (sizeKnown && item->finishedSize() >= item->fileSize()) transferDidFinished();
    }

    void endEncountered() {
        if (sizeKnown) {
            // Short of the size the server announced: the file is not whole.
            failWith(TzFTPErrorNoMoreBytes);
            return;
        }
        item->setFileSize(item->finishedSize());
        transferDidFinished();
    }

    void handle(FtpReadStream& stream, FtpReadStream::Event event) {
        std::lock_guard lock(gate);
        if (ended) return;
        switch (event) {
            case FtpReadStream::Event::OpenCompleted:
                opened(stream);
                break;
            case FtpReadStream::Event::HasBytesAvailable:
                bytesAvailable(stream);
                break;
            case FtpReadStream::Event::ErrorOccurred:
                if (auto e = stream.error()) {
                    TPV_LOG("FTP stream error (%ld, %ld): %s", e->domain, e->code,
                            e->message.c_str());
                }
                failWith(TzFTPErrorOpenStream);
                break;
            case FtpReadStream::Event::EndEncountered:
                endEncountered();
                break;
        }
    }

    void attach(const std::shared_ptr<Run>& self) {
        if (ended || !readStream) return;
        std::weak_ptr<Run> weak = self;
        readStream->setClient([weak](FtpReadStream& stream, FtpReadStream::Event event) {
            if (auto run = weak.lock()) run->handle(stream, event);
        });
        downloadRunLoop = &RunLoop::current();
        readStream->scheduleInRunLoop(*downloadRunLoop);
    }

    // Runs the task on the worker, or here when the worker has ended.
    void onWorker(std::function<void()> task) {
        if (currentQueue && !currentQueue->isCurrent() && currentQueue->post(task)) return;
        task();
    }
};

struct TzFTPDownloader::Impl {
    std::shared_ptr<Run> run;
};

TzFTPDownloader::TzFTPDownloader() : impl_(std::make_unique<Impl>()) {}

TzFTPDownloader::~TzFTPDownloader() {
    if (auto run = impl_->run) {
        // Closed on the worker; a partial temporary file stays for a later start.
        run->onWorker([run] {
            run->closeStreams();
            run->ended = true;
        });
        if (run->currentQueue) run->currentQueue->join();
    }
}

std::shared_ptr<TzFTPDownloader> TzFTPDownloader::create() {
    return std::shared_ptr<TzFTPDownloader>(new TzFTPDownloader());
}

bool TzFTPDownloader::start() {
    auto item = transferItem();
    if (!item) return false;

    // The streams of an earlier start are closed on their own worker, which then ends.
    if (auto old = impl_->run) {
        old->onWorker([old] {
            old->closeStreams();
            old->ended = true;
        });
        if (old->currentQueue) old->currentQueue->join();
        impl_->run.reset();
    }

    auto run = std::make_shared<Run>();
    run->maximumBytes = maximumBytes.load();
    run->owner = weak_from_this();
    run->item = item;
    run->destination = TzFTPTransferItem::pathOfFileURL(item->destURL()).value_or("");
    item->setFinishedSize(run->localSize());

    auto stream = FtpReadStream::create(item->srcURL());
    if (!stream) return false;
    stream->setTransferOffset(item->finishedSize());
    stream->setFetchResourceInfo(true);
    // A server that stops sending ends the download as a stream error, never leaving it running.
    stream->setIdleTimeout(kIdleTimeout);
    if (auto account = item->account()) {
        stream->setUserName(account->userName);
        stream->setPassword(account->password);
    }
    run->readStream = stream;
    run->currentQueue = std::make_unique<Worker>();
    impl_->run = run;

    // Running before the worker gets the stream: a transfer that breaks down at once (a login
    // refused) must not have its end overwritten by its start.
    item->setTransferState(run->activeState());
    run->report(std::nullopt);

    run->currentQueue->post([run] {
        if (run->readStream) run->readStream->open();
    });
    run->currentQueue->post([run] { run->attach(run); });
    return true;
}

// Pause, resume and stop change the item's state here, on the caller's thread, so that whoever
// tapped reads the new state at once; the stream is detached, attached or closed on the worker,
// where it lives, in the order of the calls.
bool TzFTPDownloader::pause() {
    auto run = impl_->run;
    if (!run) return true;
    {
        std::lock_guard lock(run->gate);
        if (run->ended || !isTransferring(run->item->transferState())) return true;
        run->item->setTransferState(TzFTPTransferStatePaused);
        run->report(std::nullopt);
    }
    run->onWorker([run] {
        if (run->ended || !run->readStream) return;
        run->readStream->setClient(nullptr);
        run->readStream->unscheduleFromRunLoop();
    });
    return true;
}

bool TzFTPDownloader::resume() {
    auto run = impl_->run;
    if (!run) return true;
    {
        std::lock_guard lock(run->gate);
        if (run->ended || run->item->transferState() != TzFTPTransferStatePaused) return true;
        run->item->setTransferState(run->activeState());
        run->report(std::nullopt);
    }
    run->onWorker([run] {
        if (run->ended || !run->readStream) return;
        run->attach(run);
    });
    return true;
}

bool TzFTPDownloader::stop() {
    auto item = transferItem();
    if (!item) return true;
    auto run = impl_->run;
    TzFTPError error = transferError(TzFTPErrorShutdownByUser);
    std::string destination = TzFTPTransferItem::pathOfFileURL(item->destURL()).value_or("");
    {
        std::unique_lock<std::mutex> lock;
        if (run) lock = std::unique_lock(run->gate);
        if (run) run->ended = true;
        item->setFinishedSize(0);
        item->setTransferState(TzFTPTransferStateStopped);
        // Under the gate: no event can write the file again or rename it into place.
        if (!destination.empty()) {
            removeLocalFile(temporaryPath(destination));
            removeLocalFile(destination);
        }
    }
    if (run) {
        run->report(error);
        run->onWorker([run] {
            run->closeStreams();
            run->end();
        });
    } else if (auto transfer = std::dynamic_pointer_cast<TzFTPDownloader>(shared_from_this())) {
        RunLoop::main().post([transfer, item, error] {
            if (auto delegate = transfer->delegate())
                delegate->tzFTPTransfer(*transfer, *item, error);
        });
    }
    return true;
}

std::uint64_t TzFTPDownloader::fileSizeAtPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

TzFTPError TzFTPDownloader::errorWithCode(int code, const std::optional<std::string>& msg) {
    TzFTPError error;
    error.code = code;
    error.errorMsg = msg.value_or("");
    return error;
}

std::optional<std::string> TzFTPDownloader::smartURLForString(const std::string& text) {
    std::string trimmed = platform::strings::trim(text);
    if (trimmed.empty()) return std::nullopt;
    std::size_t scheme = trimmed.find("://");
    if (scheme == std::string::npos) return "ftp://" + trimmed;
    if (platform::strings::toLowerASCII(trimmed.substr(0, scheme)) != "ftp") return std::nullopt;
    return trimmed;
}

std::string TzFTPDownloader::temporaryPath(const std::string& destinationPath) {
    return destinationPath + kTemporarySuffix;
}

}  // namespace training
