#pragma once
// DataModelManage: an object-context stack of its own beside the application's per-run one,
// whose saved business items outlive the run: its store is the file Documents/Pelmar.sqlite.
// The model is the data store's entity model; only BusinessItemModel objects are kept in the
// file (each as its attributes), the one entity this stack is used for.
//
// The file is read once, when the store is first asked for; saveContext() saves the context
// and then writes the file's items anew in one transaction. A store that cannot be opened or a
// save that fails is written to the debug log ("Unresolved error ..."); the stack then goes on
// without the file (the context still works for the run) rather than ending the program.
//
// Main thread only, apart from the first getInstance() call.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ManagedObjectContext;
class PersistentStore;
class SqliteDatabase;
}  // namespace platform

namespace datastore {

class BusinessItemModel;

class DataModelManage {
  public:
    static DataModelManage& getInstance();

    // The entity names of the model, registered on first use.
    const std::vector<std::string>& managedObjectModel();
    // The store, with the file's items in it; made once.
    std::shared_ptr<platform::PersistentStore> persistentStoreCoordinator();
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext();
    std::shared_ptr<platform::ManagedObjectContext> getContext() { return managedObjectContext(); }
    // Saves the context when it has changes, and the business items into the file.
    void saveContext();
    std::vector<std::shared_ptr<BusinessItemModel>> getBusinessItemModelCoreData();

    static std::filesystem::path applicationDocumentsDirectory();

    // Drops the stack (closing the file), so that the next use starts from the file again.
    static void resetForTesting();

    ~DataModelManage();
    DataModelManage(const DataModelManage&) = delete;
    DataModelManage& operator=(const DataModelManage&) = delete;

  private:
    DataModelManage();
    bool writeItems();

    std::shared_ptr<platform::PersistentStore> store_;
    std::shared_ptr<platform::ManagedObjectContext> context_;
    std::unique_ptr<platform::SqliteDatabase> file_;
};

}  // namespace datastore
