#pragma once
// SearchResultCell: one user found by the user search (85 points high, 320 wide): the avatar,
// the Chinese and English names as the title and company, department and position below. A
// tap anywhere on the row opens the user's member page; the row takes the touch, so the list's
// own selection does not run for it. Main thread only; create with create().

#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/MemberRowViews.h"
#include "platform/uikit/UITableViewCell.h"

namespace datastore {
class UserProfile;
}
namespace application {

class SearchResultCell : public platform::ui::UITableViewCell,
                         public CommunicationPersonalInfoViewControllerDelegate {
  public:
    explicit SearchResultCell(std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<SearchResultCell> create(const std::string& reuseIdentifier);

    void initSubViews();
    // Keeps the profile (not owned) and shows it.
    void updateCell(const std::shared_ptr<datastore::UserProfile>& profile);
    void prepareForReuse() override;
    void viewTapped();
    static double cellHeight() { return 85; }
    static double cellWidth() { return 320; }

    std::weak_ptr<datastore::UserProfile> userProfile;
    std::shared_ptr<PmImageView> portImageView;
    std::shared_ptr<platform::ui::UILabel> titLabel;
    std::shared_ptr<platform::ui::UILabel> desLabel;
    std::shared_ptr<platform::ui::UILabel> bottomLineLabel;
    // Declared with the others; the row never makes it.
    std::shared_ptr<platform::ui::UILabel> verLabel;

  private:
    MemberRowViews views_;
};

}  // namespace application
