#pragma once
// PelmarDBManager: the one door to the offline cache. Screens, the messaging bridge and the
// offline loader ask the shared instance; none of them makes a cache object of its own. It owns
// one object of each cache class and passes most calls on unchanged (arguments, results and
// failures are those of the cache named beside each group). The few operations with work of
// their own loop over lists, build the download overview of the training courses, empty tables
// for the clear-cache command and delete object-context entities.
//
// Main thread only, apart from the first instance() call, which may come from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/ChatModel.h"
#include "DataStore/Model/MessageObject.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserDBProperty.h"
#include "DataStore/Model/VipObject.h"

namespace platform {
class ManagedObjectContext;
class Value;
}  // namespace platform

namespace vocen {
class VocenMessage;
}

namespace datastore {

class AloneMarketingCache;
class BookList;
class BookListCache;
class BusinessImageList;
class ChapterList;
class ChapterListInfoCache;
class ChatGroupDataModal;
class ChildSubCategory;
class CircleMarketingCahce;
class CommonTableCache;
class CommunicateGroupListCache;
class CourseDetailList;
class CourseInfoCache;
class CourseList;
class CourseListCache;
class EntityObject;
class EventList;
class ImageList;
class InformationImageWallCache;
class InformationList;
class InformationListCache;
class MessageList;
class MessageListCache;
class OrderList;
class OrderListCache;
class PelmarBusinessCategoryInfoCache;
class PelmarBusinessDetaiImagesCache;
class PelmarBusinessDetailInfoCache;
class PelmarChatCache;
class QMessageObject;
class UserCache;
class UserProfile;

class PelmarDBManager {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    template <typename T>
    using List = std::vector<std::shared_ptr<T>>;

    // The shared instance, made with its caches on the first call.
    static PelmarDBManager& instance();

    // ---- Chat messages (PelmarChatCache) ----
    void insertChatIntoDB(const vocen::VocenMessage& message,
                          const std::optional<std::string>& groupId, std::int32_t isRead);
    bool hasChatWithContent(const vocen::VocenMessage& message);
    void deleteChatFromDB(const vocen::VocenMessage& message);
    std::vector<StoredChat> chatsLike(
        const vocen::VocenMessage& message, std::optional<double> dateWindow = std::nullopt);
    ChatModel getGroupLastMessage(const std::string& groupId);
    ChatModel getPrivateLastMessage(const std::string& userIdA, const std::string& userIdB);
    // A voice's listened mark, kept apart from the read flags: a customer-service message
    // (a QMessageObject with its service id) in its own row of the customer-service store,
    // any other in the chat cache.
    std::int32_t getVoiceMessageListened(const vocen::VocenMessage& message);
    std::int32_t getGroupNewMessageCount(const std::string& groupId, const std::string& userId);
    std::int32_t getPrivateNewMessageCount(const std::string& senderId,
                                           const std::string& receiverId);
    void setVoiceMessageListened(const vocen::VocenMessage& message);
    void setGroupMessageReaded(const std::string& groupId);
    void setPrivateMessageReaded(const std::string& senderId);

    // ---- Users (UserCache) ----
    void upinsertUserIntoDB(const UserBaseInfo& user, double timestamp);
    void upinsertUserProfile(const UserProfile& profile);
    std::optional<UserBaseInfo> getUserInfoFromDB(std::int32_t userId);
    std::vector<UserDBProperty> getUserPropertiesByUserId(std::int32_t userId);
    std::vector<UserDBProperty> getUserPropertiesByUserId(std::int32_t userId,
                                                          std::int32_t groupId);
    std::int32_t getGroupCountByUserId(std::int32_t userId);
    std::int32_t isFriend(std::int32_t userId);
    void updateIsFriend(const List<EntityObject>& users);
    void updateIsFriendWithId(const platform::Value& userId, bool isFriend);
    std::vector<UserBaseInfo> getAllUserInfoFromDB();
    std::vector<UserBaseInfo> getUserInfoWithKeyword(const std::string& keyword);
    double getLatestUserTimestamp();

    // ---- Courses by category (CourseListCache) ----
    // Each course in order, with the same taken flag and category.
    void upinsertCourses(const List<CourseList>& courses, std::int32_t isMyCourse,
                         std::int32_t categoryId);
    bool isMyCourseByCourseId(std::int32_t courseId, std::int32_t categoryId);
    void updateCourse(std::int32_t courseId, std::int32_t categoryId);
    List<CourseList> getMyCourseListInMOC(const Context& moc, std::int32_t categoryId);

