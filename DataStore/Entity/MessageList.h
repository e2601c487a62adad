#pragma once
// MessageList: one customer-service message, from an entry of the message reply. Found again
// by messageId. Every field but materialTypeId is kept as text, whatever type the service sent
// (missing and null read as the empty text); timestamp is milliseconds since 1970 in decimal.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class MessageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "MessageList";

    DATASTORE_TEXT_ATTRIBUTE(messageId, setMessageId)
    DATASTORE_TEXT_ATTRIBUTE(vipId, setVipId)
    DATASTORE_TEXT_ATTRIBUTE(vipName, setVipName)
    DATASTORE_TEXT_ATTRIBUTE(text, setText)
    DATASTORE_TEXT_ATTRIBUTE(headImageUrl, setHeadImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(imageUrl, setImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(videoUrl, setVideoUrl)
    DATASTORE_TEXT_ATTRIBUTE(voiceUrl, setVoiceUrl)
    DATASTORE_TEXT_ATTRIBUTE(oriUrl, setOriUrl)
    DATASTORE_TEXT_ATTRIBUTE(createTime, setCreateTime)
    DATASTORE_TEXT_ATTRIBUTE(lastUpdateTime, setLastUpdateTime)
    DATASTORE_TEXT_ATTRIBUTE(openId, setOpenId)
    DATASTORE_TEXT_ATTRIBUTE(weixinId, setWeixinId)
    DATASTORE_TEXT_ATTRIBUTE(timestamp, setTimestamp)
    DATASTORE_INT32_ATTRIBUTE(materialTypeId, setMaterialTypeId)

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
