#pragma once
// PropertyList: one property of a member's profile as the server defines it: its label, the
// member's value and the input rules of the server's profile form (carried, never checked).

#include <cstdint>
#include <string>
#include <vector>

#include "DataStore/Model/OptionList.h"

namespace datastore {

class PropertyList {
  public:
    // controlType 3: a choice among optionLists; the value is the chosen optionLookupID.
    static constexpr std::int32_t kChoiceControl = 3;

    std::int32_t childUserPropertyClientID() const { return childUserPropertyClientID_; }
    void setChildUserPropertyClientID(std::int32_t v) { childUserPropertyClientID_ = v; }
    std::int32_t controlType() const { return controlType_; }
    void setControlType(std::int32_t v) { controlType_ = v; }
    const std::string& defaultValue() const { return defaultValue_; }
    void setDefaultValue(std::string v) { defaultValue_ = std::move(v); }
    std::int32_t displayIndex() const { return displayIndex_; }
    void setDisplayIndex(std::int32_t v) { displayIndex_ = v; }
    bool isRequired() const { return isRequired_; }
    void setIsRequired(bool v) { isRequired_ = v; }
    std::int32_t maxLength() const { return maxLength_; }
    void setMaxLength(std::int32_t v) { maxLength_ = v; }
    std::int32_t minLength() const { return minLength_; }
    void setMinLength(std::int32_t v) { minLength_ = v; }
    const std::vector<OptionList>& optionLists() const { return optionLists_; }
    void setOptionLists(std::vector<OptionList> v) { optionLists_ = std::move(v); }
    const std::string& propertyName() const { return propertyName_; }
    void setPropertyName(std::string v) { propertyName_ = std::move(v); }
    const std::string& propertyValue() const { return propertyValue_; }
    void setPropertyValue(std::string v) { propertyValue_ = std::move(v); }
    const std::string& regularExpression() const { return regularExpression_; }
    void setRegularExpression(std::string v) { regularExpression_ = std::move(v); }
    std::int32_t userPropertyClientID() const { return userPropertyClientID_; }
    void setUserPropertyClientID(std::int32_t v) { userPropertyClientID_ = v; }

  private:
    std::int32_t childUserPropertyClientID_ = 0;
    std::int32_t controlType_ = 0;
    std::string defaultValue_;
    std::int32_t displayIndex_ = 0;
    bool isRequired_ = false;
    std::int32_t maxLength_ = 0;
    std::int32_t minLength_ = 0;
    std::vector<OptionList> optionLists_;
    std::string propertyName_;
    std::string propertyValue_;
    std::string regularExpression_;
    std::int32_t userPropertyClientID_ = 0;
};

}  // namespace datastore
