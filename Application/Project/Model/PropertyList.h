#pragma once
// The record lives in the data store, which stores and reads it; the shell names it here too.

#include "Application/Project/Model/OptionList.h"
#include "DataStore/Model/PropertyList.h"

namespace application {
using datastore::PropertyList;
}  // namespace application
