// The kit's message model: what a new message holds, how attachments are shared, and the text
// forms written to the log.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMSMsg.h"
#include "Vocen/VocenMUUIDUtil.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenRoom.h"
#include "Vocen/VocenVoiceObject.h"

using namespace vocen;

TEST(VocenMessage, NewMessageHoldsOnlyItsUuidAndTypeFour) {
    VocenMessage message;
    EXPECT_TRUE(std::regex_match(
        message.uuid(),
        std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << message.uuid();
    EXPECT_EQ(message.type(), VocenMessage::kTypeNone);
    EXPECT_EQ(message.date(), 0);
    EXPECT_EQ(message.msgid(), 0);
    EXPECT_FALSE(message.isRoomMsg());
    EXPECT_FALSE(message.isPrivate());
    EXPECT_FALSE(message.text());
    EXPECT_FALSE(message.senderID());
    EXPECT_FALSE(message.receiverID());
    EXPECT_EQ(message.mediaObject(), nullptr);
}

TEST(VocenMessage, UuidsNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = VocenMUUIDUtil::generateUUID();
        EXPECT_EQ(id.size(), 36u);
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
    VocenMessage a, b;
    EXPECT_NE(a.uuid(), b.uuid());
}

TEST(VocenMessage, AttachmentAndThumbnailAreSharedNotCopied) {
    auto image = std::make_shared<VocenImageObject>();
    auto thumb = std::make_shared<platform::Bytes>(platform::Bytes{1, 2, 3});
    image->setThumbData(thumb);
    VocenMessage first, second;
    first.setMediaObject(image);
    second.setMediaObject(first.mediaObject());

    // Filling the path through one message shows through the other.
    second.imageObject()->setResPath("/tmp/x.jpg");
    EXPECT_EQ(first.imageObject()->resPath(), "/tmp/x.jpg");
    (*thumb)[0] = 9;
    EXPECT_EQ((*first.imageObject()->thumbData())[0], 9);
    EXPECT_EQ(first.voiceObject(), nullptr);
}

TEST(VocenMessage, DebugDescriptionsUseTheLogFormats) {
    VocenMessage message;
    message.setType(VocenMessage::kTypeVoice);
    message.setDate(1700000000);
    message.setSenderID("alice");
    message.setPrivate(true);
    auto voice = std::make_shared<VocenVoiceObject>();
    voice->setResID("r1");
    voice->setDuration(3000);
    message.setMediaObject(voice);

    EXPECT_EQ(voice->debugDescription(), "{\n\tresPath:(null)\n\tresID:r1\n\tduration:3000\n}");
    EXPECT_EQ(message.debugDescription(),
              "{\tuuid:" + message.uuid() +
                  "\n\ttype:3\n\tdate:1700000000\n\ttext:(null)\n\tmediaObject:{\n\tresPath:"
                  "(null)\n\tresID:r1\n\tduration:3000\n}\n\tisPrivate:1\n\tsenderID:alice\n\t"
                  "receiverID:(null)\n}");

    VocenImageObject image;
    image.setResURL("http://p/a.jpg");
    image.setThumbData(std::make_shared<platform::Bytes>(1234, 0));
    EXPECT_EQ(image.debugDescription(),
              "{\n\tresPath:(null)\n\tresURL:http://p/a.jpg\n\tthumbDataSize:1234\n}");
}

TEST(VocenMessage, ShortMessageRecordTakesItsValuesInOrder) {
    const char data[] = "abc";
    VocenMSMsg record(true, 7, 2, 1700000000, 3, data);
    EXPECT_TRUE(record.bSend());
    EXPECT_EQ(record.sesid(), 7u);
    EXPECT_EQ(record.type(), 2u);
    EXPECT_EQ(record.time(), 1700000000u);
    EXPECT_EQ(record.len(), 3u);
    EXPECT_EQ(record.contant(), data);

    VocenRoom room;
    EXPECT_EQ(room.roomID(), 0);
    EXPECT_FALSE(room.roomName());
}
