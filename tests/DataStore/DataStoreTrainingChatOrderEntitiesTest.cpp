// The training, chat-group, letter-user, customer-service and order entities: fills from reply
// entries written from their field lists (missing, null and mistyped values included), from a
// real communicateGroupList row and from a cached contact, copies between course and chapter
// objects, relationships in insertion order with their back-references, the entity factory,
// and a chat list shown through fetched results.

#include <gtest/gtest.h>

#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityInstance.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderDetailList.h"
#include "DataStore/Entity/OrderImageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStoreEntityTestSupport.h"
#include "platform/coredata/FetchedResultsController.h"

using namespace datastore;
using platform::Value;

namespace {

class DataStoreTrainingChatOrderEntities : public datastore_test::EntityTest {};

TEST_F(DataStoreTrainingChatOrderEntities, CategoryWithItsCoursesInReplyOrder) {
    Value entry = json(R"({"trainingCategoryID": "4", "trainingCategoryName": "销售",
        "courseNumber": 3, "courseList": [
            {"courseID": 30, "courseName": "开场", "courseType": 1, "chapterNumber": "5"},
            {"courseID": 10, "courseName": null, "courseType": "x"},
            {"courseID": 20, "courseName": 2014, "chapterNumber": 2.7}]})");
    auto category = findOrInsert<TrainingList>("trainingCategoryID",
                                               TrainingList::intOf(entry, "trainingCategoryID"));
    category->updateData(entry);
    for (const Value& element : *entry["courseList"].arrayItems()) {
        auto course = context_->insert<CourseList>("CourseList");
        course->updateData(element);
        category->addCourseListsObject(course);
    }
    ASSERT_TRUE(context_->save());

    EXPECT_EQ(category->trainingCategoryID(), 4);
    EXPECT_EQ(category->trainingCategoryName(), "销售");
    EXPECT_EQ(category->courseNumber(), 3);
    auto courses = category->courseLists();
    ASSERT_EQ(courses.size(), 3u);
    EXPECT_EQ(courses[0]->courseID(), 30);
    EXPECT_EQ(courses[0]->courseName(), "开场");
    EXPECT_EQ(courses[0]->courseType(), 1);
    EXPECT_EQ(courses[0]->chapterNumber(), 5);
    EXPECT_EQ(courses[1]->courseID(), 10);
    EXPECT_EQ(courses[1]->courseName(), "");
    EXPECT_EQ(courses[1]->courseType(), 0);
    EXPECT_EQ(courses[1]->chapterNumber(), 0);
    EXPECT_EQ(courses[2]->courseName(), "2014");
    EXPECT_EQ(courses[2]->chapterNumber(), 2);
    for (const auto& course : courses) EXPECT_EQ(course->trainingList(), category);

    // The same category again is found by its id.
    EXPECT_EQ(findOrInsert<TrainingList>("trainingCategoryID", 4), category);
}

TEST_F(DataStoreTrainingChatOrderEntities, CourseDetailFromTheReplyAndCopiedWithoutItsChapters) {
    auto course = context_->insert<CourseDetailList>("CourseDetailList");
    course->setIsMyCourse(1);
    course->updateData(json(R"({"trainingCourseID": 77, "trainingCourseTitle": "谈判",
        "trainingCourseIntroduction": null, "chapterNumber": "3",
        "completedChapterNumber": 1})"),
                       1386466867000.0);
    EXPECT_EQ(course->trainingCourseID(), 77);
    EXPECT_EQ(course->trainingCourseTitle(), "谈判");
    EXPECT_EQ(course->trainingCourseIntroduction(), "");
    EXPECT_EQ(course->chapterNumber(), 3);
    EXPECT_EQ(course->completedChapterNumber(), 1);
    EXPECT_DOUBLE_EQ(course->timestamp(), 1386466867000.0);
    EXPECT_EQ(course->isDelete(), 0);
    EXPECT_EQ(course->isMyCourse(), 1);

    // Chapters in reply positions 0 and 2 (position 1 had no id).
    for (int position : {0, 2}) {
        auto chapter = context_->insert<ChapterList>("ChapterList");
        chapter->updateData(
            Value::dictionary({{"chapterID", 100 + position},
                               {"chapterTitle", "第" + std::to_string(position)},
                               {"chapterFileURL", "ftp://f/" + std::to_string(position)},
                               {"chapterCompletion", Value::null()}}),
            course->trainingCourseID());
        chapter->setIndex(position);
        course->addChapterListsObject(chapter);
    }
    auto chapters = course->chapterLists();
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]->chapterID(), 100);
    EXPECT_EQ(chapters[0]->courseID(), 77);
    EXPECT_EQ(chapters[0]->chapterTitle(), "第0");
    EXPECT_EQ(chapters[0]->chapterFileURL(), "ftp://f/0");
    EXPECT_EQ(chapters[0]->chapterCompletion(), "");
    EXPECT_EQ(chapters[1]->index(), 2);
    EXPECT_EQ(chapters[1]->courseDetailList(), course);
    EXPECT_TRUE(chapters[1]->value("percentage").isAbsent());

    auto copy = context_->insert<CourseDetailList>("CourseDetailList");
    copy->setIsMyCourse(0);
    copy->updateDataWithObject(*course);
    for (const char* name :
         {"trainingCourseID", "trainingCourseTitle", "trainingCourseIntroduction", "chapterNumber",
          "completedChapterNumber", "timestamp", "isDelete"}) {
        EXPECT_EQ(copy->value(name), course->value(name)) << name;
    }
    EXPECT_EQ(copy->isMyCourse(), 0);
    EXPECT_TRUE(copy->chapterLists().empty());
    EXPECT_EQ(course->chapterLists().size(), 2u);
}

