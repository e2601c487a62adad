// The sandbox keeps what it was given across a restart, in a SQLite file of its own: messages
// (with the pictures and voices they carry), the groups made and changed with their icons, and
// the members' portraits are there when a sandbox is started again on the same folder. A state
// that is damaged or of another layout is set aside with a notice and the sandbox starts fresh;
// the fresh switch starts from the samples alone; the folder and file are the user's alone, and
// what is kept stays within the services' bounds.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "SandboxRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLRequest.h"
#include "platform/security/Base64.h"
#include "platform/security/Digest.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "Vocen/VocenConfig.h"
#include "testing/Hex.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/LoopbackTcpServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxState.h"

namespace sandbox_state_test {

namespace fs = std::filesystem;
using platform::Value;

using sandbox_requests::Answer;
using sandbox_requests::send;

Answer get(const std::string& url) { return send(platform::URLRequest(url, 10)); }

Answer post(const std::string& url, const std::string& body, const std::string& contentType,
            const std::string& uid = {}, const std::string& key = {}) {
    platform::URLRequest request(url, 10);
    request.setHTTPMethod("POST");
    request.setValue(contentType, "Content-Type");
    if (!uid.empty()) request.setValue(uid, "UID");
    if (!key.empty()) request.setValue(key, "UKEY");
    request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
    return send(request);
}

// A form of named parts; a part named in `files` is sent as a file.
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
constexpr const char* kMultipart = "multipart/form-data; boundary=b0undary";

Value envelope(const Value& common, const Value& special) {
    return Value::dictionary({{"common", common}, {"special", special}});
}

std::string withReqContent(const std::string& url, const Value& content) {
    return url + "?ReqContent=" + platform::strings::percentEscapeComponent(content.toJSON());
}

Value json(const Answer& answer) { return Value::fromJSON(answer.body).value_or(Value()); }

std::string fileBytes(const fs::path& path) {
    return testing_support::TemporaryFolder::readFile(path.string());
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A member of the messaging service, signed in with a key of his own.
std::string keyOf(testing::Sandbox& sandbox, const std::string& member) {
    std::string key = "sandbox-state-test-key-" + member;
    key.resize(32, '-');
    sandbox.userServer().acceptUserKey(key, member);
    return key;
}

// The messaging settings the sandbox speaks with.
vocen::VocenConfig messagingConfig() {
    vocen::VocenConfig config;
    config.appKey = platform::Settings::instance().string("messagingAppKey");
    config.cipherConstant =
        testing::fromHex(platform::Settings::instance().string("kitSessionKeyConstantHex"));
    return config;
}

struct Peer {
    Peer(testing::Sandbox& sandbox, const std::string& member) : client(messagingConfig()) {
        key = keyOf(sandbox, member);
        id = member;
        loggedIn = client.logIn(sandbox.userServer().port(), key);
    }
    // The result the server answered a send with (0: accepted), the messages delivered to this
    // member on the way kept in `delivered`; -1 when no answer came.
    int answer(std::uint16_t command) {
        while (auto packet = client.readPacket(10)) {
            if (packet->command == command)
                return packet->body.empty() ? -1 : packet->body.back();
            if (packet->command == standin::command::kShortMessageNotify ||
                packet->command == standin::command::kGroupMessageNotify)
                ++delivered;
        }
        return -1;
    }
    standin::StandInPeerClient client;
    std::string id, key;
    bool loggedIn = false;
    int delivered = 0;
};

// A port held by the test: a listener on 127.0.0.1 at that port while it lives.
struct HeldPort {
    explicit HeldPort(std::uint16_t wanted) {
        fd = testing::listenOnLoopback(wanted, port, true);
    }
    ~HeldPort() {
        if (fd >= 0) ::close(fd);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int fd = -1;
    std::uint16_t port = 0;
};

class SandboxStateTest : public AppTest {
  protected:
    void TearDown() override {
        sandbox.reset();
        AppTest::TearDown();
    }

    // The ports the running sandbox's servers listen on: app, groups, user, portal, login, FTP.
    std::vector<std::uint16_t> ports() const {
        const std::string ftp = sandbox->ftpURL();
        return std::vector<std::uint16_t>{
            sandbox->appServer().port(),       sandbox->chatGroupServer().port(),
            sandbox->userServer().port(),      sandbox->portal().http().port(),
            sandbox->messagingLoginPort(),
            static_cast<std::uint16_t>(std::stoi(ftp.substr(ftp.rfind(':') + 1)))};
    }

    // A sandbox on the test's state folder (the one before it stopped first); with a size
    // limit, on a disk that holds no more than that (1: no more than the file holds now).
    void start(bool fresh = false, std::uint64_t sizeLimit = 0) {
        sandbox.reset();
        testing::Sandbox::Options options;
        options.stateFolder = stateFolder;
        options.fresh = fresh;
        options.stateSizeLimit = sizeLimit;
        sandbox = std::make_unique<testing::Sandbox>(options);
        ASSERT_TRUE(sandbox->isRunning());
    }

    bool waitFor(const std::function<bool()>& condition) {
        return platform::RunLoop::main().runUntil(condition, 10);
    }

    // The chat's history as the portal gives it to the member: each message as
    // "number sender text" (a picture: "number sender picture:<its address>").
    std::vector<std::string> history(const std::string& asker, const std::string& form) {
        const Answer answer = post(sandbox->portal().baseURL() + "GetChatMsgHistory", form,
                                   "application/x-www-form-urlencoded", asker,
                                   keyOf(*sandbox, asker));
        std::vector<std::string> out;
        const Value list = json(answer)["msgList"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto bytes = platform::Base64::decode(list[i]["msgContent"].stringValue());
            const auto type = static_cast<std::uint8_t>(list[i]["msgType"].intValue());
            auto content = bytes ? standin::readContent(type, *bytes) : std::nullopt;
            std::string what = !content ? "<bad>" : type == 3 ? "picture:" + content->url
                                                                : content->text;
            out.push_back(std::to_string(list[i]["msgID"].intValue()) + " " +
                          list[i]["senderID"].stringValue() + " " + what);
        }
        return out;
    }

    // A photo as the portal serves it to a member.
    std::string photoAt(const std::string& address) {
        return post(address, "", "application/x-www-form-urlencoded", "10001",
                    keyOf(*sandbox, "10001"))
            .body;
    }

    std::string upload(const std::string& picture) {
        return json(post(sandbox->appServer().url("/UploadImage.aspx"),
                         multipart({{"appId", "OSTRA_LEAGUE"}, {"attach", picture}}, "attach"),
                         kMultipart))["middleImage"]["imageUrl"]
            .stringValue();
    }

    Value groupList(const std::string& user) {
        return json(get(withReqContent(
            sandbox->chatGroupServer().url("/chatgroupService/GetChatGroup"),
            envelope(Value::dictionary({{"userId", user}}),
                     Value::dictionary({{"groupType", 2}, {"startTime", ""}})))))["content"]
                                                                              ["groupList"];
    }

    Value groupEntry(const std::string& user, std::int64_t id) {
        const Value list = groupList(user);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]["groupId"].intValue() == id) return list[i];
        return Value();
    }

    // A sign-in of the sample member: the client id of his new session.
    std::string signIn(const testing::Sandbox::Member& member) {
        return json(post(sandbox->appServer().url("/UserService/signIn"),
                         envelope(Value::dictionary(),
                                  Value::dictionary(
                                      {{"loginName", member.loginName},
                                       {"password", platform::Digest::md5Hex(member.password)}}))
                             .toJSON(),
                         "application/json"))["content"]["clientID"]
            .stringValue();
    }

    // 10001's portrait set to `token` by the session `clientId`: the reply's code.
    Value savePortrait(const std::string& clientId, const std::string& token) {
        return json(get(withReqContent(
            sandbox->appServer().url("/UserService/UserProfile"),
            envelope(Value::dictionary({{"userId", "10001"}, {"clientId", clientId}}),
                     Value::dictionary(
                         {{"invokeType", 4},
                          {"specifieduserID", 10001},
                          {"propertyValueList",
                           Value::array({Value::dictionary({{"propertyName", "portraitName"},
                                                            {"propertyValue", token}})})}})))))
            ["code"];
    }

    std::string portraitOf(std::int32_t userID) {
        const Value reply = json(get(withReqContent(
            sandbox->appServer().url("/UserService/UserProfile"),
            envelope(Value::dictionary(),
                     Value::dictionary({{"invokeType", 1}, {"specifiedUserID", userID}})))));
        return reply["content"]["userList"][0]["propertyGroup"][0]["propertyList"][0]
                    ["propertyValue"]
                        .stringValue();
    }

    testing_support::TemporaryFolder folder;
    fs::path stateFolder = fs::path(folder.path()) / "data" / "pelmar-sandbox";
    std::unique_ptr<testing::Sandbox> sandbox;
};

const char* const kGroupForm = "ReceiverID=501&ReceiverType=3&count=50&LastMsgID=0";
const char* const kPrivateForm = "ReceiverID=10001&ReceiverType=0&count=50";

// What was said and made before the sandbox stopped is there when it starts again: the texts
// with their numbers and the answer they got, a picture message whose photo is served at the new
// portal's address, a voice file sent in two chunks, a group made with its icon (served at the
// new server's address) and its members on the messaging server, and a member's portrait.
TEST_F(SandboxStateTest, WhatWasSaidAndMadeIsThereAfterTheSandboxStartsAgain) {
    start();
    EXPECT_EQ(sandbox->stateFile(), stateFolder / testing::SandboxState::kFileName);
    EXPECT_TRUE(sandbox->stateNotices().empty());
    const std::vector<std::string> samples = history("10001", kGroupForm);

    // Messages: a text into the group (answered by lina), one to a member, and a picture.
    std::string voice;
    {
        Peer zhang(*sandbox, "10003");
        ASSERT_TRUE(zhang.loggedIn);
        ASSERT_TRUE(zhang.client.sendGroupMessage("501", 0, standin::textContent("重启之前说的话")));
        ASSERT_TRUE(zhang.client.sendShortMessage("10001", 0, standin::textContent("私下说的")));
        const std::string photo = "photo-bytes-" + std::string(3000, 'p');
        const Value uploaded =
            json(post(sandbox->portal().baseURL() + "UploadPhoto",
                      multipart({{"photo", photo}}, "photo"), kMultipart, "10003", zhang.key));
        const std::string address = sandbox->portal().baseURL() + uploaded["URL"].stringValue();
        ASSERT_EQ(photoAt(address), photo);
        const std::uint8_t thumb[] = {1, 2, 3};
        ASSERT_TRUE(zhang.client.sendGroupMessage(
            "501", 3, standin::bigImageContent(address, standin::ByteSpan(thumb, 3))));
        // A voice file in two chunks.
        const Value first = json(post(sandbox->portal().baseURL() + "UploadFile",
                                      multipart({{"Ext", "amr"}, {"Pos", "0"}, {"FileID", ""},
                                                 {"read_data", "#!AMR\nfirst"}},
                                                "read_data"),
                                      kMultipart, "10003", zhang.key));
        voice = first["FileID"].stringValue();
        ASSERT_FALSE(voice.empty());
        ASSERT_EQ(post(sandbox->portal().baseURL() + "UploadFile",
                       multipart({{"Ext", "amr"}, {"Pos", "11"}, {"FileID", voice},
                                  {"read_data", "-second"}},
                                 "read_data"),
                       kMultipart, "10003", zhang.key)
                      .status,
                  200);
        ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 4; }));
    }
    const std::vector<std::string> groupBefore = history("10001", kGroupForm);
    const std::vector<std::string> privateBefore = history("10003", kPrivateForm);
    ASSERT_EQ(groupBefore.size(), samples.size() + 3);
    ASSERT_EQ(privateBefore.size(), 1u);
    const std::string oldPortal = sandbox->portal().baseURL();

    // A group made, with its icon, from a session of its maker.
    const testing::Sandbox::Member& wang = testing::Sandbox::sampleMembers().front();
    const std::string clientId = signIn(wang);
    ASSERT_FALSE(clientId.empty());
    const Value wangCommon = Value::dictionary({{"userId", "10001"}, {"clientId", clientId}});
    const Value made = json(post(
        sandbox->chatGroupServer().url("/chatgroupService/CreateChatGroup"),
        envelope(wangCommon,
                 Value::dictionary({{"groupName", "重启测试群"}, {"userIDList", "10001,10004"}}))
            .toJSON(),
        "application/json"));
    const std::int64_t groupID = made["content"]["groupList"][0]["groupId"].intValue();
    ASSERT_GT(groupID, 0);
    const std::string icon = upload("icon-" + std::string(500, 'i'));
    ASSERT_FALSE(icon.empty());
    ASSERT_EQ(json(post(sandbox->chatGroupServer().url("/chatgroupService/UpdateChatGroup"),
                        envelope(wangCommon,
                                 Value::dictionary({{"groupId", groupID},
                                                    {"groupName", "重启测试群"},
                                                    {"groupImage", icon},
                                                    {"groupDescription", "重启也在"},
                                                    {"groupPhone", "021-1"},
                                                    {"groupEmail", "g@example.com"},
                                                    {"groupWebsite", "example.com"},
                                                    {"invitationPublicLevel", 2}}))
                            .toJSON(),
                        "application/json"))["code"],
              Value("200"));
    EXPECT_EQ(groupEntry("10001", groupID)["groupImage"], Value(icon));

    // A portrait, saved from the member's own session.
    const std::string portrait = upload("portrait-" + std::string(800, 'q'));
    ASSERT_EQ(savePortrait(clientId, portrait), Value("200"));
    ASSERT_EQ(portraitOf(10001), portrait);
    const std::string oldApp = sandbox->appServer().baseURL();

    // Stopped, and started again on the same folder while another program listens where its
    // application server and portal did: they take new ports, and the addresses follow.
    const std::uint16_t appPort = sandbox->appServer().port();
    const std::uint16_t portalPort = sandbox->portal().http().port();
    sandbox.reset();
    HeldPort heldApp(appPort), heldPortal(portalPort);
    ASSERT_EQ(heldApp.port, appPort);
    ASSERT_EQ(heldPortal.port, portalPort);
    start();
    EXPECT_TRUE(sandbox->stateNotices().empty());
    ASSERT_NE(sandbox->portal().baseURL(), oldPortal);
    auto onNewServer = [](std::string address, const std::string& from, const std::string& to) {
        if (address.rfind(from, 0) == 0) address = to + address.substr(from.size());
        return address;
    };
    const std::vector<std::string> groupAfter = history("10001", kGroupForm);
    ASSERT_EQ(groupAfter.size(), groupBefore.size());
    for (std::size_t i = 0; i < groupBefore.size(); ++i) {
        const std::size_t at = groupBefore[i].find("picture:");
        if (at == std::string::npos) {
            EXPECT_EQ(groupAfter[i], groupBefore[i]);
            continue;
        }
        const std::string newAddress =
            onNewServer(groupBefore[i].substr(at + 8), oldPortal, sandbox->portal().baseURL());
        EXPECT_EQ(groupAfter[i], groupBefore[i].substr(0, at + 8) + newAddress);
        EXPECT_EQ(photoAt(newAddress), "photo-bytes-" + std::string(3000, 'p'));
    }
    EXPECT_EQ(history("10003", kPrivateForm), privateBefore);
    // The voice file, whole.
    {
        Peer zhang(*sandbox, "10003");
        const Answer file = post(sandbox->portal().baseURL() + "GetFile", "FileID=" + voice,
                                 "application/x-www-form-urlencoded", "10003", zhang.key);
        EXPECT_EQ(file.body, "#!AMR\nfirst-second");
        // A message said now is numbered after those kept, and kept in turn.
        ASSERT_TRUE(zhang.client.sendGroupMessage("501", 0, standin::textContent("重启之后")));
        ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() >= 5; }));
    }
    const std::vector<std::string> later = history("10001", kGroupForm);
    ASSERT_GE(later.size(), groupAfter.size() + 1);
    EXPECT_GT(std::stoi(later[groupAfter.size()]), std::stoi(groupAfter.back()));

    // The group, with every field and its icon served by the new server.
    const std::string newIcon = onNewServer(icon, oldApp, sandbox->appServer().baseURL());
    ASSERT_NE(newIcon, icon);
    const Value entry = groupEntry("10001", groupID);
    EXPECT_EQ(entry["groupName"], Value("重启测试群"));
    EXPECT_EQ(entry["groupImage"], Value(newIcon));
    EXPECT_EQ(entry["groupDescription"], Value("重启也在"));
    EXPECT_EQ(entry["groupEmail"], Value("g@example.com"));
    EXPECT_EQ(entry["invitationPublicLevel"].intValue(), 2);
    EXPECT_EQ(entry["userStatus"].intValue(), 3);  // 10001 made it
    EXPECT_EQ(get(newIcon).body, "icon-" + std::string(500, 'i'));
    EXPECT_EQ(sandbox->groupMembers(static_cast<std::int32_t>(groupID)),
              (std::vector<std::string>{"10001", "10004"}));
    // The messaging server knows its members again: a text of 10004's into it is kept.
    {
        Peer chen(*sandbox, "10004");
        const std::size_t kept = sandbox->userServer().history().size();
        ASSERT_TRUE(chen.client.sendGroupMessage(std::to_string(groupID), 0,
                                                 standin::textContent("新群里说话")));
        EXPECT_TRUE(waitFor([&] { return sandbox->userServer().history().size() > kept; }));
    }
    // The portrait, at the new server's address.
    const std::string newPortrait = portraitOf(10001);
    EXPECT_EQ(newPortrait, onNewServer(portrait, oldApp, sandbox->appServer().baseURL()));
    EXPECT_EQ(get(newPortrait).body, "portrait-" + std::string(800, 'q'));
    // The member's session still lets him set his portrait; the file never held its client id,
    // only a digest of it.
    const std::string again = upload("portrait-again");
    EXPECT_EQ(savePortrait(clientId, again), Value("200"));
    for (const char* file : {"", "-wal"}) {
        const fs::path path = sandbox->stateFile().string() + file;
        if (fs::exists(path)) {
            EXPECT_EQ(fileBytes(path).find(clientId), std::string::npos) << path;
        }
    }

    // The folder and the file are the user's alone.
    EXPECT_EQ(modeOf(stateFolder), 0700u);
    EXPECT_EQ(modeOf(sandbox->stateFile()), 0600u);
}

