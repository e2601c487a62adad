#pragma once
// Distance: a distance choice of the nearby list. Its screens set the attributes directly; the
// class adds no operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class Distance : public EntityObject {
  public:
    static constexpr const char* kEntityName = "Distance";

    DATASTORE_TEXT_ATTRIBUTE(desc, setDesc)
    DATASTORE_INT32_ATTRIBUTE(selected, setSelected)
    DATASTORE_DOUBLE_ATTRIBUTE(valueFloat, setValueFloat)
    DATASTORE_TEXT_ATTRIBUTE(valueString, setValueString)
};

}  // namespace datastore