TEST_F(DataStoreTrainingChatOrderEntities, ChapterCopiesItsStateAndCourseButNotOntoItself) {
    auto course = context_->insert<CourseDetailList>("CourseDetailList");
    auto source = context_->insert<ChapterList>("ChapterList");
    source->updateData(json(R"({"chapterID": "5", "chapterTitle": "一", "chapterFileURL": "ftp://a",
                                "chapterCompletion": "1"})"),
                       77);
    source->setPercentage(0.5);
    source->setIsDownloaded(0);
    source->setIsDelete(0);
    source->setIndex(4);
    course->addChapterListsObject(source);
    ASSERT_TRUE(context_->save());

    // Onto itself: unchanged, still once in its course.
    platform::Dictionary before = source->attributes();
    source->updateDataWithObject(*source);
    EXPECT_EQ(source->attributes(), before);
    EXPECT_EQ(course->chapterLists().size(), 1u);

    auto copy = EntityInstance::getChapterListEntity(context_);
    copy->setIndex(9);
    copy->updateDataWithObject(*source);
    for (const char* name : {"chapterID", "courseID", "chapterTitle", "chapterFileURL",
                             "chapterCompletion", "percentage", "isDownloaded", "isDelete"}) {
        EXPECT_EQ(copy->value(name), source->value(name)) << name;
    }
    EXPECT_EQ(copy->index(), 9);
    EXPECT_EQ(copy->courseDetailList(), course);
    auto chapters = course->chapterLists();
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0], source);
    EXPECT_EQ(chapters[1], copy);

    // A chapter of another context lends its fields but not its course.
    auto elsewhere = platform::ManagedObjectContext::create();
    auto foreign = EntityInstance::getChapterListEntity(elsewhere);
    foreign->updateDataWithObject(*source);
    EXPECT_EQ(foreign->chapterTitle(), "一");
    EXPECT_EQ(foreign->courseDetailList(), nullptr);
}

TEST_F(DataStoreTrainingChatOrderEntities, EntityFactoryMakesEmptyObjectsInTheContext) {
    EXPECT_EQ(&EntityInstance::instance(), &EntityInstance::instance());
    auto course = EntityInstance::getCourseEntity(context_);
    auto detail = EntityInstance::getCourseDetailEntity(context_);
    auto chapter = EntityInstance::getChapterListEntity(context_);
    ASSERT_TRUE(course && detail && chapter);
    EXPECT_EQ(course->entityName(), "CourseList");
    EXPECT_EQ(detail->entityName(), "CourseDetailList");
    EXPECT_EQ(chapter->entityName(), "ChapterList");
    EXPECT_TRUE(course->attributes().empty());
    EXPECT_TRUE(chapter->isInserted());
    EXPECT_EQ(course->context(), context_);
    EXPECT_EQ(count("CourseDetailList"), 1u);
    EXPECT_EQ(EntityInstance::getCourseEntity(nullptr), nullptr);
}

