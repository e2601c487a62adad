/*
 * Downloads one FTP file through libcurl's socket-driven multi interface and turns its progress
 * into stream events on a RunLoop. The loop reports ready sockets and expired timers to act(),
 * which lets libcurl work; libcurl's callbacks fill the buffer and set state flags, and dispatch()
 * afterwards turns those into client events. The transfer begins once the stream has been both
 * opened and scheduled, in either order. Flow control ties the two ends together: a full buffer
 * pauses libcurl, and read() resumes it after draining enough. Closures given to the loop hold
 * weak references, so pending work does not keep a stream alive.
 */
#include "platform/net/FtpReadStream.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Bytes kept waiting for the reader before the connection is left to fill up.
constexpr std::size_t kHighWater = 256 * 1024;
// What libcurl receives from the connection at a time: big reads keep the passes of the
// loop, and the system calls, few for a big file.
constexpr long kReceiveSize = 256 * 1024;

// Streams may be created on several threads, so call_once makes the process-wide libcurl setup
// happen a single time, before the first handle exists.
void ensureCurlInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isFtpAddress(const std::string& url) {
    if (url.size() < 7) return false;
    std::string scheme = url.substr(0, 6);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "ftp://") return false;
    std::size_t hostEnd = url.find_first_of("/\\?#", 6);
    if (hostEnd == 6) return false;
    // Control characters are refused because a raw CR or LF would end an FTP command line. Reading
    // bytes as unsigned keeps those from 0x80 up, as in UTF-8 names, from looking negative and
    // failing the test.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Folds libcurl results into errno values for the POSIX error domain. A transfer that ends short
// of its expected size counts as a reset connection, and results without a case of their own
// become EIO.
long errnoFor(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_CONNECT:
            return ECONNREFUSED;
        case CURLE_COULDNT_RESOLVE_HOST:
            return EHOSTUNREACH;
        case CURLE_OPERATION_TIMEDOUT:
            return ETIMEDOUT;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return ECONNRESET;
        case CURLE_SEND_ERROR:
            return EPIPE;
        case CURLE_URL_MALFORMAT:
            return EINVAL;
        default:
            return EIO;
    }
}

}  // namespace

// Holds all state behind the stream. libcurl keeps raw pointers to this object, so it must stay at
// one address until both handles are cleaned up; the owning unique_ptr provides that.
struct FtpReadStream::Impl {
    FtpReadStream* self = nullptr;
    std::string url;
    std::uint64_t offset = 0;
    bool fetchInfo = false;
    std::optional<std::string> userName;
    std::optional<std::string> password;
    double idleTimeout = 0;
    Client client;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    RunLoop* loop = nullptr;
    std::unordered_map<curl_socket_t, int> sockets;  // what libcurl wants of each socket
    std::unordered_map<curl_socket_t, RunLoop::WatchId> watches;
    std::optional<long> curlTimeoutMs;  // libcurl's own timer, kept while unscheduled
    std::optional<RunLoop::WatchId> curlTimeout;
    std::shared_ptr<Timer> idleTimer;
    double lastActivity = 0;  // platform::Clock time of the last sign of life

    Status status = Status::NotOpen;
    // Set by open(), whereas started waits until there is a loop too; the gap between them is a
    // stream opened but not yet scheduled.
    bool opened = false;
    bool started = false;
    bool transferring = false;  // the server said the file is on its way
    bool openReported = false;
    bool finalReported = false;
    bool dispatching = false;
    bool dispatchPosted = false;
    bool recvPaused = false;  // paused by us: unscheduled or reader behind
    bool readerBehind = false;
    // Empty while no result is known. Once set it stops further driving of libcurl, but the client
    // hears of it only after the buffered bytes are read.
    std::optional<CURLcode> done;
    long lastReply = 0;
    std::optional<std::uint64_t> announcedSize;
    std::vector<std::uint8_t> buffer;
    // Unread bytes run from bufferStart to buffer.size(); those before it were already handed out
    // and wait to be dropped.
    std::size_t bufferStart = 0;
    std::optional<Error> error;

