#pragma once
// UserDataManager: the one shared holder of member profiles: those of the last user search,
// and those the login, the start screen and the profile pages add to them. There is no list
// until the first search reply makes one, so adding to it before then has no effect:
//     if (auto list = UserDataManager::defaultManager()->userProfiles()) list->push_back(p);
//
// Main thread; only the creation of the shared instance is locked.

#include <memory>
#include <vector>

namespace datastore {
class UserProfile;
}

namespace application {

using datastore::UserProfile;

class UserDataManager {
  public:
    using ProfileList = std::vector<std::shared_ptr<UserProfile>>;

    static std::shared_ptr<UserDataManager> defaultManager();

    // The list itself, shared with whoever adds to it; null until one is set.
    const std::shared_ptr<ProfileList>& userProfiles() const { return userProfiles_; }
    void setUserProfiles(std::shared_ptr<ProfileList> list) { userProfiles_ = std::move(list); }

  private:
    std::shared_ptr<ProfileList> userProfiles_;
};

}  // namespace application
