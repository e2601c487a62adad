#include "DataStore/Cache/OffLineDBCacheManager.h"

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityInstance.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Strings.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::FetchRequest;
using platform::Value;
using tpvlib::TpvCoreDataUtils;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

constexpr std::int32_t kSuccess = 200;
constexpr std::int32_t kStopped = -1;
constexpr std::int32_t kSaveFailed = 1;

using Binder = std::function<void(TpvStatement&)>;
// A row handler; false stops the loop.
using RowHandler = std::function<bool(const TpvStatement&)>;

// Prepares, binds, and runs the handler on each row while the step gives a row; any other
// result (done or an error) ends the loop. The statement is released on every way out.
void eachRow(const char* sql, const Binder& bind, const RowHandler& handle) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return;
    if (bind) bind(*statement);
    while (statement->step() == TpvStatement::kRow) {
        if (!handle(*statement)) return;
    }
}

// The first object of the entity whose key attribute equals the value, or a new one.
template <class T>
std::shared_ptr<T> findOrInsert(const OffLineDBCacheManager::Context& moc, const char* key,
                                Value value, bool* inserted = nullptr) {
    if (inserted) *inserted = false;
    auto found = std::dynamic_pointer_cast<T>(TpvCoreDataUtils::hasSameObjectAlready(
        moc, T::kEntityName, {}, FetchRequest::equals(key, std::move(value))));
    if (found || !moc) return found;
    if (inserted) *inserted = true;
    return moc->insert<T>(T::kEntityName);
}

// The shared upsert loader: key column -> key attribute, fill, one save per row; a failed save
// ends the loader with -1.
template <class T, class Fill>
std::int32_t upsertRows(const char* sql, const Binder& bind,
                        const OffLineDBCacheManager::Context& moc, int keyColumn,
                        const char* keyAttribute, Fill fill) {
    std::int32_t result = kSuccess;
    eachRow(sql, bind, [&](const TpvStatement& row) {
        auto object = findOrInsert<T>(moc, keyAttribute, Value(row.getInt32(keyColumn)));
        if (!object) {
            result = kStopped;
            return false;
        }
        fill(*object, row);
        if (OffLineDBCacheManager::saveMOC(moc) != kSuccess) {
            result = kStopped;
            return false;
        }
        return true;
    });
    return result;
}

Value textColumn(const TpvStatement& row, int column) {
    auto text = row.getString(column);
    return text ? Value(std::move(*text)) : Value::null();
}

// One level of a business project tree.
std::vector<Value> businessDetailLevel(std::int32_t categoryId, std::int32_t parentId) {
    std::vector<Value> level;
    eachRow(
        "select * from businessDetailInfo where categoryID = ? and parentID = ? and isDelete = 0 "
        "order by param1 ASC ",
        [&](TpvStatement& s) {
            s.bindInt32(categoryId, 1);
            s.bindInt32(parentId, 2);
        },
        [&](const TpvStatement& row) {
            Value node = Value::dictionary();
            node.set("param1", Value(row.getInt32(3)));
            node.set("param2", Value(row.getInt32(4)));
            for (int p = 3; p <= 10; ++p)
                node.set("param" + std::to_string(p), textColumn(row, p + 2));
            level.push_back(std::move(node));
            return true;
        });
    return level;
}

}  // namespace

OffLineDBCacheManager& OffLineDBCacheManager::instance() {
    static OffLineDBCacheManager shared;
    return shared;
}

std::int32_t OffLineDBCacheManager::saveMOC(const Context& moc) {
    return TpvCoreDataUtils::saveMOCChange(moc) ? kSuccess : kSaveFailed;
}

std::int32_t OffLineDBCacheManager::handleInformationListDB(std::int32_t page, std::int32_t count,
                                                            const Context& moc) {
    return upsertRows<InformationList>(
        "select * from infoList where isDelete = 0 ORDER BY sortOrder asc, informationID asc "
        "LIMIT ?*?,?",
        [&](TpvStatement& s) {
            s.bindInt32(page, 1);
            s.bindInt32(count, 2);
            s.bindInt32(count, 3);
        },
        moc, 0, "informationID",
        [](InformationList& o, const TpvStatement& row) { o.updateDataWithStmt(row); });
}

std::int32_t OffLineDBCacheManager::handleInformationImageWallDB(const Context& moc) {
    return upsertRows<ImageList>(
        "select * from infoScrollWallImages where   isDelete = 0 order by sortOrder ASC , "
        "imageID asc ",
        {}, moc, 0, "imageID",
        [](ImageList& o, const TpvStatement& row) { o.updateDataWithStmt(row); });
}

