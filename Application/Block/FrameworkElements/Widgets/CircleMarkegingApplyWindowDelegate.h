#pragma once
// What the shared popup tells its creator. Every operation is optional; the implements...
// answers say which ones the delegate has, as the popup asks before each call.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace datastore {
class EventApplyList;
}

namespace application {

class CircleMarkegingApplyWindow;

class CircleMarkegingApplyWindowDelegate {
  public:
    virtual ~CircleMarkegingApplyWindowDelegate() = default;

    // OK: the answered questions in row order (empty for the message and comment kinds).
    virtual bool implementsDismiss() const { return true; }
    virtual void circleMarkegingApplyWindowDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& /*window*/,
        const std::vector<std::shared_ptr<datastore::EventApplyList>>& /*applyList*/) {}
    // Cancel (a button or a touch outside the controls).
    virtual bool implementsCancelDismiss() const { return true; }
    virtual void circleMarkegingApplyWindowCancelDismiss(
        const std::shared_ptr<CircleMarkegingApplyWindow>& /*window*/) {}
    // OK, just before the dismissal above: the comment box's text (none for the other kinds).
    virtual bool implementsDidEndEditing() const { return false; }
    virtual void circleMarketingApplyWindowDidEndEditing(
        const std::shared_ptr<CircleMarkegingApplyWindow>& /*window*/,
        const std::optional<std::string>& /*text*/) {}
};

}  // namespace application
