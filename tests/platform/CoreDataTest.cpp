#include <gtest/gtest.h>

#include <cmath>

#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/NotificationCenter.h"

using platform::FetchedResultsController;
using platform::FetchedResultsControllerDelegate;
using platform::FetchRequest;
using platform::IndexPath;
using platform::ManagedObject;
using platform::ManagedObjectContext;
using platform::NotificationCenter;
using platform::Value;
using ObjectPtr = std::shared_ptr<ManagedObject>;

namespace {

// Entity classes as the data store declares them: typed accessors over named attributes.
class CoreDataTestGroup : public ManagedObject {
  public:
    std::string groupName() const { return value("groupName").stringValue(); }
    void setGroupName(std::string name) { setValue("groupName", std::move(name)); }
    std::int64_t groupType() const { return value("groupType").intValue(); }
};

class CoreDataTestEvent : public ManagedObject {};

void registerEntities() {
    ManagedObjectContext::registerEntity<CoreDataTestGroup>("Group");
    ManagedObjectContext::registerEntity<CoreDataTestEvent>("Event");
}

ObjectPtr group(ManagedObjectContext& context, const std::string& name, int type, double time,
                int index) {
    auto g = context.insert("Group");
    g->setValue("groupName", name);
    g->setValue("groupType", type);
    g->setValue("lastMessageTime", time);
    g->setValue("displayIndex", index);
    return g;
}

std::vector<std::string> names(const std::vector<ObjectPtr>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.push_back(o->value("groupName").stringValue());
    return out;
}

class CoreData : public ::testing::Test {
  protected:
    void SetUp() override {
        registerEntities();
        FetchedResultsController::deleteCache(std::nullopt);
    }
    std::shared_ptr<ManagedObjectContext> context_ = ManagedObjectContext::create();
};

TEST_F(CoreData, InsertAttributesAndStableRelationships) {
    EXPECT_EQ(context_->insert("Unknown"), nullptr);
    auto typed = context_->insert<CoreDataTestGroup>("Group");
    ASSERT_TRUE(typed);
    typed->setGroupName("班级");
    EXPECT_EQ(typed->groupName(), "班级");
    EXPECT_TRUE(typed->isInserted());
    EXPECT_TRUE(typed->value("missing").isAbsent());
    typed->setValue("photo", Value(platform::Bytes{1, 2, 3}));
    typed->setValue("created", platform::Date{100});
    EXPECT_EQ(*typed->value("photo").bytes(), (platform::Bytes{1, 2, 3}));

    auto e1 = context_->insert("Event"), e2 = context_->insert("Event"),
         e3 = context_->insert("Event");
    for (const auto& e : {e3, e1, e2, e1}) typed->addToMany("events", e);
    EXPECT_EQ(typed->toMany("events"), (std::vector<ObjectPtr>{e3, e1, e2}));
    typed->removeFromMany("events", e1);
    EXPECT_EQ(typed->toMany("events"), (std::vector<ObjectPtr>{e3, e2}));
    e2->setToOne("group", typed);
    e2->setValue("eventId", 7);
    EXPECT_EQ(e2->toOne("group"), typed);
    EXPECT_EQ(e2->valueForKeyPath("group.groupName"), Value("班级"));
    EXPECT_TRUE(e1->valueForKeyPath("group.groupName").isAbsent());

    // Deleting nullifies references to the object.
    context_->deleteObject(e3);
    EXPECT_EQ(typed->toMany("events"), (std::vector<ObjectPtr>{e2}));
    context_->deleteObject(typed);
    EXPECT_EQ(e2->toOne("group"), nullptr);

    ASSERT_TRUE(context_->save());
    auto events = context_->execute(FetchRequest("Event"));
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, (std::vector<ObjectPtr>{e1, e2}));
}

