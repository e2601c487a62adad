#pragma once
// The sandbox's voice and picture messages: a spoken message (a 2 s voiced tone, AMR-NB as the
// kit records it) and a big picture with its thumbnail, stored on the portal so that the chat
// screen downloads, plays and opens them.

#include <cstdint>
#include <vector>

#include "testing/messaging/StandInPortal.h"

namespace testing {

struct SandboxChatMedia {
    static constexpr const char* kVoiceFileID = "sandbox-voice-1";
    // The picture's id on the portal: the same at every start, so that its address is too.
    static constexpr const char* kPictureID = "sandbox-picture-1";
    static constexpr std::uint16_t kVoiceFrames = 100;  // 2 s
    static constexpr int kPictureWidth = 480;
    static constexpr int kPictureHeight = 320;
};

// Stores the files on the portal and gives the two history entries (voice, then picture).
std::vector<standin::StandInPortal::Message> addChatMediaSamples(standin::StandInPortal& portal,
                                                                 std::int32_t firstID,
                                                                 std::int32_t firstDate);

}  // namespace testing
