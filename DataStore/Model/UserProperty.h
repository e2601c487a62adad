#pragma once
// UserProperty: one group of a contact record: the property names and, parallel to them, the
// values as shown.

#include <string>
#include <vector>

namespace datastore {

class UserProperty {
  public:
    const std::vector<std::string>& names() const { return names_; }
    void setNames(std::vector<std::string> v) { names_ = std::move(v); }
    const std::vector<std::string>& values() const { return values_; }
    void setValues(std::vector<std::string> v) { values_ = std::move(v); }

  private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace datastore