// The servers listen where they did before the sandbox stopped, so every address it gave out
// (a picture's, which the app keeps a copy of by its address) stays the same; a port another
// program took meanwhile is given up for a new one, and the next start keeps that one.
TEST_F(SandboxStateTest, TheServersListenWhereTheyDidWhenThosePortsAreFree) {
    // Below the system's own range of ports, where no other program's connection takes one
    // while the sandbox is stopped; the same when one of them was taken (below).
    unsigned systemsFirst = 32768;
    if (std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%u", &systemsFirst) != 1) systemsFirst = 32768;
        std::fclose(range);
    }
    auto belowTheSystemsRange = [&](const std::vector<std::uint16_t>& kept) {
        return std::all_of(kept.begin(), kept.end(),
                           [&](std::uint16_t port) { return port != 0 && port < systemsFirst; });
    };
    start();
    const std::vector<std::uint16_t> first = ports();
    EXPECT_TRUE(belowTheSystemsRange(first)) << ::testing::PrintToString(first);
    const std::string picture = "picture-" + std::string(1000, 'p');
    const std::string address = upload(picture);
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(modeOf(stateFolder / testing::SandboxState::kPortsFileName), 0600u);

    start();
    EXPECT_EQ(ports(), first);
    EXPECT_TRUE(sandbox->stateNotices().empty());
    // The picture at the very address it was given.
    EXPECT_EQ(get(address).body, picture);
    EXPECT_EQ(json(get(withReqContent(sandbox->appServer().url("/UserService/UserProfile"),
                                      envelope(Value::dictionary(),
                                               Value::dictionary({{"pageNo", 1}})))))["code"],
              Value("200"));

    // The group service's port taken by another program: a new one for it alone.
    sandbox.reset();
    std::vector<std::uint16_t> second;
    {
        HeldPort taken(first[1]);
        ASSERT_EQ(taken.port, first[1]);
        start();
        second = ports();
        EXPECT_NE(second[1], first[1]);
        EXPECT_TRUE(belowTheSystemsRange(second)) << ::testing::PrintToString(second);
        std::vector<std::uint16_t> others = second, before = first;
        others.erase(others.begin() + 1);
        before.erase(before.begin() + 1);
        EXPECT_EQ(others, before);
        EXPECT_EQ(groupEntry("10001", 501)["groupId"].intValue(), 501);
        sandbox.reset();
    }
    // Kept from then on.
    start();
    EXPECT_EQ(ports(), second);
    // Starting fresh drops what was said, not the addresses.
    start(true);
    EXPECT_EQ(ports(), second);
}

