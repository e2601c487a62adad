// Every picture the code loads by name is in the app's bundle: a missing one is a blank button,
// an invisible bubble or an empty row on a member's screen. The names are read from the sources
// the way a reader finds them: quoted "name.png" / "name.jpg", imageNamed("name") without a type
// (the loader adds ".png"), constants handed to imageNamed, and the families the screens build
// at run time from a number or a state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TestPaths.h"

namespace {

namespace fs = std::filesystem;

const char* const kSourceFolders[] = {"Application", "tpvlib", "DataStore", "Vocen",
                                      "KexIOSLib",   "app",    "platform"};

// A line without its "//" comment (a "//" inside a string stays).
std::string withoutComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '\\' && quoted) {
            ++i;
            continue;
        }
        if (line[i] == '"') quoted = !quoted;
        if (!quoted && line[i] == '/' && line[i + 1] == '/') return line.substr(0, i);
    }
    return line;
}

std::vector<std::string> sourceLines() {
    std::vector<std::string> lines;
    for (const char* folder : kSourceFolders) {
        fs::path root = fs::path(PELMAR_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) lines.push_back(withoutComment(line));
        }
    }
    return lines;
}

// The names built at run time, one family per place that builds them.
std::set<std::string> namesBuiltAtRunTime() {
    std::set<std::string> names;
    // The recording panel's level steps "communication_mic_%d.png", the step modulo 4.
    for (int i = 0; i < 4; ++i) names.insert("communication_mic_" + std::to_string(i) + ".png");
    // A playing voice message's animation: "voice_right<1..3>.png" / "voice_left<1..3>.png".
    for (const char* side : {"voice_right", "voice_left"}) {
        for (int i = 1; i <= 3; ++i) names.insert(side + std::to_string(i) + ".png");
    }
    // The loading bar's face animation: "beijingOpera<0..27>.png".
    for (int i = 0; i < 28; ++i) names.insert("beijingOpera" + std::to_string(i) + ".png");
    // A voice row's icon after a failed playback, handed on by name (kPlayFailedIcon).
    names.insert("playBtn.png");
    return names;
}

std::set<std::string> namesTheCodeLoads(const std::vector<std::string>& lines) {
    static const std::regex quoted(R"re("([A-Za-z0-9][A-Za-z0-9_@.-]*\.(png|jpg))")re");
    // Within imageNamed(...): names without a type, also in a choice ("a" : "b"); a text that
    // starts a concatenation is only a part of a name (its family is listed above).
    static const std::regex bare(R"re("([A-Za-z0-9_@-]+)"(?!\s*\+))re");
    static const std::regex constant(
        R"re(\b(k[A-Za-z0-9_]+)\s*(=|\{|\()\s*"([A-Za-z0-9][A-Za-z0-9_@-]*)")re");
    std::set<std::string> names = namesBuiltAtRunTime();
    std::vector<std::pair<std::string, std::string>> constants;
    for (const std::string& line : lines) {
        for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
            names.insert((*it)[1]);
        }
        if (std::size_t at = line.find("imageNamed("); at != std::string::npos) {
            const std::string call = line.substr(at);
            for (std::sregex_iterator it(call.begin(), call.end(), bare), end; it != end; ++it) {
                names.insert(std::string((*it)[1]) + ".png");
            }
        }
        std::smatch m;
        if (std::regex_search(line, m, constant)) constants.emplace_back(m[1], m[3]);
    }
    // A constant without a type counts when some line hands it to imageNamed.
    for (const auto& [identifier, value] : constants) {
        const std::regex use("imageNamed\\([^;]*\\b" + identifier + "\\b");
        for (const std::string& line : lines) {
            if (line.find("imageNamed(") != std::string::npos && std::regex_search(line, use)) {
                names.insert(value + ".png");
                break;
            }
        }
    }
    return names;
}

TEST(AppBundlePictures, EveryPictureTheCodeLoadsIsInTheBundle) {
    const std::vector<std::string> lines = sourceLines();
    const std::set<std::string> names = namesTheCodeLoads(lines);
    // The scan itself reads the sources: the screens load well over a hundred pictures.
    ASSERT_GT(names.size(), 150u);
    ASSERT_TRUE(names.count("bubble0_normal.png"));
    ASSERT_TRUE(names.count("voice2_right.png"));  // imageNamed("voice2_right")
    ASSERT_TRUE(names.count("voice2_left.png"));   // own ? "voice2_right" : "voice2_left"
    ASSERT_TRUE(names.count("information_pagecontrol_selected.png"));  // a constant
    ASSERT_TRUE(names.count("communication_bottom_keyboard_highlighted.png"));  // in a choice
    ASSERT_TRUE(names.count("toolbar_pic_bg_add_group.png"));

    const fs::path bundle(testing_support::resourcesDir());
    std::ostringstream missing;
    int count = 0;
    for (const std::string& name : names) {
        if (fs::is_regular_file(bundle / name)) continue;
        missing << ' ' << name;
        ++count;
    }
    EXPECT_EQ(count, 0) << "pictures the code loads but the bundle lacks:" << missing.str();
}

}  // namespace
