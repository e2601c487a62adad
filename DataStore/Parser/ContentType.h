#pragma once
// The content types: the integer a screen tags each request with. It comes back unchanged in
// every connector report and picks the reply parser's handler, so a number must never be reused
// for another request. Numbers without a name here are used by their screens as plain numbers.
// (The image cache's own tag, FETCH_IMAGE_TY, lives with its fetcher.)

#include <cstdint>

namespace datastore {

inline constexpr std::int32_t ACTIVATE_EMAIL_TY = 0;
inline constexpr std::int32_t LOGIN_TY = 1;
inline constexpr std::int32_t OA_LOGIN_TY = 2;
inline constexpr std::int32_t SUBMIT_FEEDBACK_TY = 6;
inline constexpr std::int32_t LOAD_INFO_IMAGE_TY = 7;
inline constexpr std::int32_t LOAD_BUSINESS_IMAGE_TY = 8;
inline constexpr std::int32_t CHECK_VERSION_TY = 9;
inline constexpr std::int32_t LOAD_USER_PROFILE_TY = 10;
inline constexpr std::int32_t SEARCH_INFORMATION_TY = 11;
inline constexpr std::int32_t LOAD_APPLY_MEMBER_TY = 12;
inline constexpr std::int32_t LOAD_INFORMATION_TY = 13;
inline constexpr std::int32_t LOAD_SPECIFIED_INFORMATION_TY = 14;
inline constexpr std::int32_t LOAD_ALONE_MARKETING_TY = 15;
inline constexpr std::int32_t LOAD_EVENT_LIST_TY = 16;
inline constexpr std::int32_t LOAD_EVENT_LIST_2_TY = 17;
inline constexpr std::int32_t LOAD_EVENT_DETAIL_TY = 18;
inline constexpr std::int32_t LOAD_EVENT_DETAIL_2_TY = 19;
inline constexpr std::int32_t SUBMIT_APPLY_TY = 20;
inline constexpr std::int32_t UPDATE_READER_TY = 21;
inline constexpr std::int32_t LOAD_EVENT_COMMENT_TY = 22;
inline constexpr std::int32_t SUBMIT_EVENT_COMMENT_TY = 23;
inline constexpr std::int32_t LOAD_NEARBY_USER_TY = 24;
inline constexpr std::int32_t LOAD_POST_TY = 25;
inline constexpr std::int32_t DELETE_COMMENT_TY = 29;
inline constexpr std::int32_t SEND_POST_TY = 31;
inline constexpr std::int32_t LOAD_POST_TAG_TY = 32;
inline constexpr std::int32_t FAVORITE_POST_TY = 34;
inline constexpr std::int32_t UNFAVORITE_POST_TY = 35;
inline constexpr std::int32_t LOAD_COMMENT_TY = 38;
inline constexpr std::int32_t DELETE_POST_TY = 40;
inline constexpr std::int32_t LOAD_ORDER_LIST_TY = 41;
inline constexpr std::int32_t LOAD_VIP_MESSAGE_TY = 42;
inline constexpr std::int32_t SEND_VIP_TEXT_TY = 43;
inline constexpr std::int32_t SEND_VIP_IMAGE_TY = 44;
inline constexpr std::int32_t LOAD_EVENT_VOTE_TY = 47;
inline constexpr std::int32_t LOAD_BUSINESS_CATEGORY_TY = 48;
inline constexpr std::int32_t LOAD_EVENT_COMMENT_2_TY = 49;
inline constexpr std::int32_t SUBMIT_EVENT_COMMENT_2_TY = 50;
inline constexpr std::int32_t LOAD_BUSINESS_DETAIL_TY = 51;
inline constexpr std::int32_t LOAD_CATEGORY_COURSE_TY = 52;
inline constexpr std::int32_t LOAD_COURSE_CHAPTER_TY = 53;
inline constexpr std::int32_t SUBMIT_CHAPTER_COMPLETION_TY = 54;
inline constexpr std::int32_t LOAD_BOOK_IMAGE_TY = 55;
inline constexpr std::int32_t LOAD_BOOK_LIST_TY = 56;
inline constexpr std::int32_t SET_USER_LOGIN_LICALL_TY = 57;
inline constexpr std::int32_t LOAD_GROUP_MEMBER_TY = 58;
inline constexpr std::int32_t SEARCH_USER_TY = 59;
inline constexpr std::int32_t SUBMIT_VOTE_TY = 60;
inline constexpr std::int32_t LOAD_GROUP_USER_TY = 61;
inline constexpr std::int32_t LOAD_CHAT_GROUP_TY = 62;
inline constexpr std::int32_t JOIN_CHAT_GROUP_TY = 63;
inline constexpr std::int32_t QUIT_CHAT_GROUP_TY = 64;
inline constexpr std::int32_t DELETE_CHAT_GROUP_TY = 65;
inline constexpr std::int32_t CREATE_CHAT_GROUP_TY = 66;
inline constexpr std::int32_t UPDATE_CHAT_GROUP_TY = 67;
inline constexpr std::int32_t SUBMIT_PRIVATE_LETTER_TY = 68;
inline constexpr std::int32_t LOAD_PRIVATE_LETTER_USER_TY = 70;
inline constexpr std::int32_t LOAD_FRIEND_LIST_TY = 71;
inline constexpr std::int32_t UPLOAD_IMAGE_TY = 72;
inline constexpr std::int32_t CHANGE_PASSWORD_TY = 73;
inline constexpr std::int32_t LOAD_MY_PROFILE_TY = 74;

}  // namespace datastore
