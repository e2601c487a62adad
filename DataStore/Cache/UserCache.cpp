#include "DataStore/Cache/UserCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/EntityObject.h"
#include "DataStore/Model/UserProfileForms.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

std::int32_t firstInt32(const char* sql, const cachequeries::Binder& bind) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return 0;
    bind(*statement);
    if (statement->step() != TpvStatement::kRow) return 0;
    return statement->getInt32(0);
}

template <class Record, class Parse>
std::vector<Record> rows(const char* sql, const cachequeries::Binder& bind, Parse parse) {
    std::vector<Record> out;
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return out;
    if (bind) bind(*statement);
    while (statement->step() == TpvStatement::kRow) out.push_back(parse(*statement));
    return out;
}

// The keyword as a LIKE pattern's literal part: the wildcards and the escape itself stand for
// themselves.
std::string likeLiteral(const std::string& keyword) {
    std::string out;
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

void UserCache::upinsertUserIntoDB(const UserBaseInfo& user, double timestamp) {
    cachequeries::run("INSERT OR REPLACE INTO user VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      [&](TpvStatement& s) {
                          s.bindInt32(user.userID, 1);
                          s.bindString(user.portraitName, 2);
                          s.bindString(user.chName, 3);
                          s.bindString(user.enName, 4);
                          s.bindString(user.company, 5);
                          s.bindString(user.department, 6);
                          s.bindString(user.position, 7);
                          s.bindString(user.city, 8);
                          s.bindString(user.address, 9);
                          s.bindString(user.phone, 10);
                          s.bindString(user.weixin, 11);
                          s.bindString(user.email, 12);
                          s.bindString(user.firstChar, 13);
                          s.bindInt32(user.isActivation, 14);
                          s.bindInt32(user.isFriend, 15);
                          s.bindDouble(timestamp, 16);
                          s.bindInt32(user.isDelete, 17);
                      });
}

void UserCache::upinsertUserProfile(std::int32_t userId, std::int32_t groupId,
                                    std::int32_t displayIndex,
                                    const std::optional<std::string>& propName,
                                    const std::optional<std::string>& propValue,
                                    std::int32_t isFriend, std::int32_t isDelete) {
    cachequeries::run("INSERT OR REPLACE INTO userProfile VALUES(?,?,?,?,?,?,?)",
                      [&](TpvStatement& s) {
                          s.bindInt32(userId, 1);
                          s.bindInt32(groupId, 2);
                          s.bindInt32(displayIndex, 3);
                          s.bindString(propName, 4);
                          s.bindString(propValue, 5);
                          s.bindInt32(isFriend, 6);
                          s.bindInt32(isDelete, 7);
                      });
}

void UserCache::upinsertUserProfile(const UserProfile& profile) {
    for (const UserDBProperty& row : UserProfileForms::storedRows(profile)) {
        upinsertUserProfile(row.userId(), row.groupId(), row.displayIndex(), row.propName(),
                            row.propValue(), row.isFriend(), row.isDelete());
    }
}

std::vector<UserDBProperty> UserCache::getUserPropertiesByUserId(std::int32_t userId) {
    return rows<UserDBProperty>(
        "select * from userProfile where userId=? order by displayIndex",
        [&](TpvStatement& s) { s.bindInt32(userId, 1); }, &UserCache::parseUserProperty);
}

std::vector<UserDBProperty> UserCache::getUserPropertiesByUserId(std::int32_t userId,
                                                                 std::int32_t groupId) {
    return rows<UserDBProperty>(
        "select * from userProfile where userId=? and groupId = ? order by displayIndex",
        [&](TpvStatement& s) {
            s.bindInt32(userId, 1);
            s.bindInt32(groupId, 2);
        },
        &UserCache::parseUserProperty);
}

std::int32_t UserCache::getGroupCountByUserId(std::int32_t userId) {
    return firstInt32("select count(distinct groupId) from userProfile where userId = ?",
                      [&](TpvStatement& s) { s.bindInt32(userId, 1); });
}

std::int32_t UserCache::isFriend(std::int32_t userId) {
    return firstInt32("select isFriend from user where userId = ?",
                      [&](TpvStatement& s) { s.bindInt32(userId, 1); });
}

void UserCache::updateIsFriend(const std::vector<std::shared_ptr<EntityObject>>& users) {
    auto statement =
        TpvDBConnection::statementWithQuery("update user set  isFriend = 1 where userId = ?");
    if (!statement) return;
    for (const auto& user : users) {
        if (!user) continue;
        statement->bindInt32(user->int32Attribute("userId"), 1);
        statement->step();
        statement->reset();
    }
}

void UserCache::updateIsFriendWithId(const platform::Value& userId, bool isFriend) {
    cachequeries::run("update user set  isFriend = ? where userId = ?", [&](TpvStatement& s) {
        s.bindInt32(isFriend ? 1 : 0, 1);
        s.bindInt64(userId.intValue(), 2);
    });
}

std::optional<UserBaseInfo> UserCache::getUserInfoFromDB(std::int32_t userId) {
    auto statement = TpvDBConnection::statementWithQuery("select * from user where  userId = ?");
    if (!statement) return std::nullopt;
    statement->bindInt32(userId, 1);
    if (statement->step() != TpvStatement::kRow) return std::nullopt;
    return parseUserBaseInfo(*statement);
}

std::vector<UserBaseInfo> UserCache::getAllUserInfoFromDB() {
    return rows<UserBaseInfo>("select * from user where isdelete == 0", {},
                              &UserCache::parseUserBaseInfo);
}

std::vector<UserBaseInfo> UserCache::getUserInfoWithKeyword(const std::string& keyword) {
    return rows<UserBaseInfo>(
        "select * from user where chName like '%' || ? || '%' escape '\\'",
        [&](TpvStatement& s) { s.bindString(likeLiteral(keyword), 1); },
        &UserCache::parseUserBaseInfo);
}

double UserCache::getLatestUserTimestamp() {
    return cachequeries::firstDouble("select timestamp from user order by timestamp desc limit 1");
}

UserDBProperty UserCache::parseUserProperty(const TpvStatement& row) {
    UserDBProperty property;
    property.setUserId(row.getInt32(0));
    property.setGroupId(row.getInt32(1));
    property.setDisplayIndex(row.getInt32(2));
    property.setPropName(row.getString(3).value_or(""));
    property.setPropValue(row.getString(4).value_or(""));
    property.setIsFriend(row.getInt32(5));
    property.setIsDelete(row.getInt32(6));
    return property;
}

UserBaseInfo UserCache::parseUserBaseInfo(const TpvStatement& row) {
    UserBaseInfo user;
    user.userID = row.getInt32(0);
    user.portraitName = row.getString(1);
    user.chName = row.getString(2);
    user.enName = row.getString(3);
    user.company = row.getString(4);
    user.department = row.getString(5);
    user.position = row.getString(6);
    user.city = row.getString(7);
    user.address = row.getString(8);
    user.phone = row.getString(9);
    user.weixin = row.getString(10);
    user.email = row.getString(11);
    user.firstChar = row.getString(12);
    user.isActivation = row.getInt32(13);
    // The friend and deletion flags are asked for on their own (isFriend) and not carried.
    return user;
}

}  // namespace datastore
