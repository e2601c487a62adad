#include "testing/sandbox/SandboxService.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"
#include "testing/sandbox/SandboxLibrary.h"

namespace testing {

using platform::Value;

namespace {

struct Conversations {
    std::mutex mutex;
    std::vector<Value> messages;  // entries of the message list, oldest first
    std::int64_t nextTime = 1797239500000;
    int nextId = 1;
};

Value entry(const std::string& id, const std::string& vipId, const std::string& name,
            const std::string& head, const std::string& text, const std::string& image,
            std::int64_t timeMs, int materialType) {
    return Value::dictionary({{"MessageId", id},
                              {"VipId", vipId},
                              {"VipName", name},
                              {"HeadImgUrl", head},
                              {"OpenId", "openid-" + vipId},
                              {"WeiXinId", "wx-" + vipId},
                              {"Text", text},
                              {"ImageUrl", image},
                              {"VideoUrl", ""},
                              {"VoiceUrl", ""},
                              {"OriUrl", ""},
                              {"CreateTime", ""},
                              {"LastUpdateTime", ""},
                              {"timestamp", timeMs},
                              {"MaterialTypeId", materialType}});
}

HttpStandInServer::Reply json(const Value& v) { return HttpStandInServer::Reply::json(v.toJSON()); }

}  // namespace

void addOrderServicePage(HttpStandInServer& http, const std::string& pictureURL,
                         std::size_t maxKept) {
    auto state = std::make_shared<Conversations>();
    const std::string a = ServiceSamples::kFirstCustomer, an = ServiceSamples::kFirstCustomerName;
    const std::string b = ServiceSamples::kSecondCustomer, bn = ServiceSamples::kSecondCustomerName;
    state->messages = {
        entry("sample-b-1", b, bn, pictureURL, "", pictureURL, 1797238000000, 2),
        entry("sample-b-2", b, bn, pictureURL, "这是我的订单截图，请帮忙查一下。", "",
              1797238060000, 1),
        entry("sample-a-1", a, an, pictureURL, "您好，我想咨询一下会员积分的兑换规则。", "",
              1797239000000, 1),
        entry("sample-a-2", a, an, pictureURL, "积分可以兑换哪些礼品？", "", 1797239100000, 1),
    };

    http.route("*", "/Pad/data.aspx", [state, maxKept](const HttpStandInServer::Request& request) {
        const std::string type = request.queryValue("dataType").value_or("");
        if (type == "getOrderList" && request.method == "GET") return orderListPage(request);
        std::lock_guard<std::mutex> lock(state->mutex);
        if (type == "GetUserMessageList" && request.method == "GET") {
            const int pageSize =
                std::max(1, std::atoi(request.queryValue("pageSize").value_or("20").c_str()));
            const std::size_t from =
                state->messages.size() > static_cast<std::size_t>(pageSize)
                    ? state->messages.size() - pageSize
                    : 0;
            Value list = Value::array();
            for (std::size_t i = from; i < state->messages.size(); ++i)
                list.append(state->messages[i]);
            return json(Value::dictionary({{"code", "200"},
                                           {"description", ""},
                                           {"timestamp", state->nextTime},
                                           {"content", Value::dictionary({{"msgList", list}})}}));
        }
        if (type == "SetUserMessageData" && request.method == "POST") {
            const std::optional<Value> body = Value::fromJSON(request.body);
            const Value msg = body && body->isDictionary() ? (*body)["msg"] : Value();
            if (!msg.isDictionary() || msg["MessageId"].stringValue().empty() ||
                msg["VipId"].stringValue().empty())
                return json(Value::dictionary({{"Code", "500"}, {"Description", "bad message"}}));
            // The customer whose message this one answers replies.
            const std::string parent = msg["ParentMessageId"].stringValue();
            auto answered = std::find_if(state->messages.begin(), state->messages.end(),
                                         [&](const Value& m) {
                                             return m["MessageId"].stringValue() == parent;
                                         });
            if (answered != state->messages.end()) {
                const Value customer = *answered;
                const std::string text = msg["Text"].stringValue();
                const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
                state->nextTime = std::max<std::int64_t>(state->nextTime + 60000, nowMs);
                state->messages.push_back(entry(
                    "sandbox-reply-" + std::to_string(state->nextId++),
                    customer["VipId"].stringValue(), customer["VipName"].stringValue(),
                    customer["HeadImgUrl"].stringValue(),
                    text.empty() ? std::string("收到图片") : "收到：" + text, "", state->nextTime,
                    1));
                if (state->messages.size() > maxKept)
                    state->messages.erase(
                        state->messages.begin(),
                        state->messages.end() - static_cast<std::ptrdiff_t>(maxKept));
            }
            return json(Value::dictionary({{"Code", "200"}, {"Description", "ok"}}));
        }
        return HttpStandInServer::Reply::empty(404);
    });
}

}  // namespace testing
