#pragma once
// Time zones by name, for DateFormatter and Calendar. A zone is named by its IANA identifier
// ("Asia/Shanghai", "America/New_York", "UTC"), by a GMT offset ("GMT+08:00"), or by one of the
// few abbreviations the system's texts use ("CCT" for China). The empty name means the local
// zone: the process time zone (TZ, else /etc/localtime) unless setLocalTimeZone chose another.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The identifier a zone name stands for, or nullopt for a name no zone answers to.
// The empty name gives the local zone's identifier.
std::optional<std::string> resolveTimeZone(std::string_view name);

// The local zone's identifier.
std::string localTimeZone();

// Makes the named zone the local one for the whole process (tests pin it this way); the empty
// name goes back to the process time zone. False, with nothing changed, for an unknown name.
bool setLocalTimeZone(std::string_view name);

// Changes each time the local zone is set, so holders of a converted local zone can notice.
std::uint64_t localTimeZoneGeneration();

}  // namespace platform
