#pragma once
// VocenListener: the common root of every listener the application registers with the kit's
// dispatcher. It lets one list hold listeners of any interface and lets the dispatcher skip a
// listener that was put in a list whose interface it does not implement.

namespace vocen {

class VocenListener {
  public:
    virtual ~VocenListener() = default;
};

}  // namespace vocen
