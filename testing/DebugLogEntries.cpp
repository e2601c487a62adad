#include "testing/DebugLogEntries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/AppHome.h"

namespace testing {

std::vector<std::string> debugLogEntries() {
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    fs::path folder = platform::AppHome::documents() / "log";
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("File:", 0) != 0) continue;
            std::size_t at = line.find(" Line:");
            if (at == std::string::npos) continue;
            at = line.find(' ', at + 6);
            entries.push_back(at == std::string::npos ? "" : line.substr(at + 1));
        }
    }
    return entries;
}

std::size_t countDebugLogEntries(const std::string& text) {
    std::vector<std::string> entries = debugLogEntries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(),
                      [&](const std::string& e) { return e.find(text) != std::string::npos; }));
}

}  // namespace testing
