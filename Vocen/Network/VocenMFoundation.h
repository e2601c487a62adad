#pragma once
// VocenMFoundation: the kit's transport hub (one instance, defaultMFd()). It owns the
// connection, sends packets while tracking the answers they await, keeps a second request of a
// command waiting until the first one's answer has come, resets the whole transport when an
// answer is 20 s late (checked every 3 s, so noticed 20 to 23 s after the send), routes every
// received packet by command to the module that handles it, and passes connection events to
// the session (VocenMWelcom).
//
// Thread: the hub lives on the kit's thread (the main run loop); its tables are only touched
// there. Sends and closes made from another thread are handed to the main run loop (a send
// waits there for its result).
//
// A reset forgets the instance; the next defaultMFd() makes a fresh hub with a fresh
// connection. Holders of the old one keep a harmless, closed object.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Vocen/Network/TimeoutAtom.h"
#include "Vocen/Network/VocenMiChatNetworkDelegate.h"
#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/Value.h"

namespace platform {
class Timer;
}

namespace vocen {

class VocenMiChatNetwork;
struct VocenHttpRequest;
struct VocenDownloadDetails;
class VocenHttpProgressListener;

class VocenMFoundation : public VocenMiChatNetworkDelegate,
                         public std::enable_shared_from_this<VocenMFoundation> {
  public:
    static constexpr double kAnswerTimeout = 20.0;
    static constexpr double kScanInterval = 3.0;
    static constexpr int kQueued = -1;

    static std::shared_ptr<VocenMFoundation> defaultMFd();
    // The live instance, without making one.
    static std::shared_ptr<VocenMFoundation> existingMFd();
    ~VocenMFoundation() override;

    // Whether a sent command waits for its answer (command + 1).
    static bool isTracked(int command);

    int mwFdNetWorkConnet(const std::string& host, std::uint16_t port);
    // -1 queued behind an outstanding request of the same command; else 1 written or -101 not
    // connected.
    int mwFdNetworkSend(const platform::Bytes& packet, int command);
    // Closes the connection and forgets every awaited answer. Forgetting answers tells the chat
    // modules (answersLost()), so no message waits for an answer that cannot come.
    void mwFdNetworkClose();
    // The reconnect step: unless connecting, forget awaited answers and let the session
    // reconnect to the user server.
    void mwFdNetWorkReConnet();
    // Tears the transport down: connection closed, awaited answers and queued packets
    // dropped, timer stopped, instance forgotten.
    void mwFdReset();

    static bool mwFdNetworkGetStatus();
    // 1 cellular, 0 Wi-Fi, -1 not reachable.
    static int mwFdNetWorkGetType();
    bool mwFdNetworkGetVocenState() const;

    // {"param": value}: the user information the kit's notifications carry.
    static platform::Value mwFdConvertParamter(std::int64_t value);
    // A record posted with a notification: valid only while the notification is delivered.
    static platform::Value mwFdConvertParamter(const void* record);
    template <class T>
    static const T* paramRecord(const platform::Value& userInfo) {
        return reinterpret_cast<const T*>(static_cast<std::intptr_t>(userInfo["param"].intValue()));
    }
    static std::int64_t mwFdConvertGMT2LocalTime(std::int64_t time) { return time; }

    // Routes a received packet (flag 1) to its module.
    void mwFdSocketMsgDispatch(std::span<std::uint8_t> packet, int flag);
    // An answer is late (flag 0): reset.
    void mwFdSocketMsgDispatchTimeout(int command);

    void mwFdTimeoutDecAdd(std::uint32_t answer);
    void mwFdTimeoutDecDel(std::uint32_t answer);
    std::optional<TimeoutAtom> mwFdTimeoutGet(std::uint32_t answer) const;
    // The scan of the repeating timer.
    void mwFdTimeoutDec();

    // HTTP requests to the portal (POST, 20 s idle, no persistent connection). Every message
    // type but 6666-6668 carries the "UID" (the login's user ID, percent-escaped) and "UKEY"
    // (the user key) headers, but only to the portal itself: a request whose address is of
    // another origin than the portal address in use (setPortalAddress) goes without them, as
    // does every hop after a redirect leaves that origin; a peer or a server that names an
    // address to fetch never learns the member's key. Answers are bounded (ByteCaps.h): the
    // portal's answers by kPortalAnswerBytes and kPortalAnswerDeadline, a download by the cap
    // its caller gives. Each call does nothing without a URL. Completions reach the portal
    // client's handler (VocenHttpRequest.h).
    static constexpr double kHttpTimeout = 20.0;
    // The portal the login named (or the built-in one): the origin UID and UKEY are for.
    static void setPortalAddress(const std::string& url);
    static std::string portalAddress();
    static constexpr const char* kUploadFieldName = "photo";
    // `details` travels with the request and comes back with it (the message of a picture
    // upload or a media download, and the application's progress listener); `progress` hears
    // the bytes of the answer as they arrive.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    void mwFdHttpPost(const std::string& url, const std::optional<std::string>& form, int msgType,
                      const platform::Value& userInfo);
    // A multipart form: the text fields given (in order), then the file (or the bytes) under
    // the field "photo". False when the file cannot be read.
    bool mwFdHttpUpload(const std::string& url, int msgType, const std::string& filePath,
                        const platform::Value& userInfo, const Fields& fields = {});
    void mwFdHttpUploadData(const std::string& url, int msgType, const platform::Bytes& data,
                            const platform::Value& userInfo, const Fields& fields = {},
                            std::shared_ptr<VocenDownloadDetails> details = nullptr);
    // A form POST whose response body is written to filePath when the status is 200 (any other
    // answer leaves the destination as it was).
    // The body goes to a part file beside filePath as it arrives, never into memory; past
    // maxBytes (or deadline seconds for the whole exchange) the download fails.
    void mwFdHttpDownload(const std::string& url, const std::optional<std::string>& form,
                          int msgType, const std::string& filePath, const platform::Value& userInfo,
                          std::shared_ptr<VocenDownloadDetails> details = nullptr,
                          std::weak_ptr<VocenHttpProgressListener> progress = {},
                          std::int64_t maxBytes = platform::caps::kPictureBytes,
                          double deadline = platform::caps::kPictureDeadline);
    // The same into folder/fileName, creating the folder. The name must be a plain file name
    // (no separators, not "." or ".."); otherwise nothing is requested and false comes back.
    bool mwFdHttpDownloadToFolder(const std::string& url, const std::optional<std::string>& form,
                                  int msgType, const std::string& folder,
                                  const std::string& fileName, const platform::Value& userInfo);
    // Cancels every queued request. None of them is reported, except a request that carries
    // the application's message (a media download or a picture upload started for it): that
    // one ends as a failure, as if the exchange had failed, so its listener is not left
    // waiting. The same holds for the requests a reset cancels.
    void mwFdHttpCancelRequests();
    void mwFdHttpWaitUntilAllOperationsAreFinished();
    void mwFdHttpMsgDispatch(const std::shared_ptr<VocenHttpRequest>& request, int flag);

    std::shared_ptr<VocenMiChatNetwork> network() const { return network_; }
    std::vector<TimeoutAtom> timeoutPak() const;
    void setTimeoutPak(std::vector<TimeoutAtom> atoms);
    std::size_t queuedCount(int command) const;
    bool isTimeout() const { return isTimeout_; }

    void networkCallback(int code, VocenNetworkArgv& argv, long tag) override;

  private:
    VocenMFoundation();
    void start();
    void forgetAwaitedAnswers();
    void reportCancelled(const std::vector<std::shared_ptr<VocenHttpRequest>>& cancelled);
    int sendOnKitThread(const platform::Bytes& packet, int command);
    std::shared_ptr<VocenHttpRequest> makeRequest(const std::string& url, int msgType,
                                                  const platform::Value& userInfo) const;

    std::shared_ptr<VocenMiChatNetwork> network_;
    std::vector<TimeoutAtom> timeoutPak_;
    std::map<int, std::deque<platform::Bytes>> messageQueue_;
    std::shared_ptr<platform::Timer> timer_;
    bool isTimeout_ = false;
};

}  // namespace vocen
