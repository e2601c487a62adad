/*
 * Sends kit packets over one connection, matches each tracked request with its answer, and runs
 * the kit's HTTP requests through the same network object. An outgoing packet passes
 * sendOnKitThread(), which either holds it in messageQueue_ or notes the awaited answer in
 * timeoutPak_ and writes it. Everything that comes back enters through networkCallback(), which
 * settles the wait, releases the next held packet and then routes by command to the session or a
 * module. The repeating timer scans the same wait table, and a late answer ends in mwFdReset(),
 * after which this object is no longer the shared instance. The two tables have no lock, so they
 * rely on the kit thread alone touching them.
 */
#include "Vocen/Network/VocenMFoundation.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenHttpRequest.h"
#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/net/Reachability.h"
#include "platform/security/SecureRandom.h"

namespace vocen {
namespace {

// Guards only the instance pointer, which existingMFd() reads on the caller's own thread. It does
// not protect the hub's tables.
std::mutex gInstanceMutex;
std::shared_ptr<VocenMFoundation> gInstance;

bool onKitThread() { return platform::RunLoop::isMainThread(); }

// Which module handles a received command; nullopt for the session's own commands and for
// commands nobody handles (the caller tells them apart).
std::optional<VocenModuleKind> moduleFor(int command) {
    // A command missing here still settles its wait in networkCallback(), but its packet then
    // reaches no module. A new request therefore needs its answer (request + 1) listed, as 15300
    // has 15301.
    switch (command) {
        case cmd::U2C_NOTIFY_FORCE_LOGOUT:
        case cmd::U2C_NOTIFY_PUSH_MSG:
            return VocenModuleKind::SystemMsg;
        case 15201:
        case 15202:
        case 15204:
        case 15205:
        case 15207:
        case 15209:
        case 15210:
            return VocenModuleKind::SingleChat;
        case 15301:
        case 15303:
        case 15305:
        case 15307:
        case 15308:
        case 15310:
        case 15311:
        case 15313:
        case 15315:
        case 15316:
        case 15318:
        case 15319:
            return VocenModuleKind::ChatRoom;
        case 15403:
        case 15404:
            return VocenModuleKind::Group;
        default:
            return std::nullopt;
    }
}

// Keeps letters, digits and - . _ ~ and writes every other byte as % and two hex digits: a space
// (0x20) becomes %20, and the UTF-8 pair C3 A9 becomes %C3%A9. The loop variable is unsigned so
// that bytes above 127 give a shift result of 8 to 15 and not a negative index into hex.
std::string percentEscaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A missing form and an empty one both give a body of zero bytes.
platform::Bytes formBody(const std::optional<std::string>& form) {
    return form ? platform::Bytes(form->begin(), form->end()) : platform::Bytes{};
}

}  // namespace

VocenMFoundation::VocenMFoundation() = default;

VocenMFoundation::~VocenMFoundation() {
    // The run loop may hold the timer as well, so dropping timer_ alone might leave it firing.
    // After mwFdReset() the pointer is already null.
    if (timer_) timer_->invalidate();
}

std::shared_ptr<VocenMFoundation> VocenMFoundation::defaultMFd() {
    if (!onKitThread()) {
        std::shared_ptr<VocenMFoundation> hub;
        // The wait for the main queue happens before gInstanceMutex is taken. Holding the lock
        // here would deadlock, because the block takes the same lock on the kit thread. The caller
        // blocks until that thread runs the block, so the kit thread must not be waiting for the
        // caller.
        platform::dispatch::mainQueue()->sync([&] { hub = defaultMFd(); });
        return hub;
    }
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) {
        // The constructor is private, so std::make_shared cannot reach it. Setup sits in start()
        // because weak_from_this() gives an empty pointer until a shared_ptr owns the object. The
        // lock is still held during start(), so nothing called from there on this thread may ask
        // for the instance again.
        gInstance.reset(new VocenMFoundation());
        gInstance->start();
    }
    return gInstance;
}

std::shared_ptr<VocenMFoundation> VocenMFoundation::existingMFd() {
    std::lock_guard lock(gInstanceMutex);
    return gInstance;
}

