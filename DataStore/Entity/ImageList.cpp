#include "DataStore/Entity/ImageList.h"

namespace datastore {

void ImageList::updateData(const platform::Value& entry) {
    fillInt("imageID", entry, "param1");
    fillText("imageURL", entry, "param2");
    fillText("title", entry, "param3");
    fillInt("sortOrder", entry, "param4");
    fillText("target", entry, "param5");
}

void ImageList::updateDataWithStmt(const tpvlib::TpvStatement& row) {
    fillColumnInt32("imageID", row, 0);
    fillColumnText("imageURL", row, 1);
    fillColumnText("title", row, 4);
    fillColumnInt32("sortOrder", row, 2);
    fillColumnText("target", row, 3);
    fillColumnInt32("isDelete", row, 6);
}

}  // namespace datastore
