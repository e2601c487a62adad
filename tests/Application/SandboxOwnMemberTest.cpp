// In the sandbox each member acts only as himself. A request of the application server or the
// group service whose envelope carries a client id is taken only when that id is a session the
// named member's sign-in was given; a change to a group is taken only from such a session, and
// only from a member the group's pages let make it; a password is changed only from his session
// with his own old password; a letter he deletes leaves his own list only; the
// portal's voice files are written only by the member who made them; and photos and voice files
// are named by random ids, so that none can be reached by counting. What is refused is answered
// as the service answers a request it does not take, and changes nothing: not the groups, not
// the cards, not the files, not the state file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "SandboxRequests.h"
#include "SessionKeys.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLRequest.h"
#include "platform/security/Digest.h"
#include "testing/HttpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxState.h"

namespace sandbox_own_member_test {

namespace fs = std::filesystem;
using platform::Value;
using sandbox_requests::Answer;
using sandbox_requests::send;

Value json(const Answer& answer) { return Value::fromJSON(answer.body).value_or(Value()); }

Value envelope(const Value& common, const Value& special) {
    return Value::dictionary({{"common", common}, {"special", special}});
}

// A form of named parts, the one named `file` sent as a file.
std::string multipart(const std::vector<std::pair<std::string, std::string>>& parts,
                      const std::string& file) {
    std::string body;
    for (const auto& [name, value] : parts) {
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"";
        if (name == file) body += "; filename=\"a.bin\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + value + "\r\n";
    }
    return body + "--b0undary--\r\n";
}

class SandboxOwnMemberTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
    }
    void TearDown() override {
        sandbox.reset();
        AppTest::TearDown();
    }

    // A sandbox keeping its state in the test's folder (started again on it).
    void start() {
        sandbox.reset();
        sandbox = std::make_unique<testing::Sandbox>(
            testing::Sandbox::Options{fs::path(folder.path()) / "state", false, 0});
        ASSERT_TRUE(sandbox->isRunning());
        ASSERT_FALSE(sandbox->stateFile().empty());
    }

    // The state file and its log, as they are on disk now.
    std::string stateBytes() const {
        std::string bytes;
        for (const char* side : {"", "-wal"}) {
            const fs::path path = sandbox->stateFile().string() + side;
            if (fs::exists(path)) bytes += testing_support::TemporaryFolder::readFile(path.string());
            bytes += '|';
        }
        return bytes;
    }

    // A sign-in of the sample member with that login name, as the app signs in: the client id
    // of his new session.
    std::string signIn(const std::string& loginName) {
        for (const testing::Sandbox::Member& m : testing::Sandbox::sampleMembers()) {
            if (m.loginName != loginName) continue;
            const Value answer = json(post(
                sandbox->appServer().url("/UserService/signIn"),
                envelope(Value::dictionary(),
                         Value::dictionary({{"loginName", m.loginName},
                                            {"password", platform::Digest::md5Hex(m.password)}}))
                    .toJSON()));
            return answer["content"]["clientID"].stringValue();
        }
        return {};
    }

    static Answer post(const std::string& url, const std::string& body,
                       const std::string& contentType = "application/json",
                       const std::string& uid = {}, const std::string& key = {}) {
        platform::URLRequest request(url, 10);
        request.setHTTPMethod("POST");
        request.setValue(contentType, "Content-Type");
        if (!uid.empty()) request.setValue(uid, "UID");
        if (!key.empty()) request.setValue(key, "UKEY");
        request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
        return send(request);
    }
    static Answer get(const std::string& url, const Value& content) {
        return send(platform::URLRequest(
            url + "?ReqContent=" + platform::strings::percentEscapeComponent(content.toJSON()),
            10));
    }

    // The member's groups as the group service lists them to him (asked without a credential,
    // as a member list may be).
    std::vector<std::string> groupsOf(const std::string& user) {
        const Value list =
            json(get(sandbox->chatGroupServer().url("/chatgroupService/GetChatGroup"),
                     envelope(Value::dictionary({{"userId", user}}),
                              Value::dictionary({{"groupType", 2}, {"startTime", ""}}))))
                ["content"]["groupList"];
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(std::to_string(list[i]["groupId"].intValue()) + " " +
                          list[i]["groupName"].stringValue());
        return out;
    }

    // Everything a refused request could have changed: the groups (their names and members),
    // the first member's portrait and the private-letter list.
    std::string everything() {
        std::string text;
        for (const std::string& g : groupsOf("10001")) text += g + "; ";
        for (std::int32_t id : {501, 502, 503, 504, 601}) {
            text += std::to_string(id) + ":";
            for (const std::string& m : sandbox->groupMembers(id)) text += " " + m;
            text += "; ";
        }
        const Value profile =
            json(get(sandbox->appServer().url("/UserService/UserProfile"),
                     envelope(Value::dictionary(),
                              Value::dictionary({{"invokeType", 1}, {"specifiedUserID", 10001}}))));
        text += "portrait " +
                profile["content"]["userList"][0]["propertyGroup"][0]["propertyList"][0]
                       ["propertyValue"]
                           .stringValue() +
                "; letters";
        for (const std::int64_t id : lettersOf("10001")) text += " " + std::to_string(id);
        return text;
    }

    // The member's private-letter list as the group service gives it to him.
    std::vector<std::int64_t> lettersOf(const std::string& user) {
        const Value list =
            json(get(sandbox->chatGroupServer().url("/chatgroupService/GetPrivateLetterUserList"),
                     envelope(Value::dictionary({{"userId", user}}),
                              Value::dictionary({{"pageNo", 1}, {"type", 0}}))))
                ["content"]["userList"];
        std::vector<std::int64_t> out;
        for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]["userId"].intValue());
        return out;
    }

    // The group's entry in the group list of a member who is in it: its name, properties and
    // member count as the group service keeps them.
    Value groupEntry(std::int32_t groupID, const std::string& asSeenBy = "10001") {
        const Value list =
            json(get(sandbox->chatGroupServer().url("/chatgroupService/GetChatGroup"),
                     envelope(Value::dictionary({{"userId", asSeenBy}}),
                              Value::dictionary({{"groupType", 2}, {"startTime", ""}}))))
                ["content"]["groupList"];
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]["groupId"].intValue() == groupID) return list[i];
        return Value();
    }

    // The special part of an UpdateChatGroup as the group's editors send it: every property
    // as the group list gave it, but for those changed.
    Value groupUpdate(std::int32_t groupID, const std::vector<std::pair<std::string, Value>>& changed) {
        const Value entry = groupEntry(groupID);
        Value special = Value::dictionary({{"groupId", groupID}});
        for (const char* key : {"groupName", "groupImage", "groupDescription", "groupPhone",
                                "groupEmail", "groupWebsite", "invitationPublicLevel"})
            special.set(key, entry[key]);
        for (const auto& [key, value] : changed) special.set(key, value);
        return special;
    }

    // A request of the member (by login name) from his own session (`sessions`: each login's
    // "common") to the group service.
    Answer asMember(const std::string& login, const char* path, const Value& special,
                    const std::map<std::string, Value>& sessions) {
        return post(sandbox->chatGroupServer().url(path),
                    envelope(sessions.at(login), special).toJSON());
    }

    // A portal key of the member (as his messaging login gives him one).
    std::string portalKey(const std::string& member) {
        const std::string key = standin::StandInLoginServer::freshUserKey();
        sandbox->userServer().acceptUserKey(key, member);
        return key;
    }
    Answer portal(const std::string& method, const std::string& body, const std::string& type,
                  const std::string& uid, const std::string& key) {
        return post(sandbox->portal().baseURL() + method, body, type, uid, key);
    }
    Answer uploadChunk(const std::string& uid, const std::string& key, const std::string& fileID,
                       std::size_t pos, const std::string& data) {
        return portal("UploadFile",
                      multipart({{"Ext", "amr"},
                                 {"Pos", std::to_string(pos)},
                                 {"FileID", fileID},
                                 {"read_data", data}},
                                "read_data"),
                      "multipart/form-data; boundary=b0undary", uid, key);
    }
    std::string fileAt(const std::string& fileID, const std::string& uid,
                       const std::string& key) {
        return portal("GetFile", "FileID=" + platform::strings::percentEscapeComponent(fileID),
                      "application/x-www-form-urlencoded", uid, key)
            .body;
    }

    testing_support::TemporaryFolder folder;
    std::unique_ptr<testing::Sandbox> sandbox;
};