void VocenMFoundation::start() {
    network_ = VocenMiChatNetwork::initWithDelegate(weak_from_this());
    network_->socketInit();
    // The hub owns the timer, so a strong pointer in the callback would form a cycle and keep the
    // hub alive. Locking the weak pointer also holds the hub for the length of a scan, even when
    // that scan resets it.
    std::weak_ptr<VocenMFoundation> weak = weak_from_this();
    timer_ = platform::Timer::scheduled(kScanInterval, true, [weak](platform::Timer&) {
        if (auto hub = weak.lock()) hub->mwFdTimeoutDec();
    });
    isTimeout_ = false;
}

bool VocenMFoundation::isTracked(int command) {
    // These two commands are ruled out before the range test, so sending one starts no 20 s wait
    // and never holds back the next.
    if (command == cmd::C2U_REQ_CHAT_VOICEDATA || command == cmd::C2U_REQ_ROOM_VOICEDATA)
        return false;
    return command == cmd::C2L_REQ_LOGIN || command == cmd::C2U_REQ_LOGIN ||
           (command >= 15100 && command <= 15404);
}

int VocenMFoundation::mwFdNetWorkConnet(const std::string& host, std::uint16_t port) {
    return network_->socketConnect(host, port);
}

int VocenMFoundation::mwFdNetworkSend(const platform::Bytes& packet, int command) {
    if (onKitThread()) return sendOnKitThread(packet, command);
    int result = VocenMiChatNetwork::kNotReady;
    // Holds the hub while the caller waits for the main run loop. The start value of result is
    // overwritten by the block before sync() returns.
    auto self = shared_from_this();
    platform::dispatch::mainQueue()->sync([&] { result = self->sendOnKitThread(packet, command); });
    return result;
}

int VocenMFoundation::sendOnKitThread(const platform::Bytes& packet, int command) {
    if (isTracked(command)) {
        const auto answer = static_cast<std::uint32_t>(command + 1);
        // Two quick sends of 15306 show the rule: the first notes 15307 as awaited and is written,
        // the second finds 15307 in the table, is copied into messageQueue_[15306] and returns -1.
        // The arrival of 15307 sends it on. kQueued therefore means accepted for later, not
        // refused.
        if (mwFdTimeoutGet(answer)) {
            messageQueue_[command].push_back(packet);
            return kQueued;
        }
        // The wait is noted before the write, so anything that runs in response to the send
        // already finds it in the table.
        mwFdTimeoutDecAdd(answer);
    }
    return network_->socketSend(packet, kAnswerTimeout, command);
}

void VocenMFoundation::mwFdNetworkClose() {
    if (!onKitThread()) {
        auto self = shared_from_this();
        // Unlike a send, a close from another thread does not wait: the connection may still be
        // open when this call returns.
        platform::dispatch::mainQueue()->async([self] { self->mwFdNetworkClose(); });
        return;
    }
    // Disconnecting and telling the modules can run code that lets go of the hub, so this
    // reference keeps it alive to the end of the call.
    auto keep = shared_from_this();
    network_->socketDisconnect();
    forgetAwaitedAnswers();
}

// Both tables are emptied before any module is told. A module that sends again from answersLost()
// then finds no old wait for its command, and its packet is not queued behind an answer that will
// not come.
void VocenMFoundation::forgetAwaitedAnswers() {
    timeoutPak_.clear();
    // A request held behind one whose answer is now forgotten would go out with the next
    // request of its command, on whatever connection that is.
    messageQueue_.clear();
    // Their requests can no longer be answered: the chats report their messages failed rather
    // than wait for ever.
    for (auto kind : {VocenModuleKind::SingleChat, VocenModuleKind::Group, VocenModuleKind::ChatRoom})
        if (auto module = vocenModule(kind)) module->answersLost();
}

void VocenMFoundation::mwFdNetWorkReConnet() {
    // A connection attempt already under way is left alone, together with the waits in the table.
    if (network_->curStatus() == VocenMiChatNetwork::kConnecting) return;
    auto keep = shared_from_this();
    forgetAwaitedAnswers();
    VocenMWelcom::defaultWc()->connectUserServer();
}

void VocenMFoundation::mwFdReset() {
    auto keep = shared_from_this();
    mwFdNetworkClose();
    auto cancelled = network_->close();
    // Forgetting runs a second time because the modules told during the close may have sent again
    // and left new waits or held packets.
    forgetAwaitedAnswers();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    {
        std::lock_guard lock(gInstanceMutex);
        // Only the current instance is forgotten. A reset called on an older hub leaves its
        // successor in place.
        if (gInstance.get() == this) gInstance.reset();
    }
    // Told once the hub is gone, so a listener that asks again starts on a fresh one.
    reportCancelled(cancelled);
}

