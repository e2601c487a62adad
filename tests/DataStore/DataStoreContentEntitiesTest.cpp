// The content and event entities: each filled from a reply entry written from its field list
// (with missing, null and mistyped values), refilled in place when the same key comes again,
// filled from a real cache row of its table, and shown through fetched results in the order
// and sections a list screen asks for.

#include <gtest/gtest.h>

#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStoreEntityTestSupport.h"
#include "platform/coredata/FetchedResultsController.h"

using namespace datastore;
using platform::Value;

namespace {

class DataStoreContentEntities : public datastore_test::EntityTest {};

const char* kInformationEntry = R"({
    "param1": 1024, "param2": "3", "param3": "http://info.example/a", "param4": 2,
    "param5": 120, "param6": 8, "param7": 5, "param8": "http://info.example/a.zip",
    "param9": 77, "param10": "1386466867000", "param11": "季度报告", "param12": 1})";

TEST_F(DataStoreContentEntities, InformationItemFromAReplyEntry) {
    auto item = findOrInsert<InformationList>("informationID", 1024);
    item->updateData(json(kInformationEntry));
    EXPECT_EQ(item->informationID(), 1024);
    EXPECT_EQ(item->informationType(), 3);
    EXPECT_EQ(item->value("informationType").type(), Value::Type::Integer);
    EXPECT_EQ(item->link(), "http://info.example/a");
    EXPECT_EQ(item->linkType(), 2);
    EXPECT_EQ(item->reader(), 120);
    EXPECT_EQ(item->comment(), 8);
    EXPECT_EQ(item->sortOrder(), 5);
    EXPECT_EQ(item->zipURL(), "http://info.example/a.zip");
    EXPECT_EQ(item->clientID(), 77);
    EXPECT_EQ(item->lastUpdateTime(), "1386466867000");
    EXPECT_EQ(item->title(), "季度报告");
    EXPECT_EQ(item->isDelete(), 1);
    EXPECT_EQ(item->htmlURL(), std::nullopt);

    // Without "param12" the item is live; a null "param3" is an empty link; a null plain
    // field has no value; a mistyped count reads 0 and a numeric title becomes its text.
    item->setHtmlURL("file:///cached.html");
    item->updateData(json(R"({"param1": "1024", "param3": null, "param5": {"n": 1},
                              "param8": null, "param11": 2013})"));
    EXPECT_EQ(item->isDelete(), 0);
    EXPECT_EQ(item->link(), "");
    EXPECT_EQ(item->reader(), 0);
    EXPECT_EQ(item->zipURL(), std::nullopt);
    EXPECT_EQ(item->lastUpdateTime(), std::nullopt);
    EXPECT_EQ(item->title(), "2013");
    EXPECT_EQ(item->htmlURL(), "file:///cached.html");
    EXPECT_EQ(item->informationID(), 1024);
}

TEST_F(DataStoreContentEntities, TheSameIdRefillsTheObjectInsteadOfAddingOne) {
    for (const char* title : {"first", "second"}) {
        Value entry = json(kInformationEntry);
        entry.set("param11", title);
        auto item =
            findOrInsert<InformationList>("informationID", InformationList::intOf(entry, "param1"));
        item->updateData(entry);
        ASSERT_TRUE(context_->save());
    }
    // The id arrives as a text this time; it is the same item.
    Value entry = json(kInformationEntry);
    entry.set("param1", "1024");
    entry.set("param11", "third");
    findOrInsert<InformationList>("informationID", InformationList::intOf(entry, "param1"))
        ->updateData(entry);
    ASSERT_TRUE(context_->save());

    EXPECT_EQ(count(InformationList::kEntityName), 1u);
    auto all =
        tpvlib::TpvCoreDataUtils::fetchObjectsFromMOC(context_, "InformationList", std::nullopt);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<InformationList>(all[0])->title(), "third");
}

