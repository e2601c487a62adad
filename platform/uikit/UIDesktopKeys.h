#pragma once
// UIDesktopKeys: the edit keys of a desktop keyboard in the text inputs. The phone has none;
// on the desktop, Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V in the text field or text view that has the
// keyboard do what its edit menu's Select All (全选), Copy (拷贝), Cut (剪切) and Paste (粘贴) do,
// each where the menu would offer it (nothing is copied out of a password, nothing cut from an
// input that cannot be edited). The desktop window presses them; main thread.

namespace platform::ui {

class UIDesktopKeys {
  public:
    // Ctrl with the letter `key` ('a', 'c', 'x' or 'v', either case). True when a text input
    // has the keyboard and the key is one of these: the input took it, whether or not it had
    // anything to do (copying with nothing selected, pasting with nothing to paste); false for
    // any other key, or when no text input has the keyboard.
    static bool pressWithControl(char key);
};

}  // namespace platform::ui
