#pragma once
// What the session (VocenMWelcom) needs from parts of the kit and of the application that it
// does not own: the login state machine, the application's lifecycle, the voice and audio
// modules and the portal client. Each of those installs its hook when it is built; a hook left
// empty answers with the neutral value named beside it.

#include <functional>
#include <string>

namespace vocen {

struct VocenSessionHooks {
    // The login state machine's state (-1 idle, 1 logging in, 2 logged in, 3 reconnecting,
    // 4 cancel requested). Empty: -1.
    std::function<int()> loginState;
    // The user ID of the login under way or in force (the portal's "UID" header). Empty: "".
    std::function<std::string()> loginUserID;
    // Puts the login state machine back in state 1 (logging in) after the background close.
    std::function<void()> resumeLogin;
    // Whether the application is in the foreground. Empty: the application object's state is
    // asked (active or not).
    std::function<bool()> isApplicationActive;
    // Suspends playback and ends any recording (leaving the foreground while logged in).
    std::function<void()> suspendAudio;
    // Closes the current recording's voice file and stops writing to it.
    std::function<void()> closeRecordingFile;
    // Blocks the calling (background) thread until the voice uploader is idle.
    std::function<void()> waitForVoiceUploader;
    // The portal client's base URL from the login answer, and its reset at logout.
    std::function<void(const std::string& portalURL)> setPortalServer;
    std::function<void()> clearPortal;
};

}  // namespace vocen
