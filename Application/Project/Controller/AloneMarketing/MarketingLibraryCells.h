#pragma once
// The marketing library's three row kinds:
//   CaseCell        title and date on one line over a thin rule (50 high; no arrow shown);
//   CaseDetailCell  title over date on a white card with an arrow (100-high rows);
//   ExectueCell     title with an arrow and a light selected background (57 high).
// Each builds its views once, when made with create(). Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CaseCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kMargin = 15;
    explicit CaseCell(std::string reuseIdentifier);
    static std::shared_ptr<CaseCell> create(std::string reuseIdentifier);
    void initSubViews();

    std::shared_ptr<platform::ui::UILabel> titleLabel;
    std::shared_ptr<platform::ui::UILabel> dateLabel;
    // Made and kept, never shown on the case row.
    std::shared_ptr<platform::ui::UIImageView> arrowImageView;
};

class CaseDetailCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kMargin = 23;
    explicit CaseDetailCell(std::string reuseIdentifier);
    static std::shared_ptr<CaseDetailCell> create(std::string reuseIdentifier);
    void addSubViews();

    std::shared_ptr<platform::ui::UILabel> titleLabel;
    std::shared_ptr<platform::ui::UILabel> dateLabel;
    std::shared_ptr<platform::ui::UIImageView> arrowImageView;
};

class ExectueCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kMargin = 16;
    explicit ExectueCell(std::string reuseIdentifier);
    static std::shared_ptr<ExectueCell> create(std::string reuseIdentifier);
    void initSubViews();

    std::shared_ptr<platform::ui::UILabel> titleLabel;
    std::shared_ptr<platform::ui::UIImageView> arrowImageView;
};

}  // namespace application
