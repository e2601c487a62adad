#include "DataStore/Entity/EntityInstance.h"

#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/coredata/ManagedObjectContext.h"

namespace datastore {

namespace {

template <class T>
std::shared_ptr<T> insertNew(const EntityInstance::Context& moc) {
    if (!moc) return nullptr;
    EntityModel::registerEntities();
    return moc->insert<T>(T::kEntityName);
}

}  // namespace

EntityInstance& EntityInstance::instance() {
    static EntityInstance shared;
    return shared;
}

std::shared_ptr<CourseList> EntityInstance::getCourseEntity(const Context& moc) {
    return insertNew<CourseList>(moc);
}

std::shared_ptr<CourseDetailList> EntityInstance::getCourseDetailEntity(const Context& moc) {
    return insertNew<CourseDetailList>(moc);
}

std::shared_ptr<ChapterList> EntityInstance::getChapterListEntity(const Context& moc) {
    return insertNew<ChapterList>(moc);
}

}  // namespace datastore
