#pragma once
// VocenAPI: the messaging kit's one entrance for the application: class operations only. It
// checks preconditions, builds the outgoing messages and hands the work on; it never waits for
// the network. Outcomes come back only through the listeners (Vocen/Dispatch).
//
// Preconditions: "key set" (initWithAppKey() was called) and "logged in" (the login state is
// 2). A failed check makes the call do nothing and give false, 0 or null; three checks raise
// VocenAPIException instead (initWithAppKey() without a key, loginWithUserID() before a key or
// without a user id).
//
// initWithAppKey() also starts the kit's services (session, chats, rooms, portal) and gives the
// dispatcher new empty listener lists: listeners registered before are dropped.
//
// Voice recording and playback are done by the voice classes, which install themselves with
// setVoiceServices(); until they have, the recording and playback calls give false.
//
// Thread: call from any thread; the work is done on the kit's thread (the main run loop),
// which the call waits for.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/graphics/Image.h"

namespace vocen {

class VocenGeneralDelegate;
class VocenGroupDelegate;
class VocenMModule;
class VocenMessage;
class VocenPlaybackDelegate;
class VocenProgressDelegate;
class VocenRoomDelegate;
class VocenSingleChatDelegate;
class VocenVoiceDelegate;
class VocenWhineOption;

class VocenAPIException : public std::runtime_error {
  public:
    explicit VocenAPIException(const std::string& reason) : std::runtime_error(reason) {}
    static constexpr const char* kName = "VocenAPIException";
    const char* name() const { return kName; }
    std::string reason() const { return what(); }
};

// What the voice classes provide to the API.
struct VocenVoiceServices {
    std::function<void()> initAudioDevice;
    // Starts recording for the receiver of the target type; the delegate hears its events.
    // False when another recording is still running.
    std::function<bool(const std::string& receiverID, std::shared_ptr<VocenVoiceDelegate> delegate,
                       int receiverType, std::shared_ptr<const VocenWhineOption> option)>
        startTalk;
    std::function<void()> endTalk;
    std::function<bool(const std::string& path, std::shared_ptr<VocenPlaybackDelegate> delegate)>
        startPlay;
    std::function<void()> stopPlay;
};

class VocenAPI {
  public:
    using Text = std::optional<std::string>;
    using MessagePtr = std::shared_ptr<VocenMessage>;

    static constexpr std::int32_t kJPEGMaxSize = 128000;
    static constexpr std::int32_t kThumbMaxSize = 4000;
    // Pictures of this many bytes or more go to the portal; smaller ones travel whole.
    static constexpr std::size_t kBigPicture = 2000;

    VocenAPI() = delete;

    // ---- Set-up ----
    static void initWithAppKey(const Text& key);
    static void setLoginServer(const Text& host, std::int32_t port);
    static void setVoiceServices(VocenVoiceServices services);
    static std::string appKey();
    // Forgets the key and the voice services (kit shutdown, tests): the kit is as before its
    // first initWithAppKey().
    static void reset();

    // ---- Listeners (ignored before initWithAppKey()) ----
    static void addGeneralListener(const std::shared_ptr<VocenGeneralDelegate>& listener);
    static void removeGeneralListener(const VocenGeneralDelegate* listener);
    static void removeGeneralListeners();
    static void addSingleChatListener(const std::shared_ptr<VocenSingleChatDelegate>& listener);
    static void removeSingleChatListener(const VocenSingleChatDelegate* listener);
    static void removeSingleChatListeners();
    static void addRoomListener(const std::shared_ptr<VocenRoomDelegate>& listener);
    static void removeRoomListener(const VocenRoomDelegate* listener);
    static void removeRoomListeners();
    static void addGroupListener(const std::shared_ptr<VocenGroupDelegate>& listener);
    static void removeGroupListener(const VocenGroupDelegate* listener);
    static void removeGroupListeners();
    static void removeAllListeners();

    // ---- Session ----
    static void setAutoRelogin(bool on);
    static void loginWithUserID(const Text& userID);
    static void cancelLogin();
    static void logout();
    // Whether the kit is signed in to the user server now.
    static bool isLoggedIn();
    // Whether the kit is still on its way to the user server: a login under way or a step of
    // the automatic reconnection waiting. Read while a login failure is told, false means the
    // failure ended the kit's attempts.
    static bool isLoggingIn();

    // ---- Portal (false when not logged in or the portal client refuses) ----
    static bool reqNoticeList();
    static std::int32_t reqHistoryMessagesByTargetID(const std::string& targetID,
                                                     std::int32_t targetType,
                                                     const MessagePtr& lastMessage,
                                                     std::int32_t count);
    static bool reqFriendList();
    static bool reqAddFriendWithID(const std::string& friendID);
    static bool reqDeleteFriendWithID(const std::string& friendID);
    static bool reqRoomListAtPage(std::uint32_t page);

    // ---- Rooms ----
    static bool enterRoomWithID(long roomID);
    static bool leaveRoomWithID(long roomID);
    static bool isRoomEntered(long roomID);

    // ---- Sending (the new message, or null when refused) ----
    // The longest text, in UTF-8 bytes, that one packet takes to a member or into a group, and
    // that the server's delivery of it (which adds the sender and the time) still brings to the
    // receivers within the packet limit they accept. The text sends refuse longer texts.
    static std::size_t maxTextBytesToUser(const std::string& userID);
    static std::size_t maxTextBytesInGroup(const std::string& groupID);
    // The same for a room: its delivery adds the sender and the time to the room and the text.
    static std::size_t maxTextBytesInRoom(long roomID);
    static MessagePtr sendTextToUser(const Text& text, const Text& toUser);
    static MessagePtr sendPicToUser(const platform::graphics::ImagePtr& image, const Text& toUser);
    static bool startVoiceToUser(const Text& userID, std::int32_t whineMode);
    static MessagePtr sendTextInRoom(const Text& text, long roomID);
    static MessagePtr sendImage(const platform::graphics::ImagePtr& image,
                                const std::string& receiverID,
                                const std::shared_ptr<VocenMModule>& sender,
                                std::int32_t targetType);
    static MessagePtr sendPicInRoom(const platform::graphics::ImagePtr& image, long roomID);
    static bool startVoiceInRoom(long roomID, std::int32_t whineMode);
    static MessagePtr sendTextInGroup(const Text& text, const Text& groupID);
    static MessagePtr sendPicInGroup(const platform::graphics::ImagePtr& image,
                                     const Text& groupID);
    static bool startVoiceInGroup(const Text& groupID, std::int32_t whineMode);
    static void stopVoice();

    // ---- Media ----
    // Downloads the message's picture (type 2) or recording (type 3) to savePath.
    static bool downloadRes(const MessagePtr& message, const std::string& savePath,
                            const std::shared_ptr<VocenProgressDelegate>& progressDelegate);
    static bool startPlayVoice(const Text& path,
                               const std::shared_ptr<VocenPlaybackDelegate>& playbackDelegate);
    static void stopPlayVoice();
};

}  // namespace vocen
