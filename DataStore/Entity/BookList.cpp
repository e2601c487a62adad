#include "DataStore/Entity/BookList.h"

namespace datastore {

void BookList::updateData(const platform::Value& entry) {
    fillInt("bookID", entry, "param1");
    fillInt("informationType", entry, "param2");
    fillText("link", entry, "param3");
    fillInt("linkType", entry, "param4");
    fillInt("reader", entry, "param5");
    fillInt("comment", entry, "param6");
    fillInt("sortOrder", entry, "param7");
    fillText("zipURL", entry, "param8");
    fillInt("clientID", entry, "param9");
    fillText("lastUpdateTime", entry, "param10");
    fillText("title", entry, "param11");
    fillText("bookImage", entry, "param21");
    fillText("bookTitle", entry, "param22");
    fillText("bookCategory", entry, "param23");
    fillText("commendReason", entry, "param24");
}

void BookList::updateDataByData(const tpvlib::TpvStatement& row) {
    fillColumnInt32("bookID", row, 0);
    fillColumnInt32("informationType", row, 5);
    fillColumnText("link", row, 12);
    fillColumnInt32("linkType", row, 11);
    fillColumnInt32("reader", row, 10);
    fillColumnInt32("comment", row, 13);
    fillColumnInt32("sortOrder", row, 9);
    fillColumnText("zipURL", row, 8);
    fillColumnInt32("clientID", row, 4);
    fillColumnText("lastUpdateTime", row, 6);
    fillColumnText("title", row, 14);
    fillColumnText("bookImage", row, 1);
    fillColumnText("bookTitle", row, 2);
    fillColumnText("bookCategory", row, 3);
    fillColumnText("commendReason", row, 7);
}

}  // namespace datastore