const char* kGroupEntry = R"({
    "canChat": 1, "canDelete": "0", "canInvite": 1, "canQuit": 1, "canViewLog": 0,
    "displayIndex": 2, "groupDescription": "描述", "groupEmail": null, "groupId": 12,
    "groupImage": "http://g/12.png", "groupName": "销售部", "groupPhone": "021-1234",
    "groupType": 1, "groupWebsite": "http://g.example", "invitationPublicLevel": 2,
    "userCount": "38", "userStatus": 3})";

TEST_F(DataStoreTrainingChatOrderEntities, ChatGroupFromAReplyEntry) {
    auto group = context_->insert<ChatGroupDataModal>("ChatGroupDataModal");
    group->setAuditNeededLevel(2);
    group->setLastMessageTime(1386466867.0);
    group->updateData(json(kGroupEntry));
    EXPECT_EQ(group->canChat(), 1);
    EXPECT_EQ(group->canDelete(), 0);
    EXPECT_EQ(group->canInvite(), 1);
    EXPECT_EQ(group->canQuit(), 1);
    EXPECT_EQ(group->canViewLog(), 0);
    EXPECT_EQ(group->displayIndex(), 2);
    EXPECT_EQ(group->groupDescription(), "描述");
    EXPECT_EQ(group->groupEmail(), "");
    EXPECT_EQ(group->groupId(), 12);
    EXPECT_EQ(group->groupImage(), "http://g/12.png");
    EXPECT_EQ(group->groupName(), "销售部");
    EXPECT_EQ(group->groupPhone(), "021-1234");
    EXPECT_EQ(group->groupType(), 1);
    EXPECT_EQ(group->groupWebsite(), "http://g.example");
    EXPECT_EQ(group->invitationPublicLevel(), 2);
    EXPECT_EQ(group->userCount(), 38);
    EXPECT_EQ(group->userStatus(), 3);
    EXPECT_EQ(group->auditNeededLevel(), 2);
    EXPECT_DOUBLE_EQ(group->lastMessageTime(), 1386466867.0);
    // No "showAvatar": the three member texts are empty.
    EXPECT_EQ(group->groupUserImageArray(), "");
    EXPECT_EQ(group->groupUserIdArray(), "");
    EXPECT_EQ(group->groupUserNameArray(), "");
}

TEST_F(DataStoreTrainingChatOrderEntities, AvatarMembersAreJoinedOnePerMember) {
    struct Case {
        const char* what;
        const char* showAvatar;
        const char *images, *ids, *names;
    } cases[] = {
        {"null", "null", "", "", ""},
        {"the text null", R"("null")", "", "", ""},
        {"empty list", "[]", "", "", ""},
        {"an object", R"({"userID": 1})", "", "", ""},
        {"one member", R"([{"headerImage": "h1", "userID": 1024, "userName": "张三"}])", "h1",
         "1024", "张三"},
        {"long ids", R"([{"userID": 1024}, {"userID": 77}])", "#", "1024#77", "#"},
        {"short ids", R"([{"userID": 7}, {"userID": 77}])", "#", "7#77", "#"},
        {"two-character names",
         R"([{"userName": "张三", "headerImage": "a", "userID": "1"},
             {"userName": "李四", "headerImage": "b", "userID": "2"},
             {"userName": "王五", "headerImage": "c", "userID": "3"}])",
         "a#b#c", "1#2#3", "张三#李四#王五"},
        {"a member without values keeps its place",
         R"([{"userName": null}, {"userID": 77, "userName": "李四"}, "junk"])", "##", "#77#",
         "#李四#"},
    };
    for (const auto& c : cases) {
        Value entry = json(kGroupEntry);
        entry.set("showAvatar", json(c.showAvatar));
        auto group = context_->insert<ChatGroupDataModal>("ChatGroupDataModal");
        group->setGroupUserIdArray("stale");
        group->updateData(entry);
        EXPECT_EQ(group->groupUserImageArray(), c.images) << c.what;
        EXPECT_EQ(group->groupUserIdArray(), c.ids) << c.what;
        EXPECT_EQ(group->groupUserNameArray(), c.names) << c.what;
    }
}

