#pragma once
// Sandbox: every stand-in server the app talks to, on loopback, with a small coherent set of
// sample data, so that the app can be run and tried without any outside server. It starts the
// application server (sign-in, activation mail, the member directory in pages, the error-log
// endpoint; the me area's password change, version check, feedback,
// avatar upload, personal card page and web pages, where a portrait a member uploads and saves on
// his card becomes his in every answer about him (SandboxPortraits.h: only his own session may
// set it; what is kept is bounded); the office system under /oa, where members
// log in with their app login name and password; one marketing event with its votes, comments
// and members, and an information item's reader count), the chat-group service on a server of
// its own (the groups, their members, the chat login mark, private letters and friends; a request
// sent to the application server's address for it is not answered), the messaging login and
// user servers
// with the messaging portal (the sample member's friends, two chat rooms) and the FTP server
// (the information item's package), adds the business information screens' samples
// (SandboxBusiness.h) and the training screens' samples (SandboxTraining.h), and names them in settings() in the form of the app's
// settings file.
//
// The sample members (sampleMembers()) are the directory; the first one is the member to log in
// as. Passwords are compared the way the real server does: against the MD5 digest the app sends.
// Each sign-in gets a client id of its own, the session that later requests carry: a request of
// the application server or the group service whose envelope carries a client id that is no
// session of the member it names, and a group change that carries none, are refused ("403")
// before anything is read or changed (SandboxPortraits::standingOf()). Every page the sandbox
// serves declares the phone's width as its layout width.
//
// With a state folder (Options), what the sandbox is given is kept there across a restart
// (SandboxState.h). What it cannot write there (a full disk) it answers as failed, as the
// service it stands in for does when its store fails: an upload with status 500, a message
// refused to its sender (result 1) and delivered to nobody, a photo or voice chunk for the
// portal with 500, a sign-in, a card's portrait or a group change with the services' database
// error "103"; nothing of it is taken. Its servers listen on the ports they had the last time
// when those are free, so that every address it gave out stays the same.
//
// Everything runs on the servers' own threads; the object may be used from any thread. The
// servers stop when the sandbox goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Value;
}

namespace standin {
class StandInPortal;
class StandInLoginServer;
class StandInUserServer;
}  // namespace standin

namespace testing {

class HttpStandInServer;

class Sandbox {
  public:
    struct Member {
        std::int32_t userID;
        std::string loginName;
        std::string password;  // as the member types it
        std::string chName, enName, company, department, position, city, address;
        std::string phone, weixin, email;
        std::string initial;
    };

    // Members per directory page.
    static constexpr int kPageSize = 3;

    static const std::vector<Member>& sampleMembers();

    // Chat groups of the messaging user server, with their history on the portal; the second
    // sample member answers every text sent to him or into his groups with "收到：" and the text.
    // The portal's history of a group or of two members holds the sample messages, then every
    // message the user server accepted in that chat, in the order accepted (pictures and voices
    // as sent, their files staying on the portal; the newest StandInChatHistory::kMaxKept of
    // each chat), and goes to the chat's own members only. The servers count what they are
    // asked and keep it only when a test asks (HttpStandInServer::keepRequests(),
    // StandInPacketServer::keepReceived()).
    struct Group {
        std::int32_t groupID;
        std::string name;
        std::vector<std::string> members;
        std::int32_t groupType = 1;  // 2: a public group
        std::int32_t canChat = 1;    // 0: members read only
    };
    // The time of the chat-group list's last change, as the group service gives it (ms).
    static constexpr const char* kGroupListTime = "1797240000000";
    static const std::vector<Group>& sampleGroups();

    // Where the sandbox keeps what it is given across a restart (SandboxState.h), and the ports
    // its servers listened on, taken again at the next start when they are free.
    struct Options {
        // The state's folder; none: nothing is kept on disk, each sandbox starts from the
        // samples (what tests want unless they mean to share a state).
        std::optional<std::filesystem::path> stateFolder;
        // Starts fresh: what the folder kept is removed first.
        bool fresh = false;
        // A bound on the state file's size in bytes (0: none but the disk's), as a disk that
        // holds no more: what would grow it past the bound is not kept, and the request that
        // brought it is answered as failed.
        std::uint64_t stateSizeLimit = 0;
    };

    Sandbox();
    explicit Sandbox(const Options& options);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // False when a server could not listen.
    bool isRunning() const;
    // The state file kept in, empty when nothing is kept; what opening it had to say (a file
    // set aside, a folder refused), a line each.
    std::filesystem::path stateFile() const;
    const std::vector<std::string>& stateNotices() const;
    // The state's disk fills up (or gets room again) while the sandbox runs: what it is given
    // meanwhile it answers as failed, as on a full disk. Nothing without a state file.
    void setStateDiskFull(bool full);
    // The settings that point the app at the sandbox (a JSON object).
    platform::Value settings() const;
    std::string settingsJSON() const;

    HttpStandInServer& appServer();
    // The chat-group service (chatgroupService: groups, members, private letters), served at an
    // address of its own, as the real service stands on its own port.
    HttpStandInServer& chatGroupServer();
    // The group's members as its group service keeps them now (none for a deleted group).
    std::vector<std::string> groupMembers(std::int32_t groupID) const;
    // The FTP server's address with its account ("" when it could not start).
    std::string ftpURL() const;
    std::uint16_t messagingLoginPort() const;
    standin::StandInLoginServer& loginServer();
    standin::StandInUserServer& userServer();
    standin::StandInPortal& portal();

    // The next sign-in answers carry this update link and mandatory flag (none: no link; a
    // flag below 0 leaves the flag out).
    void setUpdateLink(std::string url, int mandatory);

  private:
    // Puts back what the state kept and writes each change through to it from then on.
    void restoreState();
    // Keeps the ports listened on now for the next start.
    void keepPorts();
    void prepareChats();
    void startAnsweringMember();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
