#pragma once
// Place: a place offered for a post. Its screens set the attributes directly; the class adds no
// operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class Place : public EntityObject {
  public:
    static constexpr const char* kEntityName = "Place";

    DATASTORE_INT32_ATTRIBUTE(centerItemId, setCenterItemId)
    DATASTORE_INT32_ATTRIBUTE(cityId, setCityId)
    DATASTORE_TEXT_ATTRIBUTE(cityName, setCityName)
    DATASTORE_DOUBLE_ATTRIBUTE(distance, setDistance)
    DATASTORE_TEXT_ATTRIBUTE(placeId, setPlaceId)
    DATASTORE_TEXT_ATTRIBUTE(placeName, setPlaceName)
    DATASTORE_INT32_ATTRIBUTE(placeType, setPlaceType)
    DATASTORE_INT32_ATTRIBUTE(selected, setSelected)
};

}  // namespace datastore
