#pragma once
// Runs a shell command for a test, its output discarded.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace testing_support {

// The command's exit status, or -1 when it did not exit normally.
inline int runQuietly(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