// One request of the app to a service that acts for the member its envelope names.
struct Service {
    const char* what;
    // Taken only from the member's session: a group change, the card's save and a letter's
    // deletion. Anything else is taken without a credential, at the envelope's word.
    bool needsSession;
    bool groupServer;
    const char* method;
    const char* path;
    Value special;
    std::string member = "10001";  // whom the envelope names
};

// `portrait`: the address of a picture uploaded to the sandbox, for the card.
std::vector<Service> services(const std::string& portrait) {
    auto card = Value::dictionary(
        {{"invokeType", 4},
         {"specifieduserID", 10001},
         {"propertyValueList",
          Value::array({Value::dictionary({{"propertyName", "portraitName"},
                                           {"propertyValue", portrait}})})}});
    return {
        {"the group list", false, true, "GET", "/chatgroupService/GetChatGroup",
         Value::dictionary({{"groupType", 2}, {"startTime", ""}})},
        {"a member's profile", false, false, "GET", "/UserService/UserProfile",
         Value::dictionary({{"invokeType", 1}, {"specifiedUserID", 10002}})},
        {"joining group 504", true, true, "POST", "/chatgroupService/JoinChatGroup",
         Value::dictionary({{"groupId", 504}, {"userIDList", "10003"}}), "10003"},
        {"renaming group 501", true, true, "POST", "/chatgroupService/UpdateChatGroup",
         Value::dictionary({{"groupId", 501}, {"groupName", "改了名"}})},
        {"removing lina from 501", true, true, "POST", "/chatgroupService/QuitChatGroup",
         Value::dictionary({{"groupId", 501}, {"userIDList", "10002"}})},
        {"deleting group 501", true, true, "POST", "/chatgroupService/DeleteChatGroup",
         Value::dictionary({{"groupId", 501}})},
        {"making a group", true, true, "POST", "/chatgroupService/CreateChatGroup",
         Value::dictionary({{"groupName", "新群"}, {"userIDList", "10001,10004"}})},
        {"saving the card", true, false, "GET", "/UserService/UserProfile", card},
        {"deleting a letter", true, true, "POST", "/chatgroupService/SubmitPrivateLetter",
         Value::dictionary({{"userId", 10002}, {"type", 3}})},
    };
}