// The superuser opens any file whatever its mode. While this lives, the calling thread alone
// goes without the capabilities that let it (it keeps them in its permitted set and takes them
// back at the end), so it meets a file's mode as any other user does; the sandbox opens its
// state on the thread that starts it.
class WithoutFileRightsOverride {
  public:
    WithoutFileRightsOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileRightsOverride() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileRightsOverride(const WithoutFileRightsOverride&) = delete;
    WithoutFileRightsOverride& operator=(const WithoutFileRightsOverride&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// A disk with no room left for the files the sandbox would write while it starts (the state's
// shared-memory file): the process may write no file bytes at all while it lives.
struct FullDisk {
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &before);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = before;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    rlimit before{};
    void (*previous)(int) = SIG_DFL;
};

// A sandbox started where its state cannot be opened (a full disk, a side file it must not
// follow) still reads the ports it kept, which it can: its servers stay where a program running
// against it looks for them.
TEST_F(SandboxStateTest, AStateThatCannotBeOpenedKeepsItsServersPorts) {
    const fs::path file = stateFolder / testing::SandboxState::kFileName;
    const fs::path elsewhere = fs::path(folder.path()) / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        bool fullDisk;
        const char* says;
    };
    const Case cases[] = {
        {"a full disk", [] {}, [] {}, true, "disk I/O error"},
        {"a write-ahead log that is a link",
         [&] {
             testing_support::TemporaryFolder::writeFile(elsewhere.string(), "someone's");
             fs::create_symlink(elsewhere, file.string() + "-wal");
         },
         [&] { fs::remove(file.string() + "-wal"); }, false, "is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stateFolder);
        start();
        const std::vector<std::uint16_t> kept = ports();
        sandbox.reset();
        ASSERT_TRUE(fs::exists(stateFolder / testing::SandboxState::kPortsFileName));
        c.spoil();
        {
            std::optional<FullDisk> full;
            if (c.fullDisk) full.emplace();
            start();
        }
        ASSERT_EQ(sandbox->stateNotices().size(), 1u);
        EXPECT_NE(sandbox->stateNotices()[0].find(c.says), std::string::npos)
            << sandbox->stateNotices()[0];
        EXPECT_TRUE(sandbox->stateFile().empty());
        EXPECT_EQ(ports(), kept);
        // Serving there.
        EXPECT_EQ(groupEntry("10001", 501)["groupId"].intValue(), 501);
        sandbox.reset();
        c.mend();
        fs::remove(elsewhere);
    }
}

// A state file that is whole but cannot be opened is left as it is, with a notice saying what
// was found (not that it is damaged); the sandbox runs with nothing kept on disk, and uses the
// file again once it can.
TEST_F(SandboxStateTest, AStateThatCannotBeOpenedIsLeftAsItIsAndSaidSo) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> spoil;  // false: the case cannot be made here
        std::function<void(const fs::path&)> mend;
        const char* says;
        // Spoiled and started without the superuser's override of file modes.
        bool asOrdinaryUser = false;
    };
    const fs::path elsewhere = fs::path(folder.path()) / "elsewhere";
    const Case cases[] = {
        {"a file of no rights",
         [](const fs::path& file) {
             ::chmod(file.c_str(), 0);
             const int fd = ::open(file.c_str(), O_RDWR);
             if (fd >= 0) ::close(fd);
             return fd < 0;
         },
         [](const fs::path& file) { ::chmod(file.c_str(), 0600); }, "Permission denied", true},
        {"a write-ahead log that is a link",
         [&](const fs::path& file) {
             testing_support::TemporaryFolder::writeFile(elsewhere.string(), "someone's");
             fs::create_symlink(elsewhere, file.string() + "-wal");
             return true;
         },
         [](const fs::path& file) { fs::remove(file.string() + "-wal"); }, "is a link"},
    };
    std::vector<std::string> notMade;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stateFolder);
        start();
        {
            Peer zhang(*sandbox, "10003");
            ASSERT_TRUE(zhang.client.sendShortMessage("10001", 0, standin::textContent("留着")));
            ASSERT_EQ(zhang.answer(standin::command::kShortMessageAnswer), 0);
        }
        sandbox.reset();
        const fs::path file = stateFolder / testing::SandboxState::kFileName;
        const std::string before = fileBytes(file);
        {
            std::optional<WithoutFileRightsOverride> ordinary;
            if (c.asOrdinaryUser) ordinary.emplace();
            if (!c.spoil(file)) {
                c.mend(file);
                notMade.push_back(c.name);
                continue;
            }
            start();
        }
        ASSERT_EQ(sandbox->stateNotices().size(), 1u);
        const std::string notice = sandbox->stateNotices()[0];
        EXPECT_NE(notice.find(file.string()), std::string::npos) << notice;
        EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
        EXPECT_NE(notice.find("left as it is"), std::string::npos) << notice;
        EXPECT_EQ(notice.find("damaged"), std::string::npos) << notice;
        EXPECT_TRUE(sandbox->stateFile().empty());
        // Running, from its samples.
        EXPECT_EQ(history("10003", kPrivateForm).size(), 0u);
        sandbox.reset();
        // Nothing set aside, moved or written.
        for (const auto& e : fs::directory_iterator(stateFolder))
            EXPECT_EQ(e.path().filename().string().find("set-aside"), std::string::npos)
                << e.path();
        c.mend(file);
        EXPECT_EQ(fileBytes(file), before);
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(fileBytes(elsewhere), "someone's");
        }
        // Usable again: what it held is there.
        start();
        EXPECT_TRUE(sandbox->stateNotices().empty());
        const std::vector<std::string> kept = history("10003", kPrivateForm);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept[0].find("留着"), std::string::npos);
        sandbox.reset();
        fs::remove(elsewhere);
    }
    if (!notMade.empty()) {
        std::string names;
        for (const auto& n : notMade) names += (names.empty() ? "" : ", ") + n;
        GTEST_SKIP() << "not made here (the file could still be opened): " << names;
    }
}

