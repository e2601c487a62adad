#pragma once
// CircleMarkegingApplyWindowCell: one question of an event's sign-up form in the shared popup:
// "question:" on the left and a text field holding the answer (the stored answer at first).
// getApplyList() writes the field's text into the question's record and returns it. Made with
// create().

#include <memory>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"

namespace datastore {
class EventApplyList;
}
namespace tpvlib {
class TpvLabel;
}

namespace application {

class CircleMarkegingApplyWindowCellDelegate {
  public:
    virtual ~CircleMarkegingApplyWindowCellDelegate() = default;
    virtual void didBeginEditingWithIndex(int row) = 0;
};

class CircleMarkegingApplyWindowCell : public platform::ui::UITableViewCell,
                                       public platform::ui::UITextFieldDelegate {
  public:
    static constexpr double kRowHeight = 44;

    CircleMarkegingApplyWindowCell(platform::ui::UITableViewCellStyle style,
                                   std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:withInfo:indexPth:
    static std::shared_ptr<CircleMarkegingApplyWindowCell> create(
        platform::ui::UITableViewCellStyle style, const std::string& reuseIdentifier,
        const std::shared_ptr<datastore::EventApplyList>& info,
        const platform::ui::NSIndexPath& indexPath, double width,
        std::weak_ptr<CircleMarkegingApplyWindowCellDelegate> delegate);

    void initControlsWithInfo(const std::shared_ptr<datastore::EventApplyList>& info, int index,
                              double width);
    std::shared_ptr<datastore::EventApplyList> getApplyList();

    bool textFieldShouldBeginEditing(platform::ui::UITextField&) override { return true; }
    void textFieldDidBeginEditing(platform::ui::UITextField& field) override;
    bool textFieldShouldReturn(platform::ui::UITextField& field) override;

    std::weak_ptr<datastore::EventApplyList> applyList;
    std::shared_ptr<tpvlib::TpvLabel> titleLabel;
    std::shared_ptr<platform::ui::UITextField> valueTextField;
    std::weak_ptr<CircleMarkegingApplyWindowCellDelegate> delegate;
};

}  // namespace application
