#pragma once
// The record lives in the data store, which stores and reads it; the shell names it here too.

#include "Application/Project/Model/PropertyList.h"
#include "DataStore/Model/PropertyGroup.h"

namespace application {
using datastore::PropertyGroup;
}  // namespace application