bool VocenMFoundation::mwFdNetworkGetStatus() { return platform::Reachability::isReachable(); }

int VocenMFoundation::mwFdNetWorkGetType() {
    switch (platform::Reachability::currentStatus()) {
        case platform::Reachability::Status::ViaWWAN:
            return 1;
        case platform::Reachability::Status::ViaWiFi:
            return 0;
        default:
            return -1;
    }
}

bool VocenMFoundation::mwFdNetworkGetVocenState() const {
    return network_->curStatus() == VocenMiChatNetwork::kConnected;
}

platform::Value VocenMFoundation::mwFdConvertParamter(std::int64_t value) {
    return platform::Value::dictionary({{"param", value}});
}

// The address travels as a 64-bit integer and paramRecord() casts it back without a check, so the
// type named there must match the record passed here. Nothing is copied, and the record must
// outlive the delivery.
platform::Value VocenMFoundation::mwFdConvertParamter(const void* record) {
    return mwFdConvertParamter(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(record)));
}

void VocenMFoundation::mwFdTimeoutDecAdd(std::uint32_t answer) {
    // Removing an earlier entry first keeps one wait per answer and restarts its clock.
    mwFdTimeoutDecDel(answer);
    timeoutPak_.push_back(TimeoutAtom{answer, false, false, platform::Clock::now()});
}

void VocenMFoundation::mwFdTimeoutDecDel(std::uint32_t answer) {
    auto it = std::find_if(timeoutPak_.begin(), timeoutPak_.end(),
                           [&](const TimeoutAtom& a) { return a.msgid == answer; });
    if (it != timeoutPak_.end()) timeoutPak_.erase(it);
}

// Hands out a copy, which lets networkCallback() delete the entry and still read its flags.
std::optional<TimeoutAtom> VocenMFoundation::mwFdTimeoutGet(std::uint32_t answer) const {
    auto it = std::find_if(timeoutPak_.begin(), timeoutPak_.end(),
                           [&](const TimeoutAtom& a) { return a.msgid == answer; });
    if (it == timeoutPak_.end()) return std::nullopt;
    return *it;
}

std::vector<TimeoutAtom> VocenMFoundation::timeoutPak() const { return timeoutPak_; }

void VocenMFoundation::setTimeoutPak(std::vector<TimeoutAtom> atoms) {
    timeoutPak_ = std::move(atoms);
}

// Counts only the packets held back; the one already written and awaiting its answer is not
// included.
std::size_t VocenMFoundation::queuedCount(int command) const {
    auto it = messageQueue_.find(command);
    return it == messageQueue_.end() ? 0 : it->second.size();
}

void VocenMFoundation::mwFdTimeoutDec() {
    const double now = platform::Clock::now();
    for (auto& atom : timeoutPak_) {
        // A wait of exactly 20 s counts as late. isNotifyed keeps an entry from being reported
        // twice if it is still in the table at a later scan.
        if (atom.isNotifyed || now - atom.lastTime < kAnswerTimeout) continue;
        atom.isTimeout = true;
        atom.isNotifyed = true;
        VocenNetworkArgv argv;
        networkCallback(3, argv, static_cast<long>(atom.msgid));
        // The callback leads to mwFdReset(), which clears the vector this loop walks, so going on
        // would use a dead iterator. One late answer is enough, since the reset drops the others
        // too.
        return;
    }
}

void VocenMFoundation::mwFdSocketMsgDispatch(std::span<std::uint8_t> packet, int flag) {
    if (flag != 1 || packet.size() < 5) return;
    // The command sits in bytes 3 and 4, low byte first, hence the minimum size of 5. For 15301
    // (0x3BC5), byte 3 is 0xC5 and byte 4 is 0x3B.
    const int command = packet[3] | (packet[4] << 8);
    if (command == cmd::L2C_RESP_LOGIN || command == cmd::U2C_RESP_LOGIN ||
        command == cmd::U2C_RESP_LOGOUT) {
        VocenMWelcom::defaultWc()->messageHandleCenter(command, packet, 1);
        return;
    }
    if (auto kind = moduleFor(command)) {
        // The packet is dropped without a report when its module is not registered, just as when
        // no module is named for the command.
        if (auto module = vocenModule(*kind)) module->messageHandleCenter(command, packet, 1);
    }
}

