#include "testing/SampleVideos.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testing_support {

const char* sampleChapterVideo() { return PELMAR_SAMPLE_VIDEO; }
const char* sampleVideoProgram() { return PELMAR_SAMPLE_VIDEO_PROGRAM; }

bool makeSampleVideo(const std::string& path, int width, int height, double seconds) {
    const std::string w = std::to_string(width), h = std::to_string(height),
                      s = std::to_string(seconds);
    const char* argv[] = {
        sampleVideoProgram(), path.c_str(), w.c_str(), h.c_str(), s.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
