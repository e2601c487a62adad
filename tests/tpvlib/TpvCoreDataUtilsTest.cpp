// The object-context helpers: fetches with predicates, sort descriptors and limits, counts and
// tests, deleting with a predicate or a list and saving (failures reported and logged), and the
// fetched-results controller named after its entity.

#include <memory>
#include <string>
#include <vector>

#include "TpvTestEnvironment.h"
#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "testing/DebugLogEntries.h"
#include "testing/LogCapture.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using platform::FetchedResultsController;
using platform::FetchRequest;
using platform::ManagedObject;
using platform::ManagedObjectContext;
using tpvlib::TpvCoreDataUtils;
using Objects = TpvCoreDataUtils::Objects;

namespace {

constexpr const char* kItem = "TpvCoreDataItem";

class TpvCoreDataItem : public ManagedObject {};

class TpvCoreDataUtilsTest : public TpvTest {
  protected:
    void SetUp() override {
        TpvTest::SetUp();
        platform::Clock::setManual(1386466867.0);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        ManagedObjectContext::registerEntity<TpvCoreDataItem>(kItem);
        ManagedObjectContext::registerEntity<ManagedObject>("Upcoming");
        ManagedObjectContext::registerEntity<ManagedObject>("Industry");
        FetchedResultsController::deleteCache(std::nullopt);
    }
    void TearDown() override {
        FetchedResultsController::deleteCache(std::nullopt);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        TpvTest::TearDown();
    }

    std::shared_ptr<ManagedObject> add(const std::string& name, int rank, const std::string& kind,
                                       const std::string& entity = kItem) {
        auto object = moc_->insert(entity);
        object->setValue("name", name);
        object->setValue("rank", rank);
        object->setValue("kind", kind);
        return object;
    }
    // Five saved items: rank order c, a, e, b, d.
    void addItems() {
        add("a", 2, "news");
        add("b", 4, "event");
        add("c", 1, "news");
        add("d", 5, "event");
        add("e", 3, "news");
        ASSERT_TRUE(moc_->save());
    }
    static std::vector<std::string> names(const Objects& objects) {
        std::vector<std::string> out;
        for (const auto& o : objects) out.push_back(o->value("name").stringValue());
        return out;
    }
    static FetchRequest::Predicate kindIs(const std::string& kind) {
        return FetchRequest::equals("kind", kind);
    }
    static ManagedObjectContext::Error failure() {
        return {"NSCocoaErrorDomain", 134030, "store write failed"};
    }

    std::shared_ptr<ManagedObjectContext> moc_ = ManagedObjectContext::create();
};

TEST_F(TpvCoreDataUtilsTest, FetchesFollowPredicateSortDescriptorsAndLimit) {
    addItems();
    const TpvCoreDataUtils::SortDescriptors byRankDown = {{"rank", false}};
    struct Case {
        int limit;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{0, {"d", "b", "e", "a", "c"}}, Case{-1, {"d", "b", "e", "a", "c"}},
                          Case{2, {"d", "b"}}, Case{9, {"d", "b", "e", "a", "c"}}}) {
        EXPECT_EQ(names(TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(moc_, kItem, std::nullopt,
                                                                       byRankDown, c.limit)),
                  c.expected)
            << "limit " << c.limit;
    }
    EXPECT_EQ(names(TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(moc_, kItem, kindIs("news"),
                                                                   {{"rank", true}})),
              (std::vector<std::string>{"c", "a", "e"}));
    // Without sort descriptors: insertion order.
    EXPECT_EQ(names(TpvCoreDataUtils::fetchObjectsFromMOC(moc_, kItem, kindIs("event"))),
              (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(names(TpvCoreDataUtils::objectsInMOC(moc_, kItem, {{"name", false}}, kindIs("news"))),
              (std::vector<std::string>{"e", "c", "a"}));
}

TEST_F(TpvCoreDataUtilsTest, SingleObjectsCountsAndPresence) {
    EXPECT_FALSE(TpvCoreDataUtils::objectInLocalStorage(moc_, kItem));
    addItems();
    EXPECT_TRUE(TpvCoreDataUtils::objectInLocalStorage(moc_, kItem));

    auto first = TpvCoreDataUtils::fetchObjectFromMOC(moc_, kItem, kindIs("event"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value("name").stringValue(), "b");
    EXPECT_EQ(TpvCoreDataUtils::fetchObjectFromMOC(moc_, kItem, kindIs("video")), nullptr);
    EXPECT_TRUE(TpvCoreDataUtils::objectInMOC(moc_, kItem, FetchRequest::equals("rank", 3)));
    EXPECT_FALSE(TpvCoreDataUtils::objectInMOC(moc_, kItem, FetchRequest::equals("rank", 7)));

    // The existing entry a reply updates: the first in the order asked for.
    auto same =
        TpvCoreDataUtils::hasSameObjectAlready(moc_, kItem, {{"rank", false}}, kindIs("news"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->value("name").stringValue(), "e");
    EXPECT_EQ(TpvCoreDataUtils::hasSameObjectAlready(moc_, kItem, {}, kindIs("video")), nullptr);

    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, kItem, std::nullopt), 5u);
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, kItem, kindIs("news")), 3u);

