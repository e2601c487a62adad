#pragma once
// ByteCaps: how much of each kind of outside input one exchange may bring, counted on decoded
// bytes (a small compressed body may unfold into a huge one) and checked against the length a
// server announces; and how long one whole exchange of each kind may take, however slowly the
// bytes trickle in. An exchange that passes either ends with an error, and its screen shows a
// failed load. The README lists them.

#include <cstdint>

namespace platform::caps {

// Replies: JSON and XML of the application server, the office system, web services.
inline constexpr std::int64_t kReplyBytes = 16LL << 20;
// Answers of the messaging portal (lists, history pages, user records).
inline constexpr std::int64_t kPortalAnswerBytes = 8LL << 20;
// A picture: avatars, chat pictures, a web page's picture saved to the album.
inline constexpr std::int64_t kPictureBytes = 20LL << 20;
// A voice message (AMR-NB: about 1.6 KB a second).
inline constexpr std::int64_t kVoiceBytes = 4LL << 20;
// A course package or another file downloaded to disk.
inline constexpr std::int64_t kPackageBytes = 1LL << 30;

// Whole-exchange deadlines, in seconds.
inline constexpr double kReplyDeadline = 300;
inline constexpr double kPortalAnswerDeadline = 60;
inline constexpr double kPictureDeadline = 300;
inline constexpr double kVoiceDeadline = 120;
inline constexpr double kPackageDeadline = 3600;

}  // namespace platform::caps
