#pragma once
// VocenVoiceDelegate: what a voice recording task tells its delegate (the kit's dispatcher)
// as it goes: the recording began, more was recorded, it finished, or it failed.

#include <cstdint>
#include <memory>

namespace vocen {

class VocenMessage;

class VocenVoiceDelegate {
  public:
    virtual ~VocenVoiceDelegate() = default;
    virtual void bufferReady(const std::shared_ptr<VocenMessage>& message) = 0;
    virtual void bufferDidFilled(const std::shared_ptr<VocenMessage>& message, std::int32_t size,
                                 std::int32_t duration) = 0;
    virtual void voiceDidFinsh(const std::shared_ptr<VocenMessage>& message) = 0;
    // code 0: shorter than a second; 1: another recording was still running.
    virtual void errorOccured(std::int32_t code) = 0;
};

}  // namespace vocen