TEST_F(DataStoreTrainingChatOrderEntities, MembershipFollowsTheUserStatus) {
    struct Case {
        Value status;
        bool inGroup, admin;
    } cases[] = {{0, false, false}, {1, true, false},  {2, false, false},
                 {3, true, true},   {"3", true, true}, {Value::null(), false, false}};
    for (const auto& c : cases) {
        Value entry = json(kGroupEntry);
        entry.set("userStatus", c.status);
        auto group = context_->insert<ChatGroupDataModal>("ChatGroupDataModal");
        group->updateData(entry);
        EXPECT_EQ(group->isInGroup(), c.inGroup) << c.status.toJSON();
        EXPECT_EQ(group->isAdmin(), c.admin) << c.status.toJSON();
    }
}

TEST_F(DataStoreTrainingChatOrderEntities, ChatGroupFromACachedRow) {
    insertRow("communicateGroupList", {"1024",
                                       1,
                                       0,
                                       1,
                                       1,
                                       0,
                                       5,
                                       "描述",
                                       Value(),
                                       12,
                                       "http://g/12.png",
                                       "销售部",
                                       "021-1234",
                                       1,
                                       "http://g.example",
                                       2,
                                       38,
                                       1,
                                       2,
                                       "a#b",
                                       "1024#77",
                                       "张三#李四",
                                       1386466867.0,
                                       0});
    auto group = context_->insert<ChatGroupDataModal>("ChatGroupDataModal");
    group->updateDataWithStmt(*selectRow("communicateGroupList"));
    EXPECT_EQ(group->canChat(), 1);
    EXPECT_EQ(group->canDelete(), 0);
    EXPECT_EQ(group->canInvite(), 1);
    EXPECT_EQ(group->canQuit(), 1);
    EXPECT_EQ(group->canViewLog(), 0);
    EXPECT_EQ(group->displayIndex(), 5);
    EXPECT_EQ(group->groupDescription(), "描述");
    EXPECT_EQ(group->groupEmail(), std::nullopt);
    EXPECT_EQ(group->groupId(), 12);
    EXPECT_EQ(group->groupImage(), "http://g/12.png");
    EXPECT_EQ(group->groupName(), "销售部");
    EXPECT_EQ(group->groupPhone(), "021-1234");
    EXPECT_EQ(group->groupType(), 1);
    EXPECT_EQ(group->groupWebsite(), "http://g.example");
    EXPECT_EQ(group->invitationPublicLevel(), 2);
    EXPECT_EQ(group->userCount(), 38);
    EXPECT_EQ(group->userStatus(), 1);
    EXPECT_EQ(group->auditNeededLevel(), 2);
    EXPECT_EQ(group->groupUserImageArray(), "a#b");
    EXPECT_EQ(group->groupUserIdArray(), "1024#77");
    EXPECT_EQ(group->groupUserNameArray(), "张三#李四");
    EXPECT_TRUE(group->value("userId").isAbsent());
    EXPECT_TRUE(group->value("lastMessageTime").isAbsent());
}

TEST_F(DataStoreTrainingChatOrderEntities, ChatListSectionsByGroupTypeAfterARefresh) {
    struct Row {
        int id, type, index;
    } rows[] = {{12, 2, 1}, {13, 1, 2}, {14, 1, 1}, {15, 2, 0}};
    for (const auto& r : rows) {
        Value entry = json(kGroupEntry);
        entry.set("groupId", r.id);
        entry.set("groupType", r.type);
        entry.set("displayIndex", r.index);
        findOrInsert<ChatGroupDataModal>("groupId", r.id)->updateData(entry);
    }
    ASSERT_TRUE(context_->save());
    // The same groups again, one moved to the other type.
    Value entry = json(kGroupEntry);
    entry.set("groupId", "13");
    entry.set("groupType", 2);
    entry.set("displayIndex", 5);
    findOrInsert<ChatGroupDataModal>("groupId", ChatGroupDataModal::intOf(entry, "groupId"))
        ->updateData(entry);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(count("ChatGroupDataModal"), 4u);

    platform::FetchedResultsController::deleteCache(std::nullopt);
    auto controller = tpvlib::TpvCoreDataUtils::fetchObject(
        context_, nullptr, "ChatGroupDataModal", "groupType",
        {{"groupType", true}, {"displayIndex", true}}, std::nullopt);
    EXPECT_EQ(controller->cacheName(), "ChatGroupDataModalCache");
    ASSERT_TRUE(controller->performFetch());
    const auto& sections = controller->sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "1");
    EXPECT_EQ(sections[1].name, "2");
    std::vector<int> first, second;
    for (const auto& o : sections[0].objects)
        first.push_back(std::dynamic_pointer_cast<ChatGroupDataModal>(o)->groupId());
    for (const auto& o : sections[1].objects)
        second.push_back(std::dynamic_pointer_cast<ChatGroupDataModal>(o)->groupId());
    EXPECT_EQ(first, (std::vector<int>{14}));
    EXPECT_EQ(second, (std::vector<int>{15, 12, 13}));
}

