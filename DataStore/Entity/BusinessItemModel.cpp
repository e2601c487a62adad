#include "DataStore/Entity/BusinessItemModel.h"

namespace datastore {

void BusinessItemModel::updateData(const platform::Value& entry) {
    fillInt("businessId", entry, "param1");
    fillPlainText("itemName", entry, "param3");
    fillPlainText("location", entry, "param11");
    fillPlainText("area", entry, "param11");
    fillPlainText("type", entry, "param12");
    fillPlainText("volume", entry, "param13");
    fillPlainText("salePrice", entry, "param14");
    fillPlainText("saleTime", entry, "param15");
    fillPlainText("imageURL", entry, "param16");
}

void BusinessItemModel::updateDataByData(const tpvlib::TpvStatement& row) {
    fillColumnInt32("businessId", row, 0);
    fillColumnText("itemName", row, 2);
    fillColumnText("location", row, 10);
    fillColumnText("area", row, 10);
    fillColumnText("type", row, 11);
    fillColumnText("volume", row, 12);
    fillColumnText("salePrice", row, 13);
    fillColumnText("saleTime", row, 14);
    fillColumnText("imageURL", row, 15);
}

}  // namespace datastore
