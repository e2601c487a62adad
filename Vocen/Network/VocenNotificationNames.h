#pragma once
// Names of the kit's notifications posted by the room service and the portal client, which
// the event dispatcher observes. A name ending in "_er" is the failure form of the same answer.

namespace vocen::note {

// Chat rooms.
inline constexpr const char* kEnterRoom = "resp_u_enterroom";
inline constexpr const char* kEnterRoomFailed = "resp_u_enterroom_er";
inline constexpr const char* kLeaveRoom = "resp_u_lvroom";
inline constexpr const char* kLeaveRoomFailed = "resp_u_lvroom_er";
inline constexpr const char* kRoomUserList = "resp_u_userlst";
inline constexpr const char* kRoomUserListFailed = "resp_u_userlst_er";
inline constexpr const char* kRoomSendResult = "resp_u_rmsendmsg";
inline constexpr const char* kRoomSendFailed = "resp_u_rmsendmsg_er";
inline constexpr const char* kRoomReceived = "notify_u_rmrecvmsg";
inline constexpr const char* kRoomVoiceBegin = "resp_u_rm_vcbegin";
inline constexpr const char* kRoomVoiceBeginFailed = "resp_u_rm_vcbegin_er";
inline constexpr const char* kRoomVoiceBeginNotice = "notify_u_vcbegin";
inline constexpr const char* kRoomVoiceEnd = "resp_u_rmvcend";
inline constexpr const char* kRoomVoiceEndNotice = "notify_u_rmvcend";
inline constexpr const char* kRoomPrivateSend = "resp_u2c_rm_private_sendmsg";
inline constexpr const char* kRoomPrivateSendFailed = "resp_u2c_rm_private_sendmsg_er";
inline constexpr const char* kRoomPrivateReceived = "notify_u2c_rm_private_recvtmsg";

// The portal.
inline constexpr const char* kCheckUpdate = "resp_htp_ckupdate";
inline constexpr const char* kCheckUpdateFailed = "resp_htp_ckupdate_er";
inline constexpr const char* kGetUser = "resp_htp_getuser";
inline constexpr const char* kGetUserFailed = "resp_htp_getuser_er";
inline constexpr const char* kModifyUser = "resp_htp_mdfyuser";
inline constexpr const char* kModifyUserFailed = "resp_htp_mdfyuser_er";
inline constexpr const char* kGetRes = "resp_htp_getres";
inline constexpr const char* kGetResFailed = "resp_htp_getres_er";
inline constexpr const char* kGetRoomList = "resp_htp_getrmlst";
inline constexpr const char* kUploadPhoto = "resp_htp_uploadphoto";
inline constexpr const char* kUploadPhotoFailed = "resp_htp_uploadphoto_er";
inline constexpr const char* kGetRoomLog = "resp_htp_getrmlog";
inline constexpr const char* kGetRoomLogFailed = "resp_htp_getrmlog_er";
inline constexpr const char* kGetFriendList = "resp_htp_getuserlst";
inline constexpr const char* kGetChatList = "resp_htp_getchatlst";
inline constexpr const char* kGetChatListFailed = "resp_htp_getchatlst_er";
inline constexpr const char* kAddFriend = "resp_htp_addfnd";
inline constexpr const char* kDeleteFriend = "resp_htp_delfnd";
inline constexpr const char* kSearchFriend = "resp_htp_serhfnd";
inline constexpr const char* kSearchFriendFailed = "resp_htp_serhfnd_er";
inline constexpr const char* kGetFriend = "resp_htp_getfnd";
inline constexpr const char* kGetFriendFailed = "resp_htp_getfnd_er";
inline constexpr const char* kCheckRoom = "resp_htp_checkrm";
inline constexpr const char* kCheckRoomFailed = "resp_htp_checkrm_er";
inline constexpr const char* kGetFile = "resp_htp_getfile";
inline constexpr const char* kReport = "resp_htp_report";
inline constexpr const char* kReportFailed = "resp_htp_report_er";
inline constexpr const char* kGetAppInfo = "resp_htp_getappinfo";
inline constexpr const char* kGetAppInfoFailed = "resp_htp_getappinfo_er";
inline constexpr const char* kGetPhotoURL = "resp_htp_getphoturl";
inline constexpr const char* kGetPhotoURLFailed = "resp_htp_getphoturl_er";
inline constexpr const char* kGetNoticeList = "resp_http_getnoticelist";
inline constexpr const char* kGetHistory = "resp_http_gethistorymessages";
inline constexpr const char* kDownloadImage = "resp_http_download_image";
// Posted by the voice uploader when it gives up on a recording.
inline constexpr const char* kUploadVoiceFailed = "resp_http_upload_voice_er";

}  // namespace vocen::note
