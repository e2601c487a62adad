#pragma once
// CircleMarketingVoteCommitCell: the options of one vote as a column of buttons, single
// choice. No option shows as chosen until the member picks one (a row drawn again shows the
// option the form holds); a tap selects its button, unselects the one
// chosen before, and reports the option's id to the delegate (again on a repeated tap).
// Made with BaseTextBoardCell::make<...>.

#include <cstdint>
#include <memory>
#include <vector>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace datastore {
class EventOptionList;
}
namespace platform::ui {
class UIButton;
}

namespace application {

class CircleMarketingVoteCommitCell;

class CircleMarketingVoteCommitCellDelegate {
  public:
    virtual ~CircleMarketingVoteCommitCellDelegate() = default;
    virtual void circleMarketingVoewCommiteCell(CircleMarketingVoteCommitCell& cell,
                                                std::int32_t optionID) = 0;
};

class CircleMarketingVoteCommitCell : public BaseTextBoardCell {
  public:
    explicit CircleMarketingVoteCommitCell(std::string reuseIdentifier);

    // chosenOptionID: the option the form holds as chosen (0: none), shown selected, so that a
    // row drawn again keeps showing the member's choice.
    void drawVoteCommitCellWithArray(
        const std::vector<std::shared_ptr<datastore::EventOptionList>>& options,
        std::int32_t chosenOptionID = 0);
    void optionButtonClicked(const std::shared_ptr<platform::ui::UIButton>& button);
    static void setButtonUnseleted(platform::ui::UIButton& button);

    std::weak_ptr<CircleMarketingVoteCommitCellDelegate> delegate;
    std::shared_ptr<platform::ui::UIButton> currentButton;
    std::vector<std::shared_ptr<platform::ui::UIButton>> optionButtons;
};

}  // namespace application
