#include "DataStore/Entity/EventOptionList.h"

namespace datastore {

void EventOptionList::updateData(const platform::Value& entry) {
    fillPlainNumber("optionId", entry, "optionId");
    fillText("optionTitle", entry, "optionTitle");
}

}  // namespace datastore
