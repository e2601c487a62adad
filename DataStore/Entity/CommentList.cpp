#include "DataStore/Entity/CommentList.h"

namespace datastore {

void CommentList::updateData(const platform::Value& entry, std::int32_t commentType) {
    setCommentType(commentType);
    fillPlainNumber("commentId", entry, "commentId");
    fillPlainNumber("userId", entry, "userId");
    fillText("userName", entry, "userName");
    fillText("userImageUrl", entry, "userImageUrl");
    fillText("content", entry, "content");
    fillText("createTime", entry, "createTime");
    fillPlainNumber("timestamp", entry, "timestamp");
}

}  // namespace datastore
