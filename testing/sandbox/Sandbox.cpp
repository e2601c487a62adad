#include "testing/sandbox/Sandbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Vocen/VocenConfig.h"
#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/security/Digest.h"
#include "testing/FtpStandInServer.h"
#include "testing/HttpStandInServer.h"
#include "testing/LoopbackTcpServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/SandboxBusiness.h"
#include "testing/sandbox/SandboxChatMedia.h"
#include "testing/sandbox/SandboxGroups.h"
#include "testing/sandbox/SandboxLetters.h"
#include "testing/sandbox/SandboxPage.h"
#include "testing/sandbox/SandboxPortraits.h"
#include "testing/sandbox/SandboxService.h"
#include "testing/sandbox/SandboxState.h"
#include "testing/sandbox/SandboxTraining.h"

using platform::Value;

namespace testing {

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<std::vector<std::uint8_t>> bytesFromHex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

// The messaging settings the app hands its kit, so both ends of the wire agree.
vocen::VocenConfig messagingConfig() {
    const platform::Settings& settings = platform::Settings::instance();
    vocen::VocenConfig config;
    config.appKey = settings.string("messagingAppKey");
    auto constant = bytesFromHex(settings.string("kitSessionKeyConstantHex"));
    if (constant && constant->size() == vocen::VocenConfig::kCipherConstantSize)
        config.cipherConstant = std::move(*constant);
    return config;
}

// The services' code for a failure of their database (the login screen names it so).
constexpr const char* kNotKeptCode = "103";

Value envelope(const std::string& code, Value content = Value()) {
    Value reply =
        Value::dictionary({{"code", code}, {"description", ""}, {"timestamp", "1767225600000"}});
    if (!content.isNull()) reply.set("content", std::move(content));
    return reply;
}

HttpStandInServer::Reply jsonReply(const Value& reply) {
    return HttpStandInServer::Reply::json(reply.toJSON());
}

// The answer of a service whose change the sandbox could not keep (its state could not be
// written, SandboxState.h): the services' database error.
HttpStandInServer::Reply notKeptReply() { return jsonReply(envelope(kNotKeptCode)); }

// The services' refusal of a request they do not take from its sender, as for another member's
// removal from a group: the app shows it as any failed request.
constexpr const char* kRefusedCode = "403";

Value property(const std::string& name, const std::string& value, int index) {
    return Value::dictionary({{"propertyName", name},
                              {"propertyValue", value},
                              {"controlType", 1},
                              {"displayIndex", index},
                              {"isRequired", false},
                              {"optionList", Value::array()}});
}

// One member in the directory's profile form: the first group holds the card (portrait, names,
// company, department, position, city, address), the second the contact details. Each property
// carries the title the member page shows beside its value. The portrait is the address of the
// member's own picture, empty while he has none.
Value profileOf(const Sandbox::Member& m, const std::string& portrait) {
    Value card =
        Value::array({property("头像", portrait, 0), property("中文名", m.chName, 1),
                      property("英文名", m.enName, 2), property("公司", m.company, 3),
                      property("部门", m.department, 4), property("职位", m.position, 5),
                      property("城市", m.city, 6), property("地址", m.address, 7)});
    Value contact = Value::array({property("电话", m.phone, 0), property("微信", m.weixin, 1),
                                  property("邮箱", m.email, 2)});
    return Value::dictionary(
        {{"userID", m.userID},
         {"isFriend", 0},
         {"isDelete", 0},
         {"isActivation", 1},
         {"initial", m.initial},
         {"propertyGroup",
          Value::array({Value::dictionary({{"propertyGroupID", 1}, {"propertyList", card}}),
                        Value::dictionary({{"propertyGroupID", 2}, {"propertyList", contact}})})}});
}

// One half ("common" or "special") of a request's envelope: the body of a POST, the
// ReqContent of a GET.
Value envelopeHalf(const HttpStandInServer::Request& request, const char* half) {
    std::string text = request.body;
    if (request.method == "GET") text = request.queryValue("ReqContent").value_or("");
    std::optional<Value> parsed = Value::fromJSON(text);
    if (!parsed || !parsed->isDictionary()) return Value::dictionary();
    return (*parsed)[half];
}
Value specialOf(const HttpStandInServer::Request& request) {
    return envelopeHalf(request, "special");
}
Value commonOf(const HttpStandInServer::Request& request) {
    return envelopeHalf(request, "common");
}

// ---- Office system -------------------------------------------------------------------------
// The office system under /oa: a member logs in with the login name and the same password as
// for the app (sent as typed, in the query), and gets a session key that opens the portal's
// home page. A key is drawn at random for each login and known only to the sandbox that handed
// it out (the newest few of each member): none can be guessed from a member's id or another
// key, and none outlives a restart.

class OfficeSessions {
  public:
    static constexpr std::size_t kPerMember = 4;

