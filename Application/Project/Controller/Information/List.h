#pragma once
// List: a page of information items and whether it is the whole list. A plain holder: the
// shell's listWithParam helpers have one in mind, but the screens read the items from the
// store.

#include <memory>
#include <vector>

namespace datastore {
class InformationList;
}

namespace application {

class List {
  public:
    bool isAll = false;
    std::vector<std::shared_ptr<datastore::InformationList>> informationLists;
};

}  // namespace application