// What the sandbox cannot keep (its disk is full) it answers as failed, as the service it
// stands in for would, and says so each time; what it answered as kept is there after a
// restart, and nothing it refused is.
TEST_F(SandboxStateTest, WhatCannotBeKeptIsAnsweredAsFailedAndSaidEachTime) {
    start();
    const std::string kept = "kept-" + std::string(8000, 'k');
    const std::string keptAddress = upload(kept);
    ASSERT_FALSE(keptAddress.empty());
    const testing::Sandbox::Member& wang = testing::Sandbox::sampleMembers().front();
    auto signIn = [&] {
        return json(post(sandbox->appServer().url("/UserService/signIn"),
                         envelope(Value::dictionary(),
                                  Value::dictionary(
                                      {{"loginName", wang.loginName},
                                       {"password", platform::Digest::md5Hex(wang.password)}}))
                             .toJSON(),
                         "application/json"));
    };
    const std::string clientId = signIn()["content"]["clientID"].stringValue();
    ASSERT_FALSE(clientId.empty());
    const std::vector<std::string> groupBefore = history("10001", "ReceiverID=502&ReceiverType=3&count=50");

    // Started again on a disk that holds no more than the file does now.
    start(false, 1);
    ASSERT_TRUE(sandbox->stateNotices().empty());
    testing::LogCapture log;
    std::size_t failures = 0;
    // Two uploads: a server error each, no address, and a line each.
    for (int i = 0; i < 2; ++i) {
        const Answer refused =
            post(sandbox->appServer().url("/UploadImage.aspx"),
                 multipart({{"appId", "OSTRA_LEAGUE"}, {"attach", std::string(8000, 'x')}},
                           "attach"),
                 kMultipart);
        EXPECT_EQ(refused.status, 500);
        EXPECT_NE(json(refused)["code"], Value("200"));
        EXPECT_FALSE(json(refused).contains("middleImage"));
        ++failures;
        EXPECT_EQ(log.count("cannot keep an uploaded picture"), failures);
    }
    // The kept picture as the member's portrait: the service's database error; none is his.
    EXPECT_EQ(savePortrait(clientId, keptAddress), Value("103"));
    ++failures;
    EXPECT_EQ(portraitOf(10001), "");
    // Messages: a long text to a member and into a group is refused, and nobody gets it; a
    // short one still fits and is taken.
    {
        Peer wangPeer(*sandbox, "10001");
        Peer zhang(*sandbox, "10003");
        ASSERT_TRUE(wangPeer.loggedIn && zhang.loggedIn);
        const std::string longText(6000, 'L');
        ASSERT_TRUE(zhang.client.sendShortMessage("10001", 0, standin::textContent(longText)));
        EXPECT_EQ(zhang.answer(standin::command::kShortMessageAnswer), 1);
        ++failures;
        ASSERT_TRUE(zhang.client.sendGroupMessage("502", 0, standin::textContent(longText)));
        EXPECT_EQ(zhang.answer(standin::command::kGroupMessageAnswer), 1);
        ++failures;
        ASSERT_TRUE(zhang.client.sendShortMessage("10001", 0, standin::textContent("短的")));
        EXPECT_EQ(zhang.answer(standin::command::kShortMessageAnswer), 0);
        // 10001 got the short one alone.
        ASSERT_TRUE(wangPeer.client.sendShortMessage("10003", 0, standin::textContent("好")));
        EXPECT_EQ(wangPeer.answer(standin::command::kShortMessageAnswer), 0);
        EXPECT_EQ(wangPeer.delivered, 1);
        // A photo for a picture message: a server error.
        const Answer photo =
            post(sandbox->portal().baseURL() + "UploadPhoto",
                 multipart({{"photo", std::string(8000, 'f')}}, "photo"), kMultipart, "10003",
                 zhang.key);
        EXPECT_EQ(photo.status, 500);
        ++failures;
    }
    // A line for each failure, saying why.
    EXPECT_EQ(log.count("cannot keep"), failures);
    EXPECT_EQ(log.count("database or disk is full"), failures);
    EXPECT_EQ(log.count("answered as failed"), failures);

    // Started again with room: what was answered as kept is there, and only that.
    start();
    EXPECT_EQ(get(keptAddress).body, kept);
    EXPECT_EQ(portraitOf(10001), "");
    std::vector<std::string> texts;
    for (const std::string& line : history("10003", kPrivateForm))
        texts.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(texts, (std::vector<std::string>{"短的", "好"}));
    EXPECT_EQ(history("10001", "ReceiverID=502&ReceiverType=3&count=50"), groupBefore);
    for (const std::string& photo : sandbox->portal().uploadedPhotos())
        EXPECT_NE(photo, std::string(8000, 'f'));
}

