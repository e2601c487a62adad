/*
 * Gives the app one entry point to the local store: a single shared manager owns one cache object
 * per kind of data and hands each call to the cache that keeps it. Calls mostly pass straight
 * through. The manager adds work where a call spans two caches, where a list must be taken apart
 * and its null entries left out, or where a request must first be routed or checked. Course
 * overviews combine both course caches: ids come from the chapter cache, the course fields from
 * the course cache, then the chapters from the chapter cache again. Clearing goes past the caches,
 * straight to the tables or to the entity context.
 */
#include "DataStore/Cache/PelmarDBManager.h"

#include <algorithm>

#include "DataStore/Cache/AloneMarketingCache.h"
#include "DataStore/Cache/BookListCache.h"
#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Cache/ChapterListInfoCache.h"
#include "DataStore/Cache/CircleMarketingCahce.h"
#include "DataStore/Cache/CommonTableCache.h"
#include "DataStore/Cache/CommunicateGroupListCache.h"
#include "DataStore/Cache/CourseInfoCache.h"
#include "DataStore/Cache/CourseListCache.h"
#include "DataStore/Cache/InformationImageWallCache.h"
#include "DataStore/Cache/InformationListCache.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Cache/OrderListCache.h"
#include "DataStore/Cache/PelmarBusinessCategoryInfoCache.h"
#include "DataStore/Cache/PelmarBusinessDetaiImagesCache.h"
#include "DataStore/Cache/PelmarBusinessDetailInfoCache.h"
#include "DataStore/Cache/PelmarChatCache.h"
#include "DataStore/Cache/UserCache.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityInstance.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Model/QMessageObject.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace datastore {

// The one-time guard covers construction alone. The forwarding calls take no lock here, so chat
// calls made through this object stay bound to the main thread, as the chat cache demands.
PelmarDBManager& PelmarDBManager::instance() {
    // Made once, thread-safely, and kept to the end of the process: callers may still reach
    // the caches while other statics are being torn down.
    static PelmarDBManager* const shared = new PelmarDBManager();
    return *shared;
}

// Builds the caches before instance() can return, so the forwarding methods use the pointers
// without a null check.
PelmarDBManager::PelmarDBManager() { initData(); }

// Defined in this file, where the cache headers are included, because the owning pointers need
// complete types to delete what they hold. It does not run for the shared instance, which is never
// deleted.
PelmarDBManager::~PelmarDBManager() = default;

// Every cache used below must be made here, since the methods dereference the pointers unchecked.
// This runs inside the initialisation of the static in instance(), so a cache constructor must not
// call instance(): entering that initialisation again from the same thread is undefined behaviour.
// A second call would replace the caches and destroy the earlier ones.
void PelmarDBManager::initData() {
    chatCache_ = std::make_unique<PelmarChatCache>();
    userCache_ = std::make_unique<UserCache>();
    courseInfoCache_ = std::make_unique<CourseInfoCache>();
    courseListCache_ = std::make_unique<CourseListCache>();
    chapterListInfoCache_ = std::make_unique<ChapterListInfoCache>();
    businessDetailInfoCache_ = std::make_unique<PelmarBusinessDetailInfoCache>();
    businessDetailImagesCache_ = std::make_unique<PelmarBusinessDetaiImagesCache>();
    informationImageWallCache_ = std::make_unique<InformationImageWallCache>();
    informationListCache_ = std::make_unique<InformationListCache>();
    businessCategoryInfoCache_ = std::make_unique<PelmarBusinessCategoryInfoCache>();
    aloneMarketingCache_ = std::make_unique<AloneMarketingCache>();
    circleMarketingCache_ = std::make_unique<CircleMarketingCahce>();
    communicateGroupListCache_ = std::make_unique<CommunicateGroupListCache>();
    commonTableCache_ = std::make_unique<CommonTableCache>();
    bookListCache_ = std::make_unique<BookListCache>();
    orderListCache_ = std::make_unique<OrderListCache>();
    messageListCache_ = std::make_unique<MessageListCache>();
}

// ---- Chat messages ----

