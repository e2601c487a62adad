#pragma once
// EntityInstance: makes new, empty course, course-detail and chapter objects in a context, for
// the training caches that rebuild them from their rows. The model is registered first, so the
// caches need not know about it. A null context gives nullptr.

#include <memory>

namespace platform {
class ManagedObjectContext;
}

namespace datastore {

class ChapterList;
class CourseDetailList;
class CourseList;

class EntityInstance {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // The one shared instance, made on first use. It has no state.
    static EntityInstance& instance();

    static std::shared_ptr<CourseList> getCourseEntity(const Context& moc);
    static std::shared_ptr<CourseDetailList> getCourseDetailEntity(const Context& moc);
    static std::shared_ptr<ChapterList> getChapterListEntity(const Context& moc);

  private:
    EntityInstance() = default;
};

}  // namespace datastore
