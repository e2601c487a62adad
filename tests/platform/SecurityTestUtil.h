#pragma once
// Hex helpers shared by the security tests: vectors are published in hexadecimal.

#include <string>
#include <string_view>

#include "testing/Hex.h"

namespace security_test {

using ::testing::fromHex;

}  // namespace security_test