bool PelmarDBManager::hasChatWithContent(const vocen::VocenMessage& message) {
    // The manager does not ask this question itself before storing. Code that takes messages from
    // the history has to call it ahead of insertChatIntoDB, because a rebuilt message carries a
    // new uuid and the uuid key alone would let it in as a second row.
    return chatCache_->hasChatWithContent(message);
}

std::vector<StoredChat> PelmarDBManager::chatsLike(
    const vocen::VocenMessage& message, std::optional<double> dateWindow) {
    return chatCache_->chatsLike(message, dateWindow);
}

void PelmarDBManager::insertChatIntoDB(const vocen::VocenMessage& message,
                                       const std::optional<std::string>& groupId,
                                       std::int32_t isRead) {
    // One call covers the message and its picture or recording, so callers need no separate step
    // for the attachment; deleteChatFromDB likewise takes both away.
    chatCache_->insertChatIntoDB(message, groupId, isRead);
}
void PelmarDBManager::deleteChatFromDB(const vocen::VocenMessage& message) {
    chatCache_->deleteChatFromDB(message);
}
ChatModel PelmarDBManager::getGroupLastMessage(const std::string& groupId) {
    return chatCache_->getGroupLastMessage(groupId);
}
ChatModel PelmarDBManager::getPrivateLastMessage(const std::string& userIdA,
                                                 const std::string& userIdB) {
    // The order of the two ids does not matter, as messages in both directions are considered.
    // getPrivateNewMessageCount is different: there the order decides which direction is counted.
    return chatCache_->getPrivateLastMessage(userIdA, userIdB);
}
// A customer-service message keeps its listened mark in its own row of the customer-service
// store; every other message in the chat cache.
namespace {
// Decides which store holds a message's listened mark. Gives null for a message that is not a
// QMessageObject, and also for one that has no message id, since without an id its own row cannot
// be addressed; both then go to the chat cache. The pointer refers into the message, so it must
// not outlive it.
const std::optional<std::string>* serviceMessageId(const vocen::VocenMessage& message) {
    auto* service = dynamic_cast<const QMessageObject*>(&message);
    return service && service->messageId() ? &service->messageId() : nullptr;
}
}  // namespace

std::int32_t PelmarDBManager::getVoiceMessageListened(const vocen::VocenMessage& message) {
    // The first star follows the pointer, the second opens the optional. The second is sound
    // because serviceMessageId returns a pointer only when the optional holds a value.
    if (auto* id = serviceMessageId(message)) return messageListCache_->getMessageListened(**id);
    return chatCache_->getVoiceMessageListened(message);
}
std::int32_t PelmarDBManager::getGroupNewMessageCount(const std::string& groupId,
                                                      const std::string& userId) {
    // A badge figure rather than a full count. Two unread messages with the same date add 1, not
    // 2, and an unread message that has dropped out of the table's 20 newest rows adds nothing, so
    // 0 does not prove that the whole group has been read.
    return chatCache_->getGroupNewMessageCount(groupId, userId);
}
std::int32_t PelmarDBManager::getPrivateNewMessageCount(const std::string& senderId,
                                                        const std::string& receiverId) {
    // Both ids are plain strings, so swapping them still compiles but counts the messages of the
    // opposite direction. The sender comes first.
    return chatCache_->getPrivateNewMessageCount(senderId, receiverId);
}
void PelmarDBManager::setVoiceMessageListened(const vocen::VocenMessage& message) {
    // Must use the same test as getVoiceMessageListened; if the two differed, a mark would be
    // written to one store and looked for in the other.
    if (auto* id = serviceMessageId(message)) {
        messageListCache_->setMessageListened(**id);
        // Leaves here so that a customer-service message is not also looked up by content in the
        // chat cache.
        return;
    }
    chatCache_->setVoiceMessageListened(message);
}
void PelmarDBManager::setGroupMessageReaded(const std::string& groupId) {
    // Clears the read flags that getGroupNewMessageCount goes by. The listened marks of voices are
    // separate and stay as they are.
    chatCache_->setGroupMessageReaded(groupId);
}
void PelmarDBManager::setPrivateMessageReaded(const std::string& senderId) {
    chatCache_->setPrivateMessageReaded(senderId);
}

// ---- Users ----

