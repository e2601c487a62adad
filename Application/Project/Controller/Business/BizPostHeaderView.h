#pragma once
// The two header views for writing a supply/demand post outside the composer's editor: two kind
// buttons (supply, demand) on top, a one-line field for the tags, and a framed text view with a
// button that hides or shows the keyboard. The owner reads contentType() (-1 until a kind is
// chosen, then 2 supply or 1 demand), tags(), charCount() and content().
//   BizPostHeaderView     lifts itself by 100 points while the text is edited, is the tags
//                         field's delegate, and can be filled (changeTextValue);
//   BizPostHeaderTagView  stays in place and leaves room for the keyboard button below its text.
// The tags field, the text view and the keyboard button are the editing widgets (an inset text
// field, a text view with a placeholder, a gradient button of colour type 10); each is made in
// one place (makeTagsField, makeTextView, makeKeyboardButton). No screen hosts either view yet.
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tpvlib/UIElements/TpvGradientView.h"

namespace platform::ui {
class UIButton;
}

namespace application {

class ECEditorDelegate;
class ECGradientButton;
class ECTextField;
class ECTextView;
class UIImageButton;

class BizPostHeaderBaseView : public tpvlib::TpvGradientView,
                              public platform::ui::UITextViewDelegate,
                              public platform::ui::UITextFieldDelegate {
  public:
    static constexpr std::int32_t kUnchosen = -1;
    static constexpr std::int32_t kDemand = 1;
    static constexpr std::int32_t kSupply = 2;

    BizPostHeaderBaseView(const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
                          const platform::ui::UIColor& bottomColor,
                          std::weak_ptr<ECEditorDelegate> editorDelegate, bool lifts);

    void selectSupply();
    void selectDemand();
    std::int32_t contentType() const { return type; }
    std::string tags() const;
    std::size_t charCount() const;
    const std::string& content() const { return content_; }
    virtual void hideShowKeyboard();
    void arrangeLayoutForKeyboardChange(double height);

    bool textViewShouldBeginEditing(platform::ui::UITextView& view) override;
    void textViewDidChange(platform::ui::UITextView& view) override;

    std::weak_ptr<ECEditorDelegate> editorDelegate;
    std::shared_ptr<UIImageButton> supplyButton, demandButton;
    std::shared_ptr<ECTextField> tagsField;
    std::shared_ptr<platform::ui::UIView> backgroundView;
    std::shared_ptr<ECTextView> textView;
    std::shared_ptr<ECGradientButton> hideKeyboardButton;
    std::int32_t type = kUnchosen;
    bool keyboardShowing = false;
    bool flipTriggeredByButton = false;

  protected:
    // Runs the creation steps; create() calls it once the view is owned.
    void build();
    void addShadow();
    void addCategoryButtons();
    void arrangeTagsField();
    void arrangeTextView();
    virtual std::shared_ptr<ECTextField> makeTagsField(const platform::ui::Rect& frame);
    virtual std::shared_ptr<ECTextView> makeTextView(const platform::ui::Rect& frame);
    virtual std::shared_ptr<ECGradientButton> makeKeyboardButton(
        const platform::ui::Rect& frame);
    // The lifting header's part of the steps (nothing for the staying one).
    virtual void willBeginEditing() {}
    virtual void keyboardFlipped(bool /*nowShowing*/) {}
    virtual void liftForEditing() {}

    std::string content_;
    const bool lifts_;
};

class BizPostHeaderView : public BizPostHeaderBaseView {
  public:
    static constexpr double kLiftDistance = 100;

    BizPostHeaderView(const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
                      const platform::ui::UIColor& bottomColor,
                      std::weak_ptr<ECEditorDelegate> editorDelegate);
    // initWithFrame:topColor:bottomColor:editorDelegate:
    static std::shared_ptr<BizPostHeaderView> create(const platform::ui::Rect& frame,
                                                     const platform::ui::UIColor& topColor,
                                                     const platform::ui::UIColor& bottomColor,
                                                     std::weak_ptr<ECEditorDelegate> editorDelegate);

    // Fills the text (telling the editor delegate), the tags and, for 1 or 2, the kind.
    void changeTextValue(const std::string& text, const std::string& tags, std::int32_t type);
    void upAnimate();
    void downAnimate();

    double animatedDistance = 0;

  protected:
    void willBeginEditing() override;
    void keyboardFlipped(bool nowShowing) override;
    void liftForEditing() override;
};

class BizPostHeaderTagView : public BizPostHeaderBaseView {
  public:
    BizPostHeaderTagView(const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
                         const platform::ui::UIColor& bottomColor,
                         std::weak_ptr<ECEditorDelegate> editorDelegate);
    static std::shared_ptr<BizPostHeaderTagView> create(
        const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
        const platform::ui::UIColor& bottomColor, std::weak_ptr<ECEditorDelegate> editorDelegate);
};

}  // namespace application
