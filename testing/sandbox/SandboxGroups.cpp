/*
 * Answers the chat group requests of the sandbox from a list of groups held in memory. A change
 * first has its session checked, then its group looked up and the asker's rights tested under one
 * mutex. It is then applied and handed to the sandbox state, and it is rolled back if that state
 * cannot keep it. Groups kept by an earlier run come back through restore(), which replaces the
 * samples of the same id. Deleted groups stay in the list as marked entries, so that their
 * deletion can be kept as well.
 */
#include "testing/sandbox/SandboxGroups.h"

#include <algorithm>

#include "testing/HttpStandInServer.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/SandboxPortraits.h"
#include "testing/sandbox/SandboxState.h"

using platform::Value;

namespace testing {

namespace {

// The service's database error: a change it could not keep (SandboxState.h) is undone.
constexpr const char* kNotKept = "103";
// A change the service does not take from whoever asks for it.
constexpr const char* kRefused = "403";

// The outcome travels as a code in the body. A null content is left out of the reply altogether,
// so a bare code such as "403" has no "content" key.
Value envelopeOf(const std::string& code, Value content = Value()) {
    Value reply =
        Value::dictionary({{"code", code}, {"description", ""}, {"timestamp", "1767225600000"}});
    if (!content.isNull()) reply.set("content", std::move(content));
    return reply;
}

HttpStandInServer::Reply json(const Value& reply) {
    return HttpStandInServer::Reply::json(reply.toJSON());
}

// "common" tells who is asking (its "userId" is read below) and "special" carries the arguments of
// the call.
struct Request {
    Value common;
    Value special;
};

// Whether the request comes from a session of the member it names: only such a one changes a
// group.
bool fromMember(const Request& request, const SandboxPortraits& sessions) {
    return sessions.standingOf(request.common) == SandboxPortraits::Standing::Signed;
}

// A GET carries its JSON in the "ReqContent" query value, other methods in the body. Text that is
// no JSON dictionary gives an empty Request instead of an error, so the handlers need no parse
// check of their own.
Request parse(const HttpStandInServer::Request& request) {
    std::string text = request.body;
    if (request.method == "GET") text = request.queryValue("ReqContent").value_or("");
    std::optional<Value> parsed = Value::fromJSON(text);
    if (!parsed || !parsed->isDictionary()) return {};
    return {(*parsed)["common"], (*parsed)["special"]};
}

// Ids and levels may arrive as text or as numbers: "31" and 31 both give 31. Text that doesn't
// start with a number gives 0.
std::int32_t numberIn(const Value& v) {
    if (v.isString()) return static_cast<std::int32_t>(std::atoi(v.stringValue().c_str()));
    return static_cast<std::int32_t>(v.intValue());
}

// Splits a comma-separated list. The comma added at the end flushes the last id, and empty entries
// are skipped: "10001, 10003,," gives 10001 and 10003. Repeated ids are kept, so callers must cope
// with them.
std::vector<std::string> idsIn(const Value& list) {
    std::vector<std::string> ids;
    std::string text = list.stringValue(), id;
    for (char c : text + ",") {
        if (c == ',') {
            if (!id.empty()) ids.push_back(id);
            id.clear();
        } else if (c != ' ') {
            id += c;
        }
    }
    return ids;
}

}  // namespace

// Takes the sample groups in the order given. Only the first gets an administrator and contact
// details; the others keep the defaults of State.
SandboxGroups::SandboxGroups(const std::vector<Sandbox::Group>& groups) {
    for (const Sandbox::Group& g : groups) {
        State s;
        s.group = g;
        groups_.push_back(std::move(s));
    }
    // The first group: the sample member administers it and its members may invite.
    if (!groups_.empty()) {
        State& first = groups_.front();
        first.admin = first.group.members.empty() ? "" : first.group.members.front();
        first.canInvite = 1;
        first.invitationPublicLevel = 0;
        first.description = "佩尔玛会员的交流群，欢迎分享活动与资讯。";
        first.phone = "021-50000000";
        first.email = "club@example.com";
        first.website = "www.example.com";
    }
}

// The caller must hold mutex_ and keep holding it while using the pointer, since adding a group
// may move the entries. Deleted groups count as not found, which is how the rest of the class
// comes to ignore them.
SandboxGroups::State* SandboxGroups::find(std::int32_t id) {
    for (State& s : groups_)
        if (s.group.groupID == id && !s.deleted) return &s;
    return nullptr;
}

const SandboxGroups::State* SandboxGroups::find(std::int32_t id) const {
    for (const State& s : groups_)
        if (s.group.groupID == id && !s.deleted) return &s;
    return nullptr;
}

// An empty user asks only whether the group exists.
bool SandboxGroups::isMember(std::int32_t id, const std::string& user) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const State* s = find(id);
    if (!s) return false;
    return user.empty() ||
           std::find(s->group.members.begin(), s->group.members.end(), user) !=
               s->group.members.end();
}