    // ---- Course details (CourseInfoCache) and their chapters ----
    // Each detail in order, then every chapter the detail holds.
    void upinsertCourseDetail(const List<CourseDetailList>& details, std::int32_t isMyCourse);
    double getLatestCourseInfoTime(std::int32_t courseId);
    void updateCourseDetailList(CourseDetailList& course);
    List<CourseDetailList> getMyCourse();
    // The lookup lives in CourseInfoCache; kept for callers that still ask here: nullptr.
    std::shared_ptr<CourseDetailList> getCourseDetailByCourseId(std::int32_t courseId,
                                                                const CourseDetailList& course);
    // The download overview: one new course detail in the context per course with a chapter in
    // progress (or downloaded), ascending by course id, filled from the stored details and
    // holding those chapters as new objects of the same context. Every call inserts anew.
    List<CourseDetailList> getAllDownloadingCourseDetail(const Context& moc);
    List<CourseDetailList> getAllDownloadedCourseDetail(const Context& moc);

    // ---- Chapters (ChapterListInfoCache) ----
    void updateChapterDownloading(CourseDetailList& course, const Context& moc);
    void updateChapterDownloaded(CourseDetailList& course, const Context& moc);
    void updateCourseChapters(CourseDetailList& course, const Context& moc);
    bool isDownloaded(std::int32_t courseId, std::int32_t chapterId);
    bool isDownloading(std::int32_t courseId, std::int32_t chapterId);
    void resetDownloadInfo(std::int32_t courseId, std::int32_t chapterId);
    void deleteChapterWithChapterId(std::int32_t chapterId, std::int32_t courseId);
    void updateChapterDownloaded(std::int32_t courseId, std::int32_t chapterId,
                                 std::int32_t isDownloaded);
    void updateChapterPercentage(std::int32_t courseId, std::int32_t chapterId, double percentage,
                                 double fileDownloadedSize, double fileSize);

    // ---- Business categories, details and images ----
    void upinsertBusinessCategories(const platform::Value& categories,
                                    const platform::Value& timestamp, const Context& moc);
    double getLatestBusinessCategoryTime();
    void upinsertBusinessDetails(const platform::Value& content, const platform::Value& timestamp,
                                 std::int32_t categoryID, const Context& moc);
    double getLatestBusinessDetailInfoTime(std::int32_t categoryID);
    void upinsertBusinessDetailImages(const List<BusinessImageList>& images,
                                      const platform::Value& timestamp, const Context& moc);
    double getLatestBusinessDetailImageTime(std::int32_t projectId);

    // ---- Information ----
    void upinsertInfomationImageWall(const List<ImageList>& images, double timestamp);
    double getLatestInfoImageWallTime();
    void upinsertInfomationInfo(const List<InformationList>& items, double timestamp);
    double getLatestInfomationTimestamp();
    double getOldestInfomationTimestamp();
    // Marks deleted every cached item updated before the time (milliseconds).
    void deleteOldInfomationFromTimestamp(std::int64_t time);
    void updateInformationCommentCount(std::int32_t informationID, std::int32_t count);
    void updateInformationCommentReader(std::int32_t informationID, std::int32_t count);
    std::int32_t getInformationCommentCount(std::int32_t informationID);
    std::int32_t getInformationCommentReader(std::int32_t informationID);

    // ---- Marketing ----
    void upinsertAloneMarketing(const List<ChildSubCategory>& nodes, double timestamp);
    double getLatestAloneMarketingTime();
    void upinsertCircleMarketing(const List<EventList>& events, double timestamp);
    double getLatestCircleMarketingTime(std::int32_t eventType);

    // ---- Chat groups (CommunicateGroupListCache) ----
    void upinsertCommunicateGroupList(const std::optional<std::string>& userId,
                                      const List<ChatGroupDataModal>& groups,
                                      const platform::Value& timestamp, const Context& moc);
    double getLatestCommunicateGroupListTime();
    void deleteGroup(std::int32_t groupId);
    // deleteGroup() with the number's integer value.
    void setGroupDeleted(const platform::Value& groupId);
    void deleteAllGroupListData();
    std::int32_t getGroupIsDeleted(const std::string& groupId);

