#include "testing/sandbox/SandboxBusiness.h"

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Value.h"
#include "platform/xml/XmlDocument.h"
#include "testing/HttpStandInServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxLibrary.h"
#include "testing/sandbox/SandboxTraining.h"
#include "testing/sandbox/SandboxPage.h"

using platform::Value;

namespace testing {

namespace {

using Reply = HttpStandInServer::Reply;
using Request = HttpStandInServer::Request;

// When the sample data were last changed, in milliseconds since 1970.
constexpr std::int64_t kSamplesTime = 1767225600000;
// The small picture every sample picture shows (served by the sandbox itself).
constexpr const char* kPicturePath = "/sandbox/picture.png";

// Wraps content in the envelope that the information and event answers share. The timestamp is the
// fixed sample time written as text, so two equal requests get equal answers. The post handlers
// build a smaller envelope of their own, without a timestamp.
Value reply(Value content) {
    return Value::dictionary({{"code", "200"},
                              {"description", ""},
                              {"timestamp", std::to_string(kSamplesTime)},
                              {"content", std::move(content)}});
}

// The "special" half of a GET request's envelope.
Value specialOf(const Request& request) {
    // A missing parameter is parsed as empty text. Whatever does not parse to a dictionary gives
    // an empty Value, so a handler goes on with its defaults instead of failing.
    std::optional<Value> parsed = Value::fromJSON(request.queryValue("ReqContent").value_or(""));
    return parsed && parsed->isDictionary() ? (*parsed)["special"] : Value();
}

// The same half for a POST request, whose envelope is the whole body and not a query parameter.
Value specialOfBody(const Request& request) {
    std::optional<Value> parsed = Value::fromJSON(request.body);
    return parsed && parsed->isDictionary() ? (*parsed)["special"] : Value();
}

// Reads a number that may arrive as a JSON number or as text. stoll takes leading digits, so
// "12,13" gives 12; empty, non-numeric or out-of-range text throws and ends, like any other kind
// of value, in -1. Callers rely on -1 being different from 0: an absent eventsType is not event
// type 0, and an absent specifiedID counts as no id.
std::int64_t numberIn(const Value& value) {
    if (value.isNumber()) return value.intValue();
    if (value.isString()) {
        try {
            return std::stoll(value.stringValue());
        } catch (...) {
        }
    }
    return -1;
}

// Copies the text byte for byte, so the UTF-8 of the pages reaches the archive unchanged.
platform::Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// sandboxPageHead() leaves the head element open, and it is closed here. Title and body go in as
// they are, without escaping, so callers must pass text that is already valid HTML.
std::string page(const std::string& title, const std::string& body) {
    return sandboxPageHead(title) + "</head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

// A package "<folder>/<name>.zip" holding "<name>.html".
bool writePackage(const std::filesystem::path& folder, const std::string& name,
                  const std::string& html) {
    std::error_code error;
    // The error_code overload keeps a folder that cannot be made from throwing. The code itself is
    // not looked at; the result reported is that of creating the archive.
    std::filesystem::create_directories(folder, error);
    return platform::ZipArchive::create(
        (folder / (name + ".zip")).string(),
        {platform::ZipArchive::Entry::fromBytes(name + ".html", bytesOf(html))});
}

// ---- Information items ----------------------------------------------------------------------

struct Item {
    std::int32_t id;
    std::string title;
    std::int64_t updated;  // ms
};

// Builds the items newest first, each a day older than the one before: item 0 has 1767225600000
// and item 1 has 1767139200000. kItemTitles is read at every index below kItemCount, so the two
// must grow together.
std::vector<Item> items() {
    std::vector<Item> list;
    for (int i = 0; i < BusinessSamples::kItemCount; ++i)
        list.push_back({BusinessSamples::kFirstItemID + i, BusinessSamples::kItemTitles[i],
                        kSamplesTime - i * 86400000LL});
    return list;
}

Value itemValue(const Item& item, const std::string& ftpBase) {
    Value v = Value::dictionary({{"param1", std::to_string(item.id)}});
    // Blanks param2 to param9 first so that each key is present in the answer; param8 is then
    // overwritten with the package address. Setting param8 before this loop would lose it.
    for (int p = 2; p <= 9; ++p) v.set("param" + std::to_string(p), "");
    // The address uses backslashes, and its folder and file name must match what
    // addBusinessSamples() writes: "information" and the item's id with ".zip".
    v.set("param8", ftpBase + "\\information\\" + std::to_string(item.id) + ".zip");
    v.set("param10", std::to_string(item.updated));
    v.set("param11", item.title);
    v.set("param12", "0");
    return v;
}

// The industry information (informationType 1): every item, or the one asked for by id; the
// recommended books (informationType 4) stay the training samples'.
Reply informationList(HttpStandInServer& http, const std::string& ftpBase, const Request& r) {
    const Value special = specialOf(r);
    if (numberIn(special["informationType"]) == 4)
        return Reply::json(trainingBooksReply(http, ftpBase));
    // An absent or unreadable id becomes -1, and any value of 0 or less selects all items. A
    // positive id that no item has gives an empty list, still with code 200.
    const std::int64_t wanted = numberIn(special["specifiedID"]);
    Value list = Value::array();
    for (const Item& item : items())
        if (wanted <= 0 || item.id == wanted) list.append(itemValue(item, ftpBase));
    return Reply::json(reply(Value::dictionary({{"param1", "0"},
                                                {"param2", http.url("/share/information?id=")},
                                                {"list1", list}}))
                           .toJSON());
}

// ---- Pictures -------------------------------------------------------------------------------

Value picture(HttpStandInServer& http, int id, const std::string& title, int order,
              const std::string& target) {
    // Numbers are sent as text here. Each entry shows the same image file, so only title, order
    // and target tell the pictures apart; the target is empty for pictures that carry none.
    return Value::dictionary({{"param1", std::to_string(id)},
                              {"param2", http.url(kPicturePath)},
                              {"param3", title},
                              {"param4", std::to_string(order)},
                              {"param5", target}});
}

// ImageType 1: the information home's wall (an item, the project, the event); 5: the pictures
// of the project named by objectID; 3: the training home's wall.
Reply slideImages(HttpStandInServer& http, const Request& r) {
    const Value special = specialOf(r);
    const std::int64_t type = numberIn(special["ImageType"]);
    // The training wall comes as a complete JSON text from the training samples, so it is returned
    // before the local list and envelope are built.
    if (type == 3) return Reply::json(trainingWallReply(http));
    Value list = Value::array();
    // The targets are texts of three parts ending in the id of the sample they lead to, taken from
    // the same constants that the list handlers use. A changed id therefore stays consistent
    // between the wall and the lists.
    if (type == 1) {
        list.append(picture(http, 1, BusinessSamples::kItemTitles[0], 1,
                            "1/0/" + std::to_string(BusinessSamples::kFirstItemID)));
        list.append(picture(http, 2, BusinessSamples::kProjectTitle, 2,
                            "3/1/" + std::to_string(BusinessSamples::kProjectID)));
        list.append(picture(http, 3, "2027 会员新春交流会", 3,
                            "20/0/" + std::to_string(BusinessSamples::kEventID)));
    } else if (type == 5 && numberIn(special["objectID"]) == BusinessSamples::kProjectID) {
        list.append(picture(http, 311, "园区鸟瞰", 1, ""));
        list.append(picture(http, 312, "仓储中心", 2, ""));
    }
    // Any other type, or type 5 for an unknown project, arrives here with an empty list and is
    // answered as a success.
    return Reply::json(reply(Value::dictionary({{"list1", list}})).toJSON());
}

// ---- The business project -------------------------------------------------------------------

Value node(int id, int level, const std::string& title, const std::string& document) {
    // One row of the section tree. param8 holds either a package address on the FTP server or a
    // web page address, and is empty for a folder, whose children hang under "list1".
    Value v = Value::dictionary({{"param1", std::to_string(id)}, {"param2", std::to_string(level)}});
    v.set("param3", title);
    for (int p = 4; p <= 7; ++p) v.set("param" + std::to_string(p), "");
    v.set("param8", document);
    v.set("param9", "");
    v.set("param10", BusinessSamples::kProjectTitle);
    return v;
}

Reply projectSections(HttpStandInServer& http, const std::string& ftpBase, const Request& r) {
    const Value special = specialOf(r);
    // The marketing library's tree and the project list share the service with the sections.
    if (numberIn(special["categoryType"]) == 2)
        return Reply::json(reply(libraryTree(http, ftpBase)).toJSON());
    // Only a type 3 request without a category id asks for the project list. With an id it falls
    // through to the sections, so this test has to look at both keys.
    if (numberIn(special["categoryType"]) == 3 && special["specifiedCategoryID"].isAbsent())
        return Reply::json(reply(projectList(http)).toJSON());
    // An id other than the sample project's, or none at all, gets an empty section list and not an
    // error.
    if (numberIn(special["specifiedCategoryID"]) != BusinessSamples::kProjectID)
        return Reply::json(reply(Value::dictionary({{"list1", Value::array()}})).toJSON());
    // The folder is given its child before it is placed in the list below, so the entry is
    // complete when it is added.
    Value folder = node(3103, 1, "规划资料", "");
    folder.set("list1", Value::array({node(3104, 2, "总体规划", http.url("/business/plans.html"))}));
    // The package name p3101.zip and the two page paths must match what addBusinessSamples()
    // writes and routes; nothing checks them against each other.
    Value list = Value::array(
        {node(3101, 1, "项目概况", ftpBase + "\\projects\\p3101.zip"),
         node(3102, 1, "联系方式", http.url("/business/contacts.html")), folder});
    return Reply::json(reply(Value::dictionary({{"list1", list}})).toJSON());
}

// ---- Events ---------------------------------------------------------------------------------

Reply eventList(HttpStandInServer& http, const Request& r) {
    // Stays empty for any other eventsType, including an absent one, which reads as -1. The
    // event's startTime is in milliseconds and must agree with startTimeStr, which is the same
    // moment at UTC+8: 1800424800000 is 06:00 UTC on 20 January 2027, shown as 14:00.
    Value list = Value::array();
    // The sample event is still to come: it is listed among the current events (eventsType 0).
    if (numberIn(specialOf(r)["eventsType"]) == 0)
        list.append(Value::dictionary(
            {{"eventId", BusinessSamples::kEventID},
             {"eventsType", 0},
             {"eventTitle", "2027 会员新春交流会"},
             {"startTime", 1800424800000LL},
             {"startTimeStr", "2027-01-20 14:00"},
             {"endTimeStr", "2027-01-20 17:30"},
             {"applyCount", 3},
             {"displayIndex", 1},
             {"isDelete", 0},
             {"imageList", Value::array({Value::dictionary({{"imageUrl", http.url(kPicturePath)}})})}}));
    return Reply::json(reply(Value::dictionary({{"eventList", list}})).toJSON());
}

// ---- Supply and demand ----------------------------------------------------------------------

struct Tag {
    int id;
    const char* name;
};
// This table serves both ways: tagsXML() offers these ids and names, and tagNamesOf() turns
// submitted ids back into names. An id missing here is silently dropped from a new post.
constexpr Tag kTags[] = {{11, "钢材"}, {12, "粮油"}, {13, "木材"}, {14, "物流"}, {15, "仓储"}};

// Turns tag ids into the display text of a post. Ids may come as an array, one number or one text;
// anything else gives an empty string. Names follow the order of the ids given, and an id given
// twice is named twice.
std::string tagNamesOf(const Value& ids) {
    std::string names;
    std::vector<Value> list;
    if (ids.isArray())
        for (std::size_t i = 0; i < ids.size(); ++i) list.push_back(ids[i]);
    else if (ids.isString() || ids.isNumber())
        list.push_back(ids);
    for (const Value& id : list) {
        // A single text may also carry several ids separated by commas.
        std::string text = id.isString() ? id.stringValue() : std::to_string(numberIn(id));
        std::size_t start = 0;
        // Walks the comma-separated parts. For "14,15" the first pass cuts "14", the second "15",
        // giving "物流，仓储"; start then becomes 6, past the size of 5, and the loop ends. The
        // comparison is exact text, so " 15" with a space matches no tag.
        while (start <= text.size()) {
            std::size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            const std::string one = text.substr(start, end - start);
            for (const Tag& tag : kTags)
                if (one == std::to_string(tag.id))
                    names += (names.empty() ? "" : "，") + std::string(tag.name);
            start = end + 1;
        }
    }
    return names;
}

// The posts all handlers share. Requests run on the server's threads, so the mutex must be held
// for every access to the list and both counters, and for as long as a pointer into the list is in
// use.
struct Posts {
    std::mutex mutex;
    std::vector<Value> list;  // newest first
    // The newest timestamp given out, in seconds. It is raised by one per submitted post and does
    // not follow the clock, so no two submitted posts share a timestamp and paging by it stays
    // exact.
    std::int64_t lastTimestamp = 0;
    std::int64_t lastId = 0;  // ids stay unique after a deletion
};

// Builds a list row. The id appears twice, as the text "p4" in postId, by which the handlers find
// a post, and as the plain number 4 in order.
Value post(std::int64_t id, int type, const Sandbox::Member& author, const std::string& text,
           const std::string& tags, const std::string& created, std::int64_t timestamp) {
    return Value::dictionary({{"postId", "p" + std::to_string(id)},
                              {"postType", type},
                              {"authorId", std::to_string(author.userID)},
                              {"authorName", author.chName},
                              {"authorSchoolInfo", author.company},
                              {"content", text},
                              {"tagNames", tags},
                              {"createdTime", created},
                              {"plat", "iPhone"},
                              {"version", "1.1.9"},
                              {"timestamp", std::to_string(timestamp)},
                              {"order", static_cast<std::int64_t>(id)}});
}

// What a post's own page shows besides the list row: tag ids, picture, author photo, age,
// origin, counts and whether the member follows it.
void dress(Value& p, const std::string& tagIds, const std::string& picture,
           const std::string& photo, const std::string& age, int comments, int followers,
           int shares) {
    // Both picture flags are derived from the address, so they cannot disagree with it. The
    // comment and follower counts are more than display: postComments() makes that many comments,
    // and submitAttention() moves the follower count.
    p.set("tagIds", tagIds);
    p.set("imageAttached", picture.empty() ? 0 : 1);
    p.set("hasImage", picture.empty() ? 0 : 1);
    p.set("imageUrl", picture);
    p.set("authorPicUrl", photo);
    p.set("elapsedTime", age);
    p.set("createdAt", "iPhone");
    p.set("commentCount", comments);
    p.set("attentionCount", followers);
    p.set("shareCount", shares);
    p.set("isAttention", 0);
    p.set("favorited", 0);
}

// Needs at least five sample members, since it takes authors up to m[4]. The result is shared
// because several route handlers keep it after this function returns.
std::shared_ptr<Posts> samplePosts(const HttpStandInServer& http) {
    auto posts = std::make_shared<Posts>();
    const auto& m = Sandbox::sampleMembers();
    const std::string picture = http.url(kPicturePath);
    // postType 1 a demand, 2 a supply; timestamps in seconds, December 2026. The newest post is
    // the sample member's own, so its page offers deletion.
    posts->list = {post(4, 2, m[0], "出售库存冷轧板 80 吨，规格齐全，详情见 www.example.com/steel 。",
                        "钢材", "12-13 09:30", 1797100200),
                   post(3, 2, m[3], "华南物流园有 2000 平方米恒温仓库可租，欢迎洽谈。", "物流，仓储",
                        "12-12 10:00", 1797040800),
                   post(2, 1, m[2], "长期采购东北大米，每月 50 吨，求稳定货源。", "粮油", "12-08 10:00",
                        1796695200),
                   post(1, 1, m[4], "求购热轧卷板 300 吨，要求 1 月中旬前到货。", "钢材", "12-03 10:00",
                        1796263200)};
    // The indexes follow the newest-first order above, so index 0 is post p4. The tag ids repeat
    // by hand what the tag names say, as "14,15" does for "物流，仓储", and have to be changed together
    // with them.
    dress(posts->list[0], "11", "", picture, "1天前", 0, 1, 0);
    dress(posts->list[1], "14,15", picture, picture, "2天前", 2, 5, 1);
    dress(posts->list[2], "12", "", "", "6天前", 0, 0, 0);
    dress(posts->list[3], "11", "", picture, "11天前", 1, 3, 2);
    // The counters start at the highest values in use, so the first submitted post becomes p5 with
    // timestamp 1797100201 and sorts ahead of the samples.
    posts->lastTimestamp = 1797100200;
    posts->lastId = 4;
    return posts;
}

// Call with the mutex held and keep holding it while the pointer is used: an insertion or deletion
// by another request moves the vector's elements. Gives null for an unknown id.
Value* postWithId(Posts& posts, const std::string& postId) {
    for (Value& p : posts.list)
        if (p["postId"].stringValue() == postId) return &p;
    return nullptr;
}

// Answer to a change of one post. A post that is not found is reported by code 201 inside the
// envelope, with a description.
Reply envelopeStatus(bool ok) {
    return Reply::json(Value::dictionary({{"code", ok ? "200" : "201"},
                                          {"description", ok ? "" : "没有找到这条信息"}})
                           .toJSON());
}

// Follow ("1") or stop following ("0"): the follower count moves with the member's choice.
Reply submitAttention(Posts& posts, const Request& r) {
    const Value special = specialOfBody(r);
    std::lock_guard<std::mutex> hold(posts.mutex);
    Value* p = postWithId(posts, special["postId"].stringValue());
    if (!p) return envelopeStatus(false);
    const bool follow = special["attentionStatus"].stringValue() == "1";
    const bool following = numberIn((*p)["isAttention"]) != 0;
    // The count moves only when the choice really changes, so a repeated request does no harm: p3
    // starts with 5 followers, following gives 6, following again leaves 6, and stopping gives 5.
    // The mark sits on the post itself and is therefore one for the whole sandbox, not one per
    // member.
    if (follow != following) {
        p->set("isAttention", follow ? 1 : 0);
        p->set("favorited", follow ? 1 : 0);
        p->set("attentionCount", numberIn((*p)["attentionCount"]) + (follow ? 1 : -1));
    }
    return envelopeStatus(true);
}

Reply deletePost(Posts& posts, const Request& r) {
    const std::string postId = specialOfBody(r)["postId"].stringValue();
    std::lock_guard<std::mutex> hold(posts.mutex);
    for (auto it = posts.list.begin(); it != posts.list.end(); ++it) {
        if ((*it)["postId"].stringValue() != postId) continue;
        // Erasing invalidates the iterator, so the function must return at once. The counters are
        // not lowered, and deleting the same post a second time is answered with 201.
        posts.list.erase(it);
        return envelopeStatus(true);
    }
    return envelopeStatus(false);
}

Reply postComments(Posts& posts, const Request& r) {
    const std::string postId = specialOf(r)["postId"].stringValue();
    Value list = Value::array();
    std::lock_guard<std::mutex> hold(posts.mutex);
    // An unknown post gives an empty comment list with code 200, not an error.
    if (Value* p = postWithId(posts, postId)) {
        const auto& m = Sandbox::sampleMembers();
        // Comments are not stored but made from the post's count, highest number first: p3 with a
        // count of 2 gives p3-c2 and p3-c1, with timestamps 1797000002 and 1797000001.
        for (std::int64_t i = numberIn((*p)["commentCount"]); i > 0; --i)
            list.append(Value::dictionary({{"commentId", postId + "-c" + std::to_string(i)},
                                           {"authorId", std::to_string(m[1].userID)},
                                           {"authorName", m[1].chName},
                                           {"content", "有意向，请联系我。"},
                                           {"timestamp", std::to_string(1797000000 + i)},
                                           {"displayIndex", i}}));
    }
    Value answer = Value::dictionary({{"code", "200"}});
    answer.set("content", Value::dictionary({{"list1", list}}));
    return Reply::json(answer.toJSON());
}

// Pages backwards through the list. The client sends the timestamp of the last post it has and
// gets the next older ones; an empty timestamp or "0" asks for the newest page.
Reply postPage(Posts& posts, const Request& r) {
    const Value special = specialOf(r);
    const std::string after = special["timestamp"].stringValue();
    // An absent postType means no filter. It is brought to the same text form as the stored type,
    // so 2 and "2" select the same posts.
    const std::string type = special["postType"].isNil()
                                 ? std::string()
                                 : std::to_string(numberIn(special["postType"]));
    std::int64_t size = numberIn(special["pageSize"]);
    if (size <= 0) size = 10;
    Value list = Value::array();
    std::lock_guard<std::mutex> hold(posts.mutex);
    for (const Value& p : posts.list) {
        // Tested before the filters, so only posts actually added count towards the page size,
        // which is 10 unless a positive one is asked for.
        if (static_cast<std::int64_t>(list.size()) >= size) break;
        // Strictly older posts pass. After 1797040800, the time of p3, both p4 and p3 are skipped
        // and the page starts with p2, so the last post seen is not repeated. This relies on
        // timestamps being unique.
        if (!after.empty() && after != "0" &&
            numberIn(p["timestamp"]) >= numberIn(Value(after)))
            continue;
        if (!type.empty() && std::to_string(numberIn(p["postType"])) != type) continue;
        list.append(p);
    }
    Value answer = Value::dictionary({{"code", "200"}});
    answer.set("content", Value::dictionary({{"list1", list}}));
    return Reply::json(answer.toJSON());
}

Reply submitPost(Posts& posts, const Request& r) {
    const Value special = specialOfBody(r);
    const std::string text = special["message"].stringValue();
    // Refused before the counters are touched, so an empty message uses up no id.
    if (text.empty()) return Reply::json(Value::dictionary({{"code", "201"}}).toJSON());
    // The author is the member named by the envelope's common part, else the sample member.
    std::optional<Value> parsed = Value::fromJSON(r.body);
    std::int64_t userID = -1;
    if (parsed && parsed->isDictionary()) {
        const Value& common = (*parsed)["common"];
        // Either spelling of the key is accepted, userId first. An id that names no sample member
        // leaves the first member as author.
        userID = numberIn(common["userId"].isNil() ? common["user_id"] : common["userId"]);
    }
    const Sandbox::Member* author = &Sandbox::sampleMembers().front();
    for (const Sandbox::Member& m : Sandbox::sampleMembers())
        if (m.userID == userID) author = &m;
    // Anything but 2 is stored as a demand (1), so the list never holds a third type.
    const int type = numberIn(special["postType"]) == 2 ? 2 : 1;
    std::lock_guard<std::mutex> hold(posts.mutex);
    // Timestamp, id and the insertion at the front happen under one lock. Otherwise two
    // simultaneous posts could land in the list in the wrong order, and the newest-first rule that
    // paging needs would be lost.
    const std::int64_t timestamp = ++posts.lastTimestamp;
    const std::int64_t id = ++posts.lastId;
    posts.list.insert(posts.list.begin(), post(id, type, *author, text,
                                               tagNamesOf(special["tages"]), "刚刚", timestamp));
    return Reply::json(Value::dictionary({{"code", "200"}}).toJSON());
}

// The sort value is the position in kTags, from 1 up, so reordering the table reorders the tags
// for the client. Names are written without escaping and must not contain XML markup characters.
std::string tagsXML() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><code>200</code>"
                      "<content><tags>";
    int sort = 0;
    for (const Tag& tag : kTags)
        xml += "<tag><id>" + std::to_string(tag.id) + "</id><name>" + tag.name + "</name><sort>" +
               std::to_string(++sort) + "</sort><type_id>1</type_id><part>1</part><item_id>0"
               "</item_id></tag>";
    return xml + "</tags></content></response>";
}

// The tag service answers its own account only: a request whose session and user are not the
// account's is refused.
Reply tagList(const Request& r) {
    // Unlike the other services, this one gets its request as an XML document in the query
    // parameter.
    const auto doc = platform::XmlDocument::parse(r.queryValue("ReqContent").value_or(""));
    auto text = [&](const char* path) {
        // An unreadable document or a missing element reads as empty text, and of several matches
        // the first one counts.
        if (!doc) return std::string();
        auto nodes = doc->evaluate(path);
        return nodes && !nodes->empty() ? nodes->front().text() : std::string();
    };
    // Both values must match. The refusal travels as HTTP 200 with code 401 in the XML, so a
    // client has to read the code in the body to notice it.
    if (text("/content/session_id") != BusinessSamples::kTagAccountSession ||
        text("/content/user_id") != BusinessSamples::kTagAccountUserID)
        return Reply::text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><code>401</code>"
            "<description>unknown account</description></response>",
            200, "text/xml; charset=utf-8");
    return Reply::text(tagsXML(), 200, "text/xml; charset=utf-8");
}

}  // namespace

