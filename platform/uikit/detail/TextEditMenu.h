#pragma once
// The edit menu of the text inputs (text fields and text views), as the phone shows it for a
// held finger or a double tap on one: "Select", "Select All" and "Paste" at the insertion
// point; "Cut", "Copy" and "Paste" over a selection; each only where it can act, titled in the
// device's language. A double tap selects the word under the finger first (words as the
// language breaks them: Chinese by dictionary). The window starts it; the renderer draws the
// selection it makes.

#include <memory>
#include <optional>

#include "platform/uikit/UIGeometry.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {
class UIView;
class UITextField;
}

namespace platform::ui::detail {

// The text input the view belongs to (itself or an ancestor), or null.
std::shared_ptr<UIView> textInputOf(const std::shared_ptr<UIView>& view);
// Shows the edit menu of the input for a press at `at` (the input's coordinates). False when
// the menu has nothing to offer there.
bool showTextEditMenu(const std::shared_ptr<UIView>& input, Point at);
// A double tap at `at` (the input's coordinates): selects the word drawn there and shows the
// menu over it; where there is no word (an empty text, a password), the insertion point's
// menu. False when the input takes no such tap.
bool selectWordInTextInput(const std::shared_ptr<UIView>& input, Point at);
// A touch away from the menu: a selection the menu made ends.
void endTextEditSelection();
// The highlight of a text field's selection, over the screen's picture.
void drawTextEditSelection(graphics::GraphicsContext& gc);
void resetTextEditMenu();
// The part of the field's text the menu selected, while there is one: what typing, pasting and
// deleting replace.
std::optional<NSRange> textFieldSelection(const UITextField& field);

}  // namespace platform::ui::detail
