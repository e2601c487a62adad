#pragma once
// Comment: a comment on a post. Its screens set the attributes directly; the class adds no
// operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class Comment : public EntityObject {
  public:
    static constexpr const char* kEntityName = "Comment";

    DATASTORE_TEXT_ATTRIBUTE(authorId, setAuthorId)
    DATASTORE_TEXT_ATTRIBUTE(authorImageUrl, setAuthorImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(authorName, setAuthorName)
    DATASTORE_TEXT_ATTRIBUTE(authorPicUrl, setAuthorPicUrl)
    DATASTORE_TEXT_ATTRIBUTE(authorSchoolInfo, setAuthorSchoolInfo)
    DATASTORE_TEXT_ATTRIBUTE(authorType, setAuthorType)
    DATASTORE_TEXT_ATTRIBUTE(commentId, setCommentId)
    DATASTORE_TEXT_ATTRIBUTE(content, setContent)
    DATASTORE_TEXT_ATTRIBUTE(createTime, setCreateTime)
    DATASTORE_TEXT_ATTRIBUTE(date, setDate)
    DATASTORE_INT32_ATTRIBUTE(displayIndex, setDisplayIndex)
    DATASTORE_TEXT_ATTRIBUTE(elapsedTime, setElapsedTime)
    DATASTORE_INT32_ATTRIBUTE(imageAttached, setImageAttached)
    DATASTORE_TEXT_ATTRIBUTE(imageUrl, setImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(locationName, setLocationName)
    DATASTORE_TEXT_ATTRIBUTE(message, setMessage)
    DATASTORE_INT32_ATTRIBUTE(middleImageHeight, setMiddleImageHeight)
    DATASTORE_TEXT_ATTRIBUTE(middleImageUrl, setMiddleImageUrl)
    DATASTORE_INT32_ATTRIBUTE(middleImageWidth, setMiddleImageWidth)
    DATASTORE_INT32_ATTRIBUTE(originalImageHeight, setOriginalImageHeight)
    DATASTORE_TEXT_ATTRIBUTE(originalImageUrl, setOriginalImageUrl)
    DATASTORE_INT32_ATTRIBUTE(originalImageWidth, setOriginalImageWidth)
    DATASTORE_INT32_ATTRIBUTE(parentId, setParentId)
    DATASTORE_INT32_ATTRIBUTE(thumbnailHeight, setThumbnailHeight)
    DATASTORE_TEXT_ATTRIBUTE(thumbnailImageUrl, setThumbnailImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(thumbnailUrl, setThumbnailUrl)
    DATASTORE_INT32_ATTRIBUTE(thumbnailWidth, setThumbnailWidth)
    DATASTORE_TEXT_ATTRIBUTE(timestamp, setTimestamp)
};

}  // namespace datastore
