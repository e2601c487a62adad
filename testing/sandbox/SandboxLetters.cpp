#include "testing/sandbox/SandboxLetters.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxPortraits.h"

using platform::Value;

namespace testing {

namespace {

using Reply = HttpStandInServer::Reply;
using Request = HttpStandInServer::Request;

Value envelopeOf(const Request& request) {
    std::string text = request.body;
    if (request.method == "GET") text = request.queryValue("ReqContent").value_or("");
    std::optional<Value> parsed = Value::fromJSON(text);
    return parsed && parsed->isDictionary() ? *parsed : Value::dictionary();
}

std::int64_t numberIn(const Value& value) {
    if (value.isNumber()) return value.intValue();
    if (value.isString()) return Value(value.stringValue()).intValue();
    return 0;
}

Reply json(const Value& value) { return Reply::json(value.toJSON()); }

Value entryOf(std::int64_t userId, int displayIndex) {
    std::string name;
    for (const Sandbox::Member& m : Sandbox::sampleMembers())
        if (m.userID == userId) name = m.chName;
    return Value::dictionary({{"displayIndex", displayIndex},
                              {"userId", userId},
                              {"userImageUrl", ""},
                              {"userName", name}});
}

struct LetterState {
    std::mutex mutex;
    // By the member who deleted them: the letter users off his own list.
    std::map<std::int64_t, std::set<std::int64_t>> deletedLetters;
};

}  // namespace

const std::vector<std::int64_t>& LetterSamples::friendIds() {
    static const std::vector<std::int64_t> ids = {10002, 10004, 10001, 10003, 10005};
    return ids;
}

const std::vector<std::int64_t>& LetterSamples::letterIds() {
    static const std::vector<std::int64_t> ids = {10002, 10003};
    return ids;
}

void addLetterSamples(HttpStandInServer& http, const SandboxPortraits& sessions) {
    auto state = std::make_shared<LetterState>();
    http.route("GET", "/chatgroupService/GetPrivateLetterUserList",
               [state](const Request& request) {
                   const Value envelope = envelopeOf(request);
                   const Value special = envelope["special"];
                   const bool friends = numberIn(special["type"]) == 1;
                   const std::int64_t reader = numberIn(envelope["common"]["userId"]);
                   Value list = Value::array();
                   int index = 0;
                   std::lock_guard<std::mutex> hold(state->mutex);
                   const auto deleted = state->deletedLetters.find(reader);
                   for (std::int64_t id :
                        friends ? LetterSamples::friendIds() : LetterSamples::letterIds()) {
                       ++index;
                       if (!friends && deleted != state->deletedLetters.end() &&
                           deleted->second.count(id))
                           continue;
                       list.append(entryOf(id, index));
                   }
                   return json(Value::dictionary(
                       {{"code", "200"},
                        {"description", ""},
                        {"timestamp", "1767225600000"},
                        {"content", Value::dictionary({{"userList", list}})}}));
               });
    http.route("POST", "/chatgroupService/SubmitPrivateLetter",
               [state, &sessions](const Request& request) {
        const Value envelope = envelopeOf(request);
        const Value special = envelope["special"];
        if (numberIn(special["type"]) == 3) {
            // A deletion takes the letter off the deleting member's own list, and is taken
            // only from his own session: the other member keeps the letter.
            if (sessions.standingOf(envelope["common"]) != SandboxPortraits::Standing::Signed)
                return json(Value::dictionary({{"code", "403"}, {"description", ""}}));
            std::lock_guard<std::mutex> hold(state->mutex);
            state->deletedLetters[numberIn(envelope["common"]["userId"])].insert(
                numberIn(special["userId"]));
        }
        return json(Value::dictionary({{"code", "200"}, {"description", ""}}));
    });
}

}  // namespace testing
