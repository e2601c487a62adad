// Every picture the code loads by name is in the app's bundle: a missing one is a blank button,
// an invisible bubble or an empty row on a member's screen. The names are read from the sources
// the way a reader finds them: quoted "name.png" / "name.jpg", imageNamed("name") without a type
// (the loader adds ".png"), constants handed to imageNamed, names a variable or a helper's
// parameter carries to imageNamed (also as a base with a suffix added), and the families the
// screens build at run time from a number.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// Each source file's lines, without their comments.
std::vector<std::vector<std::string>> sourceFiles() {
    std::vector<std::vector<std::string>> files;
    for (const char* folder : kSourceFolders) {
        fs::path root = fs::path(PELMAR_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::vector<std::string> lines;
            std::string line;
            while (std::getline(in, line)) lines.push_back(withoutComment(line));
            files.push_back(std::move(lines));
        }
    }
    return files;
}

std::vector<std::string> allLines(const std::vector<std::vector<std::string>>& files) {
    std::vector<std::string> lines;
    for (const auto& file : files) lines.insert(lines.end(), file.begin(), file.end());
    return lines;
}

// ---- Names that travel to imageNamed through a variable or a parameter ----

// The index just past the bracket that closes the one at `open` ('(' or '{'), skipping
// strings; text.size() when it is not closed.
std::size_t pastClosing(const std::string& text, std::size_t open) {
    const char opening = text[open];
    const char closing = opening == '(' ? ')' : '}';
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// The pieces of `text` between the separators found outside strings and brackets (all of
// `separators` at depth 0; with `anyDepth`, at every depth).
std::vector<std::string> splitOutsideStrings(const std::string& text, const std::string& separators,
                                             bool anyDepth) {
    std::vector<std::string> pieces(1);
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            pieces.back() += c;
            if (c == '\\' && i + 1 < text.size()) pieces.back() += text[++i];
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (separators.find(c) != std::string::npos && (anyDepth || depth == 0)) {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
    }
    return pieces;
}

// Quoted texts that can be a picture's name without its type.
std::vector<std::string> bareNamesIn(const std::string& text) {
    static const std::regex bare(R"re("([A-Za-z0-9][A-Za-z0-9_@-]*)")re");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), bare), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

