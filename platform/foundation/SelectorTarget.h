#pragma once
// SelectorTarget: an object whose operations without arguments can be called by name, for
// the places where the name of the operation to run is data (a screen kept in a table with
// the name of its action, an action named in a reply). An object offers an operation by
// adding it under its name, usually in its constructor; asking for a name it did not add is
// not an error, the answer is simply no.
//
// Main thread, like the objects that use it.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class SelectorTarget {
  public:
    virtual ~SelectorTarget() = default;

    bool respondsToSelector(std::string_view name) const;
    // Runs the named operation; false (and nothing runs) when the object has none of that name.
    bool performSelector(std::string_view name);

  protected:
    // Offers the operation under the name, replacing one added before under the same name.
    void addSelector(std::string name, std::function<void()> operation);

  private:
    std::map<std::string, std::function<void()>, std::less<>> selectors_;
};

}  // namespace platform
