#include "DataStore/Entity/EntityModel.h"

#include <mutex>

#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemDetailModel.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/Comment.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/Distance.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderDetailList.h"
#include "DataStore/Entity/OrderImageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Entity/Place.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Entity/Tag.h"
#include "DataStore/Entity/TrainingList.h"
#include "platform/coredata/ManagedObjectContext.h"

namespace datastore {

namespace {

template <class... Entities>
struct EntityList {
    static std::vector<std::string> names() { return {Entities::kEntityName...}; }
    static void registerAll() {
        (platform::ManagedObjectContext::registerEntity<Entities>(Entities::kEntityName), ...);
    }
};

using AllEntities =
    EntityList<InformationList, ImageList, BusinessImageList, BusinessItemModel,
               BusinessItemDetailModel, BookList, BookImageList, EventList, EventImageList,
               EventApplyList, EventDetailList, EventImageDetailList, EventVoteList,
               EventOptionList, CommentList, EventApplyMemberList, TrainingList, CourseList,
               CourseDetailList, ChapterList, ChatGroupDataModal, PrivateUserListDataModal,
               FirendUserListDataModal, MessageList, OrderList, OrderDetailList, OrderImageList,
               Post, Comment, Tag, ComposerTag, Place, Distance, Alumni>;

}  // namespace

void EntityModel::registerEntities() {
    static std::once_flag once;
    std::call_once(once, [] { AllEntities::registerAll(); });
}

const std::vector<std::string>& EntityModel::entityNames() {
    static const std::vector<std::string> names = AllEntities::names();
    return names;
}

}  // namespace datastore