// A request with a client id that is not a session of the member it names (another member's,
// one from another sandbox, a guessed one), or a change without any: "403", and nothing read
// or changed, the state file untouched. The same requests from the member's own session are
// taken.
TEST_F(SandboxOwnMemberTest, ARequestThatIsNotFromTheNamedMembersSessionChangesNothing) {
    const std::string demo = signIn("demo");
    const std::string lina = signIn("lina");
    const std::string zhang = signIn("zhangwei");
    ASSERT_FALSE(demo.empty());
    ASSERT_FALSE(lina.empty());
    ASSERT_FALSE(zhang.empty());
    std::string elsewhere;
    {
        testing::Sandbox beside;
        ASSERT_TRUE(beside.isRunning());
        elsewhere = json(post(beside.appServer().url("/UserService/signIn"),
                              envelope(Value::dictionary(),
                                       Value::dictionary({{"loginName", "demo"},
                                                          {"password", platform::Digest::md5Hex(
                                                                           "demo123")}}))
                                  .toJSON()))["content"]["clientID"]
                        .stringValue();
        ASSERT_FALSE(elsewhere.empty());
    }
    const std::map<std::string, std::string> own = {{"10001", demo}, {"10003", zhang}};
    const std::string portrait =
        json(sandbox_requests::uploadPicture(sandbox->appServer().baseURL(), "a portrait"))
            ["middleImage"]["imageUrl"]
                .stringValue();
    ASSERT_FALSE(portrait.empty());
    auto send = [&](const Service& s, const Value& common) {
        const Value content = envelope(common, s.special);
        testing::HttpStandInServer& server =
            s.groupServer ? sandbox->chatGroupServer() : sandbox->appServer();
        return std::string(s.method) == "GET" ? get(server.url(s.path), content)
                                              : post(server.url(s.path), content.toJSON());
    };

    const std::string before = everything();
    const std::string fileBefore = stateBytes();
    for (const Service& s : services(portrait)) {
        SCOPED_TRACE(s.what);
        struct Common {
            const char* what;
            Value common;
        };
        std::vector<Common> commons = {
            {"another member's session",
             Value::dictionary({{"userId", s.member}, {"clientId", lina}})},
            {"a session of another sandbox",
             Value::dictionary({{"userId", s.member}, {"clientId", elsewhere}})},
            {"a guessed client id",
             Value::dictionary({{"userId", s.member}, {"clientId", "1"}})},
            {"an empty client id", Value::dictionary({{"userId", s.member}, {"clientId", ""}})},
            {"the member's own session under another member's id",
             Value::dictionary({{"userId", "10002"}, {"clientId", own.at(s.member)}})},
        };
        if (s.needsSession) {
            commons.push_back({"no credential", Value::dictionary({{"userId", s.member}})});
            commons.push_back({"nobody named", Value::dictionary({{"clientId", own.at(s.member)}})});
        }
        for (const Common& c : commons) {
            SCOPED_TRACE(c.what);
            const Answer answer = send(s, c.common);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(json(answer)["code"], Value("403")) << answer.body;
            EXPECT_TRUE(json(answer)["content"].isNil()) << "nothing read for him: " << answer.body;
        }
    }
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(stateBytes() == fileBefore) << "the state file was written";

    // From the member's own session every one of them is taken, and the changes are made.
    for (const Service& s : services(portrait)) {
        SCOPED_TRACE(s.what);
        const Answer answer =
            send(s, Value::dictionary({{"userId", s.member}, {"clientId", own.at(s.member)}}));
        EXPECT_EQ(json(answer)["code"], Value("200")) << answer.body;
    }
    EXPECT_EQ(sandbox->groupMembers(504), (std::vector<std::string>{"10001", "10004", "10003"}));
    EXPECT_EQ(sandbox->groupMembers(501), (std::vector<std::string>{}));
    EXPECT_EQ(sandbox->groupMembers(601), (std::vector<std::string>{"10001", "10004"}));
    EXPECT_NE(everything(), before);
    EXPECT_FALSE(stateBytes() == fileBefore);
}

