#pragma once
// The rules shared by everything that reads a UserProfile: the profile from a reply entry, the
// text shown for a property, and the two flattened forms (the groups of a contact record and
// the stored property rows).

#include <string>
#include <vector>

#include "DataStore/Model/UserDBProperty.h"
#include "DataStore/Model/UserProfile.h"
#include "DataStore/Model/UserProperty.h"

namespace platform {
class Value;
}

namespace datastore {

class UserProfileForms {
  public:
    // A profile from one reply entry. Integers read a null, a missing key or the text "<null>"
    // as 0; "initial" is taken only when it is not null; a null option list is an empty one.
    static UserProfile profileFromReply(const platform::Value& entry);
    // A choice property shows the text of the option whose id (in decimal) is its value (the
    // last such option; "" when none matches); any other property its value.
    static std::string displayedValue(const PropertyList& property);
    // One UserProperty per group, in order.
    static std::vector<UserProperty> contactGroups(const UserProfile& profile);
    // One row per property: (user, group id, display index, name, shown value, friend flag, 0).
    static std::vector<UserDBProperty> storedRows(const UserProfile& profile);
};

}  // namespace datastore
