#include "testing/messaging/StandInMessages.h"

#include <algorithm>

namespace standin {
namespace {

template <class T>
std::optional<T> whole(StandInBodyReader& reader, T value) {
    if (!reader.atEnd()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<StandInLoginRequest> readLoginRequest(ByteSpan body) {
    StandInBodyReader reader(body);
    StandInLoginRequest request;
    auto version = reader.raw(4);
    auto kind = reader.u8();
    auto user = reader.text();
    auto password = reader.text();
    auto appKey = reader.text();
    auto desc = reader.text();
    if (!version || !kind || !user || !password || !appKey || !desc) return std::nullopt;
    request.version.assign(version->begin(), version->end());
    request.loginKind = *kind;
    request.userID = *user;
    request.password = *password;
    request.appKey = *appKey;
    request.clientDesc = *desc;
    return whole(reader, request);
}

std::optional<StandInUserLoginRequest> readUserLoginRequest(ByteSpan body) {
    StandInBodyReader reader(body);
    auto version = reader.raw(4);
    auto terminal = reader.text();
    auto key = reader.raw(32);
    if (!version || !terminal || !key) return std::nullopt;
    StandInUserLoginRequest request;
    request.version.assign(version->begin(), version->end());
    request.terminalName = *terminal;
    request.key = *key;
    return whole(reader, request);
}

std::optional<StandInShortMessage> readShortMessageRequest(ByteSpan body) {
    StandInBodyReader reader(body);
    auto receiver = reader.text();
    auto type = reader.u8();
    auto content = reader.buf16();
    if (!receiver || !type || !content) return std::nullopt;
    StandInShortMessage message;
    message.peerID = *receiver;
    message.contentType = *type;
    message.content = *content;
    return whole(reader, message);
}

std::optional<StandInGroupMessage> readGroupMessageRequest(ByteSpan body) {
    StandInBodyReader reader(body);
    auto group = reader.text();
    auto type = reader.u8();
    auto content = reader.buf16();
    if (!group || !type || !content) return std::nullopt;
    StandInGroupMessage message;
    message.groupID = *group;
    message.contentType = *type;
    message.content = *content;
    return whole(reader, message);
}

std::optional<StandInShortMessage> readShortMessageNotify(ByteSpan body) {
    StandInBodyReader reader(body);
    auto sender = reader.text();
    auto type = reader.u8();
    auto time = reader.u32();
    auto content = reader.buf16();
    if (!sender || !type || !time || !content) return std::nullopt;
    StandInShortMessage message{*sender, *type, *time, *content};
    return whole(reader, message);
}

std::optional<StandInGroupMessage> readGroupMessageNotify(ByteSpan body) {
    StandInBodyReader reader(body);
    auto group = reader.text();
    auto type = reader.u8();
    auto sender = reader.text();
    auto time = reader.u32();
    auto content = reader.buf16();
    if (!group || !type || !sender || !time || !content) return std::nullopt;
    StandInGroupMessage message{*group, *type, *sender, *time, *content};
    return whole(reader, message);
}

platform::Bytes loginAnswerBody(std::uint8_t result, const std::string& userServer,
                                std::uint16_t userPort, const std::string& userKey,
                                const std::string& portalURL) {
    StandInBodyWriter writer;
    writer.u8(result).fixed(userServer, 16).u16(userPort).fixed(userKey, 32).text(portalURL);
    return writer.take();
}

platform::Bytes resultAnswerBody(std::uint8_t result) {
    return StandInBodyWriter().u8(result).take();
}

platform::Bytes shortMessageAnswerBody(const std::string& tag, std::uint8_t result) {
    return StandInBodyWriter().text(tag).u8(result).take();
}

platform::Bytes shortMessageNotifyBody(const StandInShortMessage& message) {
    StandInBodyWriter writer;
    writer.text(message.peerID).u8(message.contentType).u32(message.time).buf16(message.content);
    return writer.take();
}

platform::Bytes groupMessageNotifyBody(const StandInGroupMessage& message) {
    StandInBodyWriter writer;
    writer.text(message.groupID)
        .u8(message.contentType)
        .text(message.senderID)
        .u32(message.time)
        .buf16(message.content);
    return writer.take();
}

std::optional<StandInContent> readContent(std::uint8_t type, ByteSpan content) {
    StandInContent out;
    out.type = type;
    switch (type) {
        case 0:
            out.text.assign(content.begin(), content.end());
            return out;
        case 2:
            out.image.assign(content.begin(), content.end());
            return out;
        case 3: {
            StandInBodyReader reader(content);
            auto url = reader.text();
            auto thumb = reader.buf16();
            if (!url || !thumb) return std::nullopt;
            out.url = *url;
            out.thumb = *thumb;
            return whole(reader, out);
        }
        case 6: {
            StandInBodyReader reader(content);
            auto frames = reader.u16();
            if (!frames) return std::nullopt;
            out.frames = *frames;
            auto rest = reader.raw(reader.remaining());
            out.resID.assign(rest->begin(), std::find(rest->begin(), rest->end(), 0));
            return out;
        }
        default:
            return std::nullopt;
    }
}

platform::Bytes textContent(const std::string& text) {
    return platform::Bytes(text.begin(), text.end());
}

platform::Bytes bigImageContent(const std::string& url, ByteSpan thumb) {
    return StandInBodyWriter().text(url).buf16(thumb).take();
}

platform::Bytes voiceContent(std::uint16_t frames, const std::string& resID) {
    StandInBodyWriter writer;
    writer.u16(frames).raw(
        ByteSpan(reinterpret_cast<const std::uint8_t*>(resID.data()), resID.size()));
    return writer.take();
}

}  // namespace standin
