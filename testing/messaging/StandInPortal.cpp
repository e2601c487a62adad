/*
 * Answers the portal's HTTP requests on loopback from tables that a test fills and uploads add to.
 * Every route leads to serve(), which checks the caller against the user server's keys, reads the
 * form or multipart body, gives a fixed answer if the test set one, and otherwise branches on the
 * method name. The tables are shared between the test's calls and the requests under mutex_. Chat
 * histories belong to the user server and are read without that lock. Photos and voice files are
 * bounded, the oldest going first, and an optional observer is told of uploads and of what they
 * push out.
 */
#include "testing/messaging/StandInPortal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Strings.h"
#include "platform/security/Base64.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/messaging/StandInUserServer.h"

namespace standin {
namespace {

constexpr const char* kBase = "/AppPortlet/";

// Each name becomes a POST route. A name that has no branch in serve(), such as GetUser or
// Marking, is answered with an empty JSON object.
const char* const kMethods[] = {
    "CheckUpdate",   "ForgotPwd",         "RegMachine",  "GetAppOption", "GetUser",    "ModifyUser",
    "GetRes",        "GetRoomList",       "Marking",     "UploadPhoto",  "GetRoomLog", "CreateRoom",
    "ModifyRoom",    "DelRoom",           "GetUserList", "GetChatList",  "AddFriend",  "DelFriend",
    "SearchFriend",  "GetFriend",         "CheckRoom",   "GetFile",      "Report",     "GetAppInfo",
    "GetNoticeList", "GetChatMsgHistory", "GetPhoto"};
// The voice upload's methods.
const char* const kVoiceMethods[] = {"UploadFile", "GetFileInfo"};

// name=value pairs of a form body, decoded.
std::map<std::string, std::string> formOf(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // A piece without '=' is skipped, and a later pair replaces an earlier one of the same
        // name: "a=1&b=&c&a=2" gives a=2 and an empty b. Only values are decoded, and one that
        // cannot be decoded becomes empty.
        if (eq != std::string::npos)
            out[pair.substr(0, eq)] =
                platform::strings::percentDecodeForm(pair.substr(eq + 1)).value_or("");
        start = end + 1;
    }
    return out;
}

// The parts of a multipart body: name -> content.
std::vector<std::pair<std::string, std::string>> partsOf(const std::string& contentType,
                                                         const std::string& body) {
    std::vector<std::pair<std::string, std::string>> parts;
    const auto at = contentType.find("boundary=");
    if (at == std::string::npos) return parts;
    // Everything after "boundary=" (9 characters) is taken as the boundary, so it has to be the
    // last parameter and unquoted. In the body each delimiter carries two more dashes in front.
    const std::string boundary = "--" + contentType.substr(at + 9);
    std::size_t pos = body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        // Two dashes right after a delimiter mark the end of the body.
        if (body.compare(pos, 2, "--") == 0) break;
        const std::size_t headEnd = body.find("\r\n\r\n", pos);
        const std::size_t next = body.find("\r\n" + boundary, pos);
        // A part cut short ends the reading, and the whole parts found before it are still
        // returned.
        if (headEnd == std::string::npos || next == std::string::npos) break;
        const std::string head = body.substr(pos, headEnd - pos);
        const auto nameAt = head.find("name=\"");
        std::string name;
        if (nameAt != std::string::npos)
            name = head.substr(nameAt + 6, head.find('"', nameAt + 6) - nameAt - 6);
        parts.emplace_back(name, body.substr(headEnd + 4, next - headEnd - 4));
        // The line break before a delimiter belongs to the delimiter, not to the content. Stepping
        // over its 2 bytes puts pos on the delimiter itself, which the top of the loop then skips.
        pos = next + 2;
    }
    return parts;
}

