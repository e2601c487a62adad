#pragma once
// MemberRowViews: the layout shared by the rows that list directory members (the user search's
// results and the nearby users): on the row background picture, a white panel 320 x 75 with
// the avatar (60 x 55 at 10, 10, white border), the title (system 18) beside it, the
// description (system 14) below the title, and a 1-point light-grey line at y 84.

#include <memory>

namespace platform::ui {
class UILabel;
class UITableViewCell;
class UIView;
}  // namespace platform::ui

namespace application {

class PmImageView;

struct MemberRowViews {
    static constexpr double kMargin = 10;

    std::shared_ptr<platform::ui::UIView> panel;
    std::shared_ptr<PmImageView> portImageView;
    std::shared_ptr<platform::ui::UILabel> titLabel;
    std::shared_ptr<platform::ui::UILabel> desLabel;
    std::shared_ptr<platform::ui::UILabel> bottomLineLabel;

    // Builds the views into the row.
    static MemberRowViews build(platform::ui::UITableViewCell& cell);
    // Empty texts and the default avatar, for a row about to be reused.
    void clear() const;
};

}  // namespace application