void VocenMFoundation::mwFdSocketMsgDispatchTimeout(int) {
    // Set before the reset, because a disconnect event raised while closing passes this flag to
    // disconnectNotify(), which is how the session can tell a timeout from another disconnect.
    isTimeout_ = true;
    mwFdReset();
}

void VocenMFoundation::networkCallback(int code, VocenNetworkArgv& argv, long tag) {
    auto keep = shared_from_this();
    switch (code) {
        case 0:
            VocenMWelcom::defaultWc()->connectNotify(true);
            break;
        case 1: {
            const int command = static_cast<int>(tag);
            // These two commands skip the wait table, so their arrival neither settles a wait nor
            // releases a held packet.
            if (command != cmd::U2C_NOTIFY_SHORT_MSG && command != cmd::U2C_NOTIFY_ROOM_RECVTMSG) {
                if (auto atom = mwFdTimeoutGet(static_cast<std::uint32_t>(command))) {
                    mwFdTimeoutDecDel(atom->msgid);
                    // An answer already reported late is discarded here and reaches no module.
                    if (atom->isTimeout) return;
                    auto queue = messageQueue_.find(command - 1);
                    if (queue != messageQueue_.end() && !queue->second.empty()) {
                        platform::Bytes next = std::move(queue->second.front());
                        queue->second.pop_front();
                        // The old wait has to be gone by now, or the packet would be put back in
                        // the queue. Sending it notes a new wait with its own 20 s. This comes
                        // before the answer is dispatched, so a request of the same command made
                        // by the handler lines up behind the packets already held.
                        sendOnKitThread(next, command - 1);
                    }
                }
            }
            mwFdSocketMsgDispatch(argv.packet, 1);
            break;
        }
        case 2:
        case 3:
            mwFdSocketMsgDispatchTimeout(static_cast<int>(tag));
            break;
        case 4:
            VocenMWelcom::defaultWc()->connectNotify(false);
            break;
        case 6:
        case 7:
            // Code 6 becomes flag 1 and code 7 flag 0; reportCancelled() uses the same flag 0 for
            // a cancelled request.
            mwFdHttpMsgDispatch(argv.request, code == 6 ? 1 : 0);
            break;
        case 5:
            VocenMWelcom::defaultWc()->disconnectNotify(isTimeout_);
            break;
        default:
            break;
    }
}

namespace {
// The address belongs to no hub instance, so it survives a reset. Readers get a copy made under
// the lock.
std::mutex gPortalMutex;
std::string gPortalAddress;
}  // namespace

void VocenMFoundation::setPortalAddress(const std::string& url) {
    std::lock_guard lock(gPortalMutex);
    gPortalAddress = url;
}

std::string VocenMFoundation::portalAddress() {
    std::lock_guard lock(gPortalMutex);
    return gPortalAddress;
}

std::shared_ptr<VocenHttpRequest> VocenMFoundation::makeRequest(
    const std::string& url, int msgType, const platform::Value& userInfo) const {
    auto request = std::make_shared<VocenHttpRequest>();
    request->tag = msgType;
    request->userInfo = userInfo;
    request->url = url;
    const std::string portal = platform::URLConnection::originOf(portalAddress());
    // The test for an empty portal origin matters: without it, two origins that both came out
    // empty would compare equal and the user's key would be attached.
    const bool toPortal = !portal.empty() && platform::URLConnection::originOf(url) == portal;
    if ((msgType < 6666 || msgType > 6668) && toPortal) {
        auto session = VocenMWelcom::defaultWc();
        request->headers.emplace_back("UID", percentEscaped(session->loginUserID()));
        request->headers.emplace_back("UKEY", session->userkey());
    }
    request->headers.emplace_back("Connection", "close");
    return request;
}

void VocenMFoundation::mwFdHttpPost(const std::string& url, const std::optional<std::string>& form,
                                    int msgType, const platform::Value& userInfo) {
    if (url.empty()) return;
    auto request = makeRequest(url, msgType, userInfo);
    request->headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request->body = formBody(form);
    network_->httpEnqueue(request, kHttpTimeout);
}

bool VocenMFoundation::mwFdHttpUpload(const std::string& url, int msgType,
                                      const std::string& filePath, const platform::Value& userInfo,
                                      const Fields& fields) {
    if (url.empty()) return false;
    // The whole file is read into memory before the request is built. A true result means the
    // upload was queued, not that it arrived.
    auto data = platform::readWholeFile(filePath);
    if (!data) return false;
    mwFdHttpUploadData(url, msgType, *data, userInfo, fields);
    return true;
}