TEST_F(DataStoreContentEntities, InformationItemFromACacheRowAndCopiedFromAnother) {
    insertRow("infoList", {1024, "季度报告", "1386466867000", 77, "http://z.example/a.zip",
                           "file:///a.html", 5, 8, 120, 2, Value(), 3, 1386466867.5, 1});
    auto row = selectRow("infoList");
    auto item = context_->insert<InformationList>("InformationList");
    item->setLink("stale");
    item->updateDataWithStmt(*row);
    EXPECT_EQ(item->informationID(), 1024);
    EXPECT_EQ(item->title(), "季度报告");
    EXPECT_EQ(item->lastUpdateTime(), "1386466867000");
    EXPECT_EQ(item->clientID(), 77);
    EXPECT_EQ(item->zipURL(), "http://z.example/a.zip");
    EXPECT_EQ(item->htmlURL(), "file:///a.html");
    EXPECT_EQ(item->sortOrder(), 5);
    EXPECT_EQ(item->comment(), 8);
    EXPECT_EQ(item->reader(), 120);
    EXPECT_EQ(item->linkType(), 2);
    EXPECT_EQ(item->link(), std::nullopt);  // a NULL text has no value
    EXPECT_EQ(item->informationType(), 3);
    EXPECT_EQ(item->isDelete(), 1);

    auto copy = context_->insert<InformationList>("InformationList");
    copy->setHtmlURL("own.html");
    copy->setIsDelete(0);
    copy->updateObj(*item);
    for (const char* name : {"informationID", "informationType", "linkType", "reader", "comment",
                             "sortOrder", "zipURL", "clientID", "lastUpdateTime", "title"}) {
        EXPECT_EQ(copy->value(name), item->value(name)) << name;
    }
    EXPECT_EQ(copy->link(), std::nullopt);
    EXPECT_EQ(copy->htmlURL(), "own.html");
    EXPECT_EQ(copy->isDelete(), 0);
}

TEST_F(DataStoreContentEntities, WallAndProjectPicturesFromRepliesAndRows) {
    auto wall = context_->insert<ImageList>("ImageList");
    wall->setIsDelete(1);
    wall->updateData(json(R"({"param1": "9", "param2": "http://img/9.jpg", "param3": null,
                              "param4": 2, "param5": "info:9"})"));
    EXPECT_EQ(wall->imageID(), 9);
    EXPECT_EQ(wall->imageURL(), "http://img/9.jpg");
    EXPECT_EQ(wall->title(), "");
    EXPECT_EQ(wall->sortOrder(), 2);
    EXPECT_EQ(wall->target(), "info:9");
    EXPECT_EQ(wall->isDelete(), 1);  // not in replies

    insertRow("infoScrollWallImages", {9, "http://img/9b.jpg", 4, "info:10", "墙", 1.0, 0});
    wall->updateDataWithStmt(*selectRow("infoScrollWallImages"));
    EXPECT_EQ(wall->imageURL(), "http://img/9b.jpg");
    EXPECT_EQ(wall->sortOrder(), 4);
    EXPECT_EQ(wall->target(), "info:10");
    EXPECT_EQ(wall->title(), "墙");
    EXPECT_EQ(wall->isDelete(), 0);

    auto picture = context_->insert<BusinessImageList>("BusinessImageList");
    picture->setTarget("kept");
    picture->updateData(json(R"({"param1": 3, "param2": "http://b/3.jpg", "param3": "正门",
                                 "param4": "1"})"),
                        42);
    EXPECT_EQ(picture->imageID(), 3);
    EXPECT_EQ(picture->projectId(), 42);
    EXPECT_EQ(picture->imageURL(), "http://b/3.jpg");
    EXPECT_EQ(picture->title(), "正门");
    EXPECT_EQ(picture->sortOrder(), 1);
    EXPECT_EQ(picture->target(), "kept");

    insertRow("businessDetailImages", {3, 43, 1.0, "http://b/3b.jpg", 6, "t", "侧门", 0});
    picture->updateDataWithStmt(*selectRow("businessDetailImages"));
    EXPECT_EQ(picture->projectId(), 43);
    EXPECT_EQ(picture->imageURL(), "http://b/3b.jpg");
    EXPECT_EQ(picture->sortOrder(), 6);
    EXPECT_EQ(picture->target(), "t");
    EXPECT_EQ(picture->title(), "侧门");
}