// A notice's "unionData" is one length-prefixed buffer (16-bit little-endian length, then the
// content).
platform::Value noticeJSON(const StandInPortal::Message& m) {
    platform::Bytes buffer;
    // The length field has 16 bits, so longer content is cut to 65535 bytes to keep length and
    // content in agreement. The low byte goes first: 300 bytes (0x012C) are announced as 2C 01.
    const std::size_t length = std::min<std::size_t>(m.content.size(), 0xffff);
    buffer.reserve(length + 2);
    buffer.push_back(static_cast<std::uint8_t>(length & 0xff));
    buffer.push_back(static_cast<std::uint8_t>(length >> 8));
    buffer.insert(buffer.end(), m.content.begin(),
                  m.content.begin() + static_cast<std::ptrdiff_t>(length));
    return platform::Value::dictionary(
        {{"DateTime", m.date},
         {"SenderID", m.senderID},
         {"msgType", static_cast<int>(m.type)},
         {"unionData", platform::Base64::encode(platform::ByteView(buffer))}});
}

// A history page's reply, {"msgList": [...]}, each entry {"msgID", "senderID", "senderDate",
// "msgType", "msgContent" (the bare content in Base64)}, written straight into one text sized
// up front: a page of a full chat is thousands of entries, and building a value tree for each
// (a dozen small allocations an entry) made every page churn the allocator and the process's
// memory map, which held up every other request the server was answering beside it.
// A JSON string: as it is between quotes when nothing in it needs escaping (member ids do
// not), else as the JSON writer writes it.
void appendJSONText(const std::string& text, std::string& out) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
    // negative. These, control characters, quotes and backslashes all go to the JSON writer.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
    });
    if (!plain) {
        out += platform::Value(text).toJSON();
        return;
    }
    out.push_back('"');
    out += text;
    out.push_back('"');
}

// Standard Base64 with padding, appended.
void appendBase64(const platform::Bytes& bytes, std::string& out) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Three bytes make one 24-bit number, read as four 6-bit indexes from the top: 4D 61 6E gives
    // 19, 22, 5 and 46, which is "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        const char quad[4] = {kAlphabet[n >> 18 & 63], kAlphabet[n >> 12 & 63],
                              kAlphabet[n >> 6 & 63], kAlphabet[n & 63]};
        out.append(quad, 4);
    }
    // One byte left over gives two characters and "==", two give three characters and "=". The
    // missing low bits count as zero, so 4D alone becomes "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        const char quad[4] = {kAlphabet[n >> 18 & 63], kAlphabet[n >> 12 & 63],
                              rest == 2 ? kAlphabet[n >> 6 & 63] : '=', '='};
        out.append(quad, 4);
    }
}

std::string historyJSON(const std::vector<StandInPortal::Message>& messages) {
    std::size_t size = 16;
    for (const auto& m : messages) size += 96 + m.senderID.size() * 6 + m.content.size() * 4 / 3;
    std::string out;
    out.reserve(size);
    char digits[16];
    const auto number = [&](std::int64_t value) {
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    };
    out += "{\"msgList\":[";
    bool first = true;
    for (const auto& m : messages) {
        out += first ? "{\"msgID\":" : ",{\"msgID\":";
        first = false;
        number(m.msgID);
        out += ",\"senderID\":";
        appendJSONText(m.senderID, out);
        out += ",\"senderDate\":";
        number(m.date);
        out += ",\"msgType\":";
        number(m.type);
        out += ",\"msgContent\":\"";
        appendBase64(m.content, out);
        out += "\"}";
    }
    out += "]}";
    return out;
}

}  // namespace

StandInPortal::StandInPortal(StandInUserServer& users, std::uint16_t preferredPort)
    : users_(users), server_(preferredPort) {
    for (const char* method : kVoiceMethods) {
        // The name is copied into the handler, which uses it again on each request.
        const std::string name = method;
        server_.route("POST", std::string(kBase) + name,
                      [this, name](const Request& request) { return serve(name, request); });
    }
    for (const char* method : kMethods) {
        const std::string name = method;
        server_.route("POST", std::string(kBase) + name,
                      [this, name](const Request& request) { return serve(name, request); });
    }
}

// The handlers use this object, so the server is stopped before the members they read are
// destroyed.
StandInPortal::~StandInPortal() { server_.stop(); }

std::string StandInPortal::baseURL() const { return server_.baseURL() + kBase; }

void StandInPortal::setFriends(const std::string& userID, std::vector<std::string> friends) {
    std::lock_guard lock(mutex_);
    friends_[userID] = std::move(friends);
}

