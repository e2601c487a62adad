#include "Application/Project/Controller/Communication/UserDataManager.h"

namespace application {

std::shared_ptr<UserDataManager> UserDataManager::defaultManager() {
    // Made on first use; the static's initialisation is the lock.
    static const std::shared_ptr<UserDataManager> shared = std::make_shared<UserDataManager>();
    return shared;
}

}  // namespace application
