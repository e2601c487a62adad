#pragma once
// VocenAudioItem: one voice file waiting in, or taken from, the audio helper's playback queue:
// the file, the listener that hears about its playback (may be null) and a tag the caller
// carries with it. All three are held.

#include <memory>
#include <string>

namespace vocen {

class VocenPlaybackDelegate;

class VocenAudioItem {
  public:
    VocenAudioItem(std::string filePath, std::shared_ptr<VocenPlaybackDelegate> playDelegate,
                   std::shared_ptr<void> tag)
        : filePath(std::move(filePath)),
          playDelegate(std::move(playDelegate)),
          tag(std::move(tag)) {}

    std::string filePath;
    std::shared_ptr<VocenPlaybackDelegate> playDelegate;
    std::shared_ptr<void> tag;
};

}  // namespace vocen