void PelmarDBManager::upinsertUserIntoDB(const UserBaseInfo& user, double timestamp) {
    userCache_->upinsertUserIntoDB(user, timestamp);
}
void PelmarDBManager::upinsertUserProfile(const UserProfile& profile) {
    userCache_->upinsertUserProfile(profile);
}
std::optional<UserBaseInfo> PelmarDBManager::getUserInfoFromDB(std::int32_t userId) {
    return userCache_->getUserInfoFromDB(userId);
}
std::vector<UserDBProperty> PelmarDBManager::getUserPropertiesByUserId(std::int32_t userId) {
    return userCache_->getUserPropertiesByUserId(userId);
}
std::vector<UserDBProperty> PelmarDBManager::getUserPropertiesByUserId(std::int32_t userId,
                                                                       std::int32_t groupId) {
    return userCache_->getUserPropertiesByUserId(userId, groupId);
}
std::int32_t PelmarDBManager::getGroupCountByUserId(std::int32_t userId) {
    return userCache_->getGroupCountByUserId(userId);
}
std::int32_t PelmarDBManager::isFriend(std::int32_t userId) { return userCache_->isFriend(userId); }
void PelmarDBManager::updateIsFriend(const List<EntityObject>& users) {
    userCache_->updateIsFriend(users);
}
// Changes one member, with the id still in its platform Value form and the new state given
// outright; updateIsFriend hands over a whole list of entities instead.
void PelmarDBManager::updateIsFriendWithId(const platform::Value& userId, bool isFriend) {
    userCache_->updateIsFriendWithId(userId, isFriend);
}
std::vector<UserBaseInfo> PelmarDBManager::getAllUserInfoFromDB() {
    return userCache_->getAllUserInfoFromDB();
}
std::vector<UserBaseInfo> PelmarDBManager::getUserInfoWithKeyword(const std::string& keyword) {
    return userCache_->getUserInfoWithKeyword(keyword);
}
double PelmarDBManager::getLatestUserTimestamp() { return userCache_->getLatestUserTimestamp(); }

// ---- Courses by category ----

void PelmarDBManager::upinsertCourses(const List<CourseList>& courses, std::int32_t isMyCourse,
                                      std::int32_t categoryId) {
    // One call per course, all with the same ownership flag and category, so courses of different
    // categories need separate calls. Null entries are passed over and an empty list does nothing.
    for (const auto& course : courses) {
        if (course) courseListCache_->upinsertCourse(*course, isMyCourse, categoryId);
    }
}
bool PelmarDBManager::isMyCourseByCourseId(std::int32_t courseId, std::int32_t categoryId) {
    // The answer is for the pair of course and category, so the category has to be the one the
    // course was stored under by upinsertCourses.
    return courseListCache_->isMyCourse(courseId, categoryId);
}
void PelmarDBManager::updateCourse(std::int32_t courseId, std::int32_t categoryId) {
    courseListCache_->updateCourseList(courseId, categoryId);
}
PelmarDBManager::List<CourseList> PelmarDBManager::getMyCourseListInMOC(const Context& moc,
                                                                        std::int32_t categoryId) {
    return courseListCache_->getMyCourseInMOC(moc, categoryId);
}

// ---- Course details ----

void PelmarDBManager::upinsertCourseDetail(const List<CourseDetailList>& details,
                                           std::int32_t isMyCourse) {
    // Splits each detail over two caches: the course's own fields first, then each of its
    // chapters. A null detail is skipped along with its chapters, a null chapter on its own, and
    // neither stops the rest of the list.
    for (const auto& detail : details) {
        if (!detail) continue;
        courseInfoCache_->upinsertCourseInfo(*detail, isMyCourse);
        for (const auto& chapter : detail->chapterLists()) {
            if (chapter) chapterListInfoCache_->upinsertChapterInfo(*chapter);
        }
    }
}
double PelmarDBManager::getLatestCourseInfoTime(std::int32_t courseId) {
    return courseInfoCache_->getLatestCourseInfoTime(courseId);
}
// Despite the name, data flows from the store into the object: the stored row fills the course
// passed in, which is why the reference is not const. The course must already carry its training
// course id, as courseOverview arranges.
void PelmarDBManager::updateCourseDetailList(CourseDetailList& course) {
    courseInfoCache_->updateCourseDetailList(course);
}
PelmarDBManager::List<CourseDetailList> PelmarDBManager::getMyCourse() {
    return courseInfoCache_->getMyCourse();
}
std::shared_ptr<CourseDetailList> PelmarDBManager::getCourseDetailByCourseId(
    std::int32_t, const CourseDetailList&) {
    return nullptr;
}