std::int32_t OffLineDBCacheManager::handleBusinessDetailImageDB(std::int32_t projectId,
                                                                const Context& moc) {
    return upsertRows<BusinessImageList>(
        "select * from businessDetailImages where projectId = ?  and isDelete = 0 order by "
        "sortOrder ASC ",
        [&](TpvStatement& s) { s.bindInt32(projectId, 1); }, moc, 0, "imageID",
        [](BusinessImageList& o, const TpvStatement& row) { o.updateDataWithStmt(row); });
}

std::int32_t OffLineDBCacheManager::handleCommunicateGroupListDB(const std::string& userId,
                                                                 const Context& moc) {
    return upsertRows<ChatGroupDataModal>(
        "select * from communicateGroupList where userId = ? and isDelete = 0 ORDER BY "
        "displayIndex asc",
        [&](TpvStatement& s) { s.bindString(userId, 1); }, moc, 9, "groupId",
        [](ChatGroupDataModal& o, const TpvStatement& row) { o.updateDataWithStmt(row); });
}

std::int32_t OffLineDBCacheManager::handleBookRecommandDB(const Context& moc) {
    return upsertRows<BookList>(
        "select * from bookList order by sortOrder ASC", {}, moc, 0, "bookID",
        [](BookList& o, const TpvStatement& row) { o.updateDataByData(row); });
}

std::vector<Value> OffLineDBCacheManager::handleBusinessCategoryDB(const Context& moc) {
    std::vector<Value> categories;
    eachRow("select * from businessCategoryInfo order by param7 desc, param1 asc", {},
            [&](const TpvStatement& row) {
                Value category = Value::dictionary();
                category.set("param1", Value(row.getInt32(0)));
                for (int p = 2; p <= 20; ++p) {
                    category.set("param" + std::to_string(p), textColumn(row, p - 1));
                }
                categories.push_back(std::move(category));
                if (auto item = findOrInsert<BusinessItemModel>(moc, "businessId",
                                                                Value(row.getInt32(0)))) {
                    item->updateDataByData(row);
                    saveMOC(moc);
                }
                return true;
            });
    return categories;
}

std::vector<Value> OffLineDBCacheManager::handleBusinessDetailDB(std::int32_t categoryId,
                                                                 const Context& moc) {
    (void)moc;
    std::vector<Value> top = businessDetailLevel(categoryId, 0);
    for (Value& node : top) {
        std::vector<Value> children =
            businessDetailLevel(categoryId, static_cast<std::int32_t>(node["param1"].intValue()));
        if (!children.empty()) node.set("list1", Value(std::move(children)));
    }
    return top;
}

std::int32_t OffLineDBCacheManager::getCircleMarketingImages(
    std::int32_t eventId, const Context& moc, const std::shared_ptr<EventList>& eventList) {
    std::int32_t result = kSuccess;
    if (!moc || !eventList) return result;
    eachRow(
        "select * from circleMarketingImage where eventId = ? and isDelete = 0",
        [&](TpvStatement& s) { s.bindInt32(eventId, 1); },
        [&](const TpvStatement& row) {
            auto image = moc->insert<EventImageList>(EventImageList::kEntityName);
            image->setImageUrl(row.getString(3));
            eventList->addEventImageListObject(image);
            if (saveMOC(moc) != kSuccess) {
                result = kStopped;
                return false;
            }
            return true;
        });
    return result;
}

std::int32_t OffLineDBCacheManager::getCircleMarketingApply(
    std::int32_t eventId, const Context& moc, const std::shared_ptr<EventList>& eventList) {
    std::int32_t result = kSuccess;
    if (!moc || !eventList) return result;
    eachRow(
        "select * from circleMarketingApply where eventId = ? and isDelete = 0",
        [&](TpvStatement& s) { s.bindInt32(eventId, 1); },
        [&](const TpvStatement& row) {
            auto item = moc->insert<EventApplyList>(EventApplyList::kEntityName);
            item->setApplyId(row.getInt32(1));
            item->setApplyResult(row.getString(2));
            item->setApplyTitle(row.getString(3));
            eventList->addEventApplyListObject(item);
            if (saveMOC(moc) != kSuccess) {
                result = kStopped;
                return false;
            }
            return true;
        });
    return result;
}

std::int32_t OffLineDBCacheManager::handleCircleMarketingDB(std::int32_t eventType,
                                                            const Context& moc) {
    eachRow(
        "select * from circleMarketingInfo where eventType = ? and isDelete = 0 ORDER BY "
        "displayIndex asc",
        [&](TpvStatement& s) { s.bindInt32(eventType, 1); },
        [&](const TpvStatement& row) {
            bool inserted = false;
            std::int32_t eventId = row.getInt32(0);
            auto event = findOrInsert<EventList>(moc, "eventId", Value(eventId), &inserted);
            if (!event) return true;
            // A known event keeps the pictures it has; a new one gets every cached picture.
            if (inserted) getCircleMarketingImages(eventId, moc, event);
            event->updateDataWithStmt(row);
            saveMOC(moc);
            return true;
        });
    return kSuccess;
}

