#pragma once
// What a member's information page may tell its opener: the member was removed as a friend.

#include <cstdint>

namespace application {

class CommunicationPersonalInfoViewControllerDelegate {
  public:
    virtual ~CommunicationPersonalInfoViewControllerDelegate() = default;
    virtual void deleteFriendUser(std::int32_t userId) { (void)userId; }
};

}  // namespace application
