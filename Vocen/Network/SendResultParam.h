#pragma once
// SendResultParam: what every send-result notification of the kit carries (one-to-one, room
// and group chats alike): which kind of chat the message went to, whether the server accepted
// it, and the message itself. The poster owns the record; an observer reads it during the post
// and copies what it keeps.

#include <memory>

namespace vocen {

class VocenMessage;

struct SendResultParam {
    enum TargetType : int { kTargetUser = 1, kTargetRoom = 2, kTargetGroup = 3 };

    int type = kTargetUser;
    bool result = false;
    std::shared_ptr<VocenMessage> message;
};

}  // namespace vocen