std::int32_t OffLineDBCacheManager::handleCoureseChapterDB(std::int32_t courseId,
                                                           const Context& moc) {
    const auto sameCourse = FetchRequest::Predicate{
        "trainingCourseID == id AND isDelete == 0", [courseId](const platform::ManagedObject& o) {
            return o.value("trainingCourseID").intValue() == courseId &&
                   o.value("isDelete").intValue() == 0;
        }};
    if (TpvCoreDataUtils::objectInMOC(moc, CourseDetailList::kEntityName, sameCourse)) {
        TpvCoreDataUtils::deleteEntitiesFromMOC(moc, CourseDetailList::kEntityName, sameCourse);
    }
    auto course = EntityInstance::getCourseDetailEntity(moc);
    if (!course) return kSaveFailed;
    course->setTrainingCourseID(courseId);
    PelmarDBManager& db = PelmarDBManager::instance();
    db.updateCourseDetailList(*course);
    db.updateCourseChapters(*course, moc);
    return saveMOC(moc);
}

std::int32_t OffLineDBCacheManager::handlePrivateUserListDataModal(std::int32_t userId,
                                                                   const Context& moc) {
    if (userId <= 0) return kSuccess;
    std::optional<UserBaseInfo> user = PelmarDBManager::instance().getUserInfoFromDB(userId);
    if (!user) {
        // Keep the sender's id: the row can still open the chat and the member page.
        user = UserBaseInfo{};
        user->userID = userId;
    }
    auto object = findOrInsert<PrivateUserListDataModal>(moc, "userId", Value(userId));
    if (!object) return kSaveFailed;
    object->updateDataByData(*user);
    return saveMOC(moc);
}

std::int32_t OffLineDBCacheManager::handlePrivateUserListDataModal(const std::string& userId,
                                                                   const Context& moc) {
    return handlePrivateUserListDataModal(platform::strings::leadingInt32(userId), moc);
}

std::vector<std::shared_ptr<ChildSubCategory>> OffLineDBCacheManager::handleAloneMarketingDB(
    const Context& moc) {
    (void)moc;
    using Node = std::shared_ptr<ChildSubCategory>;
    std::vector<Node> top;
    // Ids already in the tree: a row naming one again (a cycle in the parent links) is left
    // out, so every level reads new rows and the walk ends.
    std::set<std::string> placed;
    struct Pending {
        std::vector<Node>* list;
        std::string parentId;
        std::size_t depth;
    };
    std::vector<Pending> pending{{&top, "-1", 1}};
    while (!pending.empty()) {
        Pending level = std::move(pending.back());
        pending.pop_back();
        std::vector<Node> appended;
        eachRow(
            "select * from aloneMarketing where parentId = ? ORDER BY param5 asc",
            [&](TpvStatement& s) { s.bindString(level.parentId, 1); },
            [&](const TpvStatement& row) {
                std::optional<std::string> id = row.getString(0);
                if (id && *id == "-1") return true;
                if (!placed.insert(id.value_or("")).second) return true;
                auto node = std::make_shared<ChildSubCategory>();
                node->parserDataWithData(row);
                level.list->push_back(node);
                appended.push_back(std::move(node));
                return true;
            });
        if (level.depth >= kMaxTreeDepth) continue;
        // Children are read after the level's statement is released; reversed onto the stack
        // so siblings are expanded in row order.
        for (auto it = appended.rbegin(); it != appended.rend(); ++it) {
            const Value& id = (*it)->param(1);
            pending.push_back(
                {&(*it)->list1, id.isString() ? id.stringValue() : std::string(), level.depth + 1});
        }
    }
    return top;
}

std::vector<std::shared_ptr<vocen::VocenMessage>> OffLineDBCacheManager::handleGroupChatMessages(
    const std::string& groupId, std::int32_t pageNo, std::int32_t count) {
    std::vector<std::shared_ptr<vocen::VocenMessage>> messages;
    eachRow(
        "select * from chats where groupID = ? and isRoomMsg = 1 order by data desc LIMIT ?*?,?",
        [&](TpvStatement& s) {
            s.bindString(groupId, 1);
            s.bindInt32(pageNo, 2);
            s.bindInt32(count, 3);
            s.bindInt32(count, 4);
        },
        [&](const TpvStatement& row) {
            auto message = std::make_shared<vocen::VocenMessage>();
            message->setType(row.getInt32(1));
            message->setIsRoomMsg(row.getInt32(2) != 0);
            double seconds = std::trunc(row.getDouble(3));
            if (seconds < -2147483648.0) seconds = -2147483648.0;
            if (seconds > 2147483647.0) seconds = 2147483647.0;
            message->setDate(static_cast<std::int32_t>(seconds));
            message->setText(row.getString(4));
            message->setPrivate(row.getInt32(6) != 0);
            messages.push_back(std::move(message));
            return true;
        });
    return messages;
}

}  // namespace datastore