    auto loaded = TpvCoreDataUtils::loadObjectsFromMOC(moc_, kItem, kindIs("video"), false);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->empty());
}

TEST_F(TpvCoreDataUtilsTest, FailedFetchesGiveEmptyResults) {
    const std::string unknown = "NobodyRegisteredThis";
    EXPECT_EQ(TpvCoreDataUtils::loadObjectsFromMOC(moc_, unknown, std::nullopt, true),
              std::nullopt);
    EXPECT_TRUE(TpvCoreDataUtils::fetchObjectsFromMOC(moc_, unknown, std::nullopt).empty());
    EXPECT_EQ(TpvCoreDataUtils::fetchObjectFromMOC(moc_, unknown, std::nullopt), nullptr);
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, unknown, std::nullopt), 0u);
    EXPECT_FALSE(TpvCoreDataUtils::objectInLocalStorage(moc_, unknown));
    // A missing entity has nothing to delete.
    EXPECT_TRUE(TpvCoreDataUtils::deleteEntitiesFromMOC(moc_, unknown, std::nullopt));

    std::shared_ptr<ManagedObjectContext> none;
    EXPECT_TRUE(TpvCoreDataUtils::fetchObjectsFromMOC(none, kItem, std::nullopt).empty());
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(none, kItem, std::nullopt), 0u);
    EXPECT_FALSE(TpvCoreDataUtils::saveMOCChange(none));
    EXPECT_FALSE(TpvCoreDataUtils::deleteEntitiesFromMOCEntities(none, {}));
    EXPECT_EQ(TpvCoreDataUtils::fetchObject(none, nullptr, kItem, "", {}, std::nullopt), nullptr);
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

TEST_F(TpvCoreDataUtilsTest, DeleteWithPredicateRemovesTheMatchesAndSaves) {
    addItems();
    auto store = moc_->store();
    EXPECT_TRUE(TpvCoreDataUtils::deleteEntitiesFromMOC(moc_, kItem, kindIs("news")));
    EXPECT_FALSE(moc_->hasChanges());
    EXPECT_EQ(store->objectCount(), 2u);
    // Another context over the store sees the saved result.
    auto other = ManagedObjectContext::create(store);
    EXPECT_EQ(names(TpvCoreDataUtils::fetchObjectsFromMOC(other, kItem, std::nullopt)),
              (std::vector<std::string>{"b", "d"}));
}

