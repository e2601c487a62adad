#pragma once
// TextComposerView: the editing panel of the post composer: a white rounded box holding a
// multi-line text view, on a grey gradient, with a button that shows or hides the keyboard.
// Two forms:
//   post or comment (create): for posts (content type 27, and any type but 28) a tag button,
//       a place button with a spinner until the place can be chosen, a line naming the chosen
//       composer tags and a label for the chosen place or city; comments (28) have only the box;
//   SMS (createSMS): the box and, except for comments, an SMS check box.
// The panel reports to its owner through ECEditorDelegate (text changes, tags, place, SMS).
// The owner keeps the box above the keyboard with arrangeLayoutForKeyboardChange(), giving the
// height left above the keyboard. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tpvlib/UIElements/TpvGradientView.h"
#include "platform/uikit/UITextView.h"

namespace datastore {
class Place;
}
namespace platform {
class ManagedObjectContext;
}
namespace platform::ui {
class UIActivityIndicatorView;
class UIButton;
class UIImageView;
}  // namespace platform::ui
namespace tpvlib {
class TpvLabel;
}

namespace application {

class ECEditorDelegate;
class ECGradientButton;
class ECTextView;

class TextComposerView : public tpvlib::TpvGradientView, public platform::ui::UITextViewDelegate {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    static constexpr std::int32_t kComment = 28;
    static constexpr double kKeyboardButtonDuration = 0.2;
    static constexpr double kLayoutDuration = 0.1;
    // The text that sizes the SMS box (never shown).
    static constexpr const char* kSmsMeasureText = "同时短信同时短信发送";

    TextComposerView(const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
                     const platform::ui::UIColor& bottomColor);
    ~TextComposerView() override;

    // initWithFrame:topColor:bottomColor:target:selectTagsAction:selectPlaceAction:MOC:
    // contentType:showSwitchButton: — the target becomes the delegate; the two actions are kept
    // and never called.
    static std::shared_ptr<TextComposerView> create(
        const platform::ui::Rect& frame, const platform::ui::UIColor& topColor,
        const platform::ui::UIColor& bottomColor, std::weak_ptr<ECEditorDelegate> target,
        std::function<void()> selectTagsAction, std::function<void()> selectPlaceAction,
        const Context& moc, std::int32_t contentType, bool showSwitchButton);
    // initWithFrame:topColor:bottomColor:target:MOC:contentType:showSwitchButton:
    static std::shared_ptr<TextComposerView> createSMS(const platform::ui::Rect& frame,
                                                       const platform::ui::UIColor& topColor,
                                                       const platform::ui::UIColor& bottomColor,
                                                       std::weak_ptr<ECEditorDelegate> target,
                                                       const Context& moc,
                                                       std::int32_t contentType,
                                                       bool showSwitchButton);

    // The number of characters of the text.
    std::int32_t charCount() const;
    // height: what is left above the keyboard.
    void arrangeLayoutForKeyboardChange(double height);

    void hideShowKeyboard();
    void chooseTagsAction();
    void choosePlaces();
    // Not wired to anything yet: a place cannot be dropped from the panel.
    void cancelPlace() {}
    void displaySelectedTagsAndPlace();
    void setCityInfo(const std::string& text);
    void showPlaceButton(bool locationReady);
    void deselectPlace();
    void adjustPlaceInfoCancelButtonLayout();
    void addShadow();
    void doCheckBox();

    bool textViewShouldBeginEditing(platform::ui::UITextView& textView) override;
    void textViewDidChange(platform::ui::UITextView& textView) override;
    void drawRect(const platform::ui::Rect& rect) override;

    std::shared_ptr<platform::ui::UIView> smsView;
    std::string content;
    std::shared_ptr<platform::ui::UIImageView> checkboxImage;
    bool isCheck = false;
    Context MOC;
    std::shared_ptr<ECGradientButton> tagButton;
    std::shared_ptr<platform::ui::UIButton> cancelPlaceButton;
    std::shared_ptr<ECGradientButton> placeButton;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> placeSpinView;
    std::shared_ptr<ECGradientButton> hideKeyboardButton;
    std::shared_ptr<tpvlib::TpvLabel> infoLabel;
    std::shared_ptr<ECTextView> textView;
    std::shared_ptr<tpvlib::TpvLabel> placeLabel;
    std::shared_ptr<platform::ui::UIView> backgroundView;
    std::int32_t contentType = 27;
    bool placeCancelled = false;
    bool keyboardShowing = false;
    bool flipTriggeredByButton = false;
    std::function<void()> selectTagsAction;
    std::function<void()> selectPlaceAction;
    std::weak_ptr<ECEditorDelegate> delegate;
    std::shared_ptr<datastore::Place> selectedPlace;
    bool locationDone = false;
    std::optional<std::string> tagPlaceInfo;

  private:
    void initCommon(const Context& moc, std::int32_t type, std::weak_ptr<ECEditorDelegate> target);
    void buildPostHeader();
    void buildBox(const platform::ui::Rect& boxFrame, bool showSwitchButton);
    void buildCancelPlaceButton();
    void buildPlaceLabel(const std::string& text);
    void buildSmsView();
    void resetPlaces();
    // The width a place text may take beside the cancel-place button.
    double placeTextWidth() const;
};

}  // namespace application