// A state file that cannot be used is set aside under a name of its own, untouched, with a
// notice; the sandbox starts from its samples and keeps what it is given from then on.
TEST_F(SandboxStateTest, ADamagedOrForeignStateIsSetAsideAndTheSandboxStartsFresh) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& file) {
             testing_support::TemporaryFolder::writeFile(file.string(),
                                                         std::string(4096, '\x5a'));
         },
         "damaged"},
        {"damaged pages",
         [this](const fs::path& file) {
             // A real state, its pages after the first (the tables) overwritten.
             start();
             sandbox.reset();
             std::string bytes = fileBytes(file);
             ASSERT_GT(bytes.size(), 4096u);
             for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = '\x11';
             testing_support::TemporaryFolder::writeFile(file.string(), bytes);
         },
         "damaged"},
        {"another version",
         [](const fs::path& file) {
             platform::SqliteDatabase db(file.string());
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(db.executeUpdate("CREATE TABLE messages (x)"));
             ASSERT_TRUE(db.executeUpdate("PRAGMA user_version = 99"));
         },
         "another version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stateFolder);
        fs::create_directories(stateFolder);
        const fs::path file = stateFolder / testing::SandboxState::kFileName;
        c.make(file);
        const std::string before = fileBytes(file);
        start();
        ASSERT_EQ(sandbox->stateNotices().size(), 1u);
        const std::string notice = sandbox->stateNotices()[0];
        EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
        EXPECT_NE(notice.find("starting fresh"), std::string::npos) << notice;
        // Set aside as it was.
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(stateFolder))
            if (const std::string name = e.path().filename().string();
                name.rfind("state.sqlite.set-aside-", 0) == 0 && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(notice.find(aside[0].string()), std::string::npos) << notice;
        EXPECT_EQ(fileBytes(aside[0]), before);
        // A fresh sandbox, which keeps what it is given again.
        EXPECT_EQ(sandbox->stateFile(), file);
        EXPECT_EQ(sandbox->groupMembers(501),
                  (std::vector<std::string>{"10001", "10002", "10003"}));
        {
            Peer zhang(*sandbox, "10003");
            ASSERT_TRUE(zhang.client.sendShortMessage("10001", 0, standin::textContent("新的开始")));
            ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 1; }));
        }
        start();
        EXPECT_TRUE(sandbox->stateNotices().empty());
        const std::vector<std::string> kept = history("10003", kPrivateForm);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept[0].find("新的开始"), std::string::npos);
        sandbox.reset();
    }
}

