#pragma once
// EventListCell: a second design of an event row, with a date box (month and weekday above the
// day; red for even event ids, grey for odd), the title, the sign-up count and how many days
// are left until the start ("进行中" within a day). The event list does not use it. Create with
// BaseTextBoardCell::make<EventListCell>(reuseIdentifier).

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace datastore {
class EventList;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class EventListCell : public BaseTextBoardCell {
  public:
    explicit EventListCell(std::string reuseIdentifier);

    void drawEvent(const datastore::EventList& event);
    void drawInterValDay(int days);
    void resetViews();

    std::shared_ptr<platform::ui::UIImageView> dateImageView;
    LabelPtr weekLabel;
    LabelPtr dayLabel;
    LabelPtr nameLabel;
    LabelPtr groupLabel;
    LabelPtr signUpInfoLabel;
    LabelPtr statusLabel;
    LabelPtr comingDayLabel;
    std::string dateBoxImage;  // the name of the date box's picture

  protected:
    void didCreate() override;
};

}  // namespace application