TEST_F(DataStoreContentEntities, BusinessProjectTakesLocationAndAreaFromOneField) {
    Value entry = Value::dictionary({{"param1", "55"}});
    for (int i = 2; i <= 20; ++i) entry.set("param" + std::to_string(i), "p" + std::to_string(i));
    entry.set("param11", "浦东新区");
    entry.set("param14", 3500000);  // a price sent as a number
    auto project = context_->insert<BusinessItemModel>("BusinessItemModel");
    project->updateData(entry);
    EXPECT_EQ(project->businessId(), 55);
    EXPECT_EQ(project->itemName(), "p3");
    EXPECT_EQ(project->location(), "浦东新区");
    EXPECT_EQ(project->area(), "浦东新区");
    EXPECT_EQ(project->type(), "p12");
    EXPECT_EQ(project->volume(), "p13");
    EXPECT_EQ(project->salePrice(), "3500000");
    EXPECT_EQ(project->saleTime(), "p15");
    EXPECT_EQ(project->imageURL(), "p16");
    EXPECT_TRUE(project->detailList().isAbsent());

    std::vector<Value> row{56};
    for (int i = 2; i <= 20; ++i) row.push_back("c" + std::to_string(i));
    row.push_back(1.0);
    row.push_back(0);
    insertRow("businessCategoryInfo", row);
    project->updateDataByData(*selectRow("businessCategoryInfo"));
    EXPECT_EQ(project->businessId(), 56);
    EXPECT_EQ(project->itemName(), "c3");
    EXPECT_EQ(project->location(), "c11");
    EXPECT_EQ(project->area(), "c11");
    EXPECT_EQ(project->type(), "c12");
    EXPECT_EQ(project->imageURL(), "c16");
}

TEST_F(DataStoreContentEntities, BookListTitleComesFromItsOwnField) {
    auto book = context_->insert<BookList>("BookList");
    book->updateData(json(R"({"param1": 8, "param2": 1, "param3": "http://l", "param4": 1,
        "param5": 10, "param6": 2, "param7": 3, "param8": "z", "param9": 4,
        "param10": "1386466867000", "param11": "资讯标题", "param21": "http://cover.jpg",
        "param22": "书名", "param23": "管理", "param24": null})"));
    EXPECT_EQ(book->bookID(), 8);
    EXPECT_EQ(book->bookTitle(), "书名");
    EXPECT_EQ(book->title(), "资讯标题");
    EXPECT_EQ(book->bookImage(), "http://cover.jpg");
    EXPECT_EQ(book->bookCategory(), "管理");
    EXPECT_EQ(book->commendReason(), "");
    EXPECT_EQ(book->reader(), 10);
    EXPECT_EQ(book->clientID(), 4);

    insertRow("bookList",
              {9, "img", "书", "类", 4, 1, "t0", "理由", "zip", 3, 10, 2, "link", 7, "题", 1.0, 0});
    book->updateDataByData(*selectRow("bookList"));
    EXPECT_EQ(book->bookID(), 9);
    EXPECT_EQ(book->bookImage(), "img");
    EXPECT_EQ(book->bookTitle(), "书");
    EXPECT_EQ(book->bookCategory(), "类");
    EXPECT_EQ(book->clientID(), 4);
    EXPECT_EQ(book->informationType(), 1);
    EXPECT_EQ(book->lastUpdateTime(), "t0");
    EXPECT_EQ(book->commendReason(), "理由");
    EXPECT_EQ(book->zipURL(), "zip");
    EXPECT_EQ(book->sortOrder(), 3);
    EXPECT_EQ(book->reader(), 10);
    EXPECT_EQ(book->linkType(), 2);
    EXPECT_EQ(book->link(), "link");
    EXPECT_EQ(book->comment(), 7);
    EXPECT_EQ(book->title(), "题");

    auto banner = context_->insert<BookImageList>("BookImageList");
    banner->updateData(json(R"({"param1": "8", "param2": "http://b.jpg", "param3": "书",
                                "param4": 2})"));
    EXPECT_EQ(banner->bookID(), 8);
    EXPECT_EQ(banner->bookImage(), "http://b.jpg");
    EXPECT_EQ(banner->bookTitle(), "书");
    EXPECT_EQ(banner->sortOrder(), 2);
    EXPECT_EQ(banner->target(), std::nullopt);
}

const char* kEventEntry = R"({
    "eventId": 301, "eventsType": 2, "applyCount": "15", "displayIndex": 1,
    "startTime": 1386466867000, "endTime": "1386553267000",
    "startTimeStr": null, "endTimeStr": "2013-12-09",
    "param1": "主题", "param2": "目的", "param3": "参与者", "param4": 1, "param5": "http://z",
    "applyStatus": 2, "eventDescription": "描述", "eventAddress": "上海",
    "eventTitle": "年会", "eventUrl": "http://e/301", "isDelete": 0,
    "imageList": [{"imageUrl": "http://e/1.jpg"}]})";

