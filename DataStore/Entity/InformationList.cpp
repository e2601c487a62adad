#include "DataStore/Entity/InformationList.h"

namespace datastore {

void InformationList::updateData(const platform::Value& entry) {
    fillInt("informationID", entry, "param1");
    fillInt("informationType", entry, "param2");
    fillText("link", entry, "param3");
    fillInt("linkType", entry, "param4");
    fillInt("reader", entry, "param5");
    fillInt("comment", entry, "param6");
    fillInt("sortOrder", entry, "param7");
    fillPlainText("zipURL", entry, "param8");
    fillInt("clientID", entry, "param9");
    fillPlainText("lastUpdateTime", entry, "param10");
    fillPlainText("title", entry, "param11");
    fillInt("isDelete", entry, "param12");
}

void InformationList::updateDataWithStmt(const tpvlib::TpvStatement& row) {
    fillColumnInt32("informationID", row, 0);
    fillColumnInt32("informationType", row, 11);
    fillColumnText("link", row, 10);
    fillColumnInt32("linkType", row, 9);
    fillColumnInt32("reader", row, 8);
    fillColumnInt32("comment", row, 7);
    fillColumnInt32("sortOrder", row, 6);
    fillColumnText("zipURL", row, 4);
    fillColumnInt32("clientID", row, 3);
    fillColumnText("lastUpdateTime", row, 2);
    fillColumnText("title", row, 1);
    fillColumnInt32("isDelete", row, 13);
    fillColumnText("htmlURL", row, 5);
}

void InformationList::updateObj(const InformationList& other) {
    if (&other == this) return;
    copyAttributes(other,
                   {"informationID", "informationType", "link", "linkType", "reader", "comment",
                    "sortOrder", "zipURL", "clientID", "lastUpdateTime", "title"});
}

}  // namespace datastore
