#pragma once
// MemberRowCell: a row that shows one directory member (85 points high, 320 wide) in the
// MemberRowViews layout: the avatar, a title and a description. A tap anywhere on the row
// opens the member's information page, with the row as that page's delegate; the row takes the
// touch, so the list's own selection does not run for it. Each kind of row says what it shows
// and whose page a tap opens, and makes its rows with makeRow(). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/MemberRowViews.h"
#include "platform/uikit/UITableViewCell.h"

namespace application {

class MemberRowCell : public platform::ui::UITableViewCell,
                      public CommunicationPersonalInfoViewControllerDelegate {
  public:
    explicit MemberRowCell(std::string reuseIdentifier);

    void initSubViews();
    void prepareForReuse() override;
    virtual void viewTapped() = 0;
    static double cellHeight() { return 85; }
    static double cellWidth() { return 320; }

    std::shared_ptr<PmImageView> portImageView;
    std::shared_ptr<platform::ui::UILabel> titLabel;
    std::shared_ptr<platform::ui::UILabel> desLabel;
    std::shared_ptr<platform::ui::UILabel> bottomLineLabel;
    // Declared with the others; the row never makes it.
    std::shared_ptr<platform::ui::UILabel> verLabel;

  protected:
    // A row of the given kind, sized and with its views built.
    template <class Row>
    static std::shared_ptr<Row> makeRow(const std::string& reuseIdentifier) {
        auto cell = std::make_shared<Row>(reuseIdentifier);
        cell->setFrame(platform::ui::Rect(0, 0, cellWidth(), cellHeight()));
        cell->initSubViews();
        return cell;
    }
    // Pushes the information page of the member `userId`.
    void openMemberPage(std::int32_t userId);

  private:
    MemberRowViews views_;
};

}  // namespace application
