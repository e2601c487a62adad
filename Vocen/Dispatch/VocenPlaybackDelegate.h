#pragma once
// VocenPlaybackDelegate: the listener the application passes with one voice playback; the
// audio helper calls it directly. Every operation is optional.

namespace vocen {

class VocenPlaybackDelegate {
  public:
    virtual ~VocenPlaybackDelegate() = default;
    // Playback of the file begins.
    virtual void onPlayStart() {}
    // Position played so far, in milliseconds.
    virtual void onPlaying(float /*milliseconds*/) {}
    // The file has been played to its end.
    virtual void onPlayStop() {}
    // The file is missing or cannot be read.
    virtual void onError() {}
};

}  // namespace vocen