    std::size_t available() const { return buffer.size() - bufferStart; }

    // Appends received bytes; what was read already makes room first, so the buffer keeps
    // the size it was given and bytes are only ever copied in and out once.
    void append(const std::uint8_t* data, std::size_t n) {
        // The unread tail is shifted only when the new bytes would not fit. With capacity 100,
        // size 90, bufferStart 60 and 20 bytes arriving, the first 60 go, 30 unread bytes move to
        // the front and the size becomes 50.
        if (bufferStart > 0 && buffer.size() + n > buffer.capacity()) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bufferStart));
            bufferStart = 0;
        }
        buffer.insert(buffer.end(), data, data + n);
    }

    // ---- libcurl callbacks (only record) ----

    static size_t onWrite(char* data, size_t size, size_t count, void* userdata) {
        auto* impl = static_cast<Impl*>(userdata);
        std::size_t n = size * count;
        // The limit is tested before appending, so the buffer may pass it by one piece: with
        // 262143 bytes waiting a whole piece is still taken, with 262144 it is refused. A refused
        // piece is not stored here, as libcurl will offer it again.
        if (impl->available() >= kHighWater) {
            impl->readerBehind = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        impl->append(reinterpret_cast<const std::uint8_t*>(data), n);
        impl->transferring = true;
        impl->activity();
        // libcurl treats a returned count other than the offered one as a write failure, so the
        // full size must be reported.
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* userdata) {
        auto* impl = static_cast<Impl*>(userdata);
        std::size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        impl->activity();
        // Three digits and a space mark a complete reply or the last line of a longer one; lines
        // such as "213-..." are passed over. "213 1048576" sets lastReply to 213 and, if
        // information was asked for and no data has started, announcedSize to 1048576.
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) &&
            std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ') {
            long code = std::stol(line.substr(0, 3));
            impl->lastReply = code;
            if (code == 213 && impl->fetchInfo && !impl->transferring) {
                std::string digits = line.substr(4);
                while (!digits.empty() && digits.back() == ' ') digits.pop_back();
                // A size reply holds digits only (a modification time, never asked for here,
                // would hold 14 of them and is not taken).
                if (!digits.empty() && digits.size() < 14 &&
                    std::all_of(digits.begin(), digits.end(),
                                [](unsigned char c) { return std::isdigit(c); })) {
                    // At most 13 digits get here, so the conversion cannot overflow.
                    impl->announcedSize = std::stoull(digits);
                }
            }
            // These preliminary replies announce the data connection, which lets dispatch() report
            // the opening before the first byte arrives.
            if (code == 125 || code == 150) impl->transferring = true;
        }
        return n;
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* userp, void*) {
        auto* impl = static_cast<Impl*>(userp);
        if (what == CURL_POLL_REMOVE) {
            impl->sockets.erase(socket);
            impl->unwatch(socket);
            return 0;
        }
        // Recorded even without a loop, so that scheduleInRunLoop() can set up the watches later.
        impl->sockets[socket] = what;
        if (impl->loop) impl->watch(socket, what);
        return 0;
    }

    // libcurl keeps a single timer, so each call replaces the previous one, and a negative value
    // removes it. Even a zero timeout goes through the loop, because libcurl must not be driven
    // again from inside its own callback.
    static int onTimer(CURLM*, long timeoutMs, void* userp) {
        auto* impl = static_cast<Impl*>(userp);
        impl->cancelCurlTimeout();
        if (timeoutMs < 0) {
            impl->curlTimeoutMs.reset();
        } else {
            impl->curlTimeoutMs = timeoutMs;
            if (impl->loop) impl->armCurlTimeout();
        }
        return 0;
    }

    // ---- run loop plumbing ----

    void watch(curl_socket_t socket, int what) {
        // A changed interest replaces the old watch; without this its id would be overwritten and
        // could no longer be cancelled.
        unwatch(socket);
        unsigned events = 0;
        if (what & CURL_POLL_IN) events |= RunLoop::Readable;
        if (what & CURL_POLL_OUT) events |= RunLoop::Writable;
        std::weak_ptr<FtpReadStream> weak = self->weak_from_this();
        watches[socket] = loop->watchFd(socket, events, [weak](int fd, unsigned ready) {
            // The locked pointer keeps the stream alive through act(), during which the client may
            // drop its last reference.
            auto keep = weak.lock();
            if (!keep) return;
            int mask = 0;
            if (ready & RunLoop::Readable) mask |= CURL_CSELECT_IN;
            if (ready & RunLoop::Writable) mask |= CURL_CSELECT_OUT;
            keep->impl_->act(fd, mask);
        });
    }

    void unwatch(curl_socket_t socket) {
        auto it = watches.find(socket);
        if (it == watches.end()) return;
        if (loop) loop->unwatchFd(it->second);
        watches.erase(it);
    }

    void cancelCurlTimeout() {
        if (curlTimeout && loop) loop->cancelRealTimeout(*curlTimeout);
        curlTimeout.reset();
    }

    void armCurlTimeout() {
        cancelCurlTimeout();
        if (!curlTimeoutMs) return;
        std::weak_ptr<FtpReadStream> weak = self->weak_from_this();
        // Milliseconds become seconds, so 2500 arms a timer for 2.5.
        curlTimeout = loop->addRealTimeout(static_cast<double>(*curlTimeoutMs) / 1000.0, [weak] {
            auto keep = weak.lock();
            if (!keep) return;
            // The fired id is forgotten first, because act() can lead libcurl to arm a new timeout
            // through onTimer().
            keep->impl_->curlTimeout.reset();
            keep->impl_->act(CURL_SOCKET_TIMEOUT, 0);
        });
    }

    // Only noted here, as it comes with every piece received: the idle timer, when it fires,
    // moves itself on to the idle time counted from the last sign of life.
    void activity() { lastActivity = Clock::now(); }

    // A fresh idle count from now.
    void armIdleTimer() {
        lastActivity = Clock::now();
        scheduleIdleTimer(idleTimeout);
    }

    void scheduleIdleTimer(double after) {
        stopIdleTimer();
        // An idle time of zero or less means no limit. The check on done keeps a finished transfer
        // from arming a timer again.
        if (idleTimeout <= 0 || !loop || done) return;
        std::weak_ptr<FtpReadStream> weak = self->weak_from_this();
        idleTimer = Timer::create(after, false, [weak](Timer&) {
            auto keep = weak.lock();
            if (!keep) return;
            keep->impl_->timedOut();
        });
        loop->addTimer(idleTimer);
    }

    void stopIdleTimer() {
        if (idleTimer) idleTimer->invalidate();
        idleTimer.reset();
    }

    void timedOut() {
        if (done || !started) return;
        // With a limit of 30, a timer armed at 100 fires at 130. If bytes last came at 120, quiet
        // lasts until 150, so the timer is set for 20 more; silence until 150 then fails the
        // transfer.
        const double quietUntil = lastActivity + idleTimeout;
        if (Clock::now() < quietUntil) {
            scheduleIdleTimer(quietUntil - Clock::now());
            return;
        }
        // Bytes already buffered are still delivered; dispatch() reports the time-out once they
        // have been read.
        done = CURLE_OPERATION_TIMEDOUT;
        stopTransfer();
        dispatch();
    }

    // Requests made before the posted pass runs collapse into one. The flag is cleared before
    // dispatch() so that this pass can post the next.
    void postDispatch() {
        if (dispatchPosted || !loop) return;
        dispatchPosted = true;
        std::weak_ptr<FtpReadStream> weak = self->weak_from_this();
        loop->post([weak] {
            auto keep = weak.lock();
            if (!keep) return;
            keep->impl_->dispatchPosted = false;
            keep->impl_->dispatch();
        });
    }

    // Makes libcurl look at its transfer without waiting for a socket or timer, which is needed to
    // begin and after a resume. Posting it keeps client events out of the call stack of open(),
    // read() or scheduleInRunLoop().
    void kick() {
        if (!loop || !started || done) return;
        std::weak_ptr<FtpReadStream> weak = self->weak_from_this();
        loop->post([weak] {
            auto keep = weak.lock();
            if (!keep) return;
            keep->impl_->act(CURL_SOCKET_TIMEOUT, 0);
        });
    }

    // ---- the transfer ----

    void start() {
        if (started || !loop) return;
        started = true;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            // open() still returns true in this case; the failure reaches the client later as an
            // error event carrying EIO.
            done = CURLE_FAILED_INIT;
            postDispatch();
            return;
        }
        armIdleTimer();
        kick();
    }

    // Single entry for driving libcurl: pass on the readiness, collect the result, then deliver.
    // Events go out after libcurl has returned, so a client may call close(), which removes the
    // handle, something libcurl does not allow inside its callbacks.
    void act(curl_socket_t socket, int mask) {
        if (!started || done || status == Status::Closed) return;
        int running = 0;
        curl_multi_socket_action(multi, socket, mask, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                done = message->data.result;
            }
        }
        if (done) stopTransfer();
        dispatch();
    }

    void stopTransfer() {
        stopIdleTimer();
        cancelCurlTimeout();
        if (started && easy && multi) curl_multi_remove_handle(multi, easy);
        // Removing the handle can call onSocket(), which edits this map, so the leftover watches
        // are walked only afterwards.
        for (auto& [socket, id] : watches) {
            if (loop) loop->unwatchFd(id);
        }
        watches.clear();
        sockets.clear();
    }

    void resumeReceiving() {
        if (!recvPaused || done || !started) return;
        recvPaused = false;
        // libcurl may call onWrite() before this returns, so the buffer can grow and readerBehind
        // can turn true again during the call.
        curl_easy_pause(easy, CURLPAUSE_CONT);
        kick();
    }

    Error makeError() const {
        Error e;
        CURLcode rc = done.value_or(CURLE_OK);
        if (rc == CURLE_OK) {
            e.domain = kErrorDomainPOSIX;
            e.code = EIO;
        } else if (lastReply >= 400 && rc != CURLE_OPERATION_TIMEDOUT) {
            e.domain = kErrorDomainFTP;
            e.code = lastReply;
        } else {
            e.domain = kErrorDomainPOSIX;
            e.code = errnoFor(rc);
        }
        e.message = rc == CURLE_OPERATION_TIMEDOUT ? "no answer from the server in time"
                                                   : curl_easy_strerror(rc);
        return e;
    }

    bool emit(Event event) {
        auto keep = self->shared_from_this();
        // Calling a copy lets the client run close() or setClient() from its own event without
        // destroying the function being executed. The result tells dispatch() whether the stream
        // is still open and scheduled.
        Client target = client;
        if (target) target(*self, event);
        return status != Status::Closed && loop != nullptr;
    }

    // Hands what happened to the client, one bytes-available event per pass, so that other work
    // of the loop (a pause, a stop) gets its turn between reads.
    void dispatch() {
        // The first test stops nested delivery when a client causes another dispatch from inside
        // an event. Without a loop or client nothing is lost: the flags and buffer stay, and
        // scheduling or setting a client posts a new pass.
        if (dispatching || !loop || !client || status == Status::Closed || finalReported) return;
        dispatching = true;
        auto keep = self->shared_from_this();
        bool goOn = true;
        // A successful result also counts as opening, so an empty file gets OpenCompleted before
        // EndEncountered even if no preliminary reply was seen.
        if (!openReported && (transferring || available() > 0 || done == CURLE_OK)) {
            openReported = true;
            status = Status::Open;
            goOn = emit(Event::OpenCompleted);
        }
        if (goOn && openReported && available() > 0) {
            goOn = emit(Event::HasBytesAvailable);
            // Another pass is needed for bytes the client left behind, or to report the result
            // once the buffer is empty.
            if (goOn && (available() > 0 || done)) postDispatch();
            dispatching = false;
            return;
        }
        if (goOn && done && available() == 0 && !finalReported) {
            finalReported = true;
            if (*done == CURLE_OK) {
                // Status, and error below, are set before the event so that the client can query
                // them from inside it.
                status = Status::AtEnd;
                emit(Event::EndEncountered);
            } else {
                status = Status::Error;
                error = makeError();
                emit(Event::ErrorOccurred);
            }
        }
        dispatching = false;
    }
};

