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
//                    the chat's history (StandInChatHistory: the samples set here, then what
//                    the user server kept of that chat), oldest first: with ReceiverType 3 the
//                    group's, to its members only (anyone else gets 403, no body); otherwise
//                    the one-to-one chat of the caller and ReceiverID. The newest "count" of
//                    them, of those before the message "LastMsgID" when it names one (0: none;
//                    a number the chat does not hold gets an empty list), or of those dated
//                    before "senderDate" together with every message of that second itself
//                    (the client drops what it has by the message numbers)
//   UploadPhoto      stores the "photo" part; {"URL":"GetPhoto?id=T"}; the newest kMaxPhotos
//                    are kept, each of at most kMaxUploadBytes (a larger one is 413; one the
//                    file observer could not keep, 500)
//   GetPhoto         the stored photo T (so base + URL downloads it), 404 when unknown
//   GetFile, GetRes  the resource of FileID / ResID, 404 when unknown
//   ModifyUser       {"HeadValue":..} (the head value sent); records the fields it received
//   UploadFile       a voice file in chunks: "Ext", "Pos", "FileID" (empty for the first chunk,
//                    which makes a new file of the caller's) and the file part "read_data"; the
//                    chunk replaces what the file holds from Pos on (a Pos past its end is 400,
//                    a file grown past kMaxUploadBytes 413, a chunk the file observer could not
//                    keep 500, the file unchanged); {"FileID":..}. Only the member who made a
//                    file writes it: to anyone else it is as a FileID the portal does not know
//                    (400, nothing changed). The file is then a resource for GetFile; the newest
//                    kMaxVoiceFiles are kept.
//   GetFileInfo      {"Length":..}: the bytes held of FileID, 404 when unknown
//   any method       a fixed answer set with setAnswer() takes precedence
//
// A photo's T and a voice file's FileID are drawn at random, as the login server draws user
// keys (StandInLoginServer::freshUserKey()): whoever has the address of a photo or voice sent
// in a chat may fetch it, and nobody can reach another by counting. (No id can be drawn: the
// upload is answered 500.)

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"
#include "testing/messaging/StandInChatHistory.h"

namespace standin {

class StandInUserServer;

class StandInPortal {
  public:
    struct Room {
        std::int32_t id = 0;
        std::string name;
        std::string info;
    };
    using Message = StandInHistoryMessage;

    static constexpr std::size_t kMaxPhotos = 500;
    static constexpr std::size_t kMaxVoiceFiles = 500;
    static constexpr std::size_t kMaxUploadBytes = std::size_t{8} << 20;
    // The UploadFile requests uploadedChunks() remembers (the newest).
    static constexpr std::size_t kMaxChunksListed = 1000;

    // Listens on preferredPort when it is free, or else on a port the system picks.
    explicit StandInPortal(StandInUserServer& users, std::uint16_t preferredPort = 0);
    ~StandInPortal();

    bool isRunning() const { return server_.isRunning(); }
    // "http://127.0.0.1:<port>/AppPortlet/".
    std::string baseURL() const;
    testing::HttpStandInServer& http() { return server_; }

    void setFriends(const std::string& userID, std::vector<std::string> friends);
    std::vector<std::string> friendsOf(const std::string& userID) const;
    void setRooms(std::vector<Room> rooms);
    void setNotices(std::vector<Message> notices);
    // The sample history of a group, and of the one-to-one chat of two members.
    void setGroupHistory(const std::string& groupID, std::vector<Message> messages);
    void setPrivateHistory(const std::string& member, const std::string& peer,
                           std::vector<Message> messages);
    void setResource(const std::string& id, std::string bytes);
    // Stores a photo as UploadPhoto would, of no member; the answer's URL ("GetPhoto?id=T"), or
    // "" when no id could be drawn. A sample everyone may see can be given a fixed id, so that
    // its address stays the same from one start to the next.
    std::string addPhoto(std::string bytes, const std::string& fixedID = {});
    // Puts back a photo and a voice file uploaded earlier (by a portal that kept them), under
    // their ids and with the member who uploaded them (a voice file stays his to write).
    void restorePhoto(const std::string& id, const std::string& owner, std::string bytes);
    void restoreVoiceFile(const std::string& fileID, const std::string& owner, std::string bytes);
    // Told of each photo and voice file uploaded ("photo" or "voice" with its id, the member
    // who uploaded it, and the bytes held now; a voice file each time a chunk changes it) and of
    // each one forgotten beyond the bounds (no bytes). Called while the portal is locked, so it
    // must not call back. It answers whether it kept the upload: one it could not keep is not
    // taken (the upload is answered 500, the file stays as it was); what it answers for a file
    // forgotten is not asked.
    using FileObserver = std::function<bool(const std::string& kind, const std::string& id,
                                            const std::string& owner, const std::string* bytes)>;
    void setFileObserver(FileObserver observer);
    // A fixed answer (status 200, this body) for a method.
    void setAnswer(const std::string& method, std::string body);
    // From now on a photo goes out in pieces of this many bytes with this pause before each
    // after the first, as over a slow network (0: at once, as it starts).
    void setPhotoPace(std::size_t pieceSize, std::chrono::milliseconds pause);
    // The photos still kept, oldest first.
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
    Reply historyPage(const std::string& who, const std::map<std::string, std::string>& form) const;
    // Under mutex_; nothing when the observer could not keep an uploaded photo or no id could
    // be drawn.
    std::optional<std::string> storePhoto(std::string bytes, const std::string& owner,
                                          bool uploaded, std::string id = {});
    // A new photo or voice file id; empty when none could be drawn.
    static std::string freshFileID();
    std::optional<std::string> caller(const Request& request) const;

    StandInUserServer& users_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> friends_;
    std::vector<Room> rooms_;
    std::vector<Message> notices_;
    std::map<std::string, std::string> resources_;
    std::vector<std::string> voiceFiles_;  // the uploaded ones, oldest first
    std::map<std::string, std::string> voiceOwners_;  // the member who made each one
    std::map<std::string, std::string> answers_;
    struct Photo {
        std::string owner;  // empty: a sample
        std::string bytes;
    };
    std::map<std::string, Photo> photos_;  // by id
    std::vector<std::string> photoOrder_;  // the ids, oldest first
    std::vector<Chunk> chunks_;
    int uploadRequests_ = 0;
    std::vector<int> lostAnswers_;
    bool lostStored_ = false;
    std::vector<std::pair<std::string, std::string>> lastFields_;
    FileObserver fileObserver_;
    std::size_t photoPieceSize_ = 0;
    std::chrono::milliseconds photoPause_{0};
    testing::HttpStandInServer server_;
};

}  // namespace standin