TEST_F(DataStoreTrainingChatOrderEntities, LetterUsersFromRepliesAndCachedContacts) {
    auto user = context_->insert<PrivateUserListDataModal>("PrivateUserListDataModal");
    user->updateData(json(R"({"displayIndex": "4", "userId": 1024,
                              "userImageUrl": null, "userName": "张三"})"));
    EXPECT_EQ(user->displayIndex(), 4);
    EXPECT_EQ(user->userId(), 1024);
    EXPECT_EQ(user->userImageUrl(), "");
    EXPECT_EQ(user->userName(), "张三");
    user->updateData(json(R"({"displayIndex": 4, "userId": 1024, "userName": null})"));
    EXPECT_EQ(user->userName(), std::nullopt);
    EXPECT_EQ(user->userImageUrl(), std::nullopt);

    UserBaseInfo contact;
    contact.userID = 77;
    contact.portraitName = "http://u/77.jpg";
    contact.chName = "李四";
    contact.company = "不用";
    user->updateDataByData(contact);
    EXPECT_EQ(user->displayIndex(), 0);
    EXPECT_EQ(user->userId(), 77);
    EXPECT_EQ(user->userImageUrl(), "http://u/77.jpg");
    EXPECT_EQ(user->userName(), "李四");
    EXPECT_EQ(user->attributes().size(), 4u);

    // Friends are an entity of their own, with the same fills.
    auto friendUser = context_->insert<FirendUserListDataModal>("FirendUserListDataModal");
    ASSERT_TRUE(friendUser);
    friendUser->updateData(json(R"({"displayIndex": 1, "userId": 5, "userName": "王五"})"));
    EXPECT_EQ(friendUser->userName(), "王五");
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(count("PrivateUserListDataModal"), 1u);
    EXPECT_EQ(count("FirendUserListDataModal"), 1u);
}

TEST_F(DataStoreTrainingChatOrderEntities, CustomerServiceMessageKeepsEveryFieldAsText) {
    auto message = findOrInsert<MessageList>("messageId", "m-1");
    message->updateData(json(R"({"MessageId": "m-1", "VipId": 88, "VipName": "客户",
        "Text": null, "HeadImgUrl": "http://h", "ImageUrl": "", "VoiceUrl": "http://v",
        "OriUrl": "http://o", "CreateTime": "2013-12-08 10:00", "LastUpdateTime": 1386466867,
        "OpenId": "o-1", "WeiXinId": "wx", "timestamp": 1386466867000,
        "MaterialTypeId": "2"})"));
    EXPECT_EQ(message->messageId(), "m-1");
    EXPECT_EQ(message->vipId(), "88");
    EXPECT_EQ(message->vipName(), "客户");
    EXPECT_EQ(message->text(), "");
    EXPECT_EQ(message->headImageUrl(), "http://h");
    EXPECT_EQ(message->imageUrl(), "");
    EXPECT_EQ(message->videoUrl(), "");  // missing
    EXPECT_EQ(message->voiceUrl(), "http://v");
    EXPECT_EQ(message->oriUrl(), "http://o");
    EXPECT_EQ(message->createTime(), "2013-12-08 10:00");
    EXPECT_EQ(message->lastUpdateTime(), "1386466867");
    EXPECT_EQ(message->openId(), "o-1");
    EXPECT_EQ(message->weixinId(), "wx");
    EXPECT_EQ(message->timestamp(), "1386466867000");
    EXPECT_EQ(message->materialTypeId(), 2);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(findOrInsert<MessageList>("messageId", "m-1"), message);
    for (const auto& [name, value] : message->attributes()) {
        if (name != "materialTypeId") {
            EXPECT_TRUE(value.isString()) << name;
        }
    }
}

