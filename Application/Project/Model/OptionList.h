#pragma once
// The record lives in the data store, which stores and reads it; the shell names it here too.

#include "DataStore/Model/OptionList.h"

namespace application {
using datastore::OptionList;
}  // namespace application
