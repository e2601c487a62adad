#pragma once
// The data store owns this along with the profile records it works on; the shell names it here
// too.

#include "DataStore/Model/UserProperty.h"

namespace application {
using datastore::UserProperty;
}  // namespace application
