#pragma once
// UserDBProperty: one stored property row of a member, fields in the table's column order.

#include <cstdint>
#include <string>

namespace datastore {

class UserDBProperty {
  public:
    std::int32_t userId() const { return userId_; }
    void setUserId(std::int32_t v) { userId_ = v; }
    std::int32_t groupId() const { return groupId_; }
    void setGroupId(std::int32_t v) { groupId_ = v; }
    std::int32_t displayIndex() const { return displayIndex_; }
    void setDisplayIndex(std::int32_t v) { displayIndex_ = v; }
    const std::string& propName() const { return propName_; }
    void setPropName(std::string v) { propName_ = std::move(v); }
    const std::string& propValue() const { return propValue_; }
    void setPropValue(std::string v) { propValue_ = std::move(v); }
    std::int32_t isFriend() const { return isFriend_; }
    void setIsFriend(std::int32_t v) { isFriend_ = v; }
    std::int32_t isDelete() const { return isDelete_; }
    void setIsDelete(std::int32_t v) { isDelete_ = v; }

  private:
    std::int32_t userId_ = 0;
    std::int32_t groupId_ = 0;
    std::int32_t displayIndex_ = 0;
    std::string propName_;
    std::string propValue_;
    std::int32_t isFriend_ = 0;
    std::int32_t isDelete_ = 0;
};

}  // namespace datastore
