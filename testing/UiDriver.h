#pragma once
// UiDriver: drives the headless view layer as a user would, for tests. It finds views on
// screen (by text, class, tag or accessibility label), taps them through hit-testing and
// gesture recognisers, types into text inputs through their delegates, selects and pulls
// table rows, presses alert and sheet buttons, and reads what is shown.
//
// "On screen" means: in a visible window, not hidden (nor any ancestor), alpha above 0.01,
// and at least partly inside the window after the clipping of its ancestors. Searches walk
// the visible windows from back to front, each in tree order.
//
// Time: long presses and settle() advance the main run loop's manual clock
// (platform::Clock::setManual must be in force); nothing sleeps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIActionSheet;
class UIAlertView;
class UIScrollView;
class UITableView;
class UITextField;
class UITextView;
class UIView;
class UIWindow;
}  // namespace platform::ui

namespace testing {

class UiDriver {
  public:
    using ViewPtr = std::shared_ptr<platform::ui::UIView>;

    // Finding (root: a subtree to search; null: every visible window).
    ViewPtr findByText(const std::string& text, const ViewPtr& root = nullptr) const;
    std::vector<ViewPtr> findAllByText(const std::string& text,
                                       const ViewPtr& root = nullptr) const;
    ViewPtr findContainingText(const std::string& part, const ViewPtr& root = nullptr) const;
    ViewPtr findByTag(std::int64_t tag, const ViewPtr& root = nullptr) const;
    ViewPtr findByAccessibilityLabel(const std::string& label, const ViewPtr& root = nullptr) const;
    ViewPtr findByClass(const std::string& className, const ViewPtr& root = nullptr) const;
    std::vector<ViewPtr> findAllByClass(const std::string& className,
                                        const ViewPtr& root = nullptr) const;
    template <class T>
    std::shared_ptr<T> find(const ViewPtr& root = nullptr) const {
        for (auto& v : onScreen(root)) {
            if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> findAll(const ViewPtr& root = nullptr) const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& v : onScreen(root)) {
            if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
        }
        return out;
    }
    bool isOnScreen(const platform::ui::UIView& view) const;
    // The part of the view that can be seen, in its window's coordinates (empty when none).
    platform::ui::Rect visibleRect(const platform::ui::UIView& view) const;

    // Touching. Each returns the view that the touch reached (after hit-testing), or null.
    ViewPtr tap(const ViewPtr& view);
    ViewPtr tapText(const std::string& text);
    ViewPtr tapAt(platform::ui::Point screenPoint);
    ViewPtr doubleTap(const ViewPtr& view);
    ViewPtr longPress(const ViewPtr& view, double seconds = 1.0);
    ViewPtr swipe(const ViewPtr& view, unsigned direction, double distance = 100);
    ViewPtr pan(const ViewPtr& view, platform::ui::Point translation, int steps = 5);
    ViewPtr pinch(const ViewPtr& view, double scale, int steps = 5);

    // Typing: focuses the input (as a tap would) and types the text one character at a time,
    // each through the input's delegate. Returns false when the input would not take focus.
    bool typeText(const std::shared_ptr<platform::ui::UITextField>& field, const std::string& text);
    bool typeText(const std::shared_ptr<platform::ui::UITextView>& view, const std::string& text);
    // Deletes the whole text with the delete key.
    bool clearText(const std::shared_ptr<platform::ui::UITextField>& field);
    // The return key of the input that has the keyboard.
    bool pressReturn();
    // Tapping outside: the first responder resigns.
    void dismissKeyboard();

    // Tables and scrolling.
    bool selectRow(const std::shared_ptr<platform::ui::UITableView>& table,
                   platform::ui::NSIndexPath indexPath);
    // Drags the content to the offset and lets go.
    void scrollTo(const std::shared_ptr<platform::ui::UIScrollView>& view,
                  platform::ui::Point offset, platform::ui::Point releaseVelocity = {});
    // Pulls the content down `distance` points past its resting top and lets go.
    void pullDown(const std::shared_ptr<platform::ui::UIScrollView>& view, double distance);

    // Alerts and sheets (the frontmost one).
    std::shared_ptr<platform::ui::UIAlertView> topAlert() const;
    std::shared_ptr<platform::ui::UIActionSheet> topSheet() const;
    bool pressAlertButton(int index);
    bool pressAlertButton(const std::string& title);
    bool pressSheetButton(int index);
    bool pressSheetButton(const std::string& title);

    // Navigation.
    bool tapBack();

    // Reading.
    std::vector<std::string> visibleTexts() const;
    bool isTextVisible(const std::string& text) const;
    std::string dumpTree(const ViewPtr& root = nullptr) const;

    // Lays out every visible window; actions do this themselves.
    void layout() const;
    // Advances the manual clock, firing timers and animation ends on the way.
    void settle(double seconds = 1.0);

  private:
    std::vector<ViewPtr> onScreen(const ViewPtr& root) const;
    std::shared_ptr<platform::ui::UIWindow> windowAt(platform::ui::Point screenPoint) const;
    platform::ui::Point centerOf(const platform::ui::UIView& view) const;
};

}  // namespace testing
