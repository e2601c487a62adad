#pragma once
// SandboxPortraits: the pictures members upload through the image upload page, the portrait each
// member has made his own by saving his personal card with one of them, and the sessions that may
// do so.
//
// The sandbox runs for as long as someone tries the app, so what it keeps is bounded: the newest
// kMaxUploads uploads of at most kMaxPictureBytes each, one portrait per sample member and the
// newest kSessionsPerMember sign-ins of each. A picture is named by a random token, so that no
// address can be guessed from another; a member's portrait is set only from one of his own
// sessions (the client id a sign-in of his was given), and only to a picture uploaded here.
// Tokens and client ids are drawn as the messaging keys are (StandInLoginServer::freshUserKey():
// the system's cryptographic generator), never from a count or a clock.
//
// The sessions are also what every other service of the sandbox checks a request's sender
// against (standingOf()): the one check of who a request acts for.
//
// Thread-safe: the servers' connection threads share it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Value;
}

namespace testing {

class SandboxState;

class SandboxPortraits {
  public:
    static constexpr std::size_t kMaxUploads = 16;
    static constexpr std::size_t kMaxPictureBytes = std::size_t{4} << 20;
    static constexpr std::size_t kSessionsPerMember = 4;

    // What became of a change: kept, refused for what it is, or not kept because the state
    // could not write it (SandboxState.h; nothing changes then, here or on disk).
    enum class Outcome { Kept, Refused, NotKept };

    // Keeps a new upload (the oldest goes beyond the bound) and answers its token; Refused for
    // an empty picture or one over the size bound.
    struct Upload {
        Outcome outcome = Outcome::Refused;
        std::string token;
    };
    Upload addUpload(std::string picture);
    // The picture of an upload or of a portrait, by its token.
    std::optional<std::string> picture(const std::string& token) const;

    // A sign-in of the member: the client id of the new session; nothing when it could not be
    // kept.
    std::optional<std::string> openSession(std::int32_t userID);
    bool isSession(std::int32_t userID, const std::string& clientId) const;

    // Whom a request acts for, by its envelope's "common" (its "userId" and "clientId"):
    // - Nobody: it names no member (no user id, or "0" as before a sign-in);
    // - Named: it names a member but carries no credential (the envelopes of the post service
    //   and of a few member lists carry no client id): taken at its word where only reading;
    // - Signed: its client id is a session of the member it names;
    // - Refused: it carries a client id that is no session of the member it names.
    enum class Standing { Nobody, Named, Signed, Refused };
    Standing standingOf(const platform::Value& common) const;

    // The upload of that token becomes the member's portrait (a copy that outlives the upload);
    // Refused when no such picture is kept.
    Outcome setPortrait(std::int32_t userID, const std::string& token);
    // The token of the member's portrait; nothing while he has none.
    std::optional<std::string> portraitToken(std::int32_t userID) const;

    // Writes each change through to the state from now on (SandboxState.h).
    void keepIn(SandboxState* state);
    // Puts back what a state kept: an upload (member 0; oldest first) or a member's portrait,
    // and a sign-in session.
    void restorePicture(std::int32_t owner, std::string token, std::string bytes);
    void restoreSession(std::int32_t userID, std::string clientDigest);

  private:
    struct Picture {
        std::string token;
        std::string bytes;
    };
    // Empty when nothing could be drawn.
    static std::string randomToken();

    mutable std::mutex mutex_;
    std::deque<Picture> uploads_;
    std::map<std::int32_t, Picture> portraits_;
    // Each member's sessions by their client ids' digests (SHA-256, hex), oldest first.
    std::map<std::int32_t, std::deque<std::string>> sessions_;
    SandboxState* state_ = nullptr;
};

}  // namespace testing
