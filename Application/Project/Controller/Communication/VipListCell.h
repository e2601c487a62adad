#pragma once
// VipListCell: one customer of the customer-service list: the customer's head image with the
// unread badge on its corner, the name, the preview and time of the conversation's last
// message. A tap on the row asks the list to open the conversation; a tap on the head image
// does nothing. The head image is downloaded into the image folder once (a download that fails
// is tried again at a later fill, a few times at most) and drawn from there.
//
// The row keeps the frames its views were given: it lays nothing out again.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "DataStore/Model/VipObject.h"

namespace vocen {
class VocenMessage;
}

namespace application {

class BadgeView;
class VipListCell;

class VipListCellDelegate {
  public:
    virtual ~VipListCellDelegate() = default;
    virtual void startToChat(VipListCell& cell, const datastore::VipObject& vip,
                             std::int32_t newMessageCount) {
        (void)cell, (void)vip, (void)newMessageCount;
    }
};

class VipListCell : public CommunicationListViewCell {
  public:
    static constexpr int kMaxHeadImageAttempts = 3;

    static std::shared_ptr<VipListCell> create(const std::string& reuseIdentifier,
                                               double width = 320);
    VipListCell(std::string reuseIdentifier, double width);
    ~VipListCell() override;

    void addBadge();
    void prepareForReuse() override;
    // The last message may be null (the preview then reads "[语音]").
    void updateCellInfo(const datastore::VipObject& vip,
                        const std::shared_ptr<vocen::VocenMessage>& lastMessage);
    void updateImage();
    void updateMessageCount(std::int32_t count) override;
    void startToChat() override;
    void getMemberList() override {}
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;
    void layoutSubviews() override {}

    // Not owned: the list owns its rows.
    void setListDelegate(std::weak_ptr<VipListCellDelegate> d) { listDelegate_ = std::move(d); }
    const datastore::VipObject& vObject() const { return vObject_; }
    const std::string& imageFile() const { return imageFile_; }
    const std::string& vipId() const { return vipId_; }
    const std::shared_ptr<BadgeView>& badge() const { return badge_; }
    std::int32_t count() const { return count_; }

  private:
    datastore::VipObject vObject_;
    std::string imageFile_;
    std::string vipId_;
    std::weak_ptr<VipListCellDelegate> listDelegate_;
    int headAttempts_ = 0;
    std::string attemptsUrl_;
    std::shared_ptr<BadgeView> badge_;
    std::int32_t count_ = 0;
    std::shared_ptr<platform::FileDownload> headDownload_;
};

}  // namespace application
