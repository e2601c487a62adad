#pragma once
// EMGroup: a plain record of a group with its counts, its last post and the member's rights in
// it. Nothing but the fields.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace application {

struct EMGroup {
    platform::Value canVisit;
    std::optional<std::string> groupId;
    std::optional<std::string> groupName;
    platform::Value groupType;
    std::optional<std::string> imageUrl;
    std::optional<std::string> lastPostAuthor;
    std::optional<std::string> lastPostId;
    std::optional<std::string> lastPostMsg;
    std::optional<std::string> lastPostTime;
    platform::Value order;
    platform::Value postNewCount;
    platform::Value subType;
    platform::Value postCount;
    platform::Value eventCount;
    platform::Value memberCount;
    platform::Value memberStatus;
    platform::Value isAdmin;
    platform::Value canViewPost;
    platform::Value canViewMember;
    platform::Value canSubmitPost;
    platform::Value canJoin;
    platform::Value canExit;
};

}  // namespace application
