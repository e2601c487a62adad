#pragma once
// Post: a supply/demand post of the post, composer and nearby screens. Its screens set the
// attributes directly; the class adds no operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class Post : public EntityObject {
  public:
    static constexpr const char* kEntityName = "Post";

    DATASTORE_INT32_ATTRIBUTE(approved, setApproved)
    DATASTORE_TEXT_ATTRIBUTE(authorId, setAuthorId)
    DATASTORE_TEXT_ATTRIBUTE(authorName, setAuthorName)
    DATASTORE_TEXT_ATTRIBUTE(authorPicUrl, setAuthorPicUrl)
    DATASTORE_TEXT_ATTRIBUTE(authorType, setAuthorType)
    DATASTORE_TEXT_ATTRIBUTE(clubId, setClubId)
    DATASTORE_TEXT_ATTRIBUTE(clubName, setClubName)
    DATASTORE_TEXT_ATTRIBUTE(clubType, setClubType)
    DATASTORE_INT32_ATTRIBUTE(commentCount, setCommentCount)
    DATASTORE_TEXT_ATTRIBUTE(content, setContent)
    DATASTORE_INT32_ATTRIBUTE(couldBeDeleted, setCouldBeDeleted)
    DATASTORE_TEXT_ATTRIBUTE(createdAt, setCreatedAt)
    DATASTORE_TEXT_ATTRIBUTE(createdTime, setCreatedTime)
    DATASTORE_TEXT_ATTRIBUTE(date, setDate)
    DATASTORE_DOUBLE_ATTRIBUTE(distance, setDistance)
    DATASTORE_TEXT_ATTRIBUTE(elapsedTime, setElapsedTime)
    DATASTORE_INT32_ATTRIBUTE(favorited, setFavorited)
    DATASTORE_INT64_ATTRIBUTE(groupId, setGroupId)
    DATASTORE_TEXT_ATTRIBUTE(groupName, setGroupName)
    DATASTORE_TEXT_ATTRIBUTE(hasLocation, setHasLocation)
    DATASTORE_INT32_ATTRIBUTE(hot, setHot)
    DATASTORE_INT32_ATTRIBUTE(imageAttached, setImageAttached)
    DATASTORE_TEXT_ATTRIBUTE(imageUrl, setImageUrl)
    DATASTORE_INT32_ATTRIBUTE(isHaveSurvey, setIsHaveSurvey)
    DATASTORE_TEXT_ATTRIBUTE(isSmsInform, setIsSmsInform)
    DATASTORE_DOUBLE_ATTRIBUTE(lastCommentTimestamp, setLastCommentTimestamp)
    DATASTORE_DOUBLE_ATTRIBUTE(latitude, setLatitude)
    DATASTORE_INT32_ATTRIBUTE(likeCount, setLikeCount)
    DATASTORE_INT32_ATTRIBUTE(liked, setLiked)
    DATASTORE_INT32_ATTRIBUTE(locationAttached, setLocationAttached)
    DATASTORE_DOUBLE_ATTRIBUTE(longitude, setLongitude)
    DATASTORE_INT32_ATTRIBUTE(order, setOrder)
    DATASTORE_INT32_ATTRIBUTE(originalImageHeight, setOriginalImageHeight)
    DATASTORE_INT32_ATTRIBUTE(originalImageWidth, setOriginalImageWidth)
    DATASTORE_TEXT_ATTRIBUTE(place, setPlace)
    DATASTORE_TEXT_ATTRIBUTE(postId, setPostId)
    DATASTORE_INT32_ATTRIBUTE(postType, setPostType)
    DATASTORE_TEXT_ATTRIBUTE(surveyResultUrl, setSurveyResultUrl)
    DATASTORE_TEXT_ATTRIBUTE(surveyUrl, setSurveyUrl)
    DATASTORE_TEXT_ATTRIBUTE(tagIds, setTagIds)
    DATASTORE_TEXT_ATTRIBUTE(tagNames, setTagNames)
    DATASTORE_TEXT_ATTRIBUTE(thumbnailUrl, setThumbnailUrl)
    DATASTORE_TEXT_ATTRIBUTE(timestamp, setTimestamp)
    DATASTORE_INT32_ATTRIBUTE(userIsAnswered, setUserIsAnswered)
    DATASTORE_TEXT_ATTRIBUTE(authorComany, setAuthorComany)
    DATASTORE_TEXT_ATTRIBUTE(authorImageUrl, setAuthorImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(authorSchoolInfo, setAuthorSchoolInfo)
    DATASTORE_TEXT_ATTRIBUTE(middleImageUrl, setMiddleImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(thumbnailImageUrl, setThumbnailImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(version, setVersion)
    DATASTORE_TEXT_ATTRIBUTE(plat, setPlat)
    DATASTORE_INT32_ATTRIBUTE(attentionType, setAttentionType)
    DATASTORE_INT32_ATTRIBUTE(hasImage, setHasImage)
    DATASTORE_INT32_ATTRIBUTE(middleSizeHeight, setMiddleSizeHeight)
    DATASTORE_INT32_ATTRIBUTE(middleSizeWidth, setMiddleSizeWidth)
    DATASTORE_INT32_ATTRIBUTE(thumbnailHeight, setThumbnailHeight)
    DATASTORE_INT32_ATTRIBUTE(thumbnailWidth, setThumbnailWidth)
    DATASTORE_INT32_ATTRIBUTE(attentionCount, setAttentionCount)
    DATASTORE_INT32_ATTRIBUTE(isAttention, setIsAttention)
    DATASTORE_INT32_ATTRIBUTE(shareCount, setShareCount)
};

}  // namespace datastore
