// Chat message contents: text, small picture, big picture and voice, written by the kit into
// a one-to-one message and read by the stand-in server, and delivered by the stand-in and
// turned back into messages by the kit.

#include <gtest/gtest.h>

#include <functional>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenTestUtil.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPacketCodec.h"

using namespace vocen;
using vocentest::bytes;
using vocentest::cat;
using vocentest::hex;

namespace {

// A few bytes that look like the start of a JPEG; contents are opaque to the codec.
platform::Bytes jpegLike(std::size_t size) {
    platform::Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + 7);
    if (size >= 2) {
        out[0] = 0xff;
        out[1] = 0xd8;
    }
    return out;
}

std::shared_ptr<VocenMessage> textMessage(const std::string& text) {
    auto m = std::make_shared<VocenMessage>();
    m->setType(VocenMessage::kTypeText);
    m->setText(text);
    return m;
}

std::shared_ptr<VocenMessage> imageMessage(const platform::Bytes& jpeg) {
    auto m = std::make_shared<VocenMessage>();
    auto image = std::make_shared<VocenImageObject>();
    image->setThumbData(std::make_shared<platform::Bytes>(jpeg));
    m->setType(VocenMessage::kTypeImage);
    m->setMediaObject(image);
    return m;
}

std::shared_ptr<VocenMessage> bigImageMessage(const std::string& url,
                                              const platform::Bytes& thumb) {
    auto m = imageMessage(thumb);
    m->setType(VocenMessage::kTypeBigImage);
    m->imageObject()->setResURL(url);
    return m;
}

std::shared_ptr<VocenMessage> voiceMessage(int duration, const std::string& resID) {
    auto m = std::make_shared<VocenMessage>();
    auto voice = std::make_shared<VocenVoiceObject>();
    voice->setDuration(duration);
    voice->setResID(resID);
    m->setType(VocenMessage::kTypeVoice);
    m->setMediaObject(voice);
    return m;
}

// The kit's one-to-one request for a message, finished with the given key.
platform::Bytes shortMessagePacket(const VocenMessage& message, const std::string& receiver,
                                   std::optional<VocenSessionKey> key) {
    auto content = VocenPacketUtil::contentOfMessage(message);
    EXPECT_TRUE(content);
    if (!content) return {};
    C2U_REQ_SHORT_MSG_T request;
    request.receiverID = receiver;
    request.contentType = content->type;
    request.content.EvaluatePoint(content->bytes.data(),
                                  static_cast<unsigned short>(content->bytes.size()));
    MsgSn writer(content->bytes.size() < 924 ? 1024 : MsgSn::kMaxCapacity);
    request.Sn(writer);
    if (writer.Finish(key) <= 0) return {};
    return writer.packet();
}

}  // namespace

TEST(VocenPacketUtil, TextMessagePacketIsByteExact) {
    const auto packet = shortMessagePacket(*textMessage("你好 hi"), "bob", std::nullopt);
    EXPECT_EQ(packet,
              cat({hex("00 10 00 60 3b 03"), bytes("bob"), hex("00 0900"), bytes("你好 hi")}));
}

TEST(VocenPacketUtil, BigPictureContentIsByteExact) {
    const auto thumb = jpegLike(5);
    auto content = VocenPacketUtil::makeBigImagePacketsWithThumb(thumb, "http://p/a.jpg");
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, cat({hex("0e"), bytes("http://p/a.jpg"), hex("0500"), thumb}));
}

TEST(VocenPacketUtil, VoiceContentCarriesWholeFramesOfTwentyMilliseconds) {
    struct Case {
        int duration;
        std::uint16_t frames;
    };
    for (Case c : {Case{1990, 99}, Case{3019, 150}, Case{0, 0}, Case{19, 0}, Case{20, 1}}) {
        auto content =
            VocenPacketUtil::makeVoiceFilePacketWithMsgObject(*voiceMessage(c.duration, "F-1"));
        ASSERT_TRUE(content);
        EXPECT_EQ(
            *content,
            cat({{static_cast<std::uint8_t>(c.frames), static_cast<std::uint8_t>(c.frames >> 8)},
                 bytes("F-1")}))
            << c.duration;
    }
}