TEST_F(CoreData, FetchWithPredicateSortsLimitOffsetAndCount) {
    group(*context_, "a", 1, 50, 3);
    group(*context_, "b", 2, 10, 1);
    group(*context_, "c", 1, 50, 1);
    group(*context_, "d", 2, 90, 2);
    group(*context_, "e", 1, 20, 0);
    ASSERT_TRUE(context_->save());

    FetchRequest request("Group");
    request.sortDescriptors = {
        {"groupType", false}, {"lastMessageTime", false}, {"displayIndex", true}};
    auto all = context_->execute(request);
    ASSERT_TRUE(all);
    EXPECT_EQ(names(*all), (std::vector<std::string>{"d", "b", "c", "a", "e"}));

    request.predicate = FetchRequest::equals("groupType", 1);
    EXPECT_EQ(names(*context_->execute(request)), (std::vector<std::string>{"c", "a", "e"}));
    EXPECT_EQ(context_->count(request), 3u);
    request.fetchOffset = 1;
    request.fetchLimit = 1;
    EXPECT_EQ(names(*context_->execute(request)), (std::vector<std::string>{"a"}));

    FetchRequest custom("Group");
    custom.predicate = FetchRequest::Predicate{
        "lastMessageTime > 15",
        [](const ManagedObject& o) { return o.value("lastMessageTime").doubleValue() > 15; }};
    EXPECT_EQ(names(*context_->execute(custom)), (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(custom.predicate->description, "lastMessageTime > 15");

    ManagedObjectContext::Error error;
    EXPECT_FALSE(context_->execute(FetchRequest("Nope"), &error));
    EXPECT_FALSE(error.domain.empty());
}

TEST_F(CoreData, SortThroughToOneRelationship) {
    auto g1 = group(*context_, "late", 1, 0, 0), g2 = group(*context_, "early", 1, 0, 0);
    auto e1 = context_->insert("Event"), e2 = context_->insert("Event");
    e1->setToOne("detail", g1);
    e2->setToOne("detail", g2);
    g1->setValue("eventId", 9);
    g2->setValue("eventId", 4);
    FetchRequest request("Event");
    request.sortDescriptors = {{"detail.eventId", true}};
    EXPECT_EQ(*context_->execute(request), (std::vector<ObjectPtr>{e2, e1}));
    request.predicate = FetchRequest::equals("detail.eventId", 9);
    EXPECT_EQ(*context_->execute(request), (std::vector<ObjectPtr>{e1}));
}

TEST_F(CoreData, FailedSaveIsReportedAndChangesStayPending) {
    auto g = group(*context_, "x", 1, 0, 0);
    EXPECT_TRUE(context_->hasChanges());
    context_->setSaveFailure(ManagedObjectContext::Error{"NSCocoaErrorDomain", 1570, "invalid"});
    ManagedObjectContext::Error error;
    EXPECT_FALSE(context_->save(&error));
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, 1570);
    EXPECT_TRUE(context_->hasChanges());
    EXPECT_EQ(context_->store()->objectCount(), 0u);

    context_->setSaveFailure(std::nullopt);
    EXPECT_TRUE(context_->save(&error));
    EXPECT_FALSE(context_->hasChanges());
    EXPECT_EQ(context_->store()->objectCount(), 1u);
    EXPECT_TRUE(context_->save()) << "nothing to save is a success";
}

TEST_F(CoreData, RollbackRestoresSavedState) {
    auto kept = group(*context_, "kept", 1, 0, 0);
    auto removed = group(*context_, "removed", 1, 0, 0);
    ASSERT_TRUE(context_->save());

    kept->setValue("groupName", "changed");
    context_->deleteObject(removed);
    auto fresh = group(*context_, "fresh", 1, 0, 0);
    EXPECT_EQ(context_->count(FetchRequest("Group")), 2u);
    context_->rollback();
    EXPECT_FALSE(context_->hasChanges());
    EXPECT_EQ(kept->value("groupName"), Value("kept"));
    EXPECT_FALSE(removed->isDeleted());
    EXPECT_EQ(names(*context_->execute(FetchRequest("Group"))),
              (std::vector<std::string>{"kept", "removed"}));
}

TEST_F(CoreData, DidSaveNotificationAndMergeIntoAnotherContext) {
    auto other = ManagedObjectContext::create(context_->store());
    auto a = group(*context_, "a", 1, 0, 0);
    auto b = group(*context_, "b", 1, 0, 0);
    ASSERT_TRUE(context_->save());
    auto otherA = other->objectWithID(a->objectID());
    auto otherB = other->objectWithID(b->objectID());
    ASSERT_TRUE(otherA && otherB);
    EXPECT_NE(otherA, a) << "each context has its own objects";

    // A controller over the other context follows what the merge brings in.
    FetchRequest all("Group");
    all.sortDescriptors = {{"groupName", true}};
    FetchedResultsController otherList(other, all);
    ASSERT_TRUE(otherList.performFetch());
    ASSERT_EQ(otherList.fetchedObjects().size(), 2u);

    std::vector<std::string> seen;
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(
        &token, ManagedObjectContext::kDidSaveNotification, context_.get(),
        [&](const platform::Notification& n) {
            const auto* changes = ManagedObjectContext::changes(n);
            ASSERT_TRUE(changes);
            for (const auto& o : changes->inserted) seen.push_back("+" + names({o})[0]);
            for (const auto& o : changes->updated) seen.push_back("~" + names({o})[0]);
            for (const auto& o : changes->deleted) seen.push_back("-" + names({o})[0]);
            other->mergeChangesFromContextDidSaveNotification(n);
        });
    a->setValue("groupName", "a2");
    context_->deleteObject(b);
    auto c = group(*context_, "c", 1, 0, 0);
    ASSERT_TRUE(context_->save());
    NotificationCenter::defaultCenter().removeObserver(&token);

    EXPECT_EQ(seen, (std::vector<std::string>{"+c", "~a2", "-b"}));
    EXPECT_EQ(otherA->value("groupName"), Value("a2"));
    EXPECT_TRUE(otherB->isDeleted());
    EXPECT_EQ(other->objectWithID(b->objectID()), nullptr);
    EXPECT_EQ(names(*other->execute(FetchRequest("Group"))), (std::vector<std::string>{"a2", "c"}));
    EXPECT_EQ(names(otherList.fetchedObjects()), (std::vector<std::string>{"a2", "c"}));
}

struct RecordingResultsDelegate : FetchedResultsControllerDelegate {
    std::vector<std::string> log;
    static std::string where(std::optional<IndexPath> p) {
        return p ? std::to_string(p->section) + "." + std::to_string(p->row) : "-";
    }
    void controllerWillChangeContent(FetchedResultsController&) override { log.push_back("will"); }
    void controllerDidChangeSection(FetchedResultsController&, const std::string& name,
                                    std::size_t index, ChangeType type) override {
        log.push_back("section " + name + "@" + std::to_string(index) + " " +
                      std::to_string(static_cast<int>(type)));
    }
    void controllerDidChangeObject(FetchedResultsController&, const ObjectPtr& object,
                                   std::optional<IndexPath> before, ChangeType type,
                                   std::optional<IndexPath> after) override {
        static const char* kinds[] = {"", "insert", "delete", "move", "update"};
        log.push_back(std::string(kinds[static_cast<int>(type)]) + " " +
                      object->value("groupName").stringValue() + " " + where(before) + ">" +
                      where(after));
    }
    void controllerDidChangeContent(FetchedResultsController&) override { log.push_back("did"); }
};

TEST_F(CoreData, FetchedResultsSectionsCacheAndChangeReports) {
    group(*context_, "a", 1, 0, 1);
    auto b = group(*context_, "b", 1, 0, 2);
    auto c = group(*context_, "c", 2, 0, 1);
    ASSERT_TRUE(context_->save());

    FetchRequest request("Group");
    request.sortDescriptors = {{"groupType", true}, {"displayIndex", true}};
    FetchedResultsController controller(context_, request, "groupType", "GroupCache");
    ASSERT_TRUE(controller.performFetch());
    ASSERT_EQ(controller.sections().size(), 2u);
    EXPECT_EQ(controller.sections()[0].name, "1");
    EXPECT_EQ(controller.sections()[0].numberOfObjects(), 2u);
    EXPECT_EQ(controller.sections()[1].numberOfObjects(), 1u);
    EXPECT_EQ(controller.objectAtIndexPath({1, 0}), c);
    EXPECT_EQ(controller.objectAtIndexPath({1, 1}), nullptr);
    EXPECT_EQ(names(controller.fetchedObjects()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(controller.indexPathForObject(*b), (IndexPath{0, 1}));

    EXPECT_EQ(FetchedResultsController::cachedSectionNames("GroupCache"),
              (std::vector<std::string>{"1", "2"}));
    FetchedResultsController::deleteCache("GroupCache");
    EXPECT_FALSE(FetchedResultsController::cachedSectionNames("GroupCache"));

    RecordingResultsDelegate delegate;
    controller.setDelegate(&delegate);
    // b changes only its name (an update in place); c leaves and takes its section with it; d
    // arrives in a new section.
    b->setValue("groupName", "b2");
    context_->deleteObject(c);
    group(*context_, "d", 3, 0, 1);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(delegate.log,
              (std::vector<std::string>{"will", "section 2@1 2", "section 3@1 1", "delete c 1.0>-",
                                        "update b2 0.1>0.1", "insert d ->1.0", "did"}));

    // A real reordering reports a move; rows after a removal do not.
    delegate.log.clear();
    auto first = controller.objectAtIndexPath({0, 0});
    first->setValue("displayIndex", 5);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"will", "move a 0.0>0.1", "did"}));

    delegate.log.clear();
    context_->deleteObject(controller.objectAtIndexPath({0, 0}));
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"will", "delete b2 0.0>-", "did"}));
    controller.setDelegate(nullptr);
}

