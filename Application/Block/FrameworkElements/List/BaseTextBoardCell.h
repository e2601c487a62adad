#pragma once
// BaseTextBoardCell: a table cell that keeps its text labels in a container and takes their
// white shadows away while the row is highlighted or selected, so the text stays readable on
// the selection colour. Labels made with a clear shadow colour never get a shadow.
//
// Cells are made with make<Cell>(...): subviews can only join a view that is already owned, so
// each class adds its subviews in didCreate(), after calling its base's. Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UITableViewCell.h"

namespace tpvlib {
class TpvLabel;
}

namespace application {

class BaseTextBoardCell : public platform::ui::UITableViewCell {
  public:
    using LabelPtr = std::shared_ptr<tpvlib::TpvLabel>;

    explicit BaseTextBoardCell(
        platform::ui::UITableViewCellStyle style = platform::ui::UITableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    template <class Cell, class... Args>
    static std::shared_ptr<Cell> make(Args&&... args) {
        auto cell = std::make_shared<Cell>(std::forward<Args>(args)...);
        static_cast<BaseTextBoardCell&>(*cell).didCreate();
        return cell;
    }

    // A label with those colours, kept in the container but not added to any view.
    LabelPtr initLabel(const platform::ui::Rect& frame, const platform::ui::UIColor& textColor,
                       const platform::ui::UIColor& shadowColor);
    // White shadows on (except for shadow-less labels) or off for every kept label.
    void applyLabelsShadow(bool show);

    void setHighlighted(bool highlighted, bool animated = false) override;
    void setSelected(bool selected, bool animated = false) override;

    const std::vector<LabelPtr>& labelsContainer() const { return labelsContainer_; }
    void setLabelsContainer(std::vector<LabelPtr> labels) { labelsContainer_ = std::move(labels); }

  protected:
    virtual void didCreate() {}

  private:
    std::vector<LabelPtr> labelsContainer_;
};

}  // namespace application
