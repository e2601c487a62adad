#include "DataStore/Entity/BusinessImageList.h"

namespace datastore {

void BusinessImageList::updateData(const platform::Value& entry, std::int32_t projectId) {
    fillInt("imageID", entry, "param1");
    fillText("imageURL", entry, "param2");
    fillText("title", entry, "param3");
    fillInt("sortOrder", entry, "param4");
    setProjectId(projectId);
}

void BusinessImageList::updateDataWithStmt(const tpvlib::TpvStatement& row) {
    fillColumnInt32("imageID", row, 0);
    fillColumnText("imageURL", row, 3);
    fillColumnText("title", row, 6);
    fillColumnInt32("sortOrder", row, 4);
    fillColumnText("target", row, 5);
    fillColumnInt32("projectId", row, 1);
}

}  // namespace datastore
