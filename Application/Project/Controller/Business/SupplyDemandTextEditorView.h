#pragma once
// SupplyDemandTextEditorView: the post composer's editing box: the supply and demand kind
// buttons, the tag button (with a spinner while the tag list loads), the line naming the chosen
// tags, the text with its placeholder, and a hide-keyboard button that is out of sight and
// disabled unless the text is being edited. Every new editor unselects all tags in the store.
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Project/Controller/Media/ECGradientButton.h"
#include "Application/Project/Controller/Media/ECTextView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class Tag;
}
namespace platform {
class ManagedObjectContext;
}
namespace platform::ui {
class UIActivityIndicatorView;
class UIButton;
class UILabel;
}  // namespace platform::ui
namespace tpvlib {
class TpvLabel;
}

namespace application {

class SupplyDemandTextEditorProtocal {
  public:
    virtual ~SupplyDemandTextEditorProtocal() = default;
    virtual void openTags(platform::ui::UIButton& button) = 0;
    virtual void editPhoto(platform::ui::UIButton& button) = 0;
};

class SupplyDemandTextEditorView : public platform::ui::UIView,
                                   public platform::ui::UITextViewDelegate {
  public:
    static constexpr std::int32_t kSupply = 2;
    static constexpr std::int32_t kDemand = 1;

    explicit SupplyDemandTextEditorView(const platform::ui::Rect& frame);
    // initWithFrame:MOC:editorDelegate:
    static std::shared_ptr<SupplyDemandTextEditorView> create(
        const platform::ui::Rect& frame, std::shared_ptr<platform::ManagedObjectContext> moc,
        std::weak_ptr<SupplyDemandTextEditorProtocal> editorDelegate);

    void changeItemType(platform::ui::UIButton& button);
    void openTags(platform::ui::UIButton& button);
    void editPhoto(platform::ui::UIButton& button);
    void hideShowKeyboard();
    void hideKeyboard();
    void arrangeSelectedTags(const std::vector<std::shared_ptr<datastore::Tag>>& tags);
    void resetTags();
    void startSpin();
    void stopSpin();
    void arrangeLayoutForKeyboardChange(double height);

    bool textViewShouldBeginEditing(platform::ui::UITextView& textView) override;
    void textViewDidChange(platform::ui::UITextView& textView) override;
    void textViewDidEndEditing(platform::ui::UITextView& textView) override;
    void drawRect(const platform::ui::Rect& rect) override;

    std::shared_ptr<platform::ManagedObjectContext> MOC;
    std::weak_ptr<SupplyDemandTextEditorProtocal> editorDelegate;
    std::shared_ptr<platform::ui::UIButton> supplyItemButton;
    std::shared_ptr<platform::ui::UIButton> demandItemButton;
    std::shared_ptr<platform::ui::UIButton> tagButton;
    std::shared_ptr<ECGradientButton> hideKeyboardButton;
    // The text, with its placeholder while empty.
    std::shared_ptr<ECTextView> textView;
    // A full-width photo button along the editor's bottom; the editor's own set-up makes none.
    std::shared_ptr<platform::ui::UIButton> takePhotoButton;
    std::shared_ptr<platform::ui::UIView> selectedTagBoard;
    std::shared_ptr<tpvlib::TpvLabel> tagsLabel;
    double originalHeight = 0;
    std::int32_t itemType = -1;
    std::string content;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> spin;

  private:
    void arrangeOutline();
    void arrangeTopButtons();
    void initTextView();
    void initHideKeyboardButton();

  public:
    void initTakePhotoButton();
};

}  // namespace application