std::vector<std::string> SandboxGroups::members(std::int32_t id) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const State* s = find(id);
    return s ? s->group.members : std::vector<std::string>{};
}

// Gives the new group's id, or 0 when it could not be kept. Any id already in the group passed in
// is overwritten.
std::int32_t SandboxGroups::add(Sandbox::Group group, const std::string& admin) {
    std::lock_guard<std::mutex> hold(mutex_);
    State s;
    group.groupID = nextGroupID_++;
    s.group = std::move(group);
    s.admin = admin;
    s.changed = true;
    groups_.push_back(std::move(s));
    // The record is built from the stored entry, so the entry goes in first. On failure both the
    // entry and the id are taken back, and the next group gets the same number.
    if (!keep(groups_.back())) {
        groups_.pop_back();
        --nextGroupID_;
        return 0;
    }
    return groups_.back().group.groupID;
}

std::vector<Sandbox::Group> SandboxGroups::all() const {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<Sandbox::Group> out;
    for (const State& s : groups_)
        if (!s.deleted) out.push_back(s.group);
    return out;
}

// True once a group was made or edited through this class, or was restored with that mark. Unknown
// and deleted groups give false.
bool SandboxGroups::changed(std::int32_t id) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const State* s = find(id);
    return s && s->changed;
}

// The part of a group's entry that depends on who looks at it: the administrator gets status 3 and
// may delete, any other user gets 1 and may not. Membership isn't tested here. An unknown group
// gives an empty dictionary.
Value SandboxGroups::entryFields(std::int32_t id, const std::string& user) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const State* s = find(id);
    if (!s) return Value::dictionary();
    return Value::dictionary({{"groupImage", s->image},
                              {"groupDescription", s->description},
                              {"groupPhone", s->phone},
                              {"groupEmail", s->email},
                              {"groupWebsite", s->website},
                              {"userStatus", user == s->admin ? 3 : 1},
                              {"canInvite", s->canInvite},
                              {"canQuit", 1},
                              {"canDelete", user == s->admin ? 1 : 0},
                              {"invitationPublicLevel", s->invitationPublicLevel}});
}