namespace {

// One new course detail per id, filled from its stored row, with the chapters addChapters
// puts into it.
template <typename AddChapters>
PelmarDBManager::List<CourseDetailList> courseOverview(const std::vector<std::int32_t>& ids,
                                                       const PelmarDBManager::Context& moc,
                                                       PelmarDBManager& manager,
                                                       AddChapters addChapters) {
    // The result keeps the order of the ids but can be shorter. With ids 4, 7 and 9, if no entity
    // can be made for 7, the list holds the courses 4 and 9, so positions must not be matched
    // against the ids.
    PelmarDBManager::List<CourseDetailList> result;
    for (std::int32_t id : ids) {
        auto course = EntityInstance::getCourseDetailEntity(moc);
        if (!course) continue;
        // The id has to be set before the next two calls. They receive only the course object, so
        // this is how they learn which course's row and chapters to read.
        course->setTrainingCourseID(id);
        manager.updateCourseDetailList(*course);
        addChapters(*course);
        // The pointer is moved into the list, so course is empty from here on; anything that still
        // needs the object belongs above this line.
        result.push_back(std::move(course));
    }
    return result;
}

}  // namespace

PelmarDBManager::List<CourseDetailList> PelmarDBManager::getAllDownloadingCourseDetail(
    const Context& moc) {
    // The chapter cache picks the courses and also supplies their chapters, so the overview lists
    // only courses with a download under way. The lambda is used only while courseOverview runs,
    // which makes its capture by reference sound.
    return courseOverview(chapterListInfoCache_->getAllDownloadingCourseId(), moc, *this,
                          [&](CourseDetailList& course) { updateChapterDownloading(course, moc); });
}
PelmarDBManager::List<CourseDetailList> PelmarDBManager::getAllDownloadedCourseDetail(
    const Context& moc) {
    // With two arguments this picks the overload of updateChapterDownloaded that fills the course;
    // the one with three integers writes a chapter's state to the store.
    return courseOverview(chapterListInfoCache_->getAllDownloadedCourseId(), moc, *this,
                          [&](CourseDetailList& course) { updateChapterDownloaded(course, moc); });
}

// ---- Chapters ----

void PelmarDBManager::updateChapterDownloading(CourseDetailList& course, const Context& moc) {
    chapterListInfoCache_->updateDownloadingCourseChapters(course, moc);
}
// Reads stored chapters into the course. It shares its name with the three-integer overload
// further down, which goes the other way and changes the stored state.
void PelmarDBManager::updateChapterDownloaded(CourseDetailList& course, const Context& moc) {
    chapterListInfoCache_->updateDownloadedCourseChapters(course, moc);
}
void PelmarDBManager::updateCourseChapters(CourseDetailList& course, const Context& moc) {
    chapterListInfoCache_->updateCourseChapters(course, moc);
}
bool PelmarDBManager::isDownloaded(std::int32_t courseId, std::int32_t chapterId) {
    return chapterListInfoCache_->isDownloaded(courseId, chapterId);
}
bool PelmarDBManager::isDownloading(std::int32_t courseId, std::int32_t chapterId) {
    return chapterListInfoCache_->isDownloading(courseId, chapterId);
}
void PelmarDBManager::resetDownloadInfo(std::int32_t courseId, std::int32_t chapterId) {
    chapterListInfoCache_->resetDownloadInfo(courseId, chapterId);
}
// The chapter id comes first here, while resetDownloadInfo, isDownloaded and the update calls take
// the course id first. Both are 32-bit integers, so the compiler accepts a swapped pair without a
// word.
void PelmarDBManager::deleteChapterWithChapterId(std::int32_t chapterId, std::int32_t courseId) {
    chapterListInfoCache_->deleteChapterWithChapter(chapterId, courseId);
}
void PelmarDBManager::updateChapterDownloaded(std::int32_t courseId, std::int32_t chapterId,
                                              std::int32_t isDownloaded) {
    chapterListInfoCache_->updateChapterDownloaded(courseId, chapterId, isDownloaded);
}
void PelmarDBManager::updateChapterPercentage(std::int32_t courseId, std::int32_t chapterId,
                                              double percentage, double fileDownloadedSize,
                                              double fileSize) {
    // The percentage and the two sizes are passed on as given. Nothing here derives one from the
    // others, so the caller must keep the three consistent.
    chapterListInfoCache_->updateChapterPercentage(courseId, chapterId, percentage,
                                                   fileDownloadedSize, fileSize);
}

