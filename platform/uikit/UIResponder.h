#pragma once
// UIResponder: the base of everything that takes part in touch and keyboard handling: views,
// windows, view controllers and the application. A touch travels up the responder chain
// (view -> its controller -> superview -> ... -> window -> application) until someone handles
// it; the default handlers pass it on.
//
// One responder in the process is the first responder (the text input that owns the
// keyboard). Responders are owned by std::shared_ptr; a responder made any other way still
// works, but cannot be handed out as a shared pointer (sharedAs() gives null).

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class UITouch;
class UIEvent;
using UITouchList = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
  public:
    UIResponder() = default;
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;
    virtual ~UIResponder();

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks the current first responder to resign first; fails when it refuses or when this
    // responder cannot become first responder.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIResponder> currentFirstResponder();
    // True while becomeFirstResponder() makes the previous first responder resign.
    static bool isChangingFirstResponder();

    // Touch handlers: the defaults pass the touches to nextResponder().
    virtual void touchesBegan(const UITouchList& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouchList& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouchList& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouchList& touches, const UIEvent& event);

    // The class's own name without namespaces ("UIButton", "LoginViewController"); used to
    // find views by class and in tree dumps. Subclasses need not override it.
    virtual std::string className() const;

    // This object as a shared pointer of the given type (null when not shared-owned or not of
    // that type). Handy for handing `this` to delegates and targets.
    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
    template <class T>
    std::shared_ptr<const T> sharedAs() const {
        return std::dynamic_pointer_cast<const T>(weak_from_this().lock());
    }
    template <class T>
    std::weak_ptr<T> weakAs() {
        return sharedAs<T>();
    }

  protected:
    // Hooks around the first-responder change, after it has happened.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace platform::ui