// The handlers keep references to this object, to users and to sessions, so all three must outlive
// the server's use of the routes.
void SandboxGroups::route(HttpStandInServer& http, standin::StandInUserServer& users,
                          const SandboxPortraits& sessions) {
    http.route("GET", "/chatgroupService/GetChatGroupUser",
               [this](const HttpStandInServer::Request& r) {
                   const std::int32_t id = numberIn(parse(r).special["groupId"]);
                   Value list = Value::array();
                   // members() takes the lock itself, so it must not be held here. A group that
                   // isn't found answers "200" with an empty list.
                   for (const std::string& m : members(id))
                       list.append(Value::dictionary({{"userID", std::atoi(m.c_str())},
                                                      {"isFriend", 0},
                                                      {"isDelete", 0},
                                                      {"isActivation", 1},
                                                      {"propertyGroup", Value::array()}}));
                   return json(envelopeOf("200", Value::dictionary({{"userList", list}})));
               });
    // Builds the handler for both joining and quitting, which share the lookup, the rollback and
    // the passing on of the new member list. The flag is captured by value because each route
    // needs its own.
    auto change = [this, &users, &sessions](bool join) {
        return [this, &users, &sessions, join](const HttpStandInServer::Request& r) {
            const Request request = parse(r);
            if (!fromMember(request, sessions)) return json(envelopeOf(kRefused));
            const std::int32_t id = numberIn(request.special["groupId"]);
            std::vector<std::string> now;
            {
                // The mutex isn't recursive: inside this block use find(), not members() or
                // isMember(), which would lock it again.
                std::lock_guard<std::mutex> hold(mutex_);
                State* s = find(id);
                // 307: no such group (any more).
                if (!s) return json(envelopeOf(join ? "307" : "404"));
                // A full copy to go back to, because list refers to the live members and the loop
                // below edits them in place.
                const State before = *s;
                auto& list = s->group.members;
                const std::vector<std::string> named = idsIn(request.special["userIDList"]);
                const std::string asking = request.common["userId"].stringValue();
                const bool isAdmin = !asking.empty() && asking == s->admin;
                // Any member may quit; only the administrator removes others ("403").
                if (!join) {
                    // With asker 10003, the list "10003" names no other and passes, while
                    // "10003,10005" does and needs the administrator.
                    const bool others =
                        std::any_of(named.begin(), named.end(),
                                    [&](const std::string& u) { return u != asking; });
                    if (others && !isAdmin) return json(envelopeOf(kRefused));
                }
                // Anyone may ask to join himself; bringing in others is for the group's own
                // members, and of them only those the group lets invite (the administrator
                // always): the page shows its add tile to no one else ("403").
                if (join) {
                    // Naming people who are already in doesn't count as bringing them. In a group
                    // of 10001 and 10003, an outsider 10005 may send "10001,10005", but
                    // "10005,10006" is refused because 10006 is new and 10005 isn't a member.
                    const bool bringsOthers = std::any_of(
                        named.begin(), named.end(), [&](const std::string& u) {
                            return u != asking &&
                                   std::find(list.begin(), list.end(), u) == list.end();
                        });
                    const bool inGroup =
                        std::find(list.begin(), list.end(), asking) != list.end();
                    if (bringsOthers && !(inGroup && (isAdmin || s->canInvite != 0)))
                        return json(envelopeOf(kRefused));
                }
                // A join names the members already in as well (the picker sends the whole
                // list): they stay; "308" when nobody new is named.
                bool added = false;
                // Each name is looked up in the list as it grows, so an id given twice is added
                // once. Quitting with an id that isn't in the group removes nothing.
                for (const std::string& user : named) {
                    const bool there = std::find(list.begin(), list.end(), user) != list.end();
                    if (join && !there) {
                        list.push_back(user);
                        added = true;
                    }
                    if (!join) list.erase(std::remove(list.begin(), list.end(), user), list.end());
                }
                // Nothing has been altered at this point, so no rollback is needed.
                if (join && !added) return json(envelopeOf("308"));
                s->changed = true;
                if (!keep(*s)) {
                    *s = before;
                    return json(envelopeOf(kNotKept));
                }
                // Copied while locked, so that the user server can be told after the mutex is
                // released.
                now = list;
            }
            // Reached only once the change has been kept, so the user server never hears of a
            // membership that was rolled back.
            users.setGroupMembers(std::to_string(id), now);
            return json(envelopeOf("200"));
        };
    };
    http.route("POST", "/chatgroupService/JoinChatGroup", change(true));
    http.route("POST", "/chatgroupService/QuitChatGroup", change(false));
    // Takes the whole set of properties at once: each field is overwritten with what the request
    // holds, so a client must send the unchanged ones too. Whether members may invite (canInvite)
    // is not altered here.
    http.route("POST", "/chatgroupService/UpdateChatGroup",
               [this, &sessions](const HttpStandInServer::Request& r) {
        const Request request = parse(r);
        if (!fromMember(request, sessions)) return json(envelopeOf(kRefused));
        const Value& special = request.special;
        std::lock_guard<std::mutex> hold(mutex_);
        State* s = find(numberIn(special["groupId"]));
        if (!s) return json(envelopeOf("404"));
        // Only the group's own members edit its properties, and only its administrator its
        // icon and who may invite (the header editor and the invitation switch are his
        // alone): anything else is refused whole ("403"), nothing of it taken.
        const std::string asking = request.common["userId"].stringValue();
        if (std::find(s->group.members.begin(), s->group.members.end(), asking) ==
            s->group.members.end())
            return json(envelopeOf(kRefused));
        // The request is compared with the stored values, so an ordinary member may send the icon
        // and level back as they are. With level 0 stored, "0" passes and "1" needs the
        // administrator.
        const bool adminOnlyChange =
            special["groupImage"].stringValue() != s->image ||
            numberIn(special["invitationPublicLevel"]) != s->invitationPublicLevel;
        if (adminOnlyChange && asking != s->admin) return json(envelopeOf(kRefused));
        // Taken after all the checks and before the first write, so that a failed keep() restores
        // the fields and the changed mark together.
        const State before = *s;
        s->changed = true;
        s->group.name = special["groupName"].stringValue();
        s->image = special["groupImage"].stringValue();
        s->description = special["groupDescription"].stringValue();
        s->phone = special["groupPhone"].stringValue();
        s->email = special["groupEmail"].stringValue();
        s->website = special["groupWebsite"].stringValue();
        s->invitationPublicLevel = numberIn(special["invitationPublicLevel"]);
        if (!keep(*s)) {
            *s = before;
            return json(envelopeOf(kNotKept));
        }
        return json(envelopeOf("200"));
    });
    http.route("POST", "/chatgroupService/DeleteChatGroup",
               [this, &sessions](const HttpStandInServer::Request& r) {
        const Request request = parse(r);
        if (!fromMember(request, sessions)) return json(envelopeOf(kRefused));
        std::lock_guard<std::mutex> hold(mutex_);
        State* s = find(numberIn(request.special["groupId"]));
        if (!s) return json(envelopeOf("404"));
        if (s->admin != request.common["userId"].stringValue()) return json(envelopeOf(kRefused));
        // The entry is marked rather than erased: its record has to be kept, or a deleted sample
        // group would come back at the next start. From here on find() no longer returns it.
        s->deleted = true;
        if (!keep(*s)) {
            s->deleted = false;
            return json(envelopeOf(kNotKept));
        }
        return json(envelopeOf("200"));
    });
}

