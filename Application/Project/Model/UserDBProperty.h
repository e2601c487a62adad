#pragma once
// The record lives in the data store, which stores and reads it; the shell names it here too.

#include "DataStore/Model/UserDBProperty.h"

namespace application {
using datastore::UserDBProperty;
}  // namespace application