TEST_F(DataStoreTrainingChatOrderEntities, OrderWithLinesAndPictures) {
    Value entry = json(R"({"orderCode": "SO-1", "orderDate": "2013-12-08", "orderId": 9001,
        "status": "2", "statusDesc": "已发货", "totalAmount": "1280.50", "totalQty": 3,
        "username": "张三", "vipLevel": "2", "timestamp": 1386466867000,
        "detailList": [
          {"skuId": "S1", "itemId": "I1", "itemName": "外套", "GG": "XL", "salesPrice": 640.25,
           "stdPrice": "800", "discountRate": 0.8, "qty": 2, "itemCategoryName": "服装",
           "beginDate": null, "dayCount": "x",
           "imageList": [{"imageId": "p2", "imageUrl": "http://o/2.jpg"},
                         {"imageUrl": null}]},
          {"skuId": "S2", "qty": "1"}]})");
    auto order = findOrInsert<OrderList>("orderID", OrderList::textOf(entry, "orderId"));
    order->updateData(entry);
    EXPECT_EQ(order->orderCode(), "SO-1");
    EXPECT_EQ(order->orderDate(), "2013-12-08");
    EXPECT_EQ(order->orderID(), "9001");
    EXPECT_EQ(order->status(), "2");
    EXPECT_EQ(order->statusDesc(), "已发货");
    EXPECT_DOUBLE_EQ(order->totalAmount(), 1280.5);
    EXPECT_TRUE(order->value("totalAmount").isNumber());
    EXPECT_EQ(order->totalQty(), 3);
    EXPECT_EQ(order->userName(), "张三");
    EXPECT_EQ(order->vipLevel(), 2);
    EXPECT_EQ(order->timestamp(), "1386466867000");

    for (const Value& lineEntry : *entry["detailList"].arrayItems()) {
        auto line = context_->insert<OrderDetailList>("OrderDetailList");
        line->updateData(lineEntry);
        if (const platform::Array* images = lineEntry["imageList"].arrayItems()) {
            for (const Value& imageEntry : *images) {
                auto image = context_->insert<OrderImageList>("OrderImageList");
                image->updateData(imageEntry);
                line->addImagesObject(image);
            }
        }
        order->addDetailListObject(line);
    }
    ASSERT_TRUE(context_->save());

    auto lines = order->detailList();
    ASSERT_EQ(lines.size(), 2u);
    const auto& first = lines[0];
    EXPECT_EQ(first->skuID(), "S1");
    EXPECT_EQ(first->itemID(), "I1");
    EXPECT_EQ(first->itemName(), "外套");
    EXPECT_EQ(first->normas(), "XL");
    EXPECT_DOUBLE_EQ(first->salesPrice(), 640.25);
    EXPECT_DOUBLE_EQ(first->stdPrice(), 800.0);
    EXPECT_DOUBLE_EQ(first->discountRate(), 0.8);
    EXPECT_EQ(first->qty(), 2);
    EXPECT_EQ(first->itemCategoryName(), "服装");
    EXPECT_EQ(first->beginDate(), std::nullopt);  // null stays without value
    EXPECT_EQ(first->endDate(), "");              // missing reads as empty
    EXPECT_TRUE(first->value("dayCount").isAbsent());
    EXPECT_EQ(first->orderList(), order);
    auto images = first->images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->imageId(), "p2");
    EXPECT_EQ(images[0]->imageURL(), "http://o/2.jpg");
    EXPECT_EQ(images[1]->imageId(), "");
    EXPECT_EQ(images[1]->imageURL(), std::nullopt);
    EXPECT_EQ(images[1]->orderDetailList(), first);

    const auto& second = lines[1];
    EXPECT_EQ(second->normas(), "");  // no "GG"
    EXPECT_EQ(second->itemName(), "");
    EXPECT_EQ(second->qty(), 1);
    EXPECT_TRUE(second->value("salesPrice").isAbsent());
    EXPECT_TRUE(second->images().empty());

    // The same order again: found by its id and refreshed; a line moved to it leaves nothing
    // behind in another order.
    entry.set("statusDesc", "已签收");
    auto again = findOrInsert<OrderList>("orderID", OrderList::textOf(entry, "orderId"));
    EXPECT_EQ(again, order);
    again->updateData(entry);
    EXPECT_EQ(order->statusDesc(), "已签收");
    auto other = context_->insert<OrderList>("OrderList");
    second->setOrderList(other);
    EXPECT_EQ(order->detailList().size(), 1u);
    EXPECT_EQ(other->detailList().size(), 1u);
    EXPECT_EQ(count("OrderList"), 2u);
}

}  // namespace
