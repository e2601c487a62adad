#pragma once
// CommentList: one comment on a marketing event, from an entry of a comment reply. The two
// comment lists (type 1 and 2) share the entity; commentType tells them apart. Found again by
// commentId. timestamp is milliseconds since 1970, kept as a double.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class CommentList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "CommentList";

    DATASTORE_INT32_ATTRIBUTE(commentType, setCommentType)
    DATASTORE_INT32_ATTRIBUTE(commentId, setCommentId)
    DATASTORE_INT32_ATTRIBUTE(userId, setUserId)
    DATASTORE_TEXT_ATTRIBUTE(userName, setUserName)
    DATASTORE_TEXT_ATTRIBUTE(userImageUrl, setUserImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(content, setContent)
    DATASTORE_TEXT_ATTRIBUTE(createTime, setCreateTime)
    DATASTORE_DOUBLE_ATTRIBUTE(timestamp, setTimestamp)

    void updateData(const platform::Value& entry, std::int32_t commentType);
};

}  // namespace datastore