// ---- Business categories, details and images ----

void PelmarDBManager::upinsertBusinessCategories(const platform::Value& categories,
                                                 const platform::Value& timestamp,
                                                 const Context& moc) {
    businessCategoryInfoCache_->upinsertBusinessCategories(categories, timestamp, moc);
}
double PelmarDBManager::getLatestBusinessCategoryTime() {
    return businessCategoryInfoCache_->getLatestBusinessCategoryTime();
}
void PelmarDBManager::upinsertBusinessDetails(const platform::Value& content,
                                              const platform::Value& timestamp,
                                              std::int32_t categoryID, const Context& moc) {
    businessDetailInfoCache_->upinsertBusinessDetails(content, timestamp, categoryID, moc);
}
double PelmarDBManager::getLatestBusinessDetailInfoTime(std::int32_t categoryID) {
    // The time is asked for per category, so one category being up to date says nothing about
    // another; image times are asked for per project in the same way.
    return businessDetailInfoCache_->getLatestBusinessDetailInfoTime(categoryID);
}
void PelmarDBManager::upinsertBusinessDetailImages(const List<BusinessImageList>& images,
                                                   const platform::Value& timestamp,
                                                   const Context& moc) {
    businessDetailImagesCache_->upinsertBusinessDetailImages(images, timestamp, moc);
}
double PelmarDBManager::getLatestBusinessDetailImageTime(std::int32_t projectId) {
    return businessDetailImagesCache_->getLatestBusinessDetailImageTime(projectId);
}

// ---- Information ----

void PelmarDBManager::upinsertInfomationImageWall(const List<ImageList>& images, double timestamp) {
    informationImageWallCache_->upinsertInfomationImageWall(images, timestamp);
}
double PelmarDBManager::getLatestInfoImageWallTime() {
    return informationImageWallCache_->getLatestInfoImageWallTime();
}
void PelmarDBManager::upinsertInfomationInfo(const List<InformationList>& items, double timestamp) {
    informationListCache_->upinsertInfomationInfo(items, timestamp);
}
double PelmarDBManager::getLatestInfomationTimestamp() {
    return informationListCache_->getLatestInfomationTimestamp();
}
double PelmarDBManager::getOldestInfomationTimestamp() {
    return informationListCache_->getOldestInfomationTimestamp();
}
void PelmarDBManager::deleteOldInfomationFromTimestamp(std::int64_t time) {
    // The limit is a whole number, whereas the latest and oldest timestamps are read as doubles.
    // Passing such a value directly drops its fraction: 1500.7 arrives as 1500.
    informationListCache_->deleteOldInfomationFromTimestamp(time);
}
void PelmarDBManager::updateInformationCommentCount(std::int32_t informationID,
                                                    std::int32_t count) {
    informationListCache_->updateInformationCommentCount(informationID, count);
}
void PelmarDBManager::updateInformationCommentReader(std::int32_t informationID,
                                                     std::int32_t count) {
    informationListCache_->updateInformationCommentReader(informationID, count);
}
std::int32_t PelmarDBManager::getInformationCommentCount(std::int32_t informationID) {
    return informationListCache_->getInformationCommentCount(informationID);
}
std::int32_t PelmarDBManager::getInformationCommentReader(std::int32_t informationID) {
    return informationListCache_->getInformationCommentReader(informationID);
}

// ---- Marketing ----

void PelmarDBManager::upinsertAloneMarketing(const List<ChildSubCategory>& nodes,
                                             double timestamp) {
    aloneMarketingCache_->upinsertAloneMarketing(nodes, timestamp);
}
double PelmarDBManager::getLatestAloneMarketingTime() {
    return aloneMarketingCache_->getLatestAloneMarketingTime();
}
void PelmarDBManager::upinsertCircleMarketing(const List<EventList>& events, double timestamp) {
    circleMarketingCache_->upinsertCircleMarketing(events, timestamp);
}
double PelmarDBManager::getLatestCircleMarketingTime(std::int32_t eventType) {
    return circleMarketingCache_->getLatestCircleMarketingTime(eventType);
}