TEST_F(DataStoreContentEntities, EventFromAReplyEntry) {
    auto event = context_->insert<EventList>("EventList");
    event->updateData(json(kEventEntry), 1);
    EXPECT_EQ(event->eventId(), 301);
    EXPECT_EQ(event->eventType(), 2);  // from the entry, not the list type
    EXPECT_EQ(event->applyCount(), 15);
    EXPECT_EQ(event->displayIndex(), 1);
    EXPECT_DOUBLE_EQ(event->startTime(), 1386466867000.0);
    EXPECT_DOUBLE_EQ(event->endTime(), 1386553267000.0);
    EXPECT_TRUE(event->value("endTime").isNumber());
    EXPECT_EQ(event->startTimeStr(), "");
    EXPECT_EQ(event->endTimeStr(), "2013-12-09");
    EXPECT_EQ(event->eventTheme(), "主题");
    EXPECT_EQ(event->eventPurpose(), "目的");
    EXPECT_EQ(event->partakes(), "参与者");
    EXPECT_EQ(event->applyCheck(), 1);
    EXPECT_EQ(event->zipUrl(), "http://z");
    EXPECT_EQ(event->applyStatus(), 2);
    EXPECT_EQ(event->eventDescription(), "描述");
    EXPECT_EQ(event->eventAddress(), "上海");
    EXPECT_EQ(event->eventTitle(), "年会");
    EXPECT_EQ(event->eventUrl(), "http://e/301");
    EXPECT_EQ(event->isDelete(), 0);
    EXPECT_TRUE(event->eventImageList().empty());  // children are the parser's

    Value without = json(kEventEntry);
    without.remove("startTimeStr");
    without.set("startTime", "soon");
    event->updateData(without, 2);
    EXPECT_EQ(event->startTimeStr(), std::nullopt);
    EXPECT_TRUE(event->value("startTime").isAbsent());
}

TEST_F(DataStoreContentEntities, EventFromACacheRowKeepsWhatTheRowLacks) {
    auto event = context_->insert<EventList>("EventList");
    event->updateData(json(kEventEntry), 1);
    insertRow("circleMarketingInfo", {302,
                                      4,
                                      6,
                                      1386553267000.0,
                                      "end",
                                      "北京",
                                      "desc",
                                      "title",
                                      "th",
                                      "pu",
                                      "pa",
                                      1386466867000.0,
                                      "start",
                                      "http://e/302",
                                      1,
                                      0,
                                      "zip-row",
                                      1,
                                      1386466867.0,
                                      1});
    event->updateDataWithStmt(*selectRow("circleMarketingInfo"));
    EXPECT_EQ(event->eventId(), 302);
    EXPECT_EQ(event->applyCount(), 4);
    EXPECT_EQ(event->displayIndex(), 6);
    EXPECT_DOUBLE_EQ(event->endTime(), 1386553267000.0);
    EXPECT_EQ(event->endTimeStr(), "end");
    EXPECT_EQ(event->eventAddress(), "北京");
    EXPECT_EQ(event->eventDescription(), "desc");
    EXPECT_EQ(event->eventTitle(), "title");
    EXPECT_EQ(event->eventTheme(), "th");
    EXPECT_EQ(event->eventPurpose(), "pu");
    EXPECT_EQ(event->partakes(), "pa");
    EXPECT_DOUBLE_EQ(event->startTime(), 1386466867000.0);
    EXPECT_EQ(event->startTimeStr(), "start");
    EXPECT_EQ(event->eventUrl(), "http://e/302");
    EXPECT_EQ(event->eventType(), 1);
    EXPECT_EQ(event->isDelete(), 1);
    // Not in the row: the reply's values stay.
    EXPECT_EQ(event->applyCheck(), 1);
    EXPECT_EQ(event->zipUrl(), "http://z");
    EXPECT_EQ(event->applyStatus(), 2);
}