TEST(VocenPacketUtil, EveryContentKindReachesTheServerIntactEnciphered) {
    const auto config = vocentest::testConfig();
    const auto userKey = vocentest::testUserKey();
    const auto key = vocentest::derivedKey(config, userKey);
    standin::StandInPacketCodec server(config);
    ASSERT_TRUE(server.enableCipher(bytes(userKey)));

    const auto smallJpeg = jpegLike(1999);
    const auto thumb = jpegLike(4000);
    const std::string url = "http://portal.test:8001/res/2f/abc.jpg";

    struct Case {
        const char* name;
        std::shared_ptr<VocenMessage> message;
        std::function<void(const standin::StandInContent&)> check;
        std::uint8_t wireType;
    };
    const std::vector<Case> cases = {
        {"text", textMessage("早上好, world"),
         [](const auto& c) { EXPECT_EQ(c.text, "早上好, world"); }, 0},
        {"small picture", imageMessage(smallJpeg),
         [&](const auto& c) { EXPECT_EQ(c.image, smallJpeg); }, 2},
        {"big picture", bigImageMessage(url, thumb),
         [&](const auto& c) {
             EXPECT_EQ(c.url, url);
             EXPECT_EQ(c.thumb, thumb);
         },
         3},
        {"voice", voiceMessage(3019, "9d1b0c2e-voice"),
         [](const auto& c) {
             EXPECT_EQ(c.frames, 150);
             EXPECT_EQ(c.resID, "9d1b0c2e-voice");
         },
         6},
    };
    for (const auto& c : cases) {
        const auto packet = shortMessagePacket(*c.message, "member-42", key);
        ASSERT_FALSE(packet.empty()) << c.name;
        std::string error;
        auto decoded = server.decode(packet, &error);
        ASSERT_TRUE(decoded) << c.name << ": " << error;
        EXPECT_EQ(decoded->flag, 1) << c.name;
        EXPECT_EQ(decoded->command, standin::command::kShortMessage);
        auto request = standin::readShortMessageRequest(decoded->body);
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->peerID, "member-42");
        EXPECT_EQ(request->contentType, c.wireType) << c.name;
        auto content = standin::readContent(request->contentType, request->content);
        ASSERT_TRUE(content) << c.name;
        c.check(*content);
    }
}

TEST(VocenPacketUtil, EveryContentKindDeliveredByTheServerBecomesAMessage) {
    const auto config = vocentest::testConfig();
    const auto userKey = vocentest::testUserKey();
    standin::StandInPacketCodec server(config);
    ASSERT_TRUE(server.enableCipher(bytes(userKey)));

    const auto smallJpeg = jpegLike(1500);
    const auto thumb = jpegLike(3000);
    struct Case {
        const char* name;
        std::uint8_t wireType;
        platform::Bytes content;
        std::function<void(const VocenMessage&)> check;
    };
    const std::vector<Case> cases = {
        {"text", 0, standin::textContent("收到 ok"),
         [](const VocenMessage& m) {
             EXPECT_EQ(m.type(), VocenMessage::kTypeText);
             EXPECT_EQ(m.text(), "收到 ok");
             EXPECT_EQ(m.mediaObject(), nullptr);
         }},
        {"small picture", 2, smallJpeg,
         [&](const VocenMessage& m) {
             EXPECT_EQ(m.type(), VocenMessage::kTypeImage);
             ASSERT_TRUE(m.imageObject());
             EXPECT_EQ(*m.imageObject()->thumbData(), smallJpeg);
             EXPECT_FALSE(m.imageObject()->resURL());
         }},
        {"big picture", 3, standin::bigImageContent("http://p/x.jpg", thumb),
         [&](const VocenMessage& m) {
             EXPECT_EQ(m.type(), VocenMessage::kTypeBigImage);
             ASSERT_TRUE(m.imageObject());
             EXPECT_EQ(m.imageObject()->resURL(), "http://p/x.jpg");
             EXPECT_EQ(*m.imageObject()->thumbData(), thumb);
         }},
        {"voice", 6, standin::voiceContent(150, "res-77"),
         [](const VocenMessage& m) {
             EXPECT_EQ(m.type(), VocenMessage::kTypeVoice);
             ASSERT_TRUE(m.voiceObject());
             EXPECT_EQ(m.voiceObject()->duration(), 3000);
             EXPECT_EQ(m.voiceObject()->resID(), "res-77");
         }},
    };
    for (const auto& c : cases) {
        standin::StandInShortMessage delivery;
        delivery.peerID = "carol";
        delivery.contentType = c.wireType;
        delivery.time = 1700000000;
        delivery.content = c.content;
        platform::Bytes packet = server.encode(standin::command::kShortMessageNotify,
                                               standin::shortMessageNotifyBody(delivery));

        MsgUsn reader;
        ASSERT_EQ(reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1,
                              vocentest::derivedKey(config, userKey)),
                  0)
            << c.name;
        U2C_NOTIFY_SHORT_MSG_T notify;
        notify.Usn(reader);
        EXPECT_FALSE(notify.truncated) << c.name;
        EXPECT_EQ(notify.senderID, "carol");
        EXPECT_EQ(notify.time, 1700000000u);
        EXPECT_EQ(notify.contentType, c.wireType);
        VocenMessage message;
        ASSERT_TRUE(VocenPacketUtil::unpack(notify.content.bytes(), notify.contentType, &message))
            << c.name;
        c.check(message);
    }
}

