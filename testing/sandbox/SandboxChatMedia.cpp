/*
 * Makes a voice message and a picture message out of generated data, with no media files to ship.
 * A synthetic tone is encoded frame by frame and a computed gradient is compressed twice, once
 * large and once as a thumbnail. The voice data and the big picture go to the portal first, and
 * the returned messages then refer to them.
 */
#include "testing/sandbox/SandboxChatMedia.h"

#include <cmath>
#include <string>

#include "platform/audio/AmrNbEncoder.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "testing/AudioSignals.h"
#include "testing/messaging/StandInMessages.h"

namespace testing {

namespace {

// Joins the encoded frames without adding a file header. When no encoder can be created the result
// is an empty string.
std::string amrTone() {
    auto samples = testing_support::voicedTone(220, SandboxChatMedia::kVoiceFrames * 0.02);
    auto encoder = platform::audio::AmrNbEncoder::create(true);
    std::string out;
    std::uint8_t frame[platform::audio::AmrNbEncoder::kMaxFrameBytes];
    // 160 samples are one 20 ms frame at AMR-NB's 8 kHz, so 100 frames need 16000 samples. A
    // shorter rest at the end is dropped, which keeps the encoder from reading past the buffer.
    for (std::size_t at = 0; encoder && at + 160 <= samples.size(); at += 160) {
        const int n = encoder->encode(0, samples.data() + at, frame);
        if (n > 0) out.append(reinterpret_cast<const char*>(frame), static_cast<std::size_t>(n));
    }
    return out;
}

// A sunset-like gradient with rings, so the picture is recognisable when opened.
platform::graphics::ImagePtr picture(int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h * 0.7);
            // The sine keeps red between 145 and 255, and a ring repeats about every 56 pixels (2π
            // × 9).
            const auto r = static_cast<std::uint32_t>(200 + 55 * std::sin(d / 9));
            const auto g = static_cast<std::uint32_t>(60 + 120 * y / h);
            const auto b = static_cast<std::uint32_t>(90 + 100 * x / w);
            pixels[static_cast<std::size_t>(y) * w + x] =
                0xFF000000u | (std::min(r, 255u) << 16) | (g << 8) | b;
        }
    }
    return platform::graphics::Image::create(w, h, std::move(pixels), 1.0,
                                             platform::graphics::ImageOrientation::Up, true);
}

}  // namespace

std::vector<standin::StandInPortal::Message> addChatMediaSamples(standin::StandInPortal& portal,
                                                                 std::int32_t firstID,
                                                                 std::int32_t firstDate) {
    std::vector<standin::StandInPortal::Message> out;
    portal.setResource(SandboxChatMedia::kVoiceFileID, amrTone());
    standin::StandInPortal::Message voice;
    voice.msgID = firstID;
    voice.senderID = "10003";
    voice.date = firstDate;
    voice.type = 6;
    voice.content =
        standin::voiceContent(SandboxChatMedia::kVoiceFrames, SandboxChatMedia::kVoiceFileID);
    out.push_back(voice);

    auto big = picture(SandboxChatMedia::kPictureWidth, SandboxChatMedia::kPictureHeight);
    auto jpeg = platform::graphics::ImageIO::encodeJPEG(*big, 0.8);
    auto small = picture(96, 64);
    auto thumb = platform::graphics::ImageIO::encodeJPEG(*small, 0.5);
    // The voice entry is already stored and listed, so a failed JPEG leaves a history with just
    // that one.
    if (!jpeg || !thumb) return out;
    const std::string url =
        portal.baseURL() +
        portal.addPhoto(std::string(jpeg->begin(), jpeg->end()), SandboxChatMedia::kPictureID);
    standin::StandInPortal::Message photo;
    photo.msgID = firstID + 1;
    photo.senderID = "10005";
    photo.date = firstDate + 60;
    photo.type = 3;
    photo.content = standin::bigImageContent(url, *thumb);
    out.push_back(photo);
    return out;
}

}  // namespace testing
