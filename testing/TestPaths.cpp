#include "testing/TestPaths.h"

namespace testing_support {

const char* resourcesDir() { return PELMAR_RESOURCES_DIR; }
const char* scriptsDir() { return PELMAR_SCRIPTS_DIR; }
const char* appProgram() { return PELMAR_APP_PROGRAM; }
const char* sandboxProgram() { return PELMAR_SANDBOX_PROGRAM; }

}  // namespace testing_support
