#pragma once
// UserProfile: a member's profile as received: a few flags and the server-defined property
// groups. The reply object's layout:
//   {"userID", "isFriend", "isDelete", "isActivation", "initial", "propertyGroup": [
//     {"propertyGroupID", "propertyList": [{"childUserPropertyClientID", "controlType",
//       "defaultValue", "displayIndex", "isRequired", "maxLength", "minLength",
//       "optionList": [{"optionLookupID", "optionValue"}], "propertyName", "propertyValue",
//       "regularExpression", "userPropertyClientID"}]}]}

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/PropertyGroup.h"

namespace datastore {

class UserProfile {
  public:
    std::int32_t userID() const { return userID_; }
    void setUserID(std::int32_t v) { userID_ = v; }
    std::int32_t isFriend() const { return isFriend_; }
    void setIsFriend(std::int32_t v) { isFriend_ = v; }
    std::int32_t isDelete() const { return isDelete_; }
    void setIsDelete(std::int32_t v) { isDelete_ = v; }
    std::int32_t isActivation() const { return isActivation_; }
    void setIsActivation(std::int32_t v) { isActivation_ = v; }
    // The index letter of the member's name; unset when the reply gives none.
    const std::optional<std::string>& firstChar() const { return firstChar_; }
    void setFirstChar(std::optional<std::string> v) { firstChar_ = std::move(v); }
    const std::vector<PropertyGroup>& propertyGroups() const { return propertyGroups_; }
    void setPropertyGroups(std::vector<PropertyGroup> v) { propertyGroups_ = std::move(v); }

  private:
    std::int32_t userID_ = 0;
    std::int32_t isFriend_ = 0;
    std::int32_t isDelete_ = 0;
    std::int32_t isActivation_ = 0;
    std::optional<std::string> firstChar_;
    std::vector<PropertyGroup> propertyGroups_;
};

}  // namespace datastore