// The fresh switch starts from the samples alone: what was kept is gone, then and after the
// next ordinary start.
TEST_F(SandboxStateTest, TheFreshSwitchStartsFromTheSamples) {
    start();
    const std::vector<std::string> samples = history("10001", kGroupForm);
    {
        Peer zhang(*sandbox, "10003");
        ASSERT_TRUE(zhang.client.sendGroupMessage("501", 0, standin::textContent("将被清除")));
        ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 2; }));
    }
    ASSERT_EQ(history("10001", kGroupForm).size(), samples.size() + 2);
    start(true);
    EXPECT_TRUE(sandbox->stateNotices().empty());
    EXPECT_EQ(history("10001", kGroupForm), samples);
    start();
    EXPECT_EQ(history("10001", kGroupForm), samples);
}

// A state folder that is a link, or a file in the way, is refused: the sandbox says so and runs
// with nothing kept on disk, and what the link points at is left untouched.
TEST_F(SandboxStateTest, AFolderThatIsALinkIsRefusedAndTheSandboxStillRuns) {
    const fs::path elsewhere = fs::path(folder.path()) / "elsewhere";
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);
    fs::create_directories(stateFolder.parent_path());
    fs::create_directory_symlink(elsewhere, stateFolder);
    start();
    ASSERT_EQ(sandbox->stateNotices().size(), 1u);
    EXPECT_NE(sandbox->stateNotices()[0].find("not a real folder"), std::string::npos);
    EXPECT_TRUE(sandbox->stateFile().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    sandbox.reset();

    // A state file that is a link is set aside unread, the file it names untouched.
    fs::remove(stateFolder);
    fs::create_directories(stateFolder);
    const fs::path target = elsewhere / "other.sqlite";
    testing_support::TemporaryFolder::writeFile(target.string(), std::string("someone's"));
    fs::create_symlink(target, stateFolder / testing::SandboxState::kFileName);
    start();
    ASSERT_EQ(sandbox->stateNotices().size(), 1u);
    EXPECT_NE(sandbox->stateNotices()[0].find("not a file of this user"), std::string::npos);
    EXPECT_EQ(sandbox->stateFile(), stateFolder / testing::SandboxState::kFileName);
    EXPECT_FALSE(fs::is_symlink(sandbox->stateFile()));
    EXPECT_EQ(fileBytes(target), "someone's");
}

