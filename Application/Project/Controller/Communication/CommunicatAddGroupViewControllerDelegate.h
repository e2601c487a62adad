#pragma once
// What the member picker tells the screen that opened it: the group's members changed (after
// every answer to an addition), and the group list should be asked for again (after a group
// was made or members were added). Both may be left as they are.

namespace application {

class CommunicatAddGroupViewControllerDelegate {
  public:
    virtual ~CommunicatAddGroupViewControllerDelegate() = default;
    virtual void userListChanged(bool changed) { (void)changed; }
    virtual void refreshGroupList() {}
};

}  // namespace application