std::vector<std::string> StandInPortal::friendsOf(const std::string& userID) const {
    std::lock_guard lock(mutex_);
    auto it = friends_.find(userID);
    return it == friends_.end() ? std::vector<std::string>{} : it->second;
}

void StandInPortal::setRooms(std::vector<Room> rooms) {
    std::lock_guard lock(mutex_);
    rooms_ = std::move(rooms);
}

void StandInPortal::setNotices(std::vector<Message> notices) {
    std::lock_guard lock(mutex_);
    notices_ = std::move(notices);
}

void StandInPortal::setGroupHistory(const std::string& groupID, std::vector<Message> messages) {
    // The history goes to the user server's store, which historyPage() reads, so the portal's lock
    // is not needed here.
    users_.chatHistory().setSamples(StandInChatHistory::Chat::ofGroup(groupID),
                                    std::move(messages));
}

void StandInPortal::setPrivateHistory(const std::string& member, const std::string& peer,
                                      std::vector<Message> messages) {
    users_.chatHistory().setSamples(StandInChatHistory::Chat::between(member, peer),
                                    std::move(messages));
}

void StandInPortal::setResource(const std::string& id, std::string bytes) {
    std::lock_guard lock(mutex_);
    resources_[id] = std::move(bytes);
}

std::string StandInPortal::freshFileID() {
    // The id is all it takes to fetch a member's photo or voice: drawn as a user key is, so
    // that no id can be worked out from another.
    return StandInLoginServer::freshUserKey();
}

// The photo has no owner and the observer is not asked about it, though it is told of an older
// photo that this one pushes out. The result is empty when no id could be drawn.
std::string StandInPortal::addPhoto(std::string bytes, const std::string& fixedID) {
    std::lock_guard lock(mutex_);
    return storePhoto(std::move(bytes), "", false, fixedID).value_or("");
}

// Call with mutex_ held; the observer runs under it too. Nothing is returned when no id could be
// drawn or the observer refuses an upload.
std::optional<std::string> StandInPortal::storePhoto(std::string bytes, const std::string& owner,
                                                     bool uploaded, std::string id) {
    if (id.empty()) id = freshFileID();
    if (id.empty()) return std::nullopt;
    // A photo stored again under its id moves to the newest end, and the order list keeps a single
    // entry for it.
    if (photos_.count(id)) std::erase(photoOrder_, id);
    // The observer is asked before the photo is put in the table, so a refused upload can never be
    // fetched.
    if (uploaded && fileObserver_ && !fileObserver_("photo", id, owner, &bytes))
        return std::nullopt;
    photos_[id] = {owner, std::move(bytes)};
    photoOrder_.push_back(id);
    // The observer hears of a removal through null bytes, and before the erase, because `oldest`
    // refers into the table.
    while (photoOrder_.size() > kMaxPhotos) {
        const Photo& oldest = photos_[photoOrder_.front()];
        if (fileObserver_) fileObserver_("photo", photoOrder_.front(), oldest.owner, nullptr);
        photos_.erase(photoOrder_.front());
        photoOrder_.erase(photoOrder_.begin());
    }
    // The path is relative to baseURL(), and serve() finds the photo again by the id in its query.
    return "GetPhoto?id=" + id;
}

// Puts back a photo without calling the observer, neither for it nor for those it pushes out. An
// id already present keeps its place in the order.
void StandInPortal::restorePhoto(const std::string& id, const std::string& owner,
                                 std::string bytes) {
    std::lock_guard lock(mutex_);
    if (!photos_.count(id)) photoOrder_.push_back(id);
    photos_[id] = {owner, std::move(bytes)};
    while (photoOrder_.size() > kMaxPhotos) {
        photos_.erase(photoOrder_.front());
        photoOrder_.erase(photoOrder_.begin());
    }
}

