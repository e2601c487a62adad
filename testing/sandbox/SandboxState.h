#pragma once
// SandboxState: what the sandbox was given, kept in one SQLite file so that a sandbox started
// again shows what was said and made: every message its messaging server accepted (the newest
// StandInChatHistory::kMaxKept of each chat), the groups with their members and properties (as
// the group service holds them, deleted ones marked), the uploaded pictures, the members'
// portraits and sign-in sessions, and the photos and voice files uploaded to the portal, each
// within the bound the service keeps in memory. Each change is written when it is made, so a
// sandbox that is killed loses nothing it had answered.
//
// The file (kFileName) lies in a folder of its own, by default beside the app's default home
// (defaultFolder()). That folder is the user's alone, as the app home is: it is made 0700, and
// one that is a link or belongs to another account is refused (the sandbox then keeps nothing
// on disk and says so); the file is 0600. A file that is damaged, no database or was written by
// another version of this layout (PRAGMA user_version) is set aside under a name of its own,
// with a notice, and a new one is begun: the sandbox always starts. A file that is whole but
// cannot be opened (no rights to it, a side file that is a link or another account's) is left
// as it is, with a notice saying what was found, and nothing is kept on disk.
//
// A change that cannot be written (a full disk) leaves the file as it was; the call says so,
// so that the service answers that request as failed, and every such failure is written to the
// log (the sandbox's terminal) with its reason.
//
// Beside the file lie the ports the sandbox's servers listened on last (kPortsFileName), so
// that a sandbox started again takes the same ones when they are free and every address it gave
// out stays the same.
//
// Thread-safe: the servers' threads write through it at the same time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "testing/messaging/StandInChatHistory.h"

namespace platform {
class SqliteDatabase;
}

namespace testing {

class SandboxState {
  public:
    // 2: a portal file is kept with the member who uploaded it, and photos and voices are
    // named by random ids (a file of 1 holds counted ones, which anyone could reach).
    static constexpr int kVersion = 2;
    static constexpr const char* kFileName = "state.sqlite";
    static constexpr const char* kPortsFileName = "ports";

    // "pelmar-sandbox" beside the app's default home ($XDG_DATA_HOME/pelmar-sandbox, or
    // ~/.local/share/pelmar-sandbox).
    static std::filesystem::path defaultFolder();

    // Opens the state kept in `folder`, making the folder when missing. With `fresh`, what was
    // kept there is removed first (the ports stay). Nothing when the folder or the file cannot
    // be used; `notices` gets a line for that and for each file set aside. A `sizeLimit` (bytes,
    // 0: none) bounds the file as a disk of that size would: what would grow it past the bound
    // cannot be written.
    static std::unique_ptr<SandboxState> open(const std::filesystem::path& folder, bool fresh,
                                              std::vector<std::string>& notices,
                                              std::uint64_t sizeLimit = 0);
    ~SandboxState();
    SandboxState(const SandboxState&) = delete;
    SandboxState& operator=(const SandboxState&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // ---- What was kept, as read when the state was opened --------------------------------
    // The accepted messages of every chat, in the order accepted.
    const std::vector<standin::StandInChatHistory::Kept>& messages() const { return messages_; }
    // The group records (dictionaries the group service wrote), by id.
    const std::vector<platform::Value>& groups() const { return groups_; }
    struct Picture {
        std::int32_t owner = 0;  // 0: an upload; otherwise the member whose portrait it is
        std::string token;
        std::string bytes;
    };
    // The uploads, oldest first, then the portraits.
    const std::vector<Picture>& pictures() const { return pictures_; }
    struct Session {
        std::int32_t userID = 0;
        std::string clientDigest;  // SHA-256 of the client id, in hex: the id itself is never kept
    };
    // Oldest first.
    const std::vector<Session>& sessions() const { return sessions_; }
    struct PortalFile {
        std::string kind;  // "photo" or "voice"
        std::string id;
        std::string owner;  // the member who uploaded it; empty: none
        std::string bytes;
    };
    // Oldest first.
    const std::vector<PortalFile>& portalFiles() const { return portalFiles_; }
    // Frees what was read once it has been handed to the services.
    void releaseLoaded();

    // ---- Changes, written at once; each returns whether it was ----------------------------
    // A message accepted in a chat; the chat keeps its newest `maxPerChat`.
    bool keepMessage(const standin::StandInChatHistory::Chat& chat,
                     const standin::StandInHistoryMessage& message, std::size_t maxPerChat);
    bool forgetChat(const standin::StandInChatHistory::Chat& chat);
    bool keepGroup(std::int32_t groupID, const platform::Value& record);
    // An upload; the newest `maxUploads` are kept.
    bool keepUpload(const std::string& token, const std::string& bytes, std::size_t maxUploads);
    // The member's portrait, in place of the one before.
    bool keepPortrait(std::int32_t userID, const std::string& token, const std::string& bytes);
    // A sign-in, by its client id's digest; the member's newest `maxSessions` are kept.
    bool keepSession(std::int32_t userID, const std::string& clientDigest, std::size_t maxSessions);
    bool keepPortalFile(const std::string& kind, const std::string& id, const std::string& owner,
                        const std::string& bytes);
    bool forgetPortalFile(const std::string& kind, const std::string& id);

    // A disk that fills up (or gets room again) under the running sandbox: while full, no
    // change is written, each failing as SQLite fails on a full disk.
    void setDiskFull(bool full);

    // ---- Ports ---------------------------------------------------------------------------------
    // The port each server listened on last, by the server's name, as read when opened.
    using Ports = std::map<std::string, std::uint16_t>;
    const Ports& lastPorts() const { return lastPorts_; }
    // The ports kept in `folder`, read without opening the state: a state that cannot be opened
    // (a full disk, a side file that is a link) still leaves its servers where they were. None
    // when the folder is not a real folder of this user.
    static Ports portsKeptIn(const std::filesystem::path& folder);
    // Writes the ports the servers listen on now (in place of the file, at once).
    bool keepPorts(const Ports& ports);

  private:
    SandboxState(std::filesystem::path file, std::unique_ptr<platform::SqliteDatabase> db);
    bool load();
    // Runs the statements as one transaction; a failure (`what` could not be kept) is written
    // to the log with its reason, each time, saying whether a request was refused for it.
    bool write(const std::string& what,
               const std::vector<std::pair<const char*, std::vector<platform::Value>>>& steps,
               bool asked = true);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::unique_ptr<platform::SqliteDatabase> db_;
    Ports lastPorts_;
    bool diskFull_ = false;

    std::vector<standin::StandInChatHistory::Kept> messages_;
    std::vector<platform::Value> groups_;
    std::vector<Picture> pictures_;
    std::vector<Session> sessions_;
    std::vector<PortalFile> portalFiles_;
};

}  // namespace testing
