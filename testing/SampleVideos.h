#pragma once
// The videos the movie player's tests and benchmarks play, made by the project's sample video
// maker (tools/MakeSampleVideo.cpp) from GStreamer's test sources: colour bars over the top two
// thirds, a bouncing ball at the middle of the bottom quarter, a 440 Hz tone; H.264 and AAC in
// MP4. No third-party video file is needed.

#include <string>

namespace testing_support {

// The sample chapter video made at build time (320 x 240, 4 s).
const char* sampleChapterVideo();
// The program that makes such videos.
const char* sampleVideoProgram();
// Makes a video like the sample chapter's of the given size and length (25 pictures a second);
// false when the program fails.
bool makeSampleVideo(const std::string& path, int width, int height, double seconds);

}  // namespace testing_support