TEST_F(TpvCoreDataUtilsTest, DeleteWithNoMatchSucceedsWithoutSaving) {
    addItems();
    auto pending = add("f", 6, "news");
    moc_->setSaveFailure(failure());
    // A save would fail now: success shows none was tried.
    EXPECT_TRUE(TpvCoreDataUtils::deleteEntitiesFromMOC(moc_, kItem, kindIs("video")));
    EXPECT_TRUE(pending->isInserted());
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

TEST_F(TpvCoreDataUtilsTest, FailedSavesAreReportedAndLogged) {
    addItems();
    moc_->setSaveFailure(failure());

    EXPECT_FALSE(TpvCoreDataUtils::deleteEntitiesFromMOC(moc_, kItem, kindIs("news")));
    EXPECT_EQ(testing::debugLogEntries(),
              std::vector<std::string>{"Delete all TpvCoreDataItem failed: NSCocoaErrorDomain"});
    moc_->rollback();

    auto two = TpvCoreDataUtils::fetchObjectsFromMOC(moc_, kItem, kindIs("event"));
    EXPECT_FALSE(TpvCoreDataUtils::deleteEntitiesFromMOCEntities(moc_, two));
    EXPECT_EQ(testing::countDebugLogEntries("Delete failed: NSCocoaErrorDomain"), 1u);
    moc_->rollback();

    {
        testing::LogCapture console;
        EXPECT_FALSE(TpvCoreDataUtils::doDelete(moc_, kItem));
        EXPECT_EQ(console.count("Delete all TpvCoreDataItem failed: NSCocoaErrorDomain"), 1u);
    }
    EXPECT_EQ(testing::countDebugLogEntries("Delete all TpvCoreDataItem failed"), 2u);
    moc_->rollback();

    TpvCoreDataUtils::unLoadObject(moc_, kindIs("news"), kItem);
    EXPECT_EQ(testing::countDebugLogEntries("Clear class failed."), 1u);
    moc_->rollback();

    add("g", 7, "news");
    EXPECT_FALSE(TpvCoreDataUtils::saveMOCChange(moc_));
    EXPECT_TRUE(moc_->hasChanges());
    // Nothing in the store changed through any of it.
    EXPECT_EQ(moc_->store()->objectCount(), 5u);
}

TEST_F(TpvCoreDataUtilsTest, SaveOnlyWhenThereAreChanges) {
    addItems();
    moc_->setSaveFailure(failure());
    EXPECT_TRUE(TpvCoreDataUtils::saveMOCChange(moc_));  // nothing to save: never tried
    moc_->setSaveFailure(std::nullopt);
    add("f", 6, "news");
    EXPECT_TRUE(TpvCoreDataUtils::saveMOCChange(moc_));
    EXPECT_FALSE(moc_->hasChanges());
    EXPECT_EQ(moc_->store()->objectCount(), 6u);
}

TEST_F(TpvCoreDataUtilsTest, DeleteListsAndUnload) {
    addItems();
    EXPECT_TRUE(TpvCoreDataUtils::deleteEntitiesFromMOCEntities(moc_, {}));
    EXPECT_EQ(moc_->store()->objectCount(), 5u);

    auto events = TpvCoreDataUtils::fetchObjectsFromMOC(moc_, kItem, kindIs("event"));
    EXPECT_TRUE(TpvCoreDataUtils::deleteEntitiesFromMOCEntities(moc_, events));
    EXPECT_EQ(moc_->store()->objectCount(), 3u);

    TpvCoreDataUtils::unLoadObject(moc_, FetchRequest::equals("name", "a"), kItem);
    EXPECT_FALSE(moc_->hasChanges());
    EXPECT_EQ(names(TpvCoreDataUtils::fetchObjectsFromMOC(moc_, kItem, std::nullopt)),
              (std::vector<std::string>{"c", "e"}));

    EXPECT_TRUE(TpvCoreDataUtils::doDelete(moc_, kItem, kindIs("news")));
    EXPECT_EQ(moc_->store()->objectCount(), 0u);
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

TEST_F(TpvCoreDataUtilsTest, DeleteAllObjectsStopsAtTheFirstFailure) {
    auto upcoming = add("u", 1, "x", "Upcoming");
    auto industry = add("i", 1, "x", "Industry");
    ASSERT_TRUE(moc_->save());

    moc_->setSaveFailure(failure());
    EXPECT_FALSE(TpvCoreDataUtils::deleteAllObjects(moc_));
    EXPECT_TRUE(upcoming->isDeleted());
    EXPECT_FALSE(industry->isDeleted());  // after the failure nothing more was tried
    moc_->rollback();

    moc_->setSaveFailure(std::nullopt);
    add("kept", 1, "x");
    ASSERT_TRUE(moc_->save());
    EXPECT_TRUE(TpvCoreDataUtils::deleteAllObjects(moc_));
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, "Upcoming", std::nullopt), 0u);
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, "Industry", std::nullopt), 0u);
    EXPECT_EQ(TpvCoreDataUtils::objectCountsFromMOC(moc_, kItem, std::nullopt), 1u);
}

TEST_F(TpvCoreDataUtilsTest, ControllerIsNamedAfterItsEntityAndReusedWhenGiven) {
    addItems();
    auto controller = TpvCoreDataUtils::fetchObject(
        moc_, nullptr, kItem, "kind", {{"kind", true}, {"rank", true}},
        FetchRequest::Predicate{
            "rank > 1", [](const ManagedObject& o) { return o.value("rank").intValue() > 1; }});
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->cacheName(), "TpvCoreDataItemCache");
    EXPECT_EQ(TpvCoreDataUtils::cacheNameForEntity("Group"), "GroupCache");
    EXPECT_EQ(controller->sectionNameKeyPath(), "kind");
    EXPECT_TRUE(controller->sections().empty());  // not fetched yet

    ASSERT_TRUE(controller->performFetch());
    ASSERT_EQ(controller->sections().size(), 2u);
    EXPECT_EQ(controller->sections()[0].name, "event");
    EXPECT_EQ(names(controller->sections()[0].objects), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(controller->sections()[1].name, "news");
    EXPECT_EQ(names(controller->sections()[1].objects), (std::vector<std::string>{"a", "e"}));

    auto again = TpvCoreDataUtils::fetchObject(moc_, controller, "Other", "", {}, std::nullopt);
    EXPECT_EQ(again, controller);
    EXPECT_EQ(again->fetchRequest().entityName, kItem);

    auto flat = TpvCoreDataUtils::fetchObject(moc_, nullptr, kItem, "", {}, std::nullopt);
    ASSERT_TRUE(flat->performFetch());
    ASSERT_EQ(flat->sections().size(), 1u);
    EXPECT_EQ(flat->sections()[0].numberOfObjects(), 5u);
}

}  // namespace
