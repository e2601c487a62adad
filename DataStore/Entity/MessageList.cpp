#include "DataStore/Entity/MessageList.h"

namespace datastore {

void MessageList::updateData(const platform::Value& entry) {
    fillTextForm("messageId", entry, "MessageId");
    fillTextForm("vipId", entry, "VipId");
    fillTextForm("vipName", entry, "VipName");
    fillTextForm("text", entry, "Text");
    fillTextForm("headImageUrl", entry, "HeadImgUrl");
    fillTextForm("imageUrl", entry, "ImageUrl");
    fillTextForm("videoUrl", entry, "VideoUrl");
    fillTextForm("voiceUrl", entry, "VoiceUrl");
    fillTextForm("oriUrl", entry, "OriUrl");
    fillTextForm("createTime", entry, "CreateTime");
    fillTextForm("lastUpdateTime", entry, "LastUpdateTime");
    fillTextForm("openId", entry, "OpenId");
    fillTextForm("weixinId", entry, "WeiXinId");
    fillTextForm("timestamp", entry, "timestamp");
    fillInt("materialTypeId", entry, "MaterialTypeId");
}

}  // namespace datastore