TEST_F(DataStoreContentEntities, EventChildrenKeepTheirOrderAndPointBack) {
    auto event = context_->insert<EventList>("EventList");
    std::vector<std::string> urls{"http://e/c.jpg", "http://e/a.jpg", "http://e/b.jpg"};
    for (const auto& url : urls) {
        auto image = context_->insert<EventImageList>("EventImageList");
        image->updateData(Value::dictionary({{"imageUrl", url}}), -1);
        event->addEventImageListObject(image);
    }
    auto item = context_->insert<EventApplyList>("EventApplyList");
    item->setApplyId(5);
    item->setApplyTitle("人数");
    item->setEventList(event);  // the inverse side adds it to the set
    ASSERT_TRUE(context_->save());

    std::vector<std::string> got;
    for (const auto& image : event->eventImageList()) {
        got.push_back(*image->imageUrl());
        EXPECT_EQ(image->eventList(), event);
        EXPECT_EQ(image->imageType(), -1);
    }
    EXPECT_EQ(got, urls);
    ASSERT_EQ(event->eventApplyList().size(), 1u);
    EXPECT_EQ(event->eventApplyList()[0], item);

    // Moving a picture to another event takes it out of the first one's set.
    auto other = context_->insert<EventList>("EventList");
    auto moved = event->eventImageList()[1];
    other->addEventImageListObject(moved);
    EXPECT_EQ(event->eventImageList().size(), 2u);
    EXPECT_EQ(moved->eventList(), other);
    // Deleting a picture leaves the others in order.
    context_->deleteObject(event->eventImageList()[0]);
    ASSERT_EQ(event->eventImageList().size(), 1u);
    EXPECT_EQ(event->eventImageList()[0]->imageUrl(), "http://e/b.jpg");
}

TEST_F(DataStoreContentEntities, EventDetailFromTheReplyContent) {
    auto detail = context_->insert<EventDetailList>("EventDetailList");
    detail->updateData(json(R"({"applyCount": "12", "applyStatus": 1, "eventId": 301,
        "startTimeStr": "s", "endTimeStr": null, "eventTitle": "年会", "param1": "主题",
        "eventsType": 2, "param2": "目的", "param3": "人", "param4": "1", "param5": "http://z",
        "eventDescription": "d", "eventAddress": "a"})"));
    EXPECT_EQ(detail->applyCount(), 12);
    EXPECT_EQ(detail->value("applyCount").type(), Value::Type::Integer);
    EXPECT_EQ(detail->applyStatus(), 1);
    EXPECT_EQ(detail->eventId(), 301);
    EXPECT_EQ(detail->startTimeStr(), "s");
    EXPECT_EQ(detail->endTimeStr(), "");
    EXPECT_EQ(detail->eventTitle(), "年会");
    EXPECT_EQ(detail->eventTheme(), "主题");
    EXPECT_EQ(detail->eventsType(), "2");
    EXPECT_EQ(detail->eventPurpose(), "目的");
    EXPECT_EQ(detail->partakes(), "人");
    EXPECT_EQ(detail->needVerfiy(), "1");
    EXPECT_EQ(detail->zipURL(), "http://z");
    EXPECT_EQ(detail->eventDescription(), "d");
    EXPECT_EQ(detail->eventAddress(), "a");

    for (const char* url : {"http://d/2.jpg", "http://d/1.jpg"}) {
        auto image = context_->insert<EventImageDetailList>("EventImageDetailList");
        image->updateData(Value::dictionary({{"imageUrl", url}}), 2);
        detail->addEventImageDetailListObject(image);
    }
    auto item = context_->insert<EventApplyList>("EventApplyList");
    detail->addEventApplyListObject(item);
    ASSERT_EQ(detail->eventImageDetailList().size(), 2u);
    EXPECT_EQ(detail->eventImageDetailList()[0]->imageUrl(), "http://d/2.jpg");
    EXPECT_EQ(detail->eventImageDetailList()[1]->eventDetailType(), 2);
    EXPECT_EQ(detail->eventImageDetailList()[1]->eventDetailList(), detail);
    EXPECT_EQ(item->eventDetailList(), detail);
    EXPECT_EQ(item->eventList(), nullptr);

    // A later reply without the counts leaves them without value.
    detail->updateData(json(R"({"eventId": 301, "applyCount": null})"));
    EXPECT_TRUE(detail->value("applyCount").isAbsent());
    EXPECT_EQ(detail->eventTitle(), std::nullopt);
    EXPECT_EQ(detail->eventImageDetailList().size(), 2u);
}

TEST_F(DataStoreContentEntities, VoteOptionsAreReplacedAsAWhole) {
    auto vote = context_->insert<EventVoteList>("EventVoteList");
    vote->updateData(json(R"({"voteId": "7", "voteFlag": 1, "eventId": 301, "voteTitle": null,
                              "displayIndex": [{"optionId": 1}]})"));
    EXPECT_EQ(vote->voteId(), 7);
    EXPECT_EQ(vote->voteFlag(), 1);
    EXPECT_EQ(vote->eventId(), 301);
    EXPECT_EQ(vote->voteTitle(), "");
    EXPECT_TRUE(vote->displayIndex().empty());

    auto option = [&](int id, const char* title) {
        auto o = context_->insert<EventOptionList>("EventOptionList");
        o->updateData(Value::dictionary({{"optionId", id}, {"optionTitle", title}}));
        return o;
    };
    auto a = option(1, "赞成"), b = option(2, "反对"), c = option(3, "弃权");
    vote->addDisplayIndexObject(a);
    vote->addDisplayIndex({c, b});
    auto options = vote->displayIndex();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0], c);
    EXPECT_EQ(options[1], b);
    EXPECT_EQ(b->optionId(), 2);
    EXPECT_EQ(b->optionTitle(), "反对");
    vote->addDisplayIndex({});
    EXPECT_TRUE(vote->displayIndex().empty());
}