// An equality fetch answered through the index, checked against the same predicate tested on
// every object of the entity (the predicate without its equality part is never indexed).
std::vector<ObjectPtr> fetchEqual(ManagedObjectContext& context, const std::string& key,
                                  const Value& value) {
    FetchRequest indexed("Group");
    indexed.predicate = FetchRequest::equals(key, value);
    EXPECT_TRUE(indexed.predicate->equality);
    FetchRequest scanned = indexed;
    scanned.predicate->equality.reset();
    auto viaIndex = context.execute(indexed);
    auto viaScan = context.execute(scanned);
    EXPECT_TRUE(viaIndex && viaScan);
    if (!viaIndex || !viaScan) return {};
    EXPECT_EQ(names(*viaIndex), names(*viaScan)) << key << " == " << value.stringValue();
    return *viaIndex;
}

TEST_F(CoreData, EqualityFetchFollowsInsertsChangesDeletesAndRollback) {
    auto a = group(*context_, "a", 1, 0, 0);
    // Asked once: the index starts with the objects already there.
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 1)), (std::vector<std::string>{"a"}));
    auto b = group(*context_, "b", 2, 0, 0);
    auto c = group(*context_, "c", 1, 0, 0);
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 1)), (std::vector<std::string>{"a", "c"}));

    // A key value changed before and after a save; a key removed.
    c->setValue("groupType", 2);
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"b", "c"}));
    ASSERT_TRUE(context_->save());
    a->setValue("groupType", 2);
    b->setValue("groupType", Value());
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(fetchEqual(*context_, "groupType", 1).empty());

    // Deleted: gone before the save and after it.
    context_->deleteObject(c);
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"a"}));
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"a"}));

    // Rollback: changed values return, a deleted object comes back, a new one is dropped.
    a->setValue("groupType", 7);
    context_->deleteObject(b);
    auto d = group(*context_, "d", 2, 0, 0);
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 7)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"d"}));
    context_->rollback();
    EXPECT_TRUE(fetchEqual(*context_, "groupType", 7).empty());
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(fetchEqual(*context_, "groupName", "b")), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(fetchEqual(*context_, "groupName", "d").empty());

    // The same key value in another entity is not found.
    auto event = context_->insert("Event");
    event->setValue("groupType", 2);
    event->setValue("groupName", "event");
    EXPECT_EQ(names(fetchEqual(*context_, "groupType", 2)), (std::vector<std::string>{"a"}));
}

