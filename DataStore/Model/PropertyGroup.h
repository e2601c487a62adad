#pragma once
// PropertyGroup: one group of properties of a member's profile, in reply order.

#include <cstdint>
#include <vector>

#include "DataStore/Model/PropertyList.h"

namespace datastore {

class PropertyGroup {
  public:
    std::int32_t displayIndex() const { return displayIndex_; }
    void setDisplayIndex(std::int32_t v) { displayIndex_ = v; }
    std::int32_t propertyGroupID() const { return propertyGroupID_; }
    void setPropertyGroupID(std::int32_t v) { propertyGroupID_ = v; }
    const std::vector<PropertyList>& propertyLists() const { return propertyLists_; }
    void setPropertyLists(std::vector<PropertyList> v) { propertyLists_ = std::move(v); }

  private:
    std::int32_t displayIndex_ = 0;  // not filled from replies
    std::int32_t propertyGroupID_ = 0;
    std::vector<PropertyList> propertyLists_;
};

}  // namespace datastore
