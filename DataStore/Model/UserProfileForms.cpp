#include "DataStore/Model/UserProfileForms.h"

#include "platform/foundation/Value.h"

using platform::Value;

namespace datastore {
namespace {

bool isNull(const Value& v) { return v.isNil() || (v.isString() && *v.string() == "<null>"); }

std::int32_t integer(const Value& v) {
    return isNull(v) ? 0 : static_cast<std::int32_t>(v.intValue());
}

// A text field is taken as it is; only a JSON null or a missing key gives no text.
std::string text(const Value& v) { return v.isNil() ? std::string() : v.stringValue(); }

template <class T, class Fill>
std::vector<T> listOf(const Value& array, Fill fill) {
    std::vector<T> out;
    if (const platform::Array* items = array.arrayItems())
        for (const Value& item : *items) out.push_back(fill(item));
    return out;
}

OptionList optionFrom(const Value& v) {
    OptionList option;
    option.setOptionLookupID(integer(v["optionLookupID"]));
    option.setOptionValue(text(v["optionValue"]));
    return option;
}

PropertyList propertyFrom(const Value& v) {
    PropertyList p;
    p.setChildUserPropertyClientID(integer(v["childUserPropertyClientID"]));
    p.setControlType(integer(v["controlType"]));
    p.setDefaultValue(text(v["defaultValue"]));
    p.setDisplayIndex(integer(v["displayIndex"]));
    p.setIsRequired(!isNull(v["isRequired"]) && v["isRequired"].boolValue());
    p.setMaxLength(integer(v["maxLength"]));
    p.setMinLength(integer(v["minLength"]));
    p.setOptionLists(listOf<OptionList>(v["optionList"], optionFrom));
    p.setPropertyName(text(v["propertyName"]));
    p.setPropertyValue(text(v["propertyValue"]));
    p.setRegularExpression(text(v["regularExpression"]));
    p.setUserPropertyClientID(integer(v["userPropertyClientID"]));
    return p;
}

PropertyGroup groupFrom(const Value& v) {
    PropertyGroup g;
    g.setPropertyGroupID(integer(v["propertyGroupID"]));
    g.setPropertyLists(listOf<PropertyList>(v["propertyList"], propertyFrom));
    return g;
}

}  // namespace

UserProfile UserProfileForms::profileFromReply(const Value& entry) {
    UserProfile profile;
    profile.setUserID(integer(entry["userID"]));
    profile.setIsFriend(integer(entry["isFriend"]));
    profile.setIsDelete(integer(entry["isDelete"]));
    profile.setIsActivation(integer(entry["isActivation"]));
    // As for every field of the record, the text "<null>" is no value: no index letter.
    if (!isNull(entry["initial"])) profile.setFirstChar(entry["initial"].stringValue());
    profile.setPropertyGroups(listOf<PropertyGroup>(entry["propertyGroup"], groupFrom));
    return profile;
}

std::string UserProfileForms::displayedValue(const PropertyList& property) {
    if (property.controlType() != PropertyList::kChoiceControl) return property.propertyValue();
    std::string shown;
    for (const OptionList& option : property.optionLists())
        if (std::to_string(option.optionLookupID()) == property.propertyValue())
            shown = option.optionValue();
    return shown;
}

std::vector<UserProperty> UserProfileForms::contactGroups(const UserProfile& profile) {
    std::vector<UserProperty> groups;
    for (const PropertyGroup& group : profile.propertyGroups()) {
        std::vector<std::string> names, values;
        for (const PropertyList& property : group.propertyLists()) {
            names.push_back(property.propertyName());
            values.push_back(displayedValue(property));
        }
        UserProperty g;
        g.setNames(std::move(names));
        g.setValues(std::move(values));
        groups.push_back(std::move(g));
    }
    return groups;
}

std::vector<UserDBProperty> UserProfileForms::storedRows(const UserProfile& profile) {
    std::vector<UserDBProperty> rows;
    for (const PropertyGroup& group : profile.propertyGroups()) {
        for (const PropertyList& property : group.propertyLists()) {
            UserDBProperty row;
            row.setUserId(profile.userID());
            row.setGroupId(group.propertyGroupID());
            row.setDisplayIndex(property.displayIndex());
            row.setPropName(property.propertyName());
            row.setPropValue(displayedValue(property));
            row.setIsFriend(profile.isFriend());
            row.setIsDelete(0);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace datastore
