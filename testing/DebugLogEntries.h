#pragma once
// DebugLogEntries: reads back what the application's debug log wrote into the current app
// home (Documents/log), so a test can assert which failures were reported. Each entry is the
// text after the "File: <file> Line: <n>" header, oldest first (entries of one hour share a
// file, so file order is entry order).

#include <string>
#include <vector>

namespace testing {

std::vector<std::string> debugLogEntries();
// Number of entries containing the text.
std::size_t countDebugLogEntries(const std::string& text);

}  // namespace testing
