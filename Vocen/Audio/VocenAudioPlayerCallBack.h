#pragma once
// VocenAudioPlayerCallBack: where the player pulls its AMR frame bytes from.

#include <cstdint>
#include <vector>

namespace vocen {

class VocenAudioPlayerCallBack {
  public:
    virtual ~VocenAudioPlayerCallBack() = default;

    // Fills data with at most length bytes. Returns 1 when there is no more data (data is
    // then empty), 0 when a block was delivered (it may be empty while the data is late).
    virtual int playDataCallback(std::vector<std::uint8_t>& data, int length) = 0;
    // The sound of `frames` AMR frames (20 ms each) since the start has been played out.
    virtual void framesPlayed(std::uint32_t /*frames*/) {}
};

}  // namespace vocen