// The account to send to the tag service. Its user_id and session_id come from the same constants
// that tagList() compares, so a request built from it is accepted; the other fields are not looked
// at there.
Value BusinessSamples::tagListAccount() {
    return Value::dictionary({{"locale", "zh_CN"},
                              {"plat", "iPhone"},
                              {"channel", "2"},
                              {"system", "iPhone OS"},
                              {"version", "1.1.9"},
                              {"device_token", ""},
                              {"user_id", kTagAccountUserID},
                              {"user_name", "王小明"},
                              {"person_id", "P10001"},
                              {"user_type", "1"},
                              {"session_id", kTagAccountSession},
                              {"class_id", "C01"},
                              {"class_name", "会员服务"},
                              {"connect_id", "sandbox"}});
}

// Returns false when a package or the library samples could not be written, but the routes are
// registered even then. The handlers keep a pointer to http, so the server must outlive them;
// ftpBase is copied into them.
bool addBusinessSamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder,
                        const std::string& ftpBase) {
    // The information items' packages (the first one is the sandbox's own) and the project's
    // overview package.
    bool written = true;
    const std::vector<Item> list = items();
    // Starts at 1 because the first item's package is made elsewhere. writePackage() stands left
    // of && so that it still runs after an earlier failure; the other way round, one failure would
    // skip all later packages.
    for (std::size_t i = 1; i < list.size(); ++i)
        written = writePackage(ftpFolder / "information", std::to_string(list[i].id),
                               page(list[i].title, "<p>本期行业资讯由佩尔玛会员服务整理。</p>")) &&
                  written;
    written = writePackage(ftpFolder / "projects", "p3101",
                           page("项目概况", "<p>" + std::string(BusinessSamples::kProjectTitle) +
                                                "：占地 800 亩，规划仓储、分拨与冷链三大功能区，"
                                                "首期已投入运营。</p>")) &&
              written;

    HttpStandInServer* server = &http;
    http.route("GET", "/InformationService/List", [server, ftpBase](const Request& r) {
        return informationList(*server, ftpBase, r);
    });
    http.route("GET", "/InformationService/SlideImage",
               [server](const Request& r) { return slideImages(*server, r); });
    http.route("GET", "/InformationService/Category", [server, ftpBase](const Request& r) {
        return projectSections(*server, ftpBase, r);
    });
    http.route("GET", "/business/contacts.html",
               Reply::text(page("联系方式", "<p>招商热线：021-50000000</p><p>联系人：李娜</p>"),
                           200, "text/html; charset=utf-8"));
    http.route("GET", "/business/plans.html",
               Reply::text(page("总体规划", "<p>一期仓储区、二期分拨中心、三期冷链中心。</p>"),
                           200, "text/html; charset=utf-8"));
    // The address given out in param2 of the information list ends in "?id=", ready for an item's
    // id. The page is fixed and does not depend on that id.
    http.route("GET", "/share/information",
               Reply::text(page("行业资讯", "<p>请在佩尔玛会员服务应用中查看全文。</p>"), 200,
                           "text/html; charset=utf-8"));
    http.route("GET", "/EventService/GetEventList",
               [server](const Request& r) { return eventList(*server, r); });

    // One list for all five post routes, each handler holding a share of it. It lives in memory
    // only, so a new call starts again from the four sample posts.
    std::shared_ptr<Posts> posts = samplePosts(http);
    http.route("GET", "/PostService/GetPosts",
               [posts](const Request& r) { return postPage(*posts, r); });
    http.route("POST", "/PostService/submitPost",
               [posts](const Request& r) { return submitPost(*posts, r); });
    http.route("POST", "/PostService/submitPostAttention",
               [posts](const Request& r) { return submitAttention(*posts, r); });
    http.route("POST", "/PostService/deletePost",
               [posts](const Request& r) { return deletePost(*posts, r); });
    http.route("GET", "/PostService/GetPostComments",
               [posts](const Request& r) { return postComments(*posts, r); });
    http.route("GET", "/TagService", [](const Request& r) { return tagList(r); });
    // The call stands before && for the same reason as above: the library samples are added even
    // if a package failed.
    written = addLibrarySamples(http, ftpFolder) && written;
    return written;
}

}  // namespace testing