void VocenMFoundation::mwFdHttpUploadData(const std::string& url, int msgType,
                                          const platform::Bytes& data,
                                          const platform::Value& userInfo, const Fields& fields,
                                          std::shared_ptr<VocenDownloadDetails> details) {
    if (url.empty()) return;
    auto request = makeRequest(url, msgType, userInfo);
    request->details = std::move(details);
    std::string boundary = "----VocenBoundary";
    // Twelve bytes become 24 hex digits, giving a boundary of 41 characters, within the 70 that
    // multipart allows. The random part makes it very unlikely that the file's bytes contain the
    // boundary and end the part early.
    for (auto b : platform::SecureRandom::bytes(12).value_or(platform::Bytes(12, 0x5a))) {
        static const char* hex = "0123456789abcdef";
        boundary += hex[b >> 4];
        boundary += hex[b & 15];
    }
    request->headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    std::string head;
    for (const auto& [name, value] : fields)
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    // The head ends with the blank line that closes the part's headers, so the file's bytes must
    // follow directly.
    head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + kUploadFieldName +
            "\"; filename=\"file\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The leading line break belongs to the closing boundary, not to the file, so the receiver
    // gets the data at its exact length.
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    request->body.assign(head.begin(), head.end());
    request->body.insert(request->body.end(), data.begin(), data.end());
    request->body.insert(request->body.end(), tail.begin(), tail.end());
    network_->httpEnqueue(request, kHttpTimeout);
}

void VocenMFoundation::mwFdHttpDownload(const std::string& url,
                                        const std::optional<std::string>& form, int msgType,
                                        const std::string& filePath,
                                        const platform::Value& userInfo,
                                        std::shared_ptr<VocenDownloadDetails> details,
                                        std::weak_ptr<VocenHttpProgressListener> progress,
                                        std::int64_t maxBytes, double deadline) {
    if (url.empty()) return;
    auto request = makeRequest(url, msgType, userInfo);
    request->details = std::move(details);
    request->progressListener = std::move(progress);
    request->headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request->body = formBody(form);
    // The request's username field carries the destination path of a download.
    request->username = filePath;
    request->maximumBodyBytes = maxBytes;
    request->exchangeDeadline = deadline;
    network_->httpEnqueue(request, kHttpTimeout);
}

bool VocenMFoundation::mwFdHttpDownloadToFolder(const std::string& url,
                                                const std::optional<std::string>& form, int msgType,
                                                const std::string& folder,
                                                const std::string& fileName,
                                                const platform::Value& userInfo) {
    // The name is checked before the folder is created, so a refused name leaves nothing on disk.
    if (url.empty() || !VocenMLFileHelper::isPlainName(fileName)) return false;
    std::error_code error;
    platform::createPrivateFolders(folder, error);
    if (error) return false;
    mwFdHttpDownload(url, form, msgType, (std::filesystem::path(folder) / fileName).string(),
                     userInfo);
    // True means the request was handed on; the outcome arrives later through
    // mwFdHttpMsgDispatch().
    return true;
}

void VocenMFoundation::mwFdHttpCancelRequests() {
    auto keep = shared_from_this();
    reportCancelled(network_->httpCancelRequest());
}

void VocenMFoundation::reportCancelled(
    const std::vector<std::shared_ptr<VocenHttpRequest>>& cancelled) {
    for (const auto& request : cancelled) {
        // The application waits on a request that carries its message (a media download, a
        // picture upload) until it hears the outcome: it hears a failure, or its chat screen
        // would show that message as downloading or sending for ever. The portal's own
        // requests end unheard.
        if (!request->details || !request->details->vocen_message) continue;
        // Set before the dispatch so that the handler finds the reason when it reads the request.
        request->error = "cancelled";
        mwFdHttpMsgDispatch(request, 0);
    }
}

void VocenMFoundation::mwFdHttpWaitUntilAllOperationsAreFinished() {
    network_->httpWaitUntilAllOperationsAreFinished();
}

void VocenMFoundation::mwFdHttpMsgDispatch(const std::shared_ptr<VocenHttpRequest>& request,
                                           int flag) {
    if (!request) return;
    // The handler is looked up for each completion. With none set, the result is dropped.
    if (auto handler = vocenHttpHandler())
        handler->messageHandleCenter(request->tag, *request, flag);
}

}  // namespace vocen