// What the file keeps stays within the services' bounds: the newest messages of each chat, the
// newest uploads, one portrait per member (replaced) and the newest sessions of each member,
// and a voice file rewritten in its place as it grows.
TEST_F(SandboxStateTest, TheFileKeepsWhatTheServicesKeepWithinTheirBounds) {
    std::vector<std::string> notices;
    {
        auto state = testing::SandboxState::open(stateFolder, false, notices);
        ASSERT_TRUE(state);
        const auto group = standin::StandInChatHistory::Chat::ofGroup("501");
        const auto other = standin::StandInChatHistory::Chat::between("10002", "10001");
        for (int i = 1; i <= 7; ++i) {
            standin::StandInHistoryMessage m;
            m.msgID = 100000 + i;
            m.senderID = "10003";
            m.content = standin::textContent("m" + std::to_string(i));
            state->keepMessage(group, m, 3);
            if (i <= 2) state->keepMessage(other, m, 3);
        }
        for (int i = 1; i <= 5; ++i) state->keepUpload("u" + std::to_string(i), "bytes", 2);
        state->keepPortrait(10001, "u4", "old");
        state->keepPortrait(10001, "u5", "new");
        for (int i = 1; i <= 6; ++i) state->keepSession(10001, "c" + std::to_string(i), 4);
        state->keepSession(10002, "d1", 4);
        state->keepPortalFile("voice", "v1", "10003", "ab");
        state->keepPortalFile("voice", "v1", "10003", "abcd");
        state->keepPortalFile("photo", "p7", "10001", "p7");
        state->keepPortalFile("photo", "p8", "10002", "p8");
        state->forgetPortalFile("photo", "p7");
    }
    auto state = testing::SandboxState::open(stateFolder, false, notices);
    ASSERT_TRUE(state);
    EXPECT_TRUE(notices.empty());
    std::vector<std::string> messages;
    for (const auto& kept : state->messages())
        messages.push_back((kept.chat.group ? "g" : "p") + kept.chat.first + " " +
                           std::to_string(kept.message.msgID));
    EXPECT_EQ(messages, (std::vector<std::string>{"p10001 100001", "p10001 100002",
                                                  "g501 100005", "g501 100006", "g501 100007"}));
    std::vector<std::string> pictures;
    for (const auto& p : state->pictures())
        pictures.push_back(std::to_string(p.owner) + " " + p.token + " " + p.bytes);
    EXPECT_EQ(pictures, (std::vector<std::string>{"0 u4 bytes", "0 u5 bytes", "10001 u5 new"}));
    std::vector<std::string> sessions;
    for (const auto& s : state->sessions())
        sessions.push_back(std::to_string(s.userID) + " " + s.clientDigest);
    EXPECT_EQ(sessions, (std::vector<std::string>{"10001 c3", "10001 c4", "10001 c5",
                                                  "10001 c6", "10002 d1"}));
    std::vector<std::string> files;
    for (const auto& f : state->portalFiles())
        files.push_back(f.kind + " " + f.id + " " + f.owner + " " + f.bytes);
    EXPECT_EQ(files, (std::vector<std::string>{"voice v1 10003 abcd", "photo p8 10002 p8"}));
}

}  // namespace sandbox_state_test
