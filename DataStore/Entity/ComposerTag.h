#pragma once
// ComposerTag: a tag offered in the post composer. Its screens set the attributes directly; the
// class adds no operation of its own.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class ComposerTag : public EntityObject {
  public:
    static constexpr const char* kEntityName = "ComposerTag";

    DATASTORE_INT32_ATTRIBUTE(highlight, setHighlight)
    DATASTORE_INT32_ATTRIBUTE(order, setOrder)
    DATASTORE_INT32_ATTRIBUTE(selected, setSelected)
    DATASTORE_INT64_ATTRIBUTE(tagId, setTagId)
    DATASTORE_TEXT_ATTRIBUTE(tagName, setTagName)
    DATASTORE_INT32_ATTRIBUTE(type, setType)
};

}  // namespace datastore
