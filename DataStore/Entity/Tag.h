#pragma once
// Tag: a post tag, filled from the post service's tag reply (XMLParser) and chosen in the
// business post composer; found again by tagId. Its screens set the attributes directly; the
// class adds no operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class Tag : public EntityObject {
  public:
    static constexpr const char* kEntityName = "Tag";

    DATASTORE_DOUBLE_ATTRIBUTE(distance, setDistance)
    DATASTORE_INT64_ATTRIBUTE(groupId, setGroupId)
    DATASTORE_INT32_ATTRIBUTE(highlight, setHighlight)
    DATASTORE_TEXT_ATTRIBUTE(mark, setMark)
    DATASTORE_INT32_ATTRIBUTE(order, setOrder)
    DATASTORE_INT32_ATTRIBUTE(part, setPart)
    DATASTORE_INT32_ATTRIBUTE(selected, setSelected)
    DATASTORE_INT64_ATTRIBUTE(tagId, setTagId)
    DATASTORE_TEXT_ATTRIBUTE(tagName, setTagName)
    DATASTORE_INT32_ATTRIBUTE(type, setType)
    DATASTORE_INT32_ATTRIBUTE(typeId, setTypeId)
    DATASTORE_INT32_ATTRIBUTE(changed, setChanged)
};

}  // namespace datastore