    // ---- Key/value (CommonTableCache) ----
    void upinsertCommonTable(const std::string& key, const std::optional<std::string>& value);
    std::optional<std::string> getCommon(const std::string& key);

    // ---- Books (BookListCache) ----
    void upinsertBookListInfo(const List<BookList>& books, double timestamp);
    double getLatestBookListTime();

    // ---- Orders (OrderListCache) ----
    void upinsertOrderList(const List<OrderList>& orders);
    std::int64_t getLatestOrderListTimestamp();

    // ---- Customer service (MessageListCache) ----
    void upinsertMyMessage(const MessageObject& message);
    void upinsertCustomer(const List<MessageList>& entries);
    void upinsertMessage(const List<MessageList>& entries);
    void upinsertMessageList(const List<MessageList>& entries);
    std::int64_t getLatestMessageListTimestamp();
    std::vector<VipObject> allVipsFromCustomerDB();
    std::vector<VipObject> vips(std::int32_t page, std::int32_t pageSize);
    List<QMessageObject> messagesByVipId(const std::string& vipId);
    List<QMessageObject> messagesForMe();
    List<QMessageObject> allMessagesByVipIdAndMe(const std::string& vipId);
    std::optional<VipObject> vipObjectByVipId(const std::string& vipId);
    std::optional<std::string> lastMessageIdByCustomerWithVipId(const std::string& vipId);
    // The conversation's page (from 0, counted from the newest message), oldest first.
    List<QMessageObject> messagesByVIPAndMe(const std::string& vipId, std::int32_t page,
                                            std::int32_t count);
    // The newest message from the customer, or nullptr.
    std::shared_ptr<QMessageObject> lastMessageFromVIP(const std::string& vipId);
    // The newest message between the customer and the member, either way, or nullptr.
    std::shared_ptr<QMessageObject> lastMessageFromVIP(const std::string& vipId,
                                                       const std::optional<std::string>& me);
    // Marks the customer's messages read (when its chat closes).
    void updateToRead(const std::string& vipId);
    // Unread messages from the customer, and from every customer.
    std::int32_t newMessageCountOfMessageByVip(const std::string& vipId);
    std::int32_t countOfUnreadMessages();

    // ---- Clearing ----
    // The clear-cache command: empties each named table, in order; the tables stay. Only names
    // of the offline schema are taken, and the SQL is built from the schema's own copy of the
    // name; any other name is refused (logged, skipped) and the rest go on. True when no name
    // was refused.
    bool dropTables(const std::vector<std::string>& tableNames);
    // Deletes every object of each named entity from the context and saves it; an empty list
    // changes nothing. True when every delete and save succeeded.
    bool deleteEntity(const std::vector<std::string>& entityNames, const Context& moc);

    PelmarDBManager(const PelmarDBManager&) = delete;
    PelmarDBManager& operator=(const PelmarDBManager&) = delete;

  private:
    PelmarDBManager();
    ~PelmarDBManager();
    void initData();

    std::unique_ptr<PelmarChatCache> chatCache_;
    std::unique_ptr<UserCache> userCache_;
    std::unique_ptr<CourseInfoCache> courseInfoCache_;
    std::unique_ptr<CourseListCache> courseListCache_;
    std::unique_ptr<ChapterListInfoCache> chapterListInfoCache_;
    std::unique_ptr<PelmarBusinessDetailInfoCache> businessDetailInfoCache_;
    std::unique_ptr<PelmarBusinessDetaiImagesCache> businessDetailImagesCache_;
    std::unique_ptr<InformationImageWallCache> informationImageWallCache_;
    std::unique_ptr<InformationListCache> informationListCache_;
    std::unique_ptr<PelmarBusinessCategoryInfoCache> businessCategoryInfoCache_;
    std::unique_ptr<AloneMarketingCache> aloneMarketingCache_;
    std::unique_ptr<CircleMarketingCahce> circleMarketingCache_;
    std::unique_ptr<CommunicateGroupListCache> communicateGroupListCache_;
    std::unique_ptr<CommonTableCache> commonTableCache_;
    std::unique_ptr<BookListCache> bookListCache_;
    std::unique_ptr<OrderListCache> orderListCache_;
    std::unique_ptr<MessageListCache> messageListCache_;
};

}  // namespace datastore
