#pragma once
// LogUploadForm: reads back a log upload as the error-log endpoint receives it (the body the
// stand-in server recorded), so tests can check its fields and the file it carries. The layout
// is the framework's log body with boundary TPV_FORM_BOUNDARY_iOS: CR LF field parts, then
//   --B LF Content-Disposition: form-data; name="attach"; filename="<name>" LF
//   Content-Type: application/octet-stream LF LF <file bytes> LF --B-- LF
// Anything else reads as nullopt.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

struct LogUploadForm {
    std::vector<std::pair<std::string, std::string>> fields;  // in the order sent
    std::string fileName;
    std::string file;

    static std::optional<LogUploadForm> parse(std::string_view body);
    // The value of the first field of that name, or nullopt.
    std::optional<std::string> field(std::string_view name) const;
};

}  // namespace testing
