#pragma once
// StandInPortal: the messaging service's HTTP portal on loopback, under "/AppPortlet/". Every
// method but CheckUpdate, ForgotPwd and RegMachine checks the identity headers: "UKEY" must be
// a user key the user server accepts and "UID" (percent-decoded) the user it belongs to;
// otherwise the answer is 403 with no body. Answers are JSON written from the portal's field
// lists:
//   GetUserList      {"userList":[{"userID":..}]}: the friends of the caller
//   AddFriend, DelFriend  change the caller's friends; empty body
//   GetRoomList      {"roomList":[{"roomID","roomName","roomInfo"}]}
//   GetNoticeList    [{"DateTime","SenderID","msgType","unionData"}]: unionData is the Base64
//                    of the content behind its 16-bit little-endian length
//                    (msgContent below is the Base64 of the bare content)
//   GetChatMsgHistory {"msgList":[{"msgID","senderID","senderDate","msgType","msgContent"}]}:
//                    the history set for the ReceiverID, then what the user server kept
//                    of that chat (see StandInUserServer), oldest first; the newest
//                    "count" of them, of those before the message "LastMsgID" (a group;
//                    0: none) or dated before "senderDate" (a member) when given
//   UploadPhoto      stores the "photo" part; {"URL":"GetPhoto?id=N"}
//   GetPhoto         the stored photo N (so base + URL downloads it)
//   GetFile, GetRes  the resource of FileID / ResID, 404 when unknown
//   ModifyUser       {"HeadValue":..} (the head value sent); records the fields it received
//   UploadFile       a voice file in chunks: "Ext", "Pos", "FileID" (empty for the first chunk,
//                    which makes a new file) and the file part "read_data"; the chunk replaces
//                    what the file holds from Pos on (a Pos past its end is 400);
//                    {"FileID":..}. The file is then a resource for GetFile.
//   GetFileInfo      {"Length":..}: the bytes held of FileID, 404 when unknown
//   any method       a fixed answer set with setAnswer() takes precedence

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"

namespace standin {

class StandInUserServer;

class StandInPortal {
  public:
    struct Room {
        std::int32_t id = 0;
        std::string name;
        std::string info;
    };
    struct Message {
        std::int32_t msgID = 0;
        std::string senderID;
        std::int32_t date = 0;
        std::uint8_t type = 0;  // content type
        platform::Bytes content;
    };

    explicit StandInPortal(StandInUserServer& users);
    ~StandInPortal();

    bool isRunning() const { return server_.isRunning(); }
    // "http://127.0.0.1:<port>/AppPortlet/".
    std::string baseURL() const;
    testing::HttpStandInServer& http() { return server_; }

    void setFriends(const std::string& userID, std::vector<std::string> friends);
    std::vector<std::string> friendsOf(const std::string& userID) const;
    void setRooms(std::vector<Room> rooms);
    void setNotices(std::vector<Message> notices);
    void setHistory(const std::string& targetID, std::vector<Message> messages);
    void setResource(const std::string& id, std::string bytes);
    // Stores a photo as UploadPhoto would; the answer's URL ("GetPhoto?id=N").
    std::string addPhoto(std::string bytes);
    // A fixed answer (status 200, this body) for a method.
    void setAnswer(const std::string& method, std::string body);
    std::vector<std::string> uploadedPhotos() const;
    // The UploadFile requests, in order: the chunk's FileID field, Pos and size.
    struct Chunk {
        std::string fileID;
        std::uint64_t pos = 0;
        std::size_t size = 0;
    };
    std::vector<Chunk> uploadedChunks() const;
    // The UploadFile requests counted from 1 whose answer is lost: the connection closes
    // without a reply, after the chunk was stored (stored = true) or before.
    void loseUploadAnswers(std::vector<int> requestNumbers, bool stored);
    // A voice file as the portal holds it, or nothing when unknown.
    std::optional<std::string> uploadedFile(const std::string& fileID) const;
    // The text fields of the last multipart request, in order.
    std::vector<std::pair<std::string, std::string>> lastFormFields() const;

  private:
    using Request = testing::HttpStandInServer::Request;
    using Reply = testing::HttpStandInServer::Reply;
    Reply serve(const std::string& method, const Request& request);
    std::optional<std::string> caller(const Request& request) const;

    StandInUserServer& users_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> friends_;
    std::vector<Room> rooms_;
    std::vector<Message> notices_;
    std::map<std::string, std::vector<Message>> history_;
    std::map<std::string, std::string> resources_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> photos_;
    std::vector<Chunk> chunks_;
    std::vector<int> lostAnswers_;
    bool lostStored_ = false;
    int nextFileID_ = 1;
    std::vector<std::pair<std::string, std::string>> lastFields_;
    testing::HttpStandInServer server_;
};

}  // namespace standin
