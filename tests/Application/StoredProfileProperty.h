#pragma once
// One stored profile property of a member in the business database, as the profile loads store
// them: the member, the property's group and place in it, its name and value.

#include <gtest/gtest.h>

#include <string>

#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace testing {

inline void storeProfileProperty(int user, int group, int index, const std::string& name,
                                 const std::string& value) {
    auto s = tpvlib::TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO userProfile VALUES(?,?,?,?,?,?,?)");
    ASSERT_TRUE(s);
    s->bindInt32(user, 1);
    s->bindInt32(group, 2);
    s->bindInt32(index, 3);
    s->bindString(name, 4);
    s->bindString(value, 5);
    s->bindInt32(0, 6);
    s->bindInt32(0, 7);
    s->step();
}

}  // namespace testing
