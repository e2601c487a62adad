#pragma once
// Where the tests find what lives outside the test programs: the source tree's bundle and the
// programs that scripts/run starts. The paths are compiled into one source file only, so the
// tests' own objects do not depend on where the checkout or the build folder is.

namespace testing_support {

// The bundle of the source tree (language folders, Info.plist, pictures).
const char* resourcesDir();
// The checkout's scripts folder (setup, build, run).
const char* scriptsDir();
// The app program and the sandbox program of this build.
const char* appProgram();
const char* sandboxProgram();

}  // namespace testing_support
