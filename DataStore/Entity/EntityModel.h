#pragma once
// EntityModel: the object model of the per-run context as far as the data store declares it:
// the entity classes of the content, event, training, chat, order, post, tag and member
// features, registered by entity name so that a context inserts and fetches them by that name.
//
// The application registers the model once before it makes its context; registering again
// changes nothing. Safe to call from any thread.

#include <string>
#include <vector>

namespace datastore {

class EntityModel {
  public:
    static void registerEntities();
    // The registered entity names, in a fixed order.
    static const std::vector<std::string>& entityNames();
};

}  // namespace datastore
