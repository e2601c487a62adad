#pragma once
// VocenWhineOption: the voice changer's settings for a recording: pitch in semitones and tempo
// as a percent change of speed (0 keeps the speed). Six presets, 0 to 5, are built in.

#include <memory>

namespace vocen {

class VocenWhineOption {
  public:
    VocenWhineOption() = default;
    VocenWhineOption(int pitch, float tempo) : pitch(pitch), tempo(tempo) {}

    // The shared preset for 0 to 5; null for any other index.
    static std::shared_ptr<const VocenWhineOption> builtInOption(unsigned index);

    int pitch = 0;
    float tempo = 0;
};

}  // namespace vocen