// Turns a group into the form restore() reads. The keys of the two must stay in step, and a field
// added to State belongs in both.
Value SandboxGroups::recordOf(const State& s) const {
    Value members = Value::array();
    for (const std::string& m : s.group.members) members.append(m);
    // An icon uploaded to this sandbox is kept by its path on the server.
    std::string image = s.image;
    // The slash belongs to the test: without it, a base ending in port 80 would also match an
    // address on port 8080. For "<base>/icon.png" the record holds "/icon.png" and the flag true;
    // an icon from elsewhere is kept unaltered.
    const bool here = !serverBase_.empty() && image.rfind(serverBase_ + "/", 0) == 0;
    if (here) image.erase(0, serverBase_.size());
    return Value::dictionary({{"groupId", s.group.groupID},
                              {"groupName", s.group.name},
                              {"members", members},
                              {"groupType", s.group.groupType},
                              {"canChat", s.group.canChat},
                              {"admin", s.admin},
                              {"groupDescription", s.description},
                              {"groupPhone", s.phone},
                              {"groupEmail", s.email},
                              {"groupWebsite", s.website},
                              {"groupImage", image},
                              {"groupImageOnServer", here},
                              {"canInvite", s.canInvite},
                              {"invitationPublicLevel", s.invitationPublicLevel},
                              {"deleted", s.deleted},
                              {"changed", s.changed}});
}

// True also when no state is set, in which case changes live only in memory. It locks nothing, so
// callers hold mutex_ already.
bool SandboxGroups::keep(const State& s) const {
    return !state_ || state_->keepGroup(s.group.groupID, recordOf(s));
}

// The pointer is stored as given and used by later changes, so the state must stay valid as long
// as those can happen. Passing null turns keeping off. Groups already in the list are not written
// by this call.
void SandboxGroups::keepIn(SandboxState* state, std::string serverBase) {
    std::lock_guard<std::mutex> hold(mutex_);
    state_ = state;
    serverBase_ = std::move(serverBase);
}

// Puts kept records over the sample groups without writing them back. Pass the same serverBase as
// to keepIn(), or recordOf() won't recognise the restored icon addresses as its own.
void SandboxGroups::restore(const std::vector<Value>& records, const std::string& serverBase) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const Value& r : records) {
        const std::int32_t id = numberIn(r["groupId"]);
        // Drops records without a usable id; 0 is what add() returns for failure, so no group may
        // have it.
        if (id <= 0) continue;
        State s;
        s.group.groupID = id;
        s.group.name = r["groupName"].stringValue();
        if (const platform::Array* list = r["members"].arrayItems())
            for (const Value& m : *list) s.group.members.push_back(m.stringValue());
        s.group.groupType = numberIn(r["groupType"]);
        s.group.canChat = numberIn(r["canChat"]);
        s.admin = r["admin"].stringValue();
        s.description = r["groupDescription"].stringValue();
        s.phone = r["groupPhone"].stringValue();
        s.email = r["groupEmail"].stringValue();
        s.website = r["groupWebsite"].stringValue();
        s.image = r["groupImage"].stringValue();
        // The path is joined to the present base, so an icon stays reachable when the server's
        // address differs from that of the run that kept it.
        if (r["groupImageOnServer"].boolValue()) s.image = serverBase + s.image;
        s.canInvite = numberIn(r["canInvite"]);
        s.invitationPublicLevel = numberIn(r["invitationPublicLevel"]);
        s.deleted = r["deleted"].boolValue();
        s.changed = r["changed"].boolValue();
        // A sample group as it was changed, or a group made then.
        bool replaced = false;
        // A match is replaced as a whole, including its members and its deleted mark, so a sample
        // group deleted earlier stays hidden.
        for (State& each : groups_) {
            if (each.group.groupID != id) continue;
            each = s;
            replaced = true;
        }
        if (!replaced) groups_.push_back(std::move(s));
        // Keeps new ids clear of restored ones, deleted groups included: after a record with id
        // 907 the next group gets at least 908.
        if (id >= nextGroupID_) nextGroupID_ = id + 1;
    }
}

}  // namespace testing
