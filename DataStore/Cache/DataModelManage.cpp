#include "DataStore/Cache/DataModelManage.h"

#include <mutex>

#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/EntityModel.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/AppHome.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace datastore {

using platform::Value;

namespace {

constexpr const char* kStoreFile = "Pelmar.sqlite";

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<DataModelManage>& sharedInstance() {
    static std::unique_ptr<DataModelManage> instance;
    return instance;
}

void logUnresolved(const std::string& error, const std::string& detail) {
    TPV_LOG("Unresolved error %s, %s", error.c_str(), detail.c_str());
}

}  // namespace

DataModelManage::DataModelManage() = default;
DataModelManage::~DataModelManage() = default;

DataModelManage& DataModelManage::getInstance() {
    std::lock_guard<std::mutex> hold(instanceLock());
    auto& instance = sharedInstance();
    if (!instance) instance.reset(new DataModelManage());
    return *instance;
}

void DataModelManage::resetForTesting() {
    std::lock_guard<std::mutex> hold(instanceLock());
    sharedInstance().reset();
}

std::filesystem::path DataModelManage::applicationDocumentsDirectory() {
    return platform::AppHome::documents();
}

const std::vector<std::string>& DataModelManage::managedObjectModel() {
    EntityModel::registerEntities();
    return EntityModel::entityNames();
}

std::shared_ptr<platform::PersistentStore> DataModelManage::persistentStoreCoordinator() {
    if (store_) return store_;
    managedObjectModel();
    store_ = platform::PersistentStore::createInMemory();
    context_ = platform::ManagedObjectContext::create(store_);

    auto file = std::make_unique<platform::SqliteDatabase>(
        (applicationDocumentsDirectory() / kStoreFile).string());
    if (!file->open() || !file->executeUpdate("CREATE TABLE IF NOT EXISTS BusinessItemModel "
                                              "(position integer PRIMARY KEY, attributes TEXT)")) {
        logUnresolved("the store could not be opened", file->lastErrorMessage());
        return store_;
    }
    auto rows = file->executeQuery("SELECT attributes FROM BusinessItemModel ORDER BY position");
    if (!rows) {
        logUnresolved("the store could not be read", file->lastErrorMessage());
        return store_;
    }
    for (const Value& row : *rows) {
        auto attributes = Value::fromJSON(row["attributes"].stringValue());
        if (!attributes || !attributes->isDictionary()) continue;
        auto item = context_->insert<BusinessItemModel>(BusinessItemModel::kEntityName);
        for (const auto& [key, value] : *attributes->dictionaryEntries())
            item->setValue(key, value);
    }
    platform::ManagedObjectContext::Error error;
    if (!context_->save(&error)) logUnresolved(error.domain, error.message);
    file_ = std::move(file);
    return store_;
}

std::shared_ptr<platform::ManagedObjectContext> DataModelManage::managedObjectContext() {
    persistentStoreCoordinator();
    return context_;
}

void DataModelManage::saveContext() {
    auto context = managedObjectContext();
    if (!context || !context->hasChanges()) return;
    platform::ManagedObjectContext::Error error;
    if (!context->save(&error)) {
        logUnresolved(error.domain, error.message);
        return;
    }
    if (file_ && !writeItems())
        logUnresolved("the store could not be written", file_->lastErrorMessage());
}

bool DataModelManage::writeItems() {
    if (!file_->executeUpdate("BEGIN")) return false;
    bool ok = file_->executeUpdate("DELETE FROM BusinessItemModel");
    std::int64_t position = 0;
    for (const auto& item : getBusinessItemModelCoreData()) {
        if (!ok) break;
        Value attributes(item->attributes());
        ok = file_->executeUpdate(
            "INSERT INTO BusinessItemModel (position, attributes) VALUES(?, ?)",
            {Value(position++), Value(attributes.toJSON())});
    }
    if (!ok) {
        file_->executeUpdate("ROLLBACK");
        return false;
    }
    return file_->executeUpdate("COMMIT");
}

std::vector<std::shared_ptr<BusinessItemModel>> DataModelManage::getBusinessItemModelCoreData() {
    std::vector<std::shared_ptr<BusinessItemModel>> items;
    auto context = managedObjectContext();
    if (!context) return items;
    auto objects = context->execute(platform::FetchRequest(BusinessItemModel::kEntityName));
    for (auto& object : objects.value_or(std::vector<std::shared_ptr<platform::ManagedObject>>{})) {
        if (auto item = std::dynamic_pointer_cast<BusinessItemModel>(object)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace datastore