    // A new session of the member; empty when no key could be drawn.
    std::string open(std::int32_t userID) {
        const std::string drawn = standin::StandInLoginServer::freshUserKey();
        if (drawn.empty()) return {};
        const std::string key = "oa-" + drawn;
        std::lock_guard lock(mutex_);
        auto& mine = keys_[userID];
        mine.push_back(key);
        if (mine.size() > kPerMember) mine.pop_front();
        return key;
    }
    std::optional<std::int32_t> memberOf(const std::string& key) const {
        if (key.empty()) return std::nullopt;
        std::lock_guard lock(mutex_);
        for (const auto& [member, keys] : keys_)
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) return member;
        return std::nullopt;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::deque<std::string>> keys_;
};

void routeOffice(HttpStandInServer& http, OfficeSessions& sessions) {
    http.route("GET", "/oa/client.do", [&sessions](const HttpStandInServer::Request& request) {
        const std::string user = lower(request.queryValue("loginid").value_or(""));
        const std::string password = request.queryValue("password").value_or("");
        for (const Sandbox::Member& m : Sandbox::sampleMembers()) {
            if (m.loginName != user || m.password != password) continue;
            const std::string key = sessions.open(m.userID);
            if (key.empty()) break;
            return jsonReply(Value::dictionary({{"sessionkey", key}}));
        }
        return jsonReply(
            Value::dictionary({{"sessionkey", ""}, {"error", "用户名或密码错误"}}));
    });
    http.route("GET", "/oa/home.do", [&sessions](const HttpStandInServer::Request& request) {
        const auto member = sessions.memberOf(request.queryValue("sessionkey").value_or(""));
        for (const Sandbox::Member& m : Sandbox::sampleMembers())
            if (member == m.userID)
                return HttpStandInServer::Reply::text(
                    sandboxPageHead("办公门户") + "<style>body{font-family:sans-serif;margin:12px}"
                    "h1{font-size:22px}li{margin:8px 0}</style></head><body><h1>办公门户</h1><p>" +
                        m.chName + "，欢迎使用办公系统。</p><ul><li>待办事项（2）</li>"
                                   "<li>公司公告</li><li>请假申请</li></ul></body></html>",
                    200, "text/html; charset=utf-8");
        return HttpStandInServer::Reply::text(
            sandboxPageHead("办公门户") + "</head><body><p>会话已过期，请重新登录。</p></body></html>", 401,
            "text/html; charset=utf-8");
    });
}

// ---- Me area -----------------------------------------------------------------------------
// The password change (only the member's own session changes his password, with his own old
// password, checked the way sign-in checks it; the change is not kept, so the sample password
// stays the same for the next run), the version check (no
// newer version), the feedback form, the avatar upload and the two web pages of the me area.

const Sandbox::Member* memberWithId(std::int64_t userID) {
    for (const Sandbox::Member& m : Sandbox::sampleMembers())
        if (m.userID == userID) return &m;
    return nullptr;
}

std::int64_t numberIn(const Value& value) {
    if (value.isNumber()) return value.intValue();
    if (value.isString()) {
        try {
            return std::stoll(value.stringValue());
        } catch (...) {
        }
    }
    return 0;
}

constexpr const char* kSamplePicturePath = "/sandbox/picture.png";
constexpr const char* kUploadedPicturePath = "/sandbox/uploaded.jpg";
constexpr const char* kDefaultAvatarPath = "/sandbox/default_avatar.png";

// The address of an uploaded picture or portrait.
std::string pictureAddress(const HttpStandInServer& http, const std::string& token) {
    return http.url(std::string(kUploadedPicturePath) + "?t=" + token);
}

// The token of an address pictureAddress() made on this server; nothing for any other address.
std::optional<std::string> pictureToken(const HttpStandInServer& http, const std::string& address) {
    const std::string prefix = pictureAddress(http, "");
    if (address.size() <= prefix.size() || address.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string token = address.substr(prefix.size());
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return token;
}

// The address of the member's portrait; empty while he has none.
std::string portraitAddress(const HttpStandInServer& http, const SandboxPortraits& portraits,
                            std::int32_t userID) {
    const auto token = portraits.portraitToken(userID);
    return token ? pictureAddress(http, *token) : std::string();
}

// The file of an upload form: the bytes after the head of its part with a file name, up to the
// boundary line that ends that part. Nothing when the form carries no file or it is empty.
std::optional<std::string> uploadedPicture(const std::string& body) {
    const std::size_t named = body.find("filename=\"");
    if (named == std::string::npos) return std::nullopt;
    const std::size_t start = body.find("\r\n\r\n", named);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = body.find("\r\n--", start + 4);
    if (end == std::string::npos || end <= start + 4) return std::nullopt;
    return body.substr(start + 4, end - start - 4);
}

// The portrait of a member who has none: a light silhouette, head and shoulders, on grey.
std::string defaultAvatarPng() {
    constexpr int kSide = 96;
    std::vector<std::uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double hx = x - 48.0, hy = y - 38.0;                     // the head
            const double sx = (x - 48.0) / 34.0, sy = (y - 100.0) / 34.0;  // the shoulders
            const bool figure = hx * hx + hy * hy <= 18.0 * 18.0 || sx * sx + sy * sy <= 1.0;
            pixels[y * kSide + x] = figure ? 0xFFF4F5F7u : 0xFFC3C8CEu;
        }
    }
    auto image = platform::graphics::Image::create(kSide, kSide, std::move(pixels), 1.0,
                                                   platform::graphics::ImageOrientation::Up, true);
    auto png = image ? platform::graphics::ImageIO::encodePNG(*image) : std::nullopt;
    return png ? std::string(png->begin(), png->end()) : std::string();
}

void routeMeArea(HttpStandInServer& http, SandboxPortraits& portraits) {
    http.route("POST", "/UserService/password",
               [&portraits](const HttpStandInServer::Request& request) {
        // Only the member himself, from a session of his own, changes his password ("403"),
        // and only with his own old password ("425"): another member's password is no key to
        // his account.
        const Value common = commonOf(request);
        const Sandbox::Member* member = memberWithId(numberIn(common["userId"]));
        if (!member || portraits.standingOf(common) != SandboxPortraits::Standing::Signed)
            return jsonReply(envelope(kRefusedCode));
        if (specialOf(request)["oldPassword"].stringValue() !=
            platform::Digest::md5Hex(member->password))
            return jsonReply(Value::dictionary({{"code", "425"}, {"content", Value::dictionary()}}));
        return jsonReply(Value::dictionary({{"code", "200"}, {"content", Value::dictionary()}}));
    });
    http.route("GET", "/CommonService/version", jsonReply(Value::dictionary({{"code", "200"}})));
    http.route("POST", "/UserService/feedback",
               jsonReply(Value::dictionary({{"code", "200"}, {"description", "ok"}})));
    // An uploaded picture is kept (the newest few) and served back at its own address, which
    // the reply gives for each of its sizes; an upload without a picture, or too big, is refused.
    // A member's portrait is served at the address of the upload it was made from.
    // A picture that cannot be kept (a full disk) fails as the page itself fails on a server
    // error: status 500, and no success code in the body either.
    http.route("POST", "/UploadImage.aspx", [&http, &portraits](const HttpStandInServer::Request& r) {
        std::optional<std::string> picture = uploadedPicture(r.body);
        const SandboxPortraits::Upload upload =
            picture ? portraits.addUpload(*picture) : SandboxPortraits::Upload{};
        if (upload.outcome == SandboxPortraits::Outcome::NotKept)
            return HttpStandInServer::Reply::json(envelope(kNotKeptCode).toJSON(), 500);
        if (upload.outcome != SandboxPortraits::Outcome::Kept) return jsonReply(envelope("201"));
        const std::string address = pictureAddress(http, upload.token);
        auto size = [&address](int side) {
            return Value::dictionary({{"imageUrl", address}, {"width", side}, {"height", side}});
        };
        return jsonReply(Value::dictionary({{"code", "200"},
                                            {"thumbnailImage", size(64)},
                                            {"middleImage", size(64)},
                                            {"originalImage", size(64)}}));
    });
    http.route("GET", kUploadedPicturePath, [&portraits](const HttpStandInServer::Request& r) {
        std::optional<std::string> picture = portraits.picture(r.queryValue("t").value_or(""));
        if (!picture) return HttpStandInServer::Reply::text("not found", 404);
        return HttpStandInServer::Reply::text(*picture, 200, "image/jpeg");
    });
    static const std::string kDefaultAvatar = defaultAvatarPng();
    http.route("GET", kDefaultAvatarPath,
               HttpStandInServer::Reply::text(kDefaultAvatar, 200, "image/png"));
    // One small picture (a 2 x 2 PNG in the accent blue), shown on the pages and offered by
    // their save menu.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x30,
        0xab, 0xd8, 0x0a, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x24, 0xe6, 0x05, 0x8d, 0x23, 0x9f, 0xc6,
        0x18, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    http.route("GET", kSamplePicturePath,
               HttpStandInServer::Reply::text(std::string(reinterpret_cast<const char*>(kPng),
                                                          sizeof kPng),
                                              200, "image/png"));
    const std::string page =
        sandboxPageHead("%T") + "</head><body><h1>%T</h1><p>%P</p><img src=\"" +
        kSamplePicturePath + "\" width=\"120\" height=\"120\"></body></html>";
    auto pageOf = [page](const std::string& title, const std::string& paragraph) {
        std::string html = page;
        for (std::size_t at; (at = html.find("%T")) != std::string::npos;)
            html.replace(at, 2, title);
        html.replace(html.find("%P"), 2, paragraph);
        return HttpStandInServer::Reply::text(html, 200, "text/html; charset=utf-8");
    };
    http.route("GET", "/mobile/reg/followus.html",
               pageOf("关注我们", "长按下方二维码保存，在微信中扫码关注佩尔玛会员服务。"));
    http.route("GET", "/Module/Property/propertyfee.html",
               pageOf("物业缴费", "本期物业费：1,280.00 元，缴费截止日期 2027-01-15。"));
}