void StandInPortal::restoreVoiceFile(const std::string& fileID, const std::string& owner,
                                     std::string bytes) {
    std::lock_guard lock(mutex_);
    if (!resources_.count(fileID)) voiceFiles_.push_back(fileID);
    resources_[fileID] = std::move(bytes);
    voiceOwners_[fileID] = owner;
    // A call adds at most one file, so removing one is enough to keep the bound.
    if (voiceFiles_.size() > kMaxVoiceFiles) {
        resources_.erase(voiceFiles_.front());
        voiceOwners_.erase(voiceFiles_.front());
        voiceFiles_.erase(voiceFiles_.begin());
    }
}

void StandInPortal::setFileObserver(FileObserver observer) {
    std::lock_guard lock(mutex_);
    fileObserver_ = std::move(observer);
}

// The fixed body is sent with the caller check still in front: a method that needs a login answers
// 403 without a valid key, whatever is set here.
void StandInPortal::setAnswer(const std::string& method, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[method] = std::move(body);
}

void StandInPortal::setPhotoPace(std::size_t pieceSize, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    photoPieceSize_ = pieceSize;
    photoPause_ = pause;
}

std::vector<std::string> StandInPortal::uploadedPhotos() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const std::string& id : photoOrder_) out.push_back(photos_.at(id).bytes);
    return out;
}

std::vector<std::pair<std::string, std::string>> StandInPortal::lastFormFields() const {
    std::lock_guard lock(mutex_);
    return lastFields_;
}

std::vector<StandInPortal::Chunk> StandInPortal::uploadedChunks() const {
    std::lock_guard lock(mutex_);
    return chunks_;
}

// The numbers are compared with a running count of UploadFile requests that is not reset here, so
// earlier uploads count as well. With `stored` the chunk is kept and only its answer is lost;
// without it the chunk is lost too.
void StandInPortal::loseUploadAnswers(std::vector<int> requestNumbers, bool stored) {
    std::lock_guard lock(mutex_);
    lostAnswers_ = std::move(requestNumbers);
    lostStored_ = stored;
}

std::optional<std::string> StandInPortal::uploadedFile(const std::string& fileID) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(fileID);
    if (it == resources_.end()) return std::nullopt;
    return it->second;
}

// The key alone is not enough: the percent-decoded UID must name the very user the key belongs to.
// A missing header, unknown key or mismatch gives nothing, which serve() turns into 403.
std::optional<std::string> StandInPortal::caller(const Request& request) const {
    const auto key = request.header("UKEY");
    const auto uid = request.header("UID");
    if (!key || !uid) return std::nullopt;
    const auto owner = users_.userOfKey(*key);
    const auto who = platform::strings::percentDecode(*uid);
    if (!owner || !who || *owner != *who) return std::nullopt;
    return owner;
}

// Runs without mutex_, so it may use only the request and the user server, not the portal's
// tables.
StandInPortal::Reply StandInPortal::historyPage(
    const std::string& who, const std::map<std::string, std::string>& form) const {
    auto field = [&](const std::string& name) -> std::optional<std::string> {
        auto it = form.find(name);
        if (it == form.end()) return std::nullopt;
        return it->second;
    };
    // A whole decimal number, or nothing.
    auto number = [](const std::string& text) -> std::optional<std::int32_t> {
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must fill the whole text: "12a", an empty text and a value beyond 32 bits all
        // give nothing.
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    };
    const std::string target = field("ReceiverID").value_or("");
    const bool group = field("ReceiverType") == "3";
    if (group && !users_.isGroupMember(target, who)) return Reply::empty(403);
    const auto chat = group ? StandInChatHistory::Chat::ofGroup(target)
                            : StandInChatHistory::Chat::between(who, target);
    StandInChatHistory::Paging paging;
    paging.count = number(field("count").value_or("0")).value_or(0);
    bool unknown = false;
    // LastMsgID takes precedence over senderDate. One that is given but unreadable sets `unknown`
    // and yields an empty page; otherwise "LastMsgID=abc" would look like a request with no
    // starting point.
    if (auto last = field("LastMsgID")) {
        paging.beforeMsgID = number(*last);
        unknown = !paging.beforeMsgID;
    } else if (auto date = field("senderDate")) {
        paging.beforeDate = number(*date);
        unknown = !paging.beforeDate;
    }
    std::optional<std::vector<Message>> messages;
    if (!unknown) messages = users_.chatHistory().page(chat, paging);
    return Reply::json(historyJSON(messages ? *messages : std::vector<Message>{}));
}

