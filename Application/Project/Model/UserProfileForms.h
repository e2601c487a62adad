#pragma once
// The data store owns this along with the profile records it works on; the shell names it here
// too.

#include "Application/Project/Model/UserDBProperty.h"
#include "Application/Project/Model/UserProfile.h"
#include "Application/Project/Model/UserProperty.h"
#include "DataStore/Model/UserProfileForms.h"

namespace application {
using datastore::UserProfileForms;
}  // namespace application
