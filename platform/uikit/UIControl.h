#pragma once
// UIControl: the base of buttons, switches, sliders, text fields and the like. It turns
// touches into control events (touch down, touch up inside or outside, drag, cancel) and
// sends each event to the target-actions registered for it, in registration order.
// A disabled control takes no touches (hit-testing passes over it).
//
// An action registered with a target runs only while the target lives (the platform does
// not retain targets); addAction() registers an action that always runs.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform::ui {

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum class UIControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class UIControl : public UIView {
  public:
    using Action = std::function<void(UIControl& sender)>;
    // Touches that end within this distance outside the bounds still count as inside.
    static constexpr double kTouchSlop = 70;

    using UIView::UIView;

    void addTarget(std::weak_ptr<const void> target, Action action, unsigned events);
    void addAction(Action action, unsigned events);
    // Removes the target's actions for the events (a null target: every action for them).
    void removeTarget(const std::weak_ptr<const void>& target, unsigned events);
    unsigned allControlEvents() const;
    std::size_t actionCount(unsigned events) const;
    // Runs the actions registered for any of the events.
    virtual void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    // The combination of the flags above.
    unsigned state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
        hAlign_ = a;
        setNeedsLayout();
    }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
        vAlign_ = a;
        setNeedsLayout();
    }

    bool isInteractionAllowed() const override { return enabled_; }

    void touchesBegan(const UITouchList& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchList& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchList& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchList& touches, const UIEvent& event) override;

  protected:
    // Tracking hooks for controls with their own touch behaviour (switch, slider, segments).
    virtual bool beginTrackingWithTouch(UITouch& /*touch*/, const UIEvent& /*event*/) {
        return true;
    }
    virtual bool continueTrackingWithTouch(UITouch& /*touch*/, const UIEvent& /*event*/) {
        return true;
    }
    virtual void endTrackingWithTouch(UITouch& /*touch*/, const UIEvent& /*event*/) {}
    virtual void cancelTrackingWithEvent(const UIEvent& /*event*/) {}
    // The state changed; subclasses refresh what they show.
    virtual void stateDidChange() {}

  private:
    bool inside(UITouch& touch) const;

    struct Entry {
        std::weak_ptr<const void> target;
        bool hasTarget;
        Action action;
        unsigned events;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignment::Center;
};

}  // namespace platform::ui