// ---- Chat groups ----

void PelmarDBManager::upinsertCommunicateGroupList(const std::optional<std::string>& userId,
                                                   const List<ChatGroupDataModal>& groups,
                                                   const platform::Value& timestamp,
                                                   const Context& moc) {
    communicateGroupListCache_->upinsertCommunicateGroupList(userId, groups, timestamp, moc);
}
double PelmarDBManager::getLatestCommunicateGroupListTime() {
    return communicateGroupListCache_->getLatestCommunicateGroupListTime();
}
void PelmarDBManager::deleteGroup(std::int32_t groupId) {
    communicateGroupListCache_->deleteGroup(groupId);
}
void PelmarDBManager::setGroupDeleted(const platform::Value& groupId) {
    // Turns the platform value into the 32-bit id that deleteGroup takes and follows the same
    // path, so both ways of deleting a group have the same effect.
    deleteGroup(static_cast<std::int32_t>(groupId.intValue()));
}
void PelmarDBManager::deleteAllGroupListData() {
    communicateGroupListCache_->deleteAllGroupListData();
}
std::int32_t PelmarDBManager::getGroupIsDeleted(const std::string& groupId) {
    // The id is text here, although deleteGroup takes it as a number.
    return communicateGroupListCache_->getGroupIsDeleted(groupId);
}

// ---- Key/value ----

void PelmarDBManager::upinsertCommonTable(const std::string& key,
                                          const std::optional<std::string>& value) {
    // The value is optional, so an absent value reaches the cache as something other than an empty
    // text; getCommon returns an optional for the same reason.
    commonTableCache_->upinsertCommon(key, value);
}
std::optional<std::string> PelmarDBManager::getCommon(const std::string& key) {
    return commonTableCache_->getCommon(key);
}

// ---- Books ----

void PelmarDBManager::upinsertBookListInfo(const List<BookList>& books, double timestamp) {
    bookListCache_->upinsertBookListInfo(books, timestamp);
}
double PelmarDBManager::getLatestBookListTime() { return bookListCache_->getLatestBookListTime(); }

// ---- Orders ----

void PelmarDBManager::upinsertOrderList(const List<OrderList>& orders) {
    // Orders are stored one by one, with null entries skipped. No transaction is opened around the
    // loop here.
    for (const auto& order : orders) {
        if (order) orderListCache_->upinsertOrderListIntoDB(*order);
    }
}
std::int64_t PelmarDBManager::getLatestOrderListTimestamp() {
    return orderListCache_->getLastestOrderListTimestamp();
}

// ---- Customer service ----

