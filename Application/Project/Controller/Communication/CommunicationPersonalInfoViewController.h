#pragma once
// CommunicationPersonalInfoViewController: one member's profile, read from the offline cache
// only (the stored profile properties, one table section per stored property group, groups in
// ascending order of their ids, and the friend flag). Below it a footer with the friend and
// private-letter buttons, both kept hidden, so the page is read-only as shown. The friend
// request and the letter button stay callable for the screens built on the page.
//
// PersonalInfoCell: the page's row, a header (style 32: picture and name) or a content row
// (style 33: a property's name and value). GroupMemberInfo: a plain member record.
//
// Main thread only; create with std::make_shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewControllerDelegate.h"
#include "DataStore/Model/UserDBProperty.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace platform::graphics {
class Font;
}
namespace platform::ui {
class UIButton;
class UILabel;
}  // namespace platform::ui

namespace application {

class PmImageView;

struct GroupMemberInfo {
    std::optional<std::string> userId, userName, imageUrl, schoolInfo, companyName, jobTitle;
    std::optional<std::string> displayIndex;
    std::string description() const;
};

class PersonalInfoCell : public platform::ui::UITableViewCell {
  public:
    static constexpr int kHeader = 32;
    static constexpr int kContent = 33;

    static std::shared_ptr<PersonalInfoCell> create(int style, const std::string& reuseIdentifier,
                                                    double width = 300);
    PersonalInfoCell(int style, std::string reuseIdentifier);

    void setBackgroundImageWithIndexFlag(int flag);
    void updateHeaderImageWithImageURL(const std::string& url, const std::string& id);
    static double desLabelHeight(const platform::ui::UILabel& label, const std::string& text,
                                 const platform::graphics::Font& font);
    double titleLabelHeight() const;
    double subTitleLabelHeight() const;
    double cellWidth() const { return frame().size.width - 20; }
    double cellHeightWithStyle(int style) const;
    void resizeCellWithStyle(int style);
    void layoutSubviews() override;

    int cellStyle() const { return cellStyle_; }
    int indexFlag() const { return indexFlag_; }
    const std::shared_ptr<PmImageView>& headerImage() const { return headerImage_; }
    const std::shared_ptr<platform::ui::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& subTitLabel() const { return subTitLabel_; }

  protected:
    // initWithStyle:reId: for a cell made by a subclass: sizes it to the width and builds the
    // views of its style.
    void initWithStyle(double width);
    // For a header that also shows a line under the name: the subtitle label, in the content
    // row's subtitle style, below the name label.
    void addHeaderSubtitle();

  private:
    void initCellOfHeader();
    void initCellOfContent();

    int cellStyle_ = 0;
    int indexFlag_ = 0;
    std::shared_ptr<PmImageView> headerImage_;
    std::shared_ptr<platform::ui::UILabel> nameLabel_;
    std::shared_ptr<platform::ui::UILabel> titleLabel_;
    std::shared_ptr<platform::ui::UILabel> subTitLabel_;
    std::shared_ptr<platform::ui::UIView> bottomLine_;
};

class CommunicationPersonalInfoViewController : public tpvlib::TpvRootViewController,
                                                public platform::ui::UITableViewDataSource,
                                                public platform::ui::UITableViewDelegate {
  public:
    static constexpr const char* kTitle = "个人信息";

    // initWithMOC:parentVC:userId:withDelegate:isFromChatVC: (the parent is not kept).
    CommunicationPersonalInfoViewController(
        Context moc, const std::shared_ptr<tpvlib::TpvRootViewController>& parent,
        std::int32_t userId,
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate, bool isFromChatVC);
    ~CommunicationPersonalInfoViewController() override;

    void viewDidLoad() override;
    void initData();
    void addMainTable();
    std::shared_ptr<platform::ui::UIView> tableViewForFooterWithBool(bool);
    void updateFriendButtonStatus(bool isFriend);
    void loadSubmitPrivateLetter(std::int32_t type);
    void addUser() { loadSubmitPrivateLetter(1); }
    void deleteUser() { loadSubmitPrivateLetter(2); }
    void sendMessage();
    static double cellHeightWithTitle(const std::optional<std::string>& title,
                                      const platform::graphics::Font& titleFont,
                                      const std::optional<std::string>& subTitle,
                                      const platform::graphics::Font& subTitleFont);

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    int numberOfSectionsInTableView(platform::ui::UITableView&) override;
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int section) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView& tableView, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::ui::UITableView&,
                                                            int) override {
        return 10.0;
    }

    bool isFriend() const { return isFriend_ != 0; }
    const std::vector<std::vector<datastore::UserDBProperty>>& numberOfRows() const {
        return rows_;
    }
    const std::shared_ptr<platform::ui::UITableView>& mainTable() const { return mainTable_; }
    const std::shared_ptr<platform::ui::UIButton>& friendButton() const { return leftButton_; }
    const std::shared_ptr<platform::ui::UIButton>& letterButton() const { return rightButton_; }
    std::int32_t userId = 0;
    bool isFromChatVC = false;
    std::int32_t index = 0;
    std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate> delegate;

  private:
    std::int32_t isFriend_ = 0;
    std::int32_t requestFriendType_ = 0;
    std::vector<std::vector<datastore::UserDBProperty>> rows_;
    std::shared_ptr<platform::ui::UITableView> mainTable_;
    std::shared_ptr<platform::ui::UIButton> leftButton_;
    std::shared_ptr<platform::ui::UIButton> rightButton_;
};

}  // namespace application
