#pragma once
// CircleMarkegingApplyWindow: the app's shared modal popup. A window of its own at alert level
// dims the whole screen and shows a centred card: a black title bar, a content area and two
// buttons, Cancel on the left and OK on the right. The kind is fixed at creation:
//   8  message: a centred multi-line text (setMessage)
//   10 comment input: a text box of at most 200 characters with a live counter (resetContentView)
//   9  sign-up form: one row per question of an event (updateInfo), in applyId order

//
// A button, or a touch that ends anywhere on the popup outside its controls, closes it: it
// fades and shrinks, and the delegate hears the answer at the start of that animation.
//
// Ownership: while shown the popup keeps itself alive; once its closing animation has stopped
// (run to its end, or cut short when its layer leaves the screen) it hides, and a hidden popup
// lets go of itself, so a delegate that drops its reference in the callback is safe.
// The view tag is free for the creator to tell its prompts apart. Used once. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/CAAnimation.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowCell.h"
#include "Application/Block/FrameworkElements/Widgets/CustomizedAlertAnimationDelegate.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

namespace datastore {
class EntityObject;
class EventApplyList;
}  // namespace datastore
namespace platform::ui {
class UIActivityIndicatorView;
class UIButton;
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CircleMarkegingApplyWindowDelegate;
class CustomizedAlertAnimation;

class CircleMarkegingApplyWindow : public platform::ui::UIWindow,
                                   public platform::ui::UITextViewDelegate,
                                   public platform::ui::CAAnimationDelegate,
                                   public platform::ui::UITableViewDataSource,
                                   public platform::ui::UITableViewDelegate,
                                   public CircleMarkegingApplyWindowCellDelegate,
                                   public CustomizedAlertAnimationDelegate {
  public:
    static constexpr int kMessageType = 8;
    static constexpr int kFormType = 9;
    static constexpr int kCommentType = 10;
    static constexpr int kCancel = 1;
    static constexpr int kOK = 2;
    static constexpr int kMaxCharacters = 200;
    static constexpr double kAnimationDuration = 0.3;
    // The form's table starts under the title bar here; the buttons follow it.
    static constexpr double kFormTop = 61;

    // initWithType: built, not yet shown.
    static std::shared_ptr<CircleMarkegingApplyWindow> create(int type);
    CircleMarkegingApplyWindow(const platform::ui::Rect& frame, int type);
    ~CircleMarkegingApplyWindow() override;

    void setMessage(const std::string& message, const std::string& title);
    void resetContentView(const std::string& title);
    // The sign-up form: the event (an event list entry or an event detail) whose questions
    // the rows show.
    void updateInfo(const std::shared_ptr<datastore::EntityObject>& event);
    void show();
    void dismiss(int type);
    void pressCancelButton() { dismiss(kCancel); }
    void pressOKButton() { dismiss(kOK); }

    void touchesEnded(const platform::ui::UITouchList& touches,
                      const platform::ui::UIEvent& event) override;
    // The card's animation, when one is given the popup as its delegate: the settle after the
    // bounce-in is only written to the console; the start of the dismissal reports the answer.
    // The popup plays its own animations and never needs one of these.
    void showCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView& view) override;
    void dismissCustomizedAlertAnimationIsOverWithUIView(platform::ui::UIView* view,
                                                         int type) override;
    void animationDidStop(platform::ui::CAAnimation& animation, bool finished) override;
    // Hidden, the popup no longer keeps itself alive.
    void setHidden(bool hidden) override;

    // The comment box.
    bool textViewShouldBeginEditing(platform::ui::UITextView&) override { return true; }
    void textViewDidBeginEditing(platform::ui::UITextView& textView) override;
    bool textViewShouldEndEditing(platform::ui::UITextView&) override { return true; }
    void textViewDidEndEditing(platform::ui::UITextView& textView) override;
    bool textViewShouldChangeTextInRange(platform::ui::UITextView& textView,
                                         platform::ui::NSRange range,
                                         const std::string& text) override;
    void textViewDidChange(platform::ui::UITextView& textView) override;

    // The form's table.
    int tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) override;
    std::shared_ptr<platform::ui::UITableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(
        platform::ui::UITableView&, const platform::ui::NSIndexPath&) override {
        return CircleMarkegingApplyWindowCell::kRowHeight;
    }
    void didBeginEditingWithIndex(int row) override { editingRow_ = row; }
    // The questions in row order, each with the answer then in its field.
    std::vector<std::shared_ptr<datastore::EventApplyList>> formAnswers();

    int type() const { return type_; }
    const std::shared_ptr<platform::ui::UITableView>& formTable() const { return formTable_; }
    const std::vector<std::shared_ptr<CircleMarkegingApplyWindowCell>>& formCells() const {
        return formCells_;
    }
    const std::shared_ptr<platform::ui::UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<platform::ui::UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ui::UIButton>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::UITextView>& textView() const { return textView_; }
    const std::shared_ptr<platform::ui::UILabel>& characterCountLabel() const {
        return characterCountLabel_;
    }
    const std::shared_ptr<platform::ui::UIView>& myView() const { return myView_; }
    // A slot for a card animation, owned; the popup neither fills nor reads it.
    const std::shared_ptr<CustomizedAlertAnimation>& animation() const { return animation_; }
    void setAnimation(std::shared_ptr<CustomizedAlertAnimation> animation) {
        animation_ = std::move(animation);
    }
    std::shared_ptr<CircleMarkegingApplyWindowDelegate> applyDelegate() const {
        return applyDelegate_.lock();
    }
    void setApplyDelegate(std::weak_ptr<CircleMarkegingApplyWindowDelegate> d) {
        applyDelegate_ = std::move(d);
    }

  private:
    void build();
    void placeButtonsAt(double y);
    void fitCardAndBackdrop(double coverHeightLess);

    int type_;
    int marginX_ = 10;
    int marginY_ = 10;
    int characterCount_ = 0;
    double width_ = 0;
    double height_ = 0;
    std::shared_ptr<platform::ui::UILabel> messageLabel_;
    std::shared_ptr<platform::ui::UILabel> contentLabel_;
    std::shared_ptr<platform::ui::UIButton> cancelButton_;
    std::shared_ptr<platform::ui::UIButton> okButton_;
    std::shared_ptr<platform::ui::UITextView> textView_;
    std::shared_ptr<platform::ui::UILabel> characterCountLabel_;
    std::shared_ptr<platform::ui::UIView> myView_;
    std::shared_ptr<platform::ui::UIImageView> cardBackdrop_;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> activityIndicator_;
    std::shared_ptr<CustomizedAlertAnimation> animation_;
    std::weak_ptr<CircleMarkegingApplyWindowDelegate> applyDelegate_;
    std::shared_ptr<CircleMarkegingApplyWindow> selfWhileShown_;
    bool closing_ = false;
    std::shared_ptr<datastore::EntityObject> event_;
    std::vector<std::shared_ptr<datastore::EventApplyList>> questions_;
    std::shared_ptr<platform::ui::UITableView> formTable_;
    std::vector<std::shared_ptr<CircleMarkegingApplyWindowCell>> formCells_;
    int editingRow_ = -1;
};

}  // namespace application
