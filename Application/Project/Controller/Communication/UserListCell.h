#pragma once
// UserListCell: one member of the nearby-users list, in the member row: avatar, name as the
// title and company below. A tap opens the member's page. Main thread only; create with
// create().

#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/MemberRowCell.h"

namespace datastore {
class Alumni;
}

namespace application {

class UserListCell : public MemberRowCell {
  public:
    using MemberRowCell::MemberRowCell;
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<UserListCell> create(const std::string& reuseIdentifier);

    // Keeps the entry (not owned) and shows it.
    void updateCell(const std::shared_ptr<datastore::Alumni>& entry);
    void viewTapped() override;

    std::weak_ptr<datastore::Alumni> userProfile;
};

}  // namespace application
