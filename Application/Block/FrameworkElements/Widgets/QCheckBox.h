#pragma once
// QCheckBox: a check box button. A tap flips it between the unchecked and checked pictures and
// tells the delegate the new state; setChecked does the same for a different value only.
// The picture sits 22 x 22 at the left, vertically centred; the title follows 27 points in.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"

namespace application {

class QCheckBox;

class QCheckBoxDelegate {
  public:
    virtual ~QCheckBoxDelegate() = default;
    virtual void didSelectedCheckBox(QCheckBox& /*checkbox*/, bool /*checked*/) {}
};

class QCheckBox : public platform::ui::UIButton {
  public:
    static constexpr const char* kUncheckedPicture = "checkbox1_unchecked.png";
    static constexpr const char* kCheckedPicture = "checkbox1_checked.png";
    static constexpr double kPictureSide = 22;
    static constexpr double kTitleLeft = 27;

    QCheckBox();
    // initWithDelegate: (the delegate is not owned).
    static std::shared_ptr<QCheckBox> create(std::weak_ptr<QCheckBoxDelegate> delegate);

    std::shared_ptr<QCheckBoxDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QCheckBoxDelegate> d) { delegate_ = std::move(d); }
    bool checked() const { return checked_; }
    void setChecked(bool checked);
    // Free for the owner.
    const platform::Value& userInfo() const { return userInfo_; }
    void setUserInfo(platform::Value info) { userInfo_ = std::move(info); }

    // The tap: flips the state and tells the delegate.
    void checkboxBtnChecked();
    // Enables or disables the box and shows the checked or unchecked picture, leaving
    // `checked` as it is.
    void updateStatus(bool enabled, bool selected);

    platform::ui::Rect imageRectForContentRect(
        const platform::ui::Rect& contentRect) const override;
    platform::ui::Rect titleRectForContentRect(
        const platform::ui::Rect& contentRect) const override;

  private:
    void tell();

    std::weak_ptr<QCheckBoxDelegate> delegate_;
    bool checked_ = false;
    platform::Value userInfo_;
};

}  // namespace application
