#pragma once
// The stream format record of the kit's voice audio. Every recording and every playback uses
// the one format below: 8000 Hz mono signed 16-bit linear PCM, one sample per packet.

#include "platform/audio/AudioStreamBasicDescription.h"

namespace vocen {

using VocenCAStreamBasicDescription = platform::audio::AudioStreamBasicDescription;

inline VocenCAStreamBasicDescription vocenVoiceStreamFormat() {
    VocenCAStreamBasicDescription format;
    format.sampleRate = 8000.0;
    format.formatID = platform::audio::kFormatLinearPCM;
    format.formatFlags =
        platform::audio::kFormatFlagIsSignedInteger | platform::audio::kFormatFlagIsPacked;
    format.bytesPerPacket = 2;
    format.framesPerPacket = 1;
    format.bytesPerFrame = 2;
    format.channelsPerFrame = 1;
    format.bitsPerChannel = 16;
    format.reserved = 0;
    return format;
}

}  // namespace vocen