// A member's text inside the page's markup.
std::string htmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The personal card page: the member's card with the links the app catches (edit the
// portrait, change the password, and hand the edited values to the app).
std::string htmlEscaped(const std::string& text);

// JSON as a script's literal inside the page: no "</script>" (or any tag) can close the script
// early, since "<" only stands inside JSON strings, where its escape means the same.
std::string scriptLiteral(const Value& value) {
    std::string out;
    for (char c : value.toJSON()) {
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

HttpStandInServer::Reply cardPage(const HttpStandInServer::Request& request,
                                  const std::function<std::string(std::int32_t)>& portraitOf) {
    const std::string reqContent = request.queryValue("ReqContent").value_or("{}");
    std::optional<Value> parsed = Value::fromJSON(reqContent);
    if (parsed && !parsed->isDictionary()) parsed.reset();
    const Sandbox::Member* member =
        parsed ? memberWithId(numberIn((*parsed)["special"]["specifieduserID"])) : nullptr;
    if (!member) member = &Sandbox::sampleMembers().front();
    const std::string portrait = portraitOf(member->userID);
    Value data = Value::dictionary(
        {{"ReqContent", parsed ? *parsed : Value::dictionary()},
         {"propertyValueList", Value::array({Value::dictionary({{"propertyName", "chName"},
                                                                {"propertyValue", member->chName}})})}});
    const std::string encoded = platform::strings::percentEscapeComponent(data.toJSON());
    // Laid out and styled as a member portal's card: the member's picture beside the name,
    // the details in rows, the page's commands as buttons.
    std::string html =
        sandboxPageHead("个人名片") + "<style>"
        "body{margin:0;background:#e5ddd1;font-family:sans-serif;color:#37332f}"
        ".card{margin:12px;background:#fff;border-radius:6px;padding:16px;"
        "box-shadow:0 1px 3px rgba(0,0,0,.2)}"
        ".head{display:flex;align-items:center}"
        ".avatar{width:72px;height:72px;border-radius:6px;margin-right:14px;object-fit:cover}"
        "h1{font-size:22px;margin:0 0 6px}.sub{color:#7d7871;font-size:15px;margin:0}"
        ".row{display:flex;justify-content:space-between;border-top:1px solid #ddd;"
        "padding:10px 0;font-size:15px}.row span:first-child{color:#7d7871}"
        ".actions{display:flex;gap:8px;margin:0 12px}"
        ".actions a{flex:1;text-align:center;text-decoration:none;color:#fff;background:#3678b5;"
        "border-radius:4px;padding:10px 0;font-size:15px}"
        "</style></head><body><div class=\"card\"><div class=\"head\">"
        "<img class=\"avatar\" alt=\"\" src=\"" +
        htmlEscaped(portrait.empty() ? std::string(kDefaultAvatarPath) : portrait) + "\">"
        "<div><h1>" + htmlText(member->chName) + "</h1><p class=\"sub\">" +
        htmlText(member->company) + " · " + htmlText(member->position) + "</p></div></div>"
        "<div class=\"row\"><span>电话</span><span>" + htmlText(member->phone) + "</span></div>"
        "<div class=\"row\"><span>邮箱</span><span>" + htmlText(member->email) + "</span></div>"
        "</div><div class=\"actions\">"
        "<a href=\"http://edithead/?data=\">修改头像</a>"
        "<a href=\"http://editpwd/?data=\">修改密码</a>"
        "<a id=\"save\" href=\"http://goapp/?data=" + encoded + "\">保存</a></div>"
        // The app hands the page the address of a newly uploaded portrait: the card shows it,
        // and the save hands it back with the other values, to become the member's portrait.
        "<script>var card=" + scriptLiteral(data) + ";"
        "var SearchJS={CallbackBack:function(address){"
        "if(!address){return;}"
        "document.querySelector('.avatar').src=address;"
        "var list=card.propertyValueList.filter(function(p){"
        "return p.propertyName!=='portraitName';});"
        "list.push({propertyName:'portraitName',propertyValue:address});"
        "card.propertyValueList=list;"
        "document.getElementById('save').href="
        "'http://goapp/?data='+encodeURIComponent(JSON.stringify(card));}};</script>"
        "</body></html>";
    return HttpStandInServer::Reply::text(html, 200, "text/html; charset=utf-8");
}

// ---- User search and member picker ----------------------------------------------------------
// The user-search form page (the profile page's address without "appname"): a form whose submit
// calls the app with "http://<formPageCommandWord>/?data=" and the URL-encoded JSON
// {"ReqContent": the page's request content, "data": [{"propertyName", "propertyValue"}...]},
// and a few ready-made searches as plain links of the same form.

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool holds(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

std::string memberField(const Sandbox::Member& m, const std::string& name) {
    if (name == "chName") return m.chName;
    if (name == "enName") return m.enName;
    if (name == "company") return m.company;
    if (name == "department") return m.department;
    if (name == "position") return m.position;
    if (name == "city") return m.city;
    return m.chName + " " + m.enName + " " + m.company + " " + m.department + " " + m.position;
}

// A member fits the form when every filled-in value is part of the field it names.
bool fitsForm(const Sandbox::Member& m, const Value& values) {
    const platform::Array* items = values.arrayItems();
    if (!items) return true;
    for (const Value& item : *items) {
        const std::string wanted = item["propertyValue"].stringValue();
        if (!wanted.empty() && !holds(memberField(m, item["propertyName"].stringValue()), wanted))
            return false;
    }
    return true;
}

bool fitsKeyword(const Sandbox::Member& m, const std::string& keyword) {
    return holds(memberField(m, ""), keyword);
}

HttpStandInServer::Reply userSearchPage(const HttpStandInServer::Request& request) {
    const std::string reqContent = request.queryValue("ReqContent").value_or("{}");
    std::optional<Value> parsed = Value::fromJSON(reqContent);
    const Value content = parsed && parsed->isDictionary() ? *parsed : Value::dictionary();
    const std::string prefix =
        "http://" + platform::Settings::instance().string("formPageCommandWord") + "/?data=";
    auto link = [&](const Value& data) {
        Value page = Value::dictionary({{"ReqContent", content}, {"data", data}});
        return prefix + platform::strings::percentEscapeComponent(page.toJSON());
    };
    auto field = [](const char* name, const std::string& value) {
        return Value::dictionary({{"propertyName", name}, {"propertyValue", value}});
    };
    std::string html =
        sandboxPageHead("好友搜索") + "<style>"
        "body{margin:0;padding:12px;font-family:sans-serif;font-size:16px;color:#37332f}"
        "form p{display:flex;align-items:center;margin:0 0 10px}"
        "form p input{flex:1;margin-left:8px;font-size:16px;padding:6px}"
        "button{width:100%;font-size:16px;padding:8px}ul{padding-left:20px}li{margin:8px 0}"
        "</style></head><body>"
        "<form id=\"search\"><p>姓名 <input name=\"chName\"></p><p>公司 <input name=\"company\">"
        "</p><p>部门 <input name=\"department\"></p><p>职位 <input name=\"position\"></p>"
        "<p><button type=\"submit\">搜索</button></p></form><p>常用搜索：</p><ul>";
    const std::pair<const char*, Value> presets[] = {
        {"东方贸易的会员", Value::array({field("company", "东方贸易")})},
        {"佩尔玛会员服务的会员", Value::array({field("company", "佩尔玛会员服务")})},
        {"所有经理", Value::array({field("position", "经理")})},
        {"全部会员", Value::array()}};
    for (const auto& [title, data] : presets)
        html += "<li><a class=\"preset\" href=\"" + htmlEscaped(link(data)) + "\">" + title +
                "</a></li>";
    html += "</ul><script>var reqContent = " + content.toJSON() +
            ";\ndocument.getElementById('search').onsubmit = function (e) {\n"
            "  e.preventDefault();\n  var data = [];\n"
            "  for (var i = 0; i < this.elements.length; i++) {\n"
            "    var f = this.elements[i];\n"
            "    if (f.name && f.value) data.push({propertyName: f.name, propertyValue: f.value});\n"
            "  }\n  location.href = '" + prefix +
            "' + encodeURIComponent(JSON.stringify({ReqContent: reqContent, data: data}));\n"
            "};</script></body></html>";
    return HttpStandInServer::Reply::text(html, 200, "text/html; charset=utf-8");
}

// The same address serves the personal card (asked for with "appname") and the user search.
HttpStandInServer::Reply formPage(const HttpStandInServer::Request& request,
                                  const std::function<std::string(std::int32_t)>& portraitOf) {
    if (request.queryValue("appname")) return cardPage(request, portraitOf);
    return userSearchPage(request);
}

// ---- Marketing events and information content ---------------------------------------------
// One event with its apply fields, one vote, comments and members; one information item
// whose package lies on the FTP server as information/<id>.zip holding <id>.html.

constexpr std::int64_t kSampleEventId = 501;
constexpr std::int64_t kSampleInformationId = 1001;

Value sampleEvent() {
    return Value::dictionary(
        {{"eventId", kSampleEventId},
         {"eventTitle", "2027 会员新春交流会"},
         {"applyCount", 3},
         {"applyStatus", 0},
         {"startTimeStr", "2027-01-20 14:00"},
         {"endTimeStr", "2027-01-20 17:30"},
         {"param1", "新春联谊"},
         {"param2", "会员之间交流合作经验"},
         {"param3", "全体会员及家属"},
         {"eventAddress", "上海市浦东新区世纪大道100号 3楼会议厅"},
         {"eventDescription", "<p>欢迎各位会员参加新春交流会，现场有抽奖和茶歇。</p>"},
         {"imageList", Value::array({Value::dictionary({{"imageUrl", ""}})})},
         {"applyList",
          Value::array({Value::dictionary({{"applyId", 1}, {"applyTitle", "姓名"}, {"applyResult", ""}}),
                        Value::dictionary({{"applyId", 2}, {"applyTitle", "手机"}, {"applyResult", ""}}),
                        Value::dictionary({{"applyId", 3}, {"applyTitle", "参加人数"}, {"applyResult", ""}})})}});
}

void routeMarketing(HttpStandInServer& http) {
    http.route("GET", "/EventService/GetEventDetail", [](const HttpStandInServer::Request& r) {
        if (numberIn(specialOf(r)["eventId"]) != kSampleEventId) return jsonReply(envelope("201"));
        return jsonReply(Value::dictionary({{"code", "200"}, {"content", sampleEvent()}}));
    });
    http.route("POST", "/EventService/SubmitEventApplyInfo",
               jsonReply(Value::dictionary({{"code", "200"}})));
    http.route("GET", "/EventService/GetEventVoteList", [](const HttpStandInServer::Request&) {
        Value vote = Value::dictionary(
            {{"voteId", 71},
             {"voteTitle", "您最希望的活动形式"},
             {"voteFlag", 0},
             {"eventId", kSampleEventId},
             {"displayIndex",
              Value::array({Value::dictionary({{"optionId", 711}, {"optionTitle", "主题讲座"}}),
                            Value::dictionary({{"optionId", 712}, {"optionTitle", "圆桌讨论"}}),
                            Value::dictionary({{"optionId", 713}, {"optionTitle", "户外拓展"}})})}});
        return jsonReply(Value::dictionary(
            {{"code", "200"},
             {"content", Value::dictionary({{"eventList", Value::array({vote})}})}}));
    });
    http.route("POST", "/EventService/SubmitEventVoteOption",
               jsonReply(Value::dictionary({{"code", "200"}})));
    http.route("GET", "/EventService/GetEventCommentList", [](const HttpStandInServer::Request&) {
        const auto& members = Sandbox::sampleMembers();
        Value comments = Value::array();
        const char* texts[] = {"去年的交流会收获很大，今年一定参加！", "请问可以带同事一起来吗？"};
        for (int i = 0; i < 2; ++i) {
            const Sandbox::Member& m = members[static_cast<std::size_t>(i + 1)];
            comments.append(Value::dictionary({{"commentId", 801 + i},
                                               {"userId", m.userID},
                                               {"userName", m.chName},
                                               {"userImageUrl", ""},
                                               {"content", texts[i]},
                                               {"createTime", "2027-01-0" + std::to_string(5 + i) + " 10:30"},
                                               {"timestamp", "176760000000" + std::to_string(i)}}));
        }
        return jsonReply(Value::dictionary(
            {{"code", "200"}, {"content", Value::dictionary({{"eventList", comments}})}}));
    });
    http.route("POST", "/EventService/SubmitEventComment",
               jsonReply(Value::dictionary({{"code", "200"}, {"commentCount", 3}})));
    http.route("GET", "/EventService/GetEventApplyUserList", [](const HttpStandInServer::Request&) {
        Value users = Value::array();
        int index = 0;
        for (const Sandbox::Member& m : Sandbox::sampleMembers()) {
            if (index == 3) break;
            users.append(Value::dictionary({{"userId", m.userID},
                                            {"eventId", kSampleEventId},
                                            {"displayIndex", index++},
                                            {"userName", m.chName},
                                            {"userImageUrl", ""}}));
        }
        return jsonReply(Value::dictionary(
            {{"code", "200"}, {"content", Value::dictionary({{"userList", users}})}}));
    });
    http.route("GET", "/InformationService/Reader",
               jsonReply(Value::dictionary({{"code", "200"}, {"reader", 128}})));
}

// The information item's package in the FTP server's folder.
void putInformationPackage(const std::string& ftpRoot) {
    const std::string name = std::to_string(kSampleInformationId);
    const std::string html =
        sandboxPageHead("行业资讯") + "</head><body>"
        "<h1>2027 年会员服务升级说明</h1><p>自 2027 年 1 月起，会员可在应用中直接报名活动、"
        "查看培训课程并在线缴纳物业费。</p></body></html>";
    std::filesystem::create_directories(std::filesystem::path(ftpRoot) / "information");
    platform::ZipArchive::create(
        (std::filesystem::path(ftpRoot) / "information" / (name + ".zip")).string(),
        {platform::ZipArchive::Entry::fromBytes(
            name + ".html", platform::Bytes(html.begin(), html.end()))});
}

}  // namespace

const std::vector<Sandbox::Member>& Sandbox::sampleMembers() {
    static const std::vector<Member> members = {
        {10001, "demo", "demo123", "王小明", "Xiaoming Wang", "佩尔玛会员服务", "客户部", "经理",
         "上海", "浦东新区世纪大道100号", "13800000001", "wxm_demo", "demo@example.com", "W"},
        {10002, "lina", "lina123", "李娜", "Na Li", "佩尔玛会员服务", "市场部", "专员", "北京",
         "朝阳区建国路88号", "13800000002", "lina_wx", "lina@example.com", "L"},
        {10003, "zhangwei", "zhang123", "张伟", "Wei Zhang", "东方贸易", "采购部", "主管", "广州",
         "天河区体育西路1号", "13800000003", "zw_trade", "zhangwei@example.com", "Z"},
        {10004, "chenjing", "chen123", "陈静", "Jing Chen", "华南物流", "运营部", "总监", "深圳",
         "南山区科技园2号", "13800000004", "cj_logi", "chenjing@example.com", "C"},
        {10005, "liuyang", "liu123", "刘洋", "Yang Liu", "东方贸易", "销售部", "经理", "杭州",
         "西湖区文三路5号", "13800000005", "ly_sales", "liuyang@example.com", "L"},
    };
    return members;
}

struct Sandbox::Impl {
    explicit Impl(const Options& options)
        : state(options.stateFolder
                    ? SandboxState::open(*options.stateFolder, options.fresh, stateNotices,
                                         options.stateSizeLimit)
                    : nullptr),
          lastPorts(state                 ? withKeepablePorts(state->lastPorts())
                    : options.stateFolder ? withKeepablePorts(
                                                SandboxState::portsKeptIn(*options.stateFolder))
                                          : SandboxState::Ports{}) {}

    // A sandbox that keeps its ports listens where it can keep them: where it did when those
    // ports are free, else below the system's own range, where no connection of another
    // program takes a port while the sandbox is stopped.
    static SandboxState::Ports withKeepablePorts(SandboxState::Ports ports) {
        for (const char* server : {"app", "groups", "user", "portal", "login", "ftp"})
            ports[server] = testing::keepablePort(ports[server]);
        return ports;
    }

    std::vector<std::string> stateNotices;
    // What the sandbox keeps across a restart; before the services, so that it outlives every
    // one that writes through it.
    std::unique_ptr<SandboxState> state;
    // The servers listen where they did last when those ports are free, so that every address
    // given out (a picture's, which the app keeps a copy of by it) stays the same.
    // A state that could not be opened still has its ports file read: a program that was
    // pointed at this sandbox keeps its servers.
    SandboxState::Ports lastPorts;
    std::uint16_t lastPort(const char* server) const {
        const auto found = lastPorts.find(server);
        return found == lastPorts.end() ? 0 : found->second;
    }
    vocen::VocenConfig config = messagingConfig();
    // The office system's sessions; before the server that hands them out, so that they
    // outlive it.
    OfficeSessions officeSessions;
    HttpStandInServer http{lastPort("app")};
    // The chat-group service, at an address of its own as the real one (its own port).
    HttpStandInServer groups{lastPort("groups")};
    standin::StandInUserServer userServer{config, lastPort("user")};
    standin::StandInPortal portal{userServer, lastPort("portal")};
    standin::StandInLoginServer loginServer{config, userServer, portal.baseURL(),
                                            lastPort("login")};
    // The second member, who answers every text he gets, privately or in a group.
    std::atomic<bool> stopAnswering{false};
    std::thread answering;
    // The FTP server of course, book, news and information packages.
    testing_support::TemporaryFolder ftpFolder;
    std::unique_ptr<FtpStandInServer> ftp;
    mutable std::mutex mutex;
    std::optional<std::string> updateURL;
    int mandatory = -1;
    // The groups' members and properties as the group information page changes them.
    SandboxGroups groupService{sampleGroups()};
    // The members' uploads, portraits and sign-in sessions.
    SandboxPortraits portraits;

    std::string portraitOf(std::int32_t userID) const {
        return portraitAddress(http, portraits, userID);
    }
    Value profile(const Member& m) const { return profileOf(m, portraitOf(m.userID)); }

    const Member* memberNamed(const std::string& loginName) const {
        for (const Member& m : sampleMembers())
            if (m.loginName == lower(loginName)) return &m;
        return nullptr;
    }

    // A request whose envelope carries a client id that is no session of the member it names
    // is refused before any service sees it, as the services refuse what they do not take from
    // its sender: nothing is read for him or changed. The sign-in's own envelope is not
    // looked at: it is how a session is had, and the login screen sends whatever the last one
    // left behind (a session the sandbox no longer knows after a fresh start).
    std::optional<HttpStandInServer::Reply> screen(const HttpStandInServer::Request& request) const {
        if (request.path == "/UserService/signIn" ||
            request.path == "/CommonService/ActivationEmail")
            return std::nullopt;
        if (portraits.standingOf(commonOf(request)) != SandboxPortraits::Standing::Refused)
            return std::nullopt;
        return jsonReply(envelope(kRefusedCode));
    }

    HttpStandInServer::Reply signIn(const HttpStandInServer::Request& request) {
        Value special = specialOf(request);
        const Member* member = memberNamed(special["loginName"].stringValue());
        if (!member) return jsonReply(envelope("301"));
        if (special["password"].stringValue() != platform::Digest::md5Hex(member->password))
            return jsonReply(envelope("302"));
        // Each sign-in opens a session of its own: what only the member may change is changed
        // from a request that carries its client id. A session that cannot be kept fails the
        // sign-in with the service's database error.
        const std::optional<std::string> session = portraits.openSession(member->userID);
        if (!session) return jsonReply(envelope(kNotKeptCode));
        Value content = Value::dictionary({{"userId", std::to_string(member->userID)},
                                           {"clientID", *session},
                                           {"isLoginLicall", "0"},
                                           {"loginName", member->loginName},
                                           {"refreshTime", 120},
                                           {"groupViable", true},
                                           {"oaUrl", http.url("/oa")}});
        std::lock_guard<std::mutex> hold(mutex);
        if (updateURL) {
            content.set("updateURL", *updateURL);
            if (mandatory >= 0) content.set("isMandatoryUpdate", mandatory);
        }
        return jsonReply(envelope("200", content));
    }

    HttpStandInServer::Reply activationEmail(const HttpStandInServer::Request& request) {
        std::string email = lower(specialOf(request)["email"].stringValue());
        if (email.find('@') == std::string::npos) return jsonReply(envelope("201"));
        for (const Member& m : sampleMembers())
            if (m.email == email) return jsonReply(envelope("200"));
        return jsonReply(envelope("202"));
    }

    // The member's chat groups (groupType 2 asks for them all), with a keyword: those whose
    // name or a member's name holds it. The list last changed at kGroupListTime; a request for
    // changes since then gets an empty list.
    HttpStandInServer::Reply chatGroups(const HttpStandInServer::Request& request) {
        std::string text = request.queryValue("ReqContent").value_or("");
        std::optional<Value> parsed = Value::fromJSON(text);
        Value common = parsed && parsed->isDictionary() ? (*parsed)["common"] : Value();
        Value special = specialOf(request);
        const std::string user = common["userId"].stringValue();
        const std::string keyword = special["keyword"].stringValue();
        const std::string since = special["startTime"].stringValue();
        const bool changedSince = since.empty() || since.rfind("1970-01-01", 0) == 0;
        Value list = Value::array();
        int index = 0;
        for (const Group& g : groupService.all()) {
            ++index;
            if (!groupService.isMember(g.groupID, user)) continue;
            bool matches = keyword.empty() || g.name.find(keyword) != std::string::npos;
            Value avatars = Value::array();
            for (const std::string& id : groupService.members(g.groupID)) {
                const Member* m = nullptr;
                for (const Member& each : sampleMembers())
                    if (std::to_string(each.userID) == id) m = &each;
                if (!m) continue;
                if (!keyword.empty() && m->chName.find(keyword) != std::string::npos)
                    matches = true;
                if (id == user) continue;
                avatars.append(Value::dictionary(
                    {{"headerImage", ""}, {"userID", id}, {"userName", m->chName}}));
            }
            const bool changedLater = groupService.changed(g.groupID);
            if (!matches || (keyword.empty() && !changedSince && !changedLater)) continue;
            Value entry = Value::dictionary({{"groupId", g.groupID},
                                           {"groupName", g.name},
                                           {"groupType", g.groupType},
                                           {"canChat", g.canChat},
                                           {"canViewLog", 1},
                                           {"canQuit", 1},
                                           {"userStatus", 1},
                                           {"displayIndex", index},
                                           {"userCount", static_cast<int>(groupService.members(g.groupID).size())},
                                           {"showAvatar", avatars}});
            const Value fields = groupService.entryFields(g.groupID, user);
            for (const std::string& key : fields.dictionaryEntries()->keys())
                entry.set(key, fields[key]);
            list.append(std::move(entry));
        }
        Value reply = envelope("200", Value::dictionary({{"groupList", list}}));
        reply.set("timestamp", kGroupListTime);
        return jsonReply(reply);
    }

    // The profile service by invokeType: 4 saves the card, 1 answers one member's profile, and
    // anything else pages through the directory.
    HttpStandInServer::Reply userProfile(const HttpStandInServer::Request& request) {
        Value special = specialOf(request);
        const std::int64_t invokeType = numberIn(special["invokeType"]);
        if (invokeType == 4) return saveCard(request);
        if (invokeType == 3) return formSearch(special);
        if (special.contains("keyword")) return keywordPage(special);
        if (invokeType == 1) {
            const Member* member = memberWithId(numberIn(special["specifiedUserID"]));
            if (!member) member = &sampleMembers().front();
            Value reply = envelope("200", Value::dictionary({{"userList", Value::array({profile(*member)})}}));
            reply.set("totalPage", 1);
            return jsonReply(reply);
        }
        return directoryPage(request);
    }

    // The card's save: only from a session of the member himself, and only for his own card.
    // A portrait among the values (the address of a picture uploaded here) becomes his; the
    // other values are taken as they are and not kept, so the samples stay as they were for the
    // next run. 403: not his session; 400: a portrait that is no picture of this sandbox.
    HttpStandInServer::Reply saveCard(const HttpStandInServer::Request& request) {
        const Value special = specialOf(request);
        const Value common = commonOf(request);
        const Member* member = memberWithId(numberIn(special["specifieduserID"]));
        if (!member || numberIn(common["userId"]) != member->userID ||
            portraits.standingOf(common) != SandboxPortraits::Standing::Signed)
            return jsonReply(Value::dictionary({{"code", "403"}}));
        std::optional<std::string> portrait;
        if (const platform::Array* values = special["propertyValueList"].arrayItems())
            for (const Value& v : *values)
                if (v["propertyName"].stringValue() == "portraitName")
                    portrait = v["propertyValue"].stringValue();
        if (portrait) {
            const auto token = pictureToken(http, *portrait);
            const SandboxPortraits::Outcome outcome =
                token ? portraits.setPortrait(member->userID, *token)
                      : SandboxPortraits::Outcome::Refused;
            if (outcome == SandboxPortraits::Outcome::NotKept) return notKeptReply();
            if (outcome != SandboxPortraits::Outcome::Kept)
                return jsonReply(Value::dictionary({{"code", "400"}}));
        }
        return jsonReply(Value::dictionary({{"code", "200"}}));
    }

    // The user search's form: the members that fit every filled-in value.
    HttpStandInServer::Reply formSearch(const Value& special) {
        Value list = Value::array();
        for (const Member& m : sampleMembers())
            if (fitsForm(m, special["propertyValueList"])) list.append(profile(m));
        return jsonReply(envelope("200", Value::dictionary({{"userList", list}})));
    }

    // The member picker's search: the members whose names, firm or post hold the keyword, a
    // page at a time (pageNo from 1, pageSize a page).
    HttpStandInServer::Reply keywordPage(const Value& special) {
        const std::string keyword = special["keyword"].stringValue();
        const std::int64_t page = std::max<std::int64_t>(1, numberIn(special["pageNo"]));
        std::int64_t size = numberIn(special["pageSize"]);
        if (size <= 0) size = 20;
        std::vector<const Member*> found;
        for (const Member& m : sampleMembers())
            if (fitsKeyword(m, keyword)) found.push_back(&m);
        Value list = Value::array();
        for (std::int64_t i = (page - 1) * size;
             i < page * size && i < static_cast<std::int64_t>(found.size()); ++i)
            list.append(profile(*found[static_cast<std::size_t>(i)]));
        return jsonReply(envelope("200", Value::dictionary({{"userList", list}})));
    }

    // A new group of the listed members, named as the app asks; the member who asks for it,
    // from a session of his own, administers it ("403" for anyone else: nothing is made).
    HttpStandInServer::Reply createGroup(const HttpStandInServer::Request& request) {
        const Value common = commonOf(request);
        if (portraits.standingOf(common) != SandboxPortraits::Standing::Signed)
            return jsonReply(envelope(kRefusedCode));
        Value special = specialOf(request);
        Group g;
        g.name = special["groupName"].stringValue();
        for (const std::string& id :
             platform::strings::split(special["userIDList"].stringValue(), ","))
            if (!id.empty() && memberWithId(numberIn(Value(id))) &&
                std::find(g.members.begin(), g.members.end(), id) == g.members.end())
                g.members.push_back(id);
        if (g.members.empty()) return jsonReply(envelope("201"));
        g.groupID = groupService.add(g, common["userId"].stringValue());
        if (g.groupID == 0) return notKeptReply();
        userServer.setGroupMembers(std::to_string(g.groupID), g.members);
        Value entry = Value::dictionary({{"groupId", g.groupID},
                                         {"groupName", g.name},
                                         {"groupType", 1},
                                         {"canChat", 1},
                                         {"canViewLog", 1},
                                         {"canQuit", 1},
                                         {"userStatus", 1},
                                         {"displayIndex", g.groupID},
                                         {"userCount", static_cast<int>(g.members.size())},
                                         {"groupImage", ""},
                                         {"showAvatar", Value::array()}});
        return jsonReply(envelope("200", Value::dictionary({{"groupList", Value::array({entry})}})));
    }

    // The members near the one asking: every other sample member.
    HttpStandInServer::Reply nearbyUsers(const HttpStandInServer::Request& request) {
        std::optional<Value> parsed = Value::fromJSON(request.queryValue("ReqContent").value_or(""));
        const std::string asking =
            parsed && parsed->isDictionary() ? (*parsed)["common"]["userId"].stringValue() : "";
        const std::string keyword = specialOf(request)["keyword"].stringValue();
        Value list = Value::array();
        for (const Member& m : sampleMembers()) {
            if (std::to_string(m.userID) == asking) continue;
            if (!keyword.empty() && !fitsKeyword(m, keyword)) continue;
            list.append(Value::dictionary({{"userId", std::to_string(m.userID)},
                                           {"userName", m.chName},
                                           {"companyName", m.company},
                                           {"imageUrl", ""}}));
        }
        return jsonReply(envelope("200", Value::dictionary({{"userList", list}})));
    }

    HttpStandInServer::Reply directoryPage(const HttpStandInServer::Request& request) {
        const std::vector<Member>& members = sampleMembers();
        const int total = static_cast<int>((members.size() + kPageSize - 1) / kPageSize);
        Value special = specialOf(request);
        int page = 1;
        if (special["pageNo"].isNumber()) page = static_cast<int>(special["pageNo"].intValue());
        Value list = Value::array();
        for (int i = (page - 1) * kPageSize;
             page >= 1 && i < page * kPageSize && i < static_cast<int>(members.size()); ++i)
            list.append(profile(members[static_cast<std::size_t>(i)]));
        Value reply = envelope("200", Value::dictionary({{"userList", list}}));
        reply.set("totalPage", total);
        return jsonReply(reply);
    }
};

Sandbox::Sandbox() : Sandbox(Options{}) {}

Sandbox::Sandbox(const Options& options) : impl_(std::make_unique<Impl>(options)) {
    restoreState();
    HttpStandInServer& http = impl_->http;
    Impl* impl = impl_.get();
    // Whatever a request asks of the application server or the group service, one that carries
    // a credential is taken only from the member it names.
    const HttpStandInServer::Screen screen = [impl](const HttpStandInServer::Request& r) {
        return impl->screen(r);
    };
    http.setScreen(screen);
    impl_->groups.setScreen(screen);
    http.route("POST", "/UserService/signIn",
               [impl](const HttpStandInServer::Request& r) { return impl->signIn(r); });
    http.route("POST", "/CommonService/ActivationEmail",
               [impl](const HttpStandInServer::Request& r) { return impl->activationEmail(r); });
    http.route("GET", "/UserService/UserProfile",
               [impl](const HttpStandInServer::Request& r) { return impl->userProfile(r); });
    HttpStandInServer& groups = impl_->groups;
    groups.route("GET", "/chatgroupService/SetUserLoginLicall", jsonReply(envelope("200")));
    groups.route("GET", "/chatgroupService/GetChatGroup",
                 [impl](const HttpStandInServer::Request& r) { return impl->chatGroups(r); });
    groups.route("POST", "/chatgroupService/CreateChatGroup",
                 [impl](const HttpStandInServer::Request& r) { return impl->createGroup(r); });
    http.route("GET", "/UserService/GetUserNearby",
               [impl](const HttpStandInServer::Request& r) { return impl->nearbyUsers(r); });
    // The error-log collection endpoint takes every upload.
    http.route("POST", "/error_upload.php", HttpStandInServer::Reply::text("200"));
    // The group information page's member list, membership changes, updates and deletion.
    impl_->groupService.route(groups, impl_->userServer, impl_->portraits);
    routeOffice(http, impl_->officeSessions);
    routeMeArea(http, impl_->portraits);
    routeMarketing(http);
    // The order and customer-service message service: the orders, and two sample customers
    // with their messages.
    addOrderServicePage(http, http.url(kSamplePicturePath));
    // The app asks for the card page with two slashes before WebView; both forms are served.
    auto form = [impl](const HttpStandInServer::Request& r) {
        return formPage(r, [impl](std::int32_t id) { return impl->portraitOf(id); });
    };
    http.route("GET", "/WebView/index.html", form);
    http.route("GET", "//WebView/index.html", form);
    putInformationPackage(impl_->ftpFolder.path());
    impl_->ftp = std::make_unique<FtpStandInServer>(impl_->ftpFolder.path(),
                                                    impl_->lastPort("ftp"));
    // The training screens' courses, chapters and books, their packages on the FTP server.
    if (impl_->ftp->isRunning())
        addTrainingSamples(http, impl_->ftpFolder.path(), impl_->ftp->anonymousURL(""));
    // The business information screens' items, pictures, project, events, posts and tags.
    if (impl_->ftp->isRunning())
        addBusinessSamples(http, impl_->ftpFolder.path(), impl_->ftp->anonymousURL(""));
    // The friend list and the private letters of the chat-group service.
    addLetterSamples(groups, impl_->portraits);
    // The messaging portal: the sample member's friends and two chat rooms.
    const auto& members = sampleMembers();
    impl_->portal.setFriends(
        std::to_string(members[0].userID),
        {std::to_string(members[1].userID), std::to_string(members[2].userID)});
    impl_->portal.setRooms(
        {{1, "会员交流室", "会员们的日常交流"}, {2, "业务合作", "供需信息与合作洽谈"}});
    prepareChats();
    keepPorts();
}

Sandbox::~Sandbox() {
    impl_->stopAnswering = true;
    if (impl_->answering.joinable()) impl_->answering.join();
    // The application server's handlers read the sandbox's state (groups, members, update
    // offer) and the user server, which are destroyed before the server itself: it is stopped
    // first, so that a request still being answered when the test ends finishes, or is dropped,
    // while everything it reads still stands.
    impl_->http.stop();
    impl_->groups.stop();
}

const std::vector<Sandbox::Group>& Sandbox::sampleGroups() {
    static const std::vector<Group> groups = {
        {501, "佩尔玛会员群", {"10001", "10002", "10003"}},
        {502, "东方贸易采购", {"10001", "10003", "10005"}},
        {503, "华南物流公开群", {"10001", "10004", "10005"}, 2, 0},
        {504, "陈静", {"10001", "10004"}},
    };
    return groups;
}

void Sandbox::prepareChats() {
    using standin::StandInPortal;
    // Live messages carry the time they are delivered, so they follow the sample history.
    impl_->userServer.setDeliveryTime(0);
    // One service: every message the user server accepts joins its chat's history on the
    // portal, after the samples, so a chat opened again or after the next login shows it.
    impl_->userServer.setKeepHistory(true);
    for (const Group& g : impl_->groupService.all())
        impl_->userServer.setGroupMembers(std::to_string(g.groupID), g.members);
    auto text = [](std::int32_t id, const char* sender, std::int32_t date, const char* words) {
        StandInPortal::Message m;
        m.msgID = id;
        m.senderID = sender;
        m.date = date;
        m.type = 0;
        m.content = standin::textContent(words);
        return m;
    };
    // Chat history, oldest first; dates in December 2026.
    impl_->portal.setGroupHistory("501", {text(1, "10002", 1797000000, "大家好，欢迎加入会员群。"),
                                     text(2, "10003", 1797000030, "谢谢！下周的活动安排出来了吗？"),
                                     text(3, "10002", 1797000600, "周三下午两点，地点另行通知。")});
    std::vector<StandInPortal::Message> purchase = {
        text(4, "10005", 1797100000, "本月的采购单已经提交。")};
    // A voice message and a picture follow in the purchasing group.
    for (auto& m : addChatMediaSamples(impl_->portal, 8, 1797100300)) purchase.push_back(m);
    impl_->portal.setGroupHistory("502", std::move(purchase));
    impl_->portal.setGroupHistory("503", {text(7, "10004", 1797150000, "本周发货安排已更新，请查看。")});
    impl_->portal.setPrivateHistory("10001", "10002", {text(5, "10002", 1797200000, "明天的会议记得带资料。"),
                                       text(6, "10001", 1797200060, "好的，没问题。")});
    startAnsweringMember();
}

void Sandbox::startAnsweringMember() {
    // His key is drawn like every other: a key written here would let anyone who read it in
    // as him, in every run of the sandbox.
    const std::string key = standin::StandInLoginServer::freshUserKey();
    const std::string member = std::to_string(sampleMembers()[1].userID);
    impl_->userServer.acceptUserKey(key, member);
    Impl* impl = impl_.get();
    const std::uint16_t port = impl_->userServer.port();
    // He is logged in before the sandbox is handed out, so that a message sent to him at once
    // is answered as every later one is.
    auto loggedIn = std::make_shared<std::promise<void>>();
    std::future<void> ready = loggedIn->get_future();
    impl_->answering = std::thread([impl, key, member, port, loggedIn] {
        standin::StandInPeerClient peer(impl->config);
        const bool in = peer.logIn(port, key);
        loggedIn->set_value();
        if (!in) return;
        while (!impl->stopAnswering) {
            auto packet = peer.readPacket(0.2);
            if (!packet) continue;
            if (packet->command == standin::command::kShortMessageNotify) {
                auto m = standin::readShortMessageNotify(packet->body);
                if (!m || m->contentType != 0) continue;
                auto content = standin::readContent(0, m->content);
                if (content)
                    peer.sendShortMessage(m->peerID, 0,
                                          standin::textContent("收到：" + content->text));
            } else if (packet->command == standin::command::kGroupMessageNotify) {
                auto m = standin::readGroupMessageNotify(packet->body);
                if (!m || m->contentType != 0 || m->senderID == member) continue;
                auto content = standin::readContent(0, m->content);
                if (content)
                    peer.sendGroupMessage(m->groupID, 0,
                                          standin::textContent("收到：" + content->text));
            }
        }
    });
    ready.wait_for(std::chrono::seconds(10));
}

namespace {

// A picture message's address on the portal is kept without the portal's own address (its port
// changes between runs), under this mark, and given the portal's address of the run that reads
// it back.
constexpr const char* kPortalMark = "sandbox-portal:";

standin::StandInHistoryMessage withPortalAddress(standin::StandInHistoryMessage m,
                                                 const std::string& from, const std::string& to) {
    if (m.type != 3) return m;
    auto content = standin::readContent(m.type, m.content);
    if (!content || content->url.rfind(from, 0) != 0) return m;
    m.content = standin::bigImageContent(to + content->url.substr(from.size()), content->thumb);
    return m;
}

}  // namespace

void Sandbox::keepPorts() {
    if (!impl_->state || !isRunning()) return;
    SandboxState::Ports ports = {{"app", impl_->http.port()},
                                 {"groups", impl_->groups.port()},
                                 {"user", impl_->userServer.port()},
                                 {"portal", impl_->portal.http().port()},
                                 {"login", impl_->loginServer.port()}};
    if (impl_->ftp && impl_->ftp->isRunning()) ports["ftp"] = impl_->ftp->port();
    if (ports != impl_->state->lastPorts()) impl_->state->keepPorts(ports);
}

void Sandbox::restoreState() {
    SandboxState* state = impl_->state.get();
    if (!state) return;
    const std::string portalBase = impl_->portal.baseURL();
    const std::string appBase = impl_->http.baseURL();
    // What was kept goes back into the services first, then they write through it.
    impl_->groupService.restore(state->groups(), appBase);
    for (const SandboxState::Picture& p : state->pictures())
        impl_->portraits.restorePicture(p.owner, p.token, p.bytes);
    for (const SandboxState::Session& session : state->sessions())
        impl_->portraits.restoreSession(session.userID, session.clientDigest);
    for (const SandboxState::PortalFile& f : state->portalFiles()) {
        if (f.kind == "photo")
            impl_->portal.restorePhoto(f.id, f.owner, f.bytes);
        else if (f.kind == "voice")
            impl_->portal.restoreVoiceFile(f.id, f.owner, f.bytes);
    }
    standin::StandInChatHistory& history = impl_->userServer.chatHistory();
    for (const standin::StandInChatHistory::Kept& kept : state->messages())
        history.restore(kept.chat, withPortalAddress(kept.message, kPortalMark, portalBase));
    state->releaseLoaded();

    impl_->groupService.keepIn(state, appBase);
    impl_->portraits.keepIn(state);
    impl_->portal.setFileObserver([state](const std::string& kind, const std::string& id,
                                          const std::string& owner, const std::string* bytes) {
        return bytes ? state->keepPortalFile(kind, id, owner, *bytes)
                     : state->forgetPortalFile(kind, id);
    });
    history.setObserver([state, portalBase](const standin::StandInChatHistory::Chat& chat,
                                            const standin::StandInHistoryMessage* message) {
        if (!message) return state->forgetChat(chat);
        return state->keepMessage(chat, withPortalAddress(*message, portalBase, kPortalMark),
                                  standin::StandInChatHistory::kMaxKept);
    });
}

std::filesystem::path Sandbox::stateFile() const {
    return impl_->state ? impl_->state->file() : std::filesystem::path();
}

const std::vector<std::string>& Sandbox::stateNotices() const { return impl_->stateNotices; }

void Sandbox::setStateDiskFull(bool full) {
    if (impl_->state) impl_->state->setDiskFull(full);
}

standin::StandInUserServer& Sandbox::userServer() { return impl_->userServer; }

standin::StandInLoginServer& Sandbox::loginServer() { return impl_->loginServer; }

standin::StandInPortal& Sandbox::portal() { return impl_->portal; }

bool Sandbox::isRunning() const {
    return impl_->http.isRunning() && impl_->groups.isRunning() && impl_->loginServer.port() != 0 &&
           impl_->userServer.port() != 0 && impl_->portal.isRunning();
}

Value Sandbox::settings() const {
    const std::string base = impl_->http.baseURL();
    return Value::dictionary({{"appServerBaseURL", base},
                              {"builtInServerBaseURL", base},
                              {"postServiceBaseURL", base},
                              {"errorLogBaseURL", base},
                              {"officeBaseURL", base + "/oa"},
                              {"officeHTMLBaseURL", base + "/oa/"},
                              {"imageUploadURL", base + "/UploadImage.aspx"},
                              {"tagListURL", base + "/TagService"},
                              {"tagListAccount", BusinessSamples::tagListAccount()},
                              {"followUsPageBaseURL", base},
                              {"propertyFeePageBaseURL", base},
                              {"messagingLoginServer", "127.0.0.1"},
                              {"messagingLoginPort", impl_->loginServer.port()},
                              {"kitBuiltInLoginServer", "127.0.0.1"},
                              {"kitPortalBaseURL", impl_->portal.baseURL()},
                              {"chatGroupServiceBaseURL", impl_->groups.baseURL()},
                              {"chatTabShowsUserSearch", true},
                              {"orderServiceURL", base + "/Pad/data.aspx"},
                              {"customerServiceVipID", ServiceSamples::kVipID}});
}

std::string Sandbox::ftpURL() const {
    return impl_->ftp && impl_->ftp->isRunning() ? impl_->ftp->url("/") : std::string();
}

std::string Sandbox::settingsJSON() const { return settings().toJSON(platform::JSONStyle::Pretty); }

HttpStandInServer& Sandbox::appServer() { return impl_->http; }

HttpStandInServer& Sandbox::chatGroupServer() { return impl_->groups; }

std::vector<std::string> Sandbox::groupMembers(std::int32_t groupID) const {
    return impl_->groupService.members(groupID);
}

std::uint16_t Sandbox::messagingLoginPort() const { return impl_->loginServer.port(); }

void Sandbox::setUpdateLink(std::string url, int mandatory) {
    std::lock_guard<std::mutex> hold(impl_->mutex);
    if (url.empty())
        impl_->updateURL.reset();
    else
        impl_->updateURL = std::move(url);
    impl_->mandatory = mandatory;
}

}  // namespace testing