StandInPortal::Reply StandInPortal::serve(const std::string& method, const Request& request) {
    const bool anonymous =
        method == "CheckUpdate" || method == "ForgotPwd" || method == "RegMachine";
    // Stays empty only for the three methods above; the branches that dereference it belong to
    // other methods.
    std::optional<std::string> who;
    if (!anonymous) {
        who = caller(request);
        if (!who) return Reply::empty(403);
    }
    const auto contentType = request.header("Content-Type").value_or("");
    const bool multipart = contentType.starts_with("multipart/form-data");
    const auto form = formOf(request.body);
    auto field = [&](const std::string& name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };

    std::vector<std::pair<std::string, std::string>> parts;
    if (multipart) parts = partsOf(contentType, request.body);
    {
        // Held only for this block: historyPage() must run unlocked, and the lock is taken anew
        // for the rest. File contents are left out of the recorded fields, which keeps them small.
        std::lock_guard lock(mutex_);
        if (multipart) {
            lastFields_.clear();
            for (const auto& [name, value] : parts)
                if (name != "photo" && name != "read_data") lastFields_.emplace_back(name, value);
        }
        if (auto fixed = answers_.find(method); fixed != answers_.end())
            return Reply::json(fixed->second);
    }
    // A history page is read from the chat histories alone, without the portal's lock.
    if (method == "GetChatMsgHistory") return historyPage(*who, form);

    std::lock_guard lock(mutex_);

    if (method == "GetUserList") {
        platform::Value list = platform::Value::array();
        for (const auto& id : friends_[*who])
            list.append(platform::Value::dictionary({{"userID", id}}));
        return Reply::json(platform::Value::dictionary({{"userList", list}}).toJSON());
    }
    if (method == "AddFriend" || method == "DelFriend") {
        auto& mine = friends_[*who];
        const std::string id = field("FriendID");
        if (id.empty()) return Reply::empty(400);
        // Removing first keeps the list free of duplicates: adding a to [a, b] gives [b, a].
        // Removing someone who is not a friend still answers 200.
        std::erase(mine, id);
        if (method == "AddFriend") mine.push_back(id);
        return Reply::empty(200);
    }
    if (method == "GetRoomList") {
        platform::Value list = platform::Value::array();
        for (const auto& r : rooms_)
            list.append(platform::Value::dictionary(
                {{"roomID", r.id}, {"roomName", r.name}, {"roomInfo", r.info}}));
        return Reply::json(platform::Value::dictionary({{"roomList", list}}).toJSON());
    }
    if (method == "GetNoticeList") {
        platform::Value list = platform::Value::array();
        for (const auto& m : notices_) list.append(noticeJSON(m));
        return Reply::json(list.toJSON());
    }
    if (method == "UploadPhoto") {
        // Only the first part named "photo" counts. Too large is 413, not stored is 500, and a
        // body without such a part is 400.
        for (const auto& [name, value] : parts) {
            if (name != "photo") continue;
            if (value.size() > kMaxUploadBytes) return Reply::empty(413);
            const std::optional<std::string> stored = storePhoto(value, *who, true);
            if (!stored) return Reply::empty(500);
            return Reply::json(platform::Value::dictionary({{"URL", *stored}}).toJSON());
        }
        return Reply::empty(400);
    }
    if (method == "GetPhoto") {
        auto photo = photos_.find(request.queryValue("id").value_or(""));
        if (photo == photos_.end()) return Reply::empty(404);
        Reply reply = Reply::text(photo->second.bytes, 200, "application/octet-stream");
        reply.pieceSize = photoPieceSize_;
        reply.pieceDelay = photoPause_;
        return reply;
    }
    if (method == "GetFile" || method == "GetRes") {
        // Both methods read the same table, so uploaded voice files and resources set by the test
        // are found alike.
        auto it = resources_.find(field(method == "GetFile" ? "FileID" : "ResID"));
        if (it == resources_.end()) return Reply::empty(404);
        return Reply::text(it->second, 200, "application/octet-stream");
    }
    if (method == "UploadFile") {
        std::map<std::string, std::string> fields;
        for (const auto& [name, value] : parts) fields[name] = value;
        // A missing part reads as empty, so no FileID means a new file and no Pos means 0. The
        // references stay valid while more fields are looked up, as inserting into a std::map
        // moves no element.
        const std::string& id = fields["FileID"];
        const std::uint64_t pos = std::strtoull(fields["Pos"].c_str(), nullptr, 10);
        const std::string& data = fields["read_data"];
        // Listed before any check, so refused chunks and those whose answer is lost show up as
        // well.
        chunks_.push_back({id, pos, data.size()});
        if (chunks_.size() > kMaxChunksListed) chunks_.erase(chunks_.begin());
        const bool lose = std::find(lostAnswers_.begin(), lostAnswers_.end(), ++uploadRequests_) !=
                          lostAnswers_.end();
        if (lose && !lostStored_) return Reply::closed();
        // Written as a subtraction because pos + size could wrap around: a Pos near the 64-bit
        // limit would come out as a small sum and pass.
        if (pos > kMaxUploadBytes || data.size() > kMaxUploadBytes - pos) return Reply::empty(413);
        // The file as it is with the chunk, taken only once kept (a new one is made then).
        // Another member's file, or a resource nobody uploaded, is no file of the caller's:
        // answered as an unknown one, so that an id tells nobody whose file it names.
        const bool isNew = id.empty();
        if (isNew && pos > 0) return Reply::empty(400);
        const std::string fileID = isNew ? "voice-" + freshFileID() : id;
        // A bare prefix means that no id could be drawn.
        if (isNew && fileID == "voice-") return Reply::empty(500);
        auto it = resources_.find(fileID);
        if (!isNew) {
            // A chunk may start at the end of the file or inside it, but not beyond, since that
            // would leave a gap.
            const auto owner = voiceOwners_.find(fileID);
            if (it == resources_.end() || owner == voiceOwners_.end() || owner->second != *who ||
                pos > it->second.size())
                return Reply::empty(400);
        }
        // What lies before Pos is kept and the rest replaced, so a chunk sent again after a lost
        // answer does no harm: with 8 bytes stored, 4 bytes at Pos 4 give 8 again, not 12.
        std::string bytes = isNew ? std::string() : it->second.substr(0, pos);
        bytes += data;
        // The observer gets the whole file so far, not just the chunk, and a refusal leaves the
        // stored file as it was.
        if (fileObserver_ && !fileObserver_("voice", fileID, *who, &bytes))
            return Reply::empty(500);
        if (isNew) {
            voiceFiles_.push_back(fileID);
            voiceOwners_[fileID] = *who;
            if (voiceFiles_.size() > kMaxVoiceFiles) {
                // This refers to the first list entry, so that entry is erased last, after the id
                // has served for the other tables.
                const std::string& oldest = voiceFiles_.front();
                if (fileObserver_) fileObserver_("voice", oldest, voiceOwners_[oldest], nullptr);
                resources_.erase(oldest);
                voiceOwners_.erase(oldest);
                voiceFiles_.erase(voiceFiles_.begin());
            }
        }
        resources_[fileID] = std::move(bytes);
        if (lose) return Reply::closed();
        return Reply::json(platform::Value::dictionary({{"FileID", fileID}}).toJSON());
    }
    if (method == "GetFileInfo") {
        // The length is what has arrived so far, which is also the Pos at which a next chunk would
        // continue.
        auto it = resources_.find(field("FileID"));
        if (it == resources_.end()) return Reply::empty(404);
        return Reply::json(
            platform::Value::dictionary({{"Length", static_cast<std::int64_t>(it->second.size())}})
                .toJSON());
    }
    if (method == "ModifyUser") {
        // The value is sent back without being stored. A multipart field takes precedence over a
        // form field.
        std::string head = field("HeadValue");
        for (const auto& [name, value] : parts)
            if (name == "HeadValue") head = value;
        return Reply::json(platform::Value::dictionary({{"HeadValue", head}}).toJSON());
    }
    return Reply::json("{}");
}

}  // namespace standin
