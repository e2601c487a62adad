#include "testing/LogUploadForm.h"

namespace testing {
namespace {

constexpr std::string_view kBoundary = "TPV_FORM_BOUNDARY_iOS";

bool consume(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::optional<LogUploadForm> LogUploadForm::parse(std::string_view body) {
    const std::string open = "--" + std::string(kBoundary) + "\n";
    const std::string close = "\n--" + std::string(kBoundary) + "--\n";
    const std::string fieldHead = "Content-Disposition: form-data; name=\"";
    const std::string fileHead = "Content-Disposition: form-data; name=\"attach\"; filename=\"";
    const std::string fileType = "\"\nContent-Type: application/octet-stream\n\n";
    if (body.size() < close.size() || body.substr(body.size() - close.size()) != close)
        return std::nullopt;
    body.remove_suffix(close.size());

    LogUploadForm form;
    while (consume(body, open)) {
        if (consume(body, fileHead)) {
            std::size_t end = body.find(fileType);
            if (end == std::string_view::npos) return std::nullopt;
            form.fileName = std::string(body.substr(0, end));
            body.remove_prefix(end + fileType.size());
            form.file = std::string(body);
            return form;
        }
        if (!consume(body, fieldHead)) return std::nullopt;
        std::size_t nameEnd = body.find("\"\r\n\r\n");
        if (nameEnd == std::string_view::npos) return std::nullopt;
        std::string name(body.substr(0, nameEnd));
        body.remove_prefix(nameEnd + 5);
        std::size_t valueEnd = body.find("\r\n" + open);
        if (valueEnd == std::string_view::npos) return std::nullopt;
        form.fields.emplace_back(std::move(name), std::string(body.substr(0, valueEnd)));
        body.remove_prefix(valueEnd + 2);
    }
    return std::nullopt;
}

std::optional<std::string> LogUploadForm::field(std::string_view name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::nullopt;
}

}  // namespace testing
