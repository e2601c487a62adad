#pragma once
// SearchResultCell: one user found by the user search, in the member row: the avatar, the
// Chinese and English names as the title and company, department and position below. A tap
// opens the user's member page. Main thread only; create with create().

#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/MemberRowCell.h"

namespace datastore {
class UserProfile;
}
namespace application {

class SearchResultCell : public MemberRowCell {
  public:
    using MemberRowCell::MemberRowCell;
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<SearchResultCell> create(const std::string& reuseIdentifier);

    // Keeps the profile (not owned) and shows it.
    void updateCell(const std::shared_ptr<datastore::UserProfile>& profile);
    void viewTapped() override;

    std::weak_ptr<datastore::UserProfile> userProfile;
};

}  // namespace application