// A group is changed only by those its pages let change it: another member is brought in only
// by a member of the group whom it lets invite, its properties are edited only by its members,
// its icon and invitation level and its deletion only by its administrator. Each member asks
// from his own session; what is refused is answered "403" and changes nothing, on disk neither.
// What its members may do is still taken.
TEST_F(SandboxOwnMemberTest, AGroupIsChangedOnlyByThoseItsPagesLetChangeIt) {
    std::map<std::string, Value> own;
    for (const char* login : {"demo", "lina", "zhangwei", "chenjing"}) {
        own[login] = sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), login);
        ASSERT_TRUE(own[login].isDictionary()) << login;
    }
    const std::string icon =
        json(sandbox_requests::uploadPicture(sandbox->appServer().baseURL(), "an icon"))
            ["middleImage"]["imageUrl"]
                .stringValue();
    ASSERT_FALSE(icon.empty());
    auto groups = [&] {
        std::string text;
        for (std::int32_t id : {501, 502, 503, 504}) {
            text += groupEntry(id).toJSON() + "\n";
            for (const std::string& m : sandbox->groupMembers(id)) text += m + " ";
            text += "\n";
        }
        return text;
    };
    ASSERT_FALSE(groupEntry(501).isNil());
    ASSERT_EQ(groupEntry(501)["canInvite"].intValue(), 1) << "lina may invite into 501";
    ASSERT_EQ(groupEntry(502)["canInvite"].intValue(), 0) << "502 lets nobody invite";

    struct Change {
        const char* what;
        const char* member;  // who asks, from his own session
        const char* path;
        Value special;
    };
    const char* join = "/chatgroupService/JoinChatGroup";
    const char* update = "/chatgroupService/UpdateChatGroup";
    const std::vector<Change> refused = {
        {"chenjing, not in 501, brings liuyang in", "chenjing", join,
         Value::dictionary({{"groupId", 501}, {"userIDList", "10005"}})},
        {"chenjing, not in 501, brings herself and liuyang in", "chenjing", join,
         Value::dictionary({{"groupId", 501}, {"userIDList", "10004,10005"}})},
        {"zhangwei brings chenjing into 502, which lets nobody invite", "zhangwei", join,
         Value::dictionary({{"groupId", 502}, {"userIDList", "10001,10003,10005,10004"}})},
        {"chenjing, not in 501, renames it", "chenjing", update,
         groupUpdate(501, {{"groupName", Value("陈静的群")}})},
        {"lina, not in 502, edits its description", "lina", update,
         groupUpdate(502, {{"groupDescription", Value("李娜改的")}})},
        {"lina, a member of 501 but not its administrator, sets its icon", "lina", update,
         groupUpdate(501, {{"groupImage", Value(icon)}})},
        {"lina sets who may invite into 501", "lina", update,
         groupUpdate(501, {{"invitationPublicLevel", Value(1)}})},
        {"lina, not its administrator, deletes 501", "lina", "/chatgroupService/DeleteChatGroup",
         Value::dictionary({{"groupId", 501}})},
        {"zhangwei deletes 502, which nobody administers", "zhangwei",
         "/chatgroupService/DeleteChatGroup", Value::dictionary({{"groupId", 502}})},
        {"chenjing, not in 501, removes lina", "chenjing", "/chatgroupService/QuitChatGroup",
         Value::dictionary({{"groupId", 501}, {"userIDList", "10002"}})},
    };
    const std::string before = groups();
    const std::string fileBefore = stateBytes();
    for (const Change& c : refused) {
        SCOPED_TRACE(c.what);
        const Answer answer = asMember(c.member, c.path, c.special, own);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(json(answer)["code"].stringValue(), "403") << answer.body;
    }
    EXPECT_EQ(groups(), before);
    EXPECT_TRUE(stateBytes() == fileBefore) << "the state file was written";

    // What the pages let them do is taken (each edit sent with the properties as they are
    // then, as an editor opened then sends them).
    struct Permitted {
        const char* what;
        const char* member;
        const char* path;
        std::function<Value()> special;
    };
    const std::vector<Permitted> taken = {
        {"lina, who may invite into 501, brings chenjing in", "lina", join,
         [] { return Value::dictionary({{"groupId", 501}, {"userIDList", "10001,10002,10003,10004"}}); }},
        {"lina, a member, renames 501", "lina", update,
         [&] { return groupUpdate(501, {{"groupName", Value("李娜改的名")}}); }},
        {"demo, its administrator, sets 501's icon", "demo", update,
         [&] { return groupUpdate(501, {{"groupImage", Value(icon)}}); }},
        {"zhangwei, a member, edits 502's description", "zhangwei", update,
         [&] { return groupUpdate(502, {{"groupDescription", Value("张伟改的")}}); }},
        {"lina joins 504 herself", "lina", join,
         [] { return Value::dictionary({{"groupId", 504}, {"userIDList", "10002"}}); }},
    };
    for (const Permitted& c : taken) {
        SCOPED_TRACE(c.what);
        const Answer answer = asMember(c.member, c.path, c.special(), own);
        EXPECT_EQ(json(answer)["code"].stringValue(), "200") << answer.body;
    }
    EXPECT_EQ(sandbox->groupMembers(501),
              (std::vector<std::string>{"10001", "10002", "10003", "10004"}));
    EXPECT_EQ(sandbox->groupMembers(504), (std::vector<std::string>{"10001", "10004", "10002"}));
    EXPECT_EQ(groupEntry(501)["groupName"].stringValue(), "李娜改的名");
    EXPECT_EQ(groupEntry(501)["groupImage"].stringValue(), icon);
    EXPECT_EQ(groupEntry(502)["groupDescription"].stringValue(), "张伟改的");
    EXPECT_FALSE(stateBytes() == fileBefore);
    // The administrator's own change of who may invite is taken too.
    EXPECT_EQ(json(asMember("demo", update, groupUpdate(501, {{"invitationPublicLevel", Value(1)}}),
                            own))["code"]
                  .stringValue(),
              "200");
    EXPECT_EQ(groupEntry(501)["invitationPublicLevel"].intValue(), 1);
}