void PelmarDBManager::upinsertMyMessage(const MessageObject& message) {
    messageListCache_->upinsertMyMessageIntoDB(message);
}
void PelmarDBManager::upinsertCustomer(const List<MessageList>& entries) {
    // Takes the same entries as upinsertMessage but stores their customer side. Neither method
    // calls the other, so a caller that wants both parts stored makes both calls.
    for (const auto& entry : entries) {
        if (entry) messageListCache_->upinsertCustomerIntoDB(*entry);
    }
}
void PelmarDBManager::upinsertMessage(const List<MessageList>& entries) {
    for (const auto& entry : entries) {
        if (entry) messageListCache_->upinsertMessageIntoDB(*entry);
    }
}
void PelmarDBManager::upinsertMessageList(const List<MessageList>& entries) {
    // Another name for upinsertMessage, so a change there reaches the callers of both.
    upinsertMessage(entries);
}
std::int64_t PelmarDBManager::getLatestMessageListTimestamp() {
    return messageListCache_->getLastestMessageListTimestamp();
}
std::vector<VipObject> PelmarDBManager::allVipsFromCustomerDB() {
    return messageListCache_->getAllVips();
}
std::vector<VipObject> PelmarDBManager::vips(std::int32_t page, std::int32_t pageSize) {
    return messageListCache_->getVips(page, pageSize);
}
PelmarDBManager::List<QMessageObject> PelmarDBManager::messagesByVipId(const std::string& vipId) {
    return messageListCache_->getAllMessagesByVipId(vipId);
}
PelmarDBManager::List<QMessageObject> PelmarDBManager::messagesForMe() {
    // No member id is passed, so the cache itself settles who the member is. The same goes for the
    // other reads here that speak of me, except the two-argument lastMessageFromVIP, where the
    // caller names the member.
    return messageListCache_->getAllMessagesForMe();
}
PelmarDBManager::List<QMessageObject> PelmarDBManager::allMessagesByVipIdAndMe(
    const std::string& vipId) {
    return messageListCache_->getAllMessagesByVipIdAndMe(vipId);
}
std::optional<VipObject> PelmarDBManager::vipObjectByVipId(const std::string& vipId) {
    return messageListCache_->vipInfoByVipId(vipId);
}
std::optional<std::string> PelmarDBManager::lastMessageIdByCustomerWithVipId(
    const std::string& vipId) {
    return messageListCache_->lastMessageIdByVipId(vipId);
}
PelmarDBManager::List<QMessageObject> PelmarDBManager::messagesByVIPAndMe(const std::string& vipId,
                                                                          std::int32_t page,
                                                                          std::int32_t count) {
    return messageListCache_->messagesByVIPAndMe(vipId, page, count);
}
std::shared_ptr<QMessageObject> PelmarDBManager::lastMessageFromVIP(const std::string& vipId) {
    return messageListCache_->lastMessageFromVIP(vipId);
}
std::shared_ptr<QMessageObject> PelmarDBManager::lastMessageFromVIP(
    const std::string& vipId, const std::optional<std::string>& me) {
    // A missing member id is passed on as it is and does not fall back to the one-argument
    // overload, which uses a different query method of the cache.
    return messageListCache_->lastMessageFromVIPAndMe(vipId, me);
}
void PelmarDBManager::updateToRead(const std::string& vipId) {
    messageListCache_->updateToRead(vipId);
}
std::int32_t PelmarDBManager::newMessageCountOfMessageByVip(const std::string& vipId) {
    return messageListCache_->newMessageCountOfMessageByVip(vipId);
}
std::int32_t PelmarDBManager::countOfUnreadMessages() {
    return messageListCache_->countOfUnreadMessages();
}

// ---- Clearing ----

bool PelmarDBManager::dropTables(const std::vector<std::string>& tableNames) {
    // An SQL table name cannot be bound as a parameter and has to be part of the statement text,
    // so names are first checked against the connection's own list.
    const auto& schema = tpvlib::TpvDBConnection::tableNames();
    bool allKnown = true;
    // Empties the tables rather than dropping them: the rows go, the tables stay usable. An
    // unknown name does not stop the others. Given three names of which the second is unknown, the
    // first and third are emptied and the result is false. An empty list gives true.
    for (const auto& name : tableNames) {
        auto known = std::find(schema.begin(), schema.end(), name);
        if (known == schema.end()) {
            TPV_LOG("Refused to clear '%s': not a cache table.", name.c_str());
            allKnown = false;
            continue;
        }
        // The statement is built from the schema's own copy of the name, never the caller's.
        const std::string sql = "delete from " + *known;
        // The statement has no placeholders, hence the empty binder.
        cachequeries::run(sql.c_str(), [](tpvlib::TpvStatement&) {});
    }
    // Speaks only of whether the names were recognised; the outcome of the deletes is not part of
    // it.
    return allKnown;
}

bool PelmarDBManager::deleteEntity(const std::vector<std::string>& entityNames,
                                   const Context& moc) {
    bool ok = true;
    for (const auto& name : entityNames) {
        // The call stands to the left of && on purpose: with ok first, one failure would
        // short-circuit and the later deletes and saves would not run. As written, if the first of
        // two names fails, the second is still deleted and saved, and the result is false.
        ok = tpvlib::TpvCoreDataUtils::deleteEntitiesFromMOC(moc, name, std::nullopt) && ok;
        // Saving after each name means that a failure further on does not undo the entities
        // already removed and saved.
        ok = tpvlib::TpvCoreDataUtils::saveMOCChange(moc) && ok;
    }
    return ok;
}

}  // namespace datastore