TEST_F(DataStoreContentEntities, CommentsAndSignedUpMembers) {
    auto comment = context_->insert<CommentList>("CommentList");
    comment->updateData(json(R"({"commentId": 11, "userId": "1024", "userName": "张三",
        "userImageUrl": null, "content": "好", "createTime": "12-09",
        "timestamp": 1386466867000})"),
                        2);
    EXPECT_EQ(comment->commentType(), 2);
    EXPECT_EQ(comment->commentId(), 11);
    EXPECT_EQ(comment->userId(), 1024);
    EXPECT_EQ(comment->userName(), "张三");
    EXPECT_EQ(comment->userImageUrl(), "");
    EXPECT_EQ(comment->content(), "好");
    EXPECT_EQ(comment->createTime(), "12-09");
    EXPECT_DOUBLE_EQ(comment->timestamp(), 1386466867000.0);

    auto member = context_->insert<EventApplyMemberList>("EventApplyMemberList");
    member->updateData(json(R"({"displayIndex": "3", "eventId": "301", "userId": 1024,
                                "userImageUrl": "http://u/1024.jpg", "userName": null})"));
    EXPECT_EQ(member->displayIndex(), 3);
    EXPECT_EQ(member->eventId(), 301);
    EXPECT_EQ(member->userId(), 1024);
    EXPECT_EQ(member->userImageURL(), "http://u/1024.jpg");
    EXPECT_EQ(member->userName(), "");
}

TEST_F(DataStoreContentEntities, EventListScreenSectionsByTypeInDisplayOrder) {
    struct Row {
        int id, type, index;
    } rows[] = {{1, 2, 3}, {2, 1, 2}, {3, 2, 1}, {4, 1, 1}, {5, 2, 2}};
    for (const auto& r : rows) {
        Value entry = json(kEventEntry);
        entry.set("eventId", r.id);
        entry.set("eventsType", std::to_string(r.type));
        entry.set("displayIndex", r.index);
        findOrInsert<EventList>("eventId", r.id)->updateData(entry, r.type);
    }
    ASSERT_TRUE(context_->save());

    platform::FetchedResultsController::deleteCache(std::nullopt);
    auto controller = tpvlib::TpvCoreDataUtils::fetchObject(
        context_, nullptr, "EventList", "eventType", {{"eventType", true}, {"displayIndex", true}},
        platform::FetchRequest::equals("isDelete", 0));
    ASSERT_TRUE(controller->performFetch());
    const auto& sections = controller->sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "1");
    EXPECT_EQ(sections[1].name, "2");
    auto ids = [](const platform::FetchedResultsController::Section& s) {
        std::vector<int> out;
        for (const auto& o : s.objects)
            out.push_back(std::dynamic_pointer_cast<EventList>(o)->eventId());
        return out;
    };
    EXPECT_EQ(ids(sections[0]), (std::vector<int>{4, 2}));
    EXPECT_EQ(ids(sections[1]), (std::vector<int>{3, 5, 1}));

    // A refreshed entry moves its event in place; a retired one leaves the list.
    Value entry = json(kEventEntry);
    entry.set("eventId", 1);
    entry.set("eventsType", 2);
    entry.set("displayIndex", 0);
    findOrInsert<EventList>("eventId", 1)->updateData(entry, 2);
    entry.set("eventId", 2);
    entry.set("isDelete", 1);
    findOrInsert<EventList>("eventId", 2)->updateData(entry, 1);
    ASSERT_TRUE(context_->save());
    ASSERT_TRUE(controller->performFetch());
    ASSERT_EQ(controller->sections().size(), 2u);
    EXPECT_EQ(ids(controller->sections()[0]), (std::vector<int>{4}));
    EXPECT_EQ(ids(controller->sections()[1]), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(count("EventList"), 5u);
}

}  // namespace