std::string withType(const std::string& name) {
    auto endsWith = [&](const char* type) {
        const std::string t(type);
        return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith(".png") || endsWith(".jpg") ? name : name + ".png";
}

// In one file: a variable handed to imageNamed, alone or with a suffix added
// (imageNamed(name), imageNamed(base + "_normal.png")), takes its names from the texts it is
// given (name = flag == 8 ? "cell_top" : "cell_middle"); a helper whose parameter reaches
// imageNamed (auto button = [](double x, const char* image) { ... imageNamed(image) ... })
// takes them from the texts its calls pass in that place.
std::set<std::string> namesCarriedToImageNamed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::set<std::string> names;
    if (text.find("imageNamed(") == std::string::npos) return names;

    static const std::regex carried(
        R"re(^\s*(?:std::string\s*\(\s*)?([A-Za-z_]\w*)\s*\)?\s*(?:\+\s*"([^"]*)"\s*)?$)re");
    auto suffixesOf = [&](const std::string& body) {
        std::map<std::string, std::set<std::string>> suffixes;
        for (std::size_t at = body.find("imageNamed("); at != std::string::npos;
             at = body.find("imageNamed(", at + 1)) {
            const std::size_t open = at + std::string("imageNamed").size();
            const std::string args = body.substr(open + 1, pastClosing(body, open) - open - 2);
            const std::string first = splitOutsideStrings(args, ",", false).front();
            std::smatch m;
            if (std::regex_match(first, m, carried)) suffixes[m[1]].insert(m[2]);
        }
        return suffixes;
    };

    const auto handed = suffixesOf(text);
    static const std::regex assigned(R"re(\b([A-Za-z_]\w*)\s*=(?!=))re");
    for (const std::string& statement : splitOutsideStrings(text, ";{}", true)) {
        std::smatch m;
        if (!std::regex_search(statement, m, assigned)) continue;
        auto found = handed.find(m[1]);
        if (found == handed.end()) continue;
        for (const std::string& name : bareNamesIn(m.suffix()))
            for (const std::string& suffix : found->second) names.insert(withType(name + suffix));
    }

    static const std::regex lambda(R"re(\b([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*\()re");
    static const std::regex lastWord(R"re(([A-Za-z_]\w*)\s*$)re");
    for (std::sregex_iterator it(text.begin(), text.end(), lambda), end; it != end; ++it) {
        const std::string helper = (*it)[1];
        const std::size_t paramsOpen = static_cast<std::size_t>(it->position() + it->length() - 1);
        const std::size_t paramsEnd = pastClosing(text, paramsOpen);
        const std::size_t bodyOpen = text.find('{', paramsEnd);
        if (bodyOpen == std::string::npos) continue;
        const auto bodySuffixes =
            suffixesOf(text.substr(bodyOpen, pastClosing(text, bodyOpen) - bodyOpen));
        std::map<std::size_t, std::set<std::string>> places;
        const auto params = splitOutsideStrings(
            text.substr(paramsOpen + 1, paramsEnd - paramsOpen - 2), ",", false);
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::smatch w;
            const std::string declared = params[i].substr(0, params[i].find('='));
            if (!std::regex_search(declared, w, lastWord)) continue;
            if (auto s = bodySuffixes.find(w[1]); s != bodySuffixes.end()) places[i] = s->second;
        }
        if (places.empty()) continue;
        const std::regex call("\\b" + helper + "\\s*\\(");
        for (std::sregex_iterator c(text.begin(), text.end(), call); c != end; ++c) {
            const std::size_t open = static_cast<std::size_t>(c->position() + c->length() - 1);
            if (open == paramsOpen) continue;
            const auto args =
                splitOutsideStrings(text.substr(open + 1, pastClosing(text, open) - open - 2), ",",
                                    false);
            for (const auto& [place, suffixes] : places) {
                if (place >= args.size()) continue;
                for (const std::string& name : bareNamesIn(args[place]))
                    for (const std::string& suffix : suffixes) names.insert(withType(name + suffix));
            }
        }
    }
    return names;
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

std::set<std::string> namesTheCodeLoads(const std::vector<std::vector<std::string>>& files) {
    const std::vector<std::string> lines = allLines(files);
    static const std::regex quoted(R"re("([A-Za-z0-9][A-Za-z0-9_@.-]*\.(png|jpg))")re");
    // Within imageNamed(...): names without a type, also in a choice ("a" : "b"); a text that
    // starts a concatenation is only a part of a name (its family is listed above).
    static const std::regex bare(R"re("([A-Za-z0-9_@-]+)"(?!\s*\+))re");
    static const std::regex constant(
        R"re(\b(k[A-Za-z0-9_]+)\s*(=|\{|\()\s*"([A-Za-z0-9][A-Za-z0-9_@-]*)")re");
    std::set<std::string> names = namesBuiltAtRunTime();
    for (const auto& file : files) names.merge(namesCarriedToImageNamed(file));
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
    const std::set<std::string> names = namesTheCodeLoads(sourceFiles());
    // The scan itself reads the sources: the screens load well over a hundred pictures.
    ASSERT_GT(names.size(), 150u);
    ASSERT_TRUE(names.count("bubble0_normal.png"));
    ASSERT_TRUE(names.count("voice2_right.png"));  // imageNamed("voice2_right")
    ASSERT_TRUE(names.count("voice2_left.png"));   // own ? "voice2_right" : "voice2_left"
    ASSERT_TRUE(names.count("information_pagecontrol_selected.png"));  // a constant
    ASSERT_TRUE(names.count("communication_bottom_keyboard_highlighted.png"));  // in a choice
    ASSERT_TRUE(names.count("toolbar_pic_bg_add_group.png"));
    // A variable: name = flag == 8 ? "communication_cell_bg_top" : ...; imageNamed(name).
    ASSERT_TRUE(names.count("communication_cell_bg_middle.png"));
    ASSERT_TRUE(names.count("communication_bottom_voice_highlighted.png"));  // in a choice
    // A helper's parameter: button(152, "发私信", "personalInfo_button_orange").
    ASSERT_TRUE(names.count("personalInfo_button_orange.png"));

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
