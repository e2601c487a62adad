#pragma once
// OptionList: one choice of a choice property (control type 3) of a member's profile.

#include <cstdint>
#include <string>
#include <vector>

namespace datastore {

class OptionList {
  public:
    const std::vector<OptionList>& optionList() const { return optionList_; }
    void setOptionList(std::vector<OptionList> v) { optionList_ = std::move(v); }
    std::int32_t optionLookupID() const { return optionLookupID_; }
    void setOptionLookupID(std::int32_t v) { optionLookupID_ = v; }
    const std::string& optionValue() const { return optionValue_; }
    void setOptionValue(std::string v) { optionValue_ = std::move(v); }

  private:
    std::vector<OptionList> optionList_;  // never filled from replies
    std::int32_t optionLookupID_ = 0;
    std::string optionValue_;
};

}  // namespace datastore
