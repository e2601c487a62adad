#pragma once
// What the home container's tab bar (and the screens on the container) ask of their owner.

namespace application {

class TabDelegate {
  public:
    virtual ~TabDelegate() = default;
    virtual void selectHomepage() = 0;
    virtual void selectEvent() = 0;
    virtual void selectBizOpp() = 0;
    virtual void selectCommunicate() = 0;
    virtual void selectPersonal() = 0;
    virtual void selectMe() = 0;
    virtual void selectOA() = 0;
};

}  // namespace application