TEST_F(CoreData, EqualityFetchComparesValuesAsTheFullFetchDoes) {
    struct Case {
        Value stored;
        Value asked;
        bool found;
    };
    const platform::Date when{1386466867.5};
    const Case cases[] = {
        {Value(7), Value(7.0), true},         {Value(7.0), Value(7), true},
        {Value(true), Value(1), true},        {Value(7.5), Value(7), false},
        {Value(-0.0), Value(0), true},        {Value("7"), Value(7), false},
        {Value("班级"), Value("班级"), true}, {Value("a"), Value("A"), false},
        {Value(when), Value(when), true},     {Value(when), Value(1386466867.5), false},
        {Value(platform::Bytes{1, 2}), Value(platform::Bytes{1, 2}), true},
        {Value(std::nan("")), Value(3), true},  // not-a-number compares equal to any number
        {Value(3), Value(std::nan("")), true},  // answered by testing every object
        {Value(7), Value(), false},           {Value(7), Value(nullptr), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        std::string name = "g" + std::to_string(n++);
        auto g = group(*context_, name, 0, 0, 0);
        g->setValue("key", c.stored);
        auto found = fetchEqual(*context_, "key", c.asked);
        bool hasIt = false;
        for (const auto& o : found) hasIt |= o == g;
        EXPECT_EQ(hasIt, c.found);
        g->setValue("key", Value());  // out of the next cases' way
    }
}

TEST_F(CoreData, EqualityFetchSeesTheSavesOfAnotherContext) {
    auto other = ManagedObjectContext::create(context_->store());
    auto a = group(*context_, "a", 1, 0, 0);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(names(fetchEqual(*other, "groupType", 1)), (std::vector<std::string>{"a"}));
    auto mine = other->objectWithID(a->objectID());

    // Saved elsewhere and not merged: this context keeps its own values, and sees the new
    // object the other one saved.
    a->setValue("groupType", 5);
    group(*context_, "b", 1, 0, 0);
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(names(fetchEqual(*other, "groupType", 1)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fetchEqual(*other, "groupType", 5).empty());

    // Merged: the saved value counts.
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(
        &token, ManagedObjectContext::kDidSaveNotification, context_.get(),
        [&](const platform::Notification& n) { other->mergeChangesFromContextDidSaveNotification(n); });
    a->setValue("groupType", 6);
    ASSERT_TRUE(context_->save());
    NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_EQ(mine->value("groupType"), Value(6));
    EXPECT_EQ(names(fetchEqual(*other, "groupType", 6)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(fetchEqual(*other, "groupType", 1)), (std::vector<std::string>{"b"}));

    // Deleted and saved elsewhere: gone here too.
    context_->deleteObject(a);
    ASSERT_TRUE(context_->save());
    EXPECT_TRUE(fetchEqual(*other, "groupType", 6).empty());
}

}  // namespace