// A password is changed only by its member, from his own session and with his own old
// password: another member's old password is answered as a wrong one ("425"), a request without
// his session is refused ("403"). The sample password stays the same either way.
TEST_F(SandboxOwnMemberTest, APasswordIsChangedOnlyWithTheNamedMembersOwnOldPassword) {
    const Value demo = sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), "demo");
    const Value lina = sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), "lina");
    ASSERT_TRUE(demo.isDictionary());
    ASSERT_TRUE(lina.isDictionary());
    auto change = [&](const Value& common, const std::string& oldPassword) {
        return json(post(sandbox->appServer().url("/UserService/password"),
                         envelope(common, Value::dictionary(
                                              {{"newPassword", platform::Digest::md5Hex("x1")},
                                               {"oldPassword",
                                                platform::Digest::md5Hex(oldPassword)}}))
                             .toJSON()))["code"]
            .stringValue();
    };
    struct Case {
        const char* what;
        Value common;
        const char* oldPassword;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"lina's session with demo's password", lina, "demo123", "425"},
        {"lina's session with a made-up password", lina, "guess", "425"},
        {"lina named without a credential, with her password", Value::dictionary({{"userId", "10002"}}),
         "lina123", "403"},
        {"demo's session naming lina, with her password",
         Value::dictionary({{"userId", "10002"}, {"clientId", demo["clientId"]}}), "lina123", "403"},
        {"nobody named, demo's session", Value::dictionary({{"clientId", demo["clientId"]}}),
         "demo123", "403"},
        {"a member the sandbox does not have",
         Value::dictionary({{"userId", "10099"}, {"clientId", demo["clientId"]}}), "demo123",
         "403"},
        {"lina's session with her own password", lina, "lina123", "200"},
        {"demo's session with his own password", demo, "demo123", "200"},
    };
    const std::string fileBefore = stateBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(change(c.common, c.oldPassword), c.code);
    }
    EXPECT_TRUE(stateBytes() == fileBefore) << "the state file was written";
    EXPECT_FALSE(signIn("lina").empty()) << "her sample password still signs her in";
}

