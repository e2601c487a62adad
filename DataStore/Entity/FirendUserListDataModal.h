#pragma once
// FirendUserListDataModal: one user of the friend list, an entity of its own with the fields
// and fills of the private-letter list's users.

#include "DataStore/Entity/PrivateUserListDataModal.h"

namespace datastore {

class FirendUserListDataModal : public PrivateUserListDataModal {
  public:
    static constexpr const char* kEntityName = "FirendUserListDataModal";
};

}  // namespace datastore
