#pragma once
// Keyboard settings shared by text fields, text views and search bars.

namespace platform::ui {

enum class UIKeyboardType {
    Default = 0,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad
};
enum class UIReturnKeyType {
    Default = 0,
    Go,
    Google,
    Join,
    Next,
    Route,
    Search,
    Send,
    Yahoo,
    Done,
    EmergencyCall
};
enum class UITextAutocapitalizationType { None = 0, Words, Sentences, AllCharacters };
enum class UITextAutocorrectionType { Default = 0, No, Yes };

struct UITextInputTraits {
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::Sentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::Default;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
};

}  // namespace platform::ui