// Deleting a private letter takes it off the deleting member's own list: another member's list
// keeps it. Only the member's own session deletes from his list.
TEST_F(SandboxOwnMemberTest, ADeletedLetterLeavesOnlyTheDeletingMembersList) {
    const Value demo = sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), "demo");
    const Value zhang =
        sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), "zhangwei");
    ASSERT_TRUE(demo.isDictionary());
    ASSERT_TRUE(zhang.isDictionary());
    const std::vector<std::int64_t> sample = {10002, 10003};
    for (const char* user : {"10001", "10002", "10003"}) ASSERT_EQ(lettersOf(user), sample) << user;
    auto remove = [&](const Value& common, std::int64_t letter) {
        return json(post(sandbox->chatGroupServer().url("/chatgroupService/SubmitPrivateLetter"),
                         envelope(common, Value::dictionary({{"userId", letter}, {"type", 3}}))
                             .toJSON()))["code"]
            .stringValue();
    };

    const std::string fileBefore = stateBytes();
    EXPECT_EQ(remove(Value::dictionary({{"userId", "10001"}}), 10003), "403")
        << "without his session";
    EXPECT_EQ(remove(Value::dictionary({{"userId", "10001"}, {"clientId", zhang["clientId"]}}),
                     10003),
              "403")
        << "from another member's session";
    EXPECT_EQ(lettersOf("10001"), sample);
    EXPECT_TRUE(stateBytes() == fileBefore) << "the state file was written";

    EXPECT_EQ(remove(demo, 10002), "200");
    EXPECT_EQ(lettersOf("10001"), (std::vector<std::int64_t>{10003}));
    for (const char* user : {"10002", "10003"})
        EXPECT_EQ(lettersOf(user), sample) << user << " keeps the letter";
    EXPECT_EQ(remove(zhang, 10003), "200");
    EXPECT_EQ(lettersOf("10003"), (std::vector<std::int64_t>{10002}));
    EXPECT_EQ(lettersOf("10001"), (std::vector<std::int64_t>{10003}));
    EXPECT_EQ(lettersOf("10002"), sample);
}

