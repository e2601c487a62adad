#include "DataStore/Entity/BookImageList.h"

namespace datastore {

void BookImageList::updateData(const platform::Value& entry) {
    fillInt("bookID", entry, "param1");
    fillText("bookImage", entry, "param2");
    fillText("bookTitle", entry, "param3");
    fillInt("sortOrder", entry, "param4");
    fillText("target", entry, "param5");
}

}  // namespace datastore
