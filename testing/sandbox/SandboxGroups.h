#pragma once
// The sandbox's chat groups as the group service keeps them: their members, properties and
// administrator, changed by the group information page's requests (and kept across a restart
// when the sandbox keeps a state, SandboxState.h).
// GetChatGroupUser lists a group's members; JoinChatGroup and QuitChatGroup add and remove the
// listed ids (on the messaging user server too): anyone may ask to join himself, but only a
// member of the group whom it lets invite (canInvite, or its administrator) brings in others;
// any member may quit, but only the group's administrator removes others; UpdateChatGroup keeps
// the properties sent, from a member of the group, and a new icon or invitation level only from
// its administrator; DeleteChatGroup removes the group (only its administrator may). Anyone
// else gets "403", and nothing of his change is taken. A change is taken only from a
// session of the member its envelope names (SandboxPortraits::standingOf(): its client id is
// one his sign-in was given); one without ("403") changes no group. The sample member 10001
// administers the first group, whose members may invite. Groups the app makes (CreateChatGroup,
// answered by the sandbox) are added with ids from 601. A change the state cannot keep is undone
// and answered with the service's database error, "103".
//
// Used from the HTTP server's thread; the object locks its own state.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "testing/sandbox/Sandbox.h"

namespace standin {
class StandInUserServer;
}

namespace testing {

class HttpStandInServer;
class SandboxPortraits;
class SandboxState;

class SandboxGroups {
  public:
    explicit SandboxGroups(const std::vector<Sandbox::Group>& groups);

    // The sessions are those every change is checked against; they must outlive the routes.
    void route(HttpStandInServer& http, standin::StandInUserServer& users,
               const SandboxPortraits& sessions);

    // Whether the group still exists and the user is among its members.
    bool isMember(std::int32_t groupID, const std::string& user) const;
    // The group list entry's fields that the group service keeps for a user: the properties
    // (the icon's address among them, as UpdateChatGroup last sent it), userStatus (3 for the administrator), canInvite, canQuit and invitationPublicLevel.
    platform::Value entryFields(std::int32_t groupID, const std::string& user) const;
    std::vector<std::string> members(std::int32_t groupID) const;
    // Adds a group made by the app (its maker administers it); its id, 0 when it could not be
    // kept.
    std::int32_t add(Sandbox::Group group, const std::string& admin);
    // The groups that still exist, in the order they were made.
    std::vector<Sandbox::Group> all() const;
    // Whether the group was made, joined, left or changed since the sandbox started: a list
    // request names such groups whatever time it asks from.
    bool changed(std::int32_t groupID) const;

    // Writes each change through to the state from now on (SandboxState.h). An icon address
    // on `serverBase` (the application server's, whose port changes between runs) is kept by
    // its path, and served again on the server of the run that reads it.
    void keepIn(SandboxState* state, std::string serverBase);
    // Puts back the groups a state kept (made ones, and sample ones as they were changed).
    void restore(const std::vector<platform::Value>& records, const std::string& serverBase);

  private:
    struct State {
        Sandbox::Group group;
        std::string admin;
        std::string description, phone, email, website, image;
        std::int32_t canInvite = 0;
        std::int32_t invitationPublicLevel = 1;
        bool deleted = false;
        bool changed = false;
    };
    // The state's record of a group, and the group of a record.
    platform::Value recordOf(const State& s) const;
    // Under mutex_; false when the state could not write it (the change is then undone).
    bool keep(const State& s) const;
    State* find(std::int32_t groupID);
    const State* find(std::int32_t groupID) const;

    mutable std::mutex mutex_;
    std::vector<State> groups_;
    std::int32_t nextGroupID_ = 601;
    SandboxState* state_ = nullptr;
    std::string serverBase_;
};

}  // namespace testing
