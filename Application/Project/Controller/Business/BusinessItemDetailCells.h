#pragma once
// The project detail's rows. BusinessItemDetailViewCell: a document section (title in the
// accent colour and "查看详情 >"); a tap anywhere opens the section's document page.
// BusinessItemDetailMoreViewCell: a row of the folding "更多" section (type 1) or of a sub-entry
// list (type 2); a tap opens the node's sub-entries when it has any, else its document page.
// A node is a detail dictionary: "param3" title, "param8" document address, "list1" children.
// Main thread only; create with std::make_shared, then initSubviews() runs on first use.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {
class UILabel;
}

namespace application {

class BusinessItemDetailViewCell : public platform::ui::UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "BusinessItemDetailViewCell";
    static constexpr double kHeight = 50;

    BusinessItemDetailViewCell(platform::ui::UITableViewCellStyle style, std::string reuseId);
    void initSubviews();
    void updateInfo(const platform::Value& node);
    void viewTapped();
    void selectedAtIndex() {}
    void layoutSubviews() override;

    platform::Value dataDict;
    std::shared_ptr<platform::ui::UILabel> titleLabel;
};

class BusinessItemDetailMoreViewCell : public platform::ui::UITableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "BusinessItemDetailMoreViewCell";
    static constexpr double kMoreRowHeight = 43;
    static constexpr double kSubEntryHeight = 60;

    // initWithStyle:reuseIdentifier:withType:
    BusinessItemDetailMoreViewCell(platform::ui::UITableViewCellStyle style, std::string reuseId,
                                   std::int32_t type);
    void initSubviews();
    void updateInfo(const platform::Value& node);
    void viewTapped();
    void layoutSubviews() override;

    platform::Value dataDict;
    std::int32_t type = 0;
    std::shared_ptr<platform::ui::UILabel> titleLabel;

  private:
    std::shared_ptr<platform::ui::UIView> bottomLine_;
};

// Whether a node has child nodes to list.
bool businessNodeHasChildren(const platform::Value& node);
// Opens what a tapped node leads to: its sub-entry list or its document page.
void openBusinessNode(const platform::Value& node);
// Opens the node's document page ("param8" under the title "param3").
void openBusinessDocument(const platform::Value& node);

}  // namespace application
