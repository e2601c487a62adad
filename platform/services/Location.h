#pragma once
// Location: one position fix as the location service reports it.

namespace platform {

struct Location {
    double latitude = 0;
    double longitude = 0;
    // Radius of uncertainty in metres; negative means the position is unknown.
    double horizontalAccuracy = 0;
    // When the fix was taken, in platform::Clock seconds.
    double timestamp = 0;
};

}  // namespace platform