// A voice file on the portal is written by the member who made it alone: another member's
// chunk, whether it would replace the file or add to it, is answered as for a file the portal
// does not know, and the file stays as it was, on disk too; after a restart it is still his
// alone. Photos and voice files are named by random ids: counting reaches none.
TEST_F(SandboxOwnMemberTest, AnotherMembersFilesCannotBeWrittenOrReachedByCounting) {
    std::string zhangKey = portalKey("10003");
    std::string demoKey = portalKey("10001");
    const Answer first = uploadChunk("10003", zhangKey, "", 0, "#!AMR\nzhang");
    ASSERT_EQ(first.status, 200);
    const std::string voice = json(first)["FileID"].stringValue();
    ASSERT_EQ(voice.rfind("voice-", 0), 0u) << voice;
    EXPECT_TRUE(session_keys::isHexKey(voice.substr(6))) << voice;
    ASSERT_EQ(fileAt(voice, "10001", demoKey), "#!AMR\nzhang") << "anyone may fetch it";

    struct Write {
        const char* what;
        std::string uid, key, fileID;
        std::size_t pos;
        int status;
    };
    auto refusals = [&] {
        return std::vector<Write>{
            {"demo overwrites it", "10001", demoKey, voice, 0, 400},
            {"demo adds to it", "10001", demoKey, voice, 11, 400},
            {"demo writes the sample voice", "10001", demoKey, "sandbox-voice-1", 0, 400},
            {"demo names himself zhang", "10003", demoKey, voice, 11, 403},
        };
    };
    const std::string fileBefore = stateBytes();
    for (const Write& w : refusals()) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(uploadChunk(w.uid, w.key, w.fileID, w.pos, "demo's bytes").status, w.status);
    }
    EXPECT_EQ(fileAt(voice, "10003", zhangKey), "#!AMR\nzhang");
    EXPECT_TRUE(stateBytes() == fileBefore) << "the state file was written";
    // Zhang goes on with his own file.
    ASSERT_EQ(uploadChunk("10003", zhangKey, voice, 11, "-more").status, 200);
    EXPECT_EQ(fileAt(voice, "10003", zhangKey), "#!AMR\nzhang-more");

    // Photos: each under an id of its own, none like another; counting finds nothing.
    std::vector<session_keys::Issued> ids;
    std::vector<std::string> addresses;
    for (int i = 0; i < 3; ++i) {
        const Answer photo =
            portal("UploadPhoto", multipart({{"photo", "photo " + std::to_string(i)}}, "photo"),
                   "multipart/form-data; boundary=b0undary", "10003", zhangKey);
        ASSERT_EQ(photo.status, 200);
        const std::string url = json(photo)["URL"].stringValue();
        ASSERT_EQ(url.rfind("GetPhoto?id=", 0), 0u) << url;
        ids.push_back({url.substr(12), "10003", "photo " + std::to_string(i)});
        addresses.push_back(url);
    }
    session_keys::expectNoTwoAlike(ids);
    auto photoAt = [&](const std::string& url) {
        return portal(url, "", "application/x-www-form-urlencoded", "10001", demoKey);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(photoAt(addresses[i]).body, "photo " + std::to_string(i));
    std::vector<std::string> guesses = {"GetPhoto?id=0", "GetPhoto?id=", "GetPhoto"};
    for (int n = 1; n <= 20; ++n) guesses.push_back("GetPhoto?id=" + std::to_string(n));
    // The real ids with one digit changed.
    for (const std::string& url : addresses)
        guesses.push_back(url.substr(0, url.size() - 1) + (url.back() == '0' ? "1" : "0"));
    for (const std::string& guess : guesses) EXPECT_EQ(photoAt(guess).status, 404) << guess;

    // Started again on its state: the file and photos are there, the file still zhang's alone.
    start();
    zhangKey = portalKey("10003");
    demoKey = portalKey("10001");
    EXPECT_EQ(fileAt(voice, "10001", demoKey), "#!AMR\nzhang-more");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(photoAt(addresses[i]).body, "photo " + std::to_string(i));
    for (const Write& w : refusals()) {
        SCOPED_TRACE(std::string("after the restart: ") + w.what);
        EXPECT_EQ(uploadChunk(w.uid, w.key, w.fileID, w.pos, "demo's bytes").status, w.status);
    }
    EXPECT_EQ(fileAt(voice, "10003", zhangKey), "#!AMR\nzhang-more");
    EXPECT_EQ(uploadChunk("10003", zhangKey, voice, 16, "!").status, 200);
    EXPECT_EQ(fileAt(voice, "10003", zhangKey), "#!AMR\nzhang-more!");
}

}  // namespace sandbox_own_member_test
