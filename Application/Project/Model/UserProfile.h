#pragma once
// The record lives in the data store, which stores and reads it; the shell names it here too.

#include "Application/Project/Model/PropertyGroup.h"
#include "DataStore/Model/UserProfile.h"

namespace application {
using datastore::UserProfile;
}  // namespace application