TEST(VocenPacketUtil, ShortMessageAnswerWithoutItsResultIsNotAccepted) {
    struct Case {
        platform::Bytes body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {standin::shortMessageAnswerBody("t", 0), true},
        {standin::shortMessageAnswerBody("t", 1), false},
        {standin::StandInBodyWriter().text("t").take(), false},
        {{}, false},
    };
    for (const auto& c : cases) {
        platform::Bytes packet = standin::StandInPacketCodec::encodePlain(15201, c.body);
        MsgUsn reader;
        reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1, std::nullopt);
        U2C_RESP_SHORT_MSG_T answer;
        answer.Usn(reader);
        EXPECT_EQ(answer.succeeded(), c.accepted) << vocentest::toHex(c.body);
    }
}

TEST(VocenPacketUtil, TooLongFieldsRefuseTheContentInsteadOfCuttingIt) {
    EXPECT_FALSE(
        VocenPacketUtil::makeBigImagePacketsWithThumb(jpegLike(10), std::string(300, 'u')));
    EXPECT_TRUE(VocenPacketUtil::makeBigImagePacketsWithThumb(jpegLike(10), std::string(255, 'u')));
    EXPECT_FALSE(VocenPacketUtil::makeBigImagePacketsWithThumb(jpegLike(65536), "u"));
    EXPECT_FALSE(VocenPacketUtil::makeVoiceFilePacketWithMsgObject(
        *voiceMessage(100, std::string(256, 'r'))));
    // More frames than the count field holds.
    EXPECT_FALSE(VocenPacketUtil::makeVoiceFilePacketWithMsgObject(*voiceMessage(65536 * 20, "r")));
    EXPECT_FALSE(VocenPacketUtil::contentOfMessage(*textMessage(std::string(65536, 'x'))));
    EXPECT_FALSE(
        VocenPacketUtil::contentOfMessage(*bigImageMessage(std::string(256, 'u'), jpegLike(4))));
}

TEST(VocenPacketUtil, MessagesWithoutSendableContentHaveNone) {
    VocenMessage fresh;
    EXPECT_FALSE(VocenPacketUtil::contentOfMessage(fresh));
    VocenMessage noText;
    noText.setType(VocenMessage::kTypeText);
    EXPECT_FALSE(VocenPacketUtil::contentOfMessage(noText));
    VocenMessage noImage;
    noImage.setType(VocenMessage::kTypeImage);
    EXPECT_FALSE(VocenPacketUtil::contentOfMessage(noImage));
    VocenMessage voiceWithImage;
    voiceWithImage.setType(VocenMessage::kTypeVoice);
    voiceWithImage.setMediaObject(std::make_shared<VocenImageObject>());
    EXPECT_FALSE(VocenPacketUtil::contentOfMessage(voiceWithImage));
}

TEST(VocenPacketUtil, UnpackRefusesWhatItCannotShowAndLeavesTheMessageAlone) {
    struct Case {
        const char* name;
        std::uint8_t type;
        platform::Bytes content;
    };
    const std::vector<Case> cases = {
        {"unknown type", 5, bytes("x")},
        {"type 1 is not a wire type", 1, bytes("x")},
        {"voice without a whole frame count", 6, hex("07")},
        {"big picture cut inside its thumbnail", 3, cat({hex("01"), bytes("u"), hex("0a00 0102")})},
        {"big picture cut inside its URL", 3, cat({hex("05"), bytes("ab")})},
    };
    for (const auto& c : cases) {
        VocenMessage message;
        EXPECT_FALSE(VocenPacketUtil::unpack(c.content, c.type, &message)) << c.name;
        EXPECT_EQ(message.type(), VocenMessage::kTypeNone) << c.name;
        EXPECT_EQ(message.mediaObject(), nullptr) << c.name;
        EXPECT_FALSE(message.text()) << c.name;
    }
    EXPECT_FALSE(VocenPacketUtil::unpack(bytes("x"), 0, nullptr));
}

TEST(VocenPacketUtil, VoiceFileIdEndsAtItsFirstNul) {
    std::uint16_t frames = 0;
    std::string resID;
    ASSERT_TRUE(VocenPacketUtil::unpackVoiceFilePacket(
        cat({hex("6300"), bytes("ab"), hex("00"), bytes("cd")}), frames, resID));
    EXPECT_EQ(frames, 99);
    EXPECT_EQ(resID, "ab");
}

TEST(VocenPacketUtil, TextThatIsNotUtf8ArrivesWithoutText) {
    VocenMessage message;
    ASSERT_TRUE(VocenPacketUtil::unpack(hex("41 c3 28"), 0, &message));
    EXPECT_EQ(message.type(), VocenMessage::kTypeText);
    EXPECT_FALSE(message.text());

    VocenMessage empty;
    ASSERT_TRUE(VocenPacketUtil::unpack({}, 0, &empty));
    EXPECT_EQ(empty.text(), "");
}

TEST(VocenPacketUtil, UnpackDoesNotChangeTheCallersContent) {
    const platform::Bytes content = standin::bigImageContent("http://p/x.jpg", jpegLike(9));
    platform::Bytes copy = content;
    VocenMessage message;
    ASSERT_TRUE(VocenPacketUtil::unpack(copy, 3, &message));
    EXPECT_EQ(copy, content);
}
