// The business items' own object-context stack: items saved in one run are there in the next
// (the file Documents/Pelmar.sqlite), unsaved changes are not, and a store file that cannot be
// read is reported while the stack goes on for the run.

#include <gtest/gtest.h>

#include <fstream>

#include "DataStore/Cache/DataModelManage.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStoreEntityTestSupport.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "testing/DebugLogEntries.h"

using namespace datastore;
using platform::Value;

namespace {

class DataStoreDataModelManage : public datastore_test::EntityTest {
  protected:
    void SetUp() override {
        EntityTest::SetUp();
        DataModelManage::resetForTesting();
    }
    void TearDown() override {
        DataModelManage::resetForTesting();
        EntityTest::TearDown();
    }
    static std::shared_ptr<BusinessItemModel> add(int id, const std::string& name) {
        auto item = DataModelManage::getInstance().getContext()->insert<BusinessItemModel>(
            BusinessItemModel::kEntityName);
        item->setBusinessId(id);
        item->setItemName(name);
        return item;
    }
    static std::map<int, std::string> items() {
        std::map<int, std::string> out;
        for (auto& item : DataModelManage::getInstance().getBusinessItemModelCoreData()) {
            out[item->businessId()] = item->itemName().value_or("<none>");
        }
        return out;
    }
};

TEST_F(DataStoreDataModelManage, SavedItemsAreThereInTheNextRun) {
    EXPECT_EQ(&DataModelManage::getInstance(), &DataModelManage::getInstance());
    EXPECT_TRUE(items().empty());
    add(1, "写字楼");
    auto second = add(2, "shop");
    second->setDetailList(Value(platform::Array{Value::dictionary({{"param1", Value(5)}})}));
    DataModelManage::getInstance().saveContext();
    add(3, "never saved");
    EXPECT_TRUE(std::filesystem::exists(DataModelManage::applicationDocumentsDirectory() /
                                        "Pelmar.sqlite"));

    DataModelManage::resetForTesting();
    EXPECT_EQ(items(), (std::map<int, std::string>{{1, "写字楼"}, {2, "shop"}}));
    for (auto& item : DataModelManage::getInstance().getBusinessItemModelCoreData()) {
        if (item->businessId() == 2) {
            EXPECT_EQ(item->value("detailList")[0]["param1"].intValue(), 5);
        }
    }
    // A deleted item is gone from the file after the next save.
    auto context = DataModelManage::getInstance().getContext();
    for (auto& item : DataModelManage::getInstance().getBusinessItemModelCoreData()) {
        if (item->businessId() == 1) context->deleteObject(item);
    }
    DataModelManage::getInstance().saveContext();
    DataModelManage::resetForTesting();
    EXPECT_EQ(items(), (std::map<int, std::string>{{2, "shop"}}));
}

TEST_F(DataStoreDataModelManage, FailuresAreLoggedAndTheRunGoesOn) {
    {
        std::ofstream junk(DataModelManage::applicationDocumentsDirectory() / "Pelmar.sqlite");
        junk << "this is not a database, just some text long enough to be read as a header";
    }
    add(4, "kept for the run");
    EXPECT_EQ(items(), (std::map<int, std::string>{{4, "kept for the run"}}));
    EXPECT_EQ(testing::countDebugLogEntries("Unresolved error"), 1u);

    DataModelManage::getInstance().getContext()->setSaveFailure(
        platform::ManagedObjectContext::Error{"NSCocoaErrorDomain", 1570, "invalid"});
    DataModelManage::getInstance().saveContext();
    EXPECT_EQ(testing::countDebugLogEntries("Unresolved error NSCocoaErrorDomain, invalid"), 1u);
}

}  // namespace
