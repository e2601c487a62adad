#pragma once
// UserListCell: one member of the nearby-users list (85 x 320), laid out as the user search's
// result row: avatar, name as the title and company below. A tap anywhere on the row opens the
// member's page and takes the touch from the table. Main thread only; create with create().

#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/MemberRowViews.h"
#include "platform/uikit/UITableViewCell.h"

namespace datastore {
class Alumni;
}

namespace application {

class UserListCell : public platform::ui::UITableViewCell,
                     public CommunicationPersonalInfoViewControllerDelegate {
  public:
    explicit UserListCell(std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<UserListCell> create(const std::string& reuseIdentifier);

    void initSubViews();
    // Keeps the entry (not owned) and shows it.
    void updateCell(const std::shared_ptr<datastore::Alumni>& entry);
    void prepareForReuse() override;
    void viewTapped();
    static double cellHeight() { return 85; }
    static double cellWidth() { return 320; }

    std::weak_ptr<datastore::Alumni> userProfile;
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