FtpReadStream::FtpReadStream(std::string url) : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->url = std::move(url);
}

FtpReadStream::~FtpReadStream() {
    // The easy handle leaves the multi handle before either is freed, and the callbacks this may
    // trigger still need impl_ intact.
    impl_->stopTransfer();
    if (impl_->easy) curl_easy_cleanup(impl_->easy);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<FtpReadStream> FtpReadStream::create(const std::string& url) {
    if (!isFtpAddress(url)) return nullptr;
    ensureCurlInitialized();
    std::shared_ptr<FtpReadStream> stream(new FtpReadStream(url));
    Impl& impl = *stream->impl_;
    impl.easy = curl_easy_init();
    impl.multi = curl_multi_init();
    // On this and the later early return, the stream's destructor frees whichever handles were
    // made.
    if (!impl.easy || !impl.multi) return nullptr;
    // Room for what may wait for the reader and one more piece from libcurl.
    impl.buffer.reserve(kHighWater + CURL_MAX_WRITE_SIZE);
    if (curl_easy_setopt(impl.easy, CURLOPT_URL, url.c_str()) != CURLE_OK) return nullptr;
    curl_easy_setopt(impl.easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals, which would affect the whole multi-threaded process.
    curl_easy_setopt(impl.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(impl.easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
    curl_easy_setopt(impl.easy, CURLOPT_WRITEDATA, &impl);
    curl_easy_setopt(impl.easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(impl.easy, CURLOPT_HEADERDATA, &impl);
    curl_easy_setopt(impl.easy, CURLOPT_BUFFERSIZE, kReceiveSize);
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETDATA, &impl);
    curl_multi_setopt(impl.multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(impl.multi, CURLMOPT_TIMERDATA, &impl);
    return stream;
}

void FtpReadStream::setTransferOffset(std::uint64_t offset) { impl_->offset = offset; }
void FtpReadStream::setFetchResourceInfo(bool fetch) { impl_->fetchInfo = fetch; }
void FtpReadStream::setUserName(std::optional<std::string> userName) {
    impl_->userName = std::move(userName);
}
void FtpReadStream::setPassword(std::optional<std::string> password) {
    impl_->password = std::move(password);
}
void FtpReadStream::setIdleTimeout(double seconds) { impl_->idleTimeout = seconds; }
// Setting a client posts a pass, so one attached late still hears of what has already happened.
bool FtpReadStream::setClient(Client client) {
    if (impl_->status == Status::Closed) {
        impl_->client = nullptr;
        return false;
    }
    impl_->client = std::move(client);
    if (impl_->client) impl_->postDispatch();
    return true;
}

void FtpReadStream::scheduleInRunLoop(RunLoop& loop) {
    Impl& impl = *impl_;
    if (impl.loop || impl.status == Status::Closed) return;
    // Only the address is kept, so the loop must outlive the stream's time on it. A second loop is
    // ignored until the first is unscheduled.
    impl.loop = &loop;
    for (auto& [socket, what] : impl.sockets) impl.watch(socket, what);
    if (impl.curlTimeoutMs) impl.armCurlTimeout();
    if (impl.opened && !impl.started) {
        impl.start();
    } else if (impl.started && !impl.done) {
        // Starts a fresh idle count, so time spent unscheduled is not held against the server. If
        // the reader is behind, receiving stays paused until read() makes room.
        impl.armIdleTimer();
        if (!impl.readerBehind) impl.resumeReceiving();
        impl.kick();
    }
    impl.postDispatch();
}

void FtpReadStream::unscheduleFromRunLoop() {
    Impl& impl = *impl_;
    if (!impl.loop) return;
    impl.stopIdleTimer();
    impl.cancelCurlTimeout();
    // Only the loop's watches go; sockets and curlTimeoutMs keep libcurl's wishes for the next
    // scheduleInRunLoop().
    for (auto& [socket, id] : impl.watches) impl.loop->unwatchFd(id);
    impl.watches.clear();
    if (impl.started && !impl.done && !impl.recvPaused) {
        impl.recvPaused = true;
        curl_easy_pause(impl.easy, CURLPAUSE_RECV);
    }
    impl.loop = nullptr;
}

bool FtpReadStream::open() {
    Impl& impl = *impl_;
    if (impl.opened || impl.status == Status::Closed) return false;
    impl.opened = true;
    impl.status = Status::Opening;
    // Offset and login are handed to libcurl here, so changing them after open() has no effect. A
    // password without a user name is ignored.
    curl_easy_setopt(impl.easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(impl.offset));
    if (impl.userName && !impl.userName->empty()) {
        curl_easy_setopt(impl.easy, CURLOPT_USERNAME, impl.userName->c_str());
        curl_easy_setopt(impl.easy, CURLOPT_PASSWORD, impl.password ? impl.password->c_str() : "");
    }
    if (impl.loop) impl.start();
    return true;
}

std::ptrdiff_t FtpReadStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    Impl& impl = *impl_;
    std::size_t n = std::min(maxLength, impl.available());
    if (n > 0) {
        std::memcpy(buffer, impl.buffer.data() + impl.bufferStart, n);
        impl.bufferStart += n;
        if (impl.bufferStart == impl.buffer.size()) {
            impl.buffer.clear();
            impl.bufferStart = 0;
        }
        // Resuming waits until fewer than 131072 bytes remain, half the limit, so that small reads
        // do not pause and resume the connection each time.
        if (impl.readerBehind && impl.available() < kHighWater / 2) {
            // libcurl holds the chunk it offered while we were full and hands it over again.
            impl.readerBehind = false;
            if (impl.loop && impl.started && !impl.done) {
                // A pause made by onWrite() sets only readerBehind, while resumeReceiving() acts
                // only on recvPaused, so the flag is raised here to let it through.
                impl.recvPaused = true;
                impl.resumeReceiving();
            }
        }
        return static_cast<std::ptrdiff_t>(n);
    }
    // Reached when nothing was copied, so bytes received before a failure are returned ahead of
    // the -1.
    if (impl.status == Status::Error) return -1;
    return 0;
}

bool FtpReadStream::hasBytesAvailable() const { return impl_->available() > 0; }

void FtpReadStream::close() {
    Impl& impl = *impl_;
    if (impl.status == Status::Closed) return;
    // Must come before loop is cleared, as the watches and timers are cancelled through it.
    // Closures already posted then find the stream closed and do nothing.
    impl.stopTransfer();
    impl.status = Status::Closed;
    impl.client = nullptr;
    impl.loop = nullptr;
    impl.buffer.clear();
    impl.bufferStart = 0;
}

FtpReadStream::Status FtpReadStream::status() const { return impl_->status; }
std::optional<FtpReadStream::Error> FtpReadStream::error() const { return impl_->error; }
std::optional<std::uint64_t> FtpReadStream::resourceSize() const { return impl_->announcedSize; }
const std::string& FtpReadStream::url() const { return impl_->url; }

}  // namespace platform
