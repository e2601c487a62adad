// Every picture the code loads by name is in the app's bundle: a missing one is a blank button,
// an invisible bubble or an empty row on a member's screen. The names are read from the sources
// the way a reader finds them: quoted "name.png" / "name.jpg", imageNamed("name") without a type
// (the loader adds ".png"), constants handed to imageNamed, names a variable or a helper's
// parameter carries to imageNamed (also as a base with a suffix added), names listed for a
// variable that holds pictures (eventImages = {...}), and the families the screens build at
// run time from a number.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// ---- Scanners for the shapes of text the names come in ----
// Each reads its text once from left to right; a name is taken where a reader would take it.

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isWordChar(c) && c != '_'; }
bool startsIdentifier(char c) { return isWordChar(c) && !isDigit(c); }
// A character of a picture's name without its type.
bool isNameChar(char c) { return isWordChar(c) || c == '@' || c == '-'; }
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skipBlanks(const std::string& text, std::size_t i) {
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}
std::size_t pastWord(const std::string& text, std::size_t i) {
    while (i < text.size() && isWordChar(text[i])) ++i;
    return i;
}
// Whether a word can begin at `i`: the character before it is not part of a word.
bool wordCanStartAt(const std::string& text, std::size_t i) {
    return i == 0 || !isWordChar(text[i - 1]);
}
bool charAt(const std::string& text, std::size_t i, char c) { return i < text.size() && text[i] == c; }

// The closing quote of a quoted name opening at `open` (a letter or digit, then name
// characters, and also '.' with `dots`); npos when the text at `open` is not one.
std::size_t closingQuoteOfName(const std::string& text, std::size_t open, bool dots) {
    std::size_t i = open + 1;
    if (i >= text.size() || !isLetterOrDigit(text[i])) return std::string::npos;
    while (i < text.size() && (isNameChar(text[i]) || (dots && text[i] == '.'))) ++i;
    return charAt(text, i, '"') ? i : std::string::npos;
}

bool hasType(const std::string& name) {
    auto endsWith = [&](const char* type) {
        const std::string t(type);
        return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith(".png") || endsWith(".jpg");
}

std::string withType(const std::string& name) { return hasType(name) ? name : name + ".png"; }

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
    std::vector<std::string> names;
    std::size_t open = text.find('"');
    while (open != std::string::npos) {
        const std::size_t close = closingQuoteOfName(text, open, false);
        if (close == std::string::npos) {
            open = text.find('"', open + 1);
            continue;
        }
        names.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return names;
}

// The variable an argument of imageNamed hands on, alone or with a quoted suffix added:
// `name`, `std::string(name)`, `base + "_normal.png"`. False for any other argument.
bool handsOnVariable(const std::string& argument, std::string& variable, std::string& suffix) {
    const std::size_t n = argument.size();
    auto from = [&](std::size_t i) {
        if (i >= n || !startsIdentifier(argument[i])) return false;
        const std::size_t end = pastWord(argument, i);
        std::size_t at = skipBlanks(argument, end);
        if (charAt(argument, at, ')')) at = skipBlanks(argument, at + 1);
        std::string added;
        if (charAt(argument, at, '+')) {
            at = skipBlanks(argument, at + 1);
            if (!charAt(argument, at, '"')) return false;
            const std::size_t close = argument.find('"', at + 1);
            if (close == std::string::npos) return false;
            added = argument.substr(at + 1, close - at - 1);
            at = skipBlanks(argument, close + 1);
        }
        if (at != n) return false;
        variable = argument.substr(i, end - i);
        suffix = added;
        return true;
    };
    const std::size_t start = skipBlanks(argument, 0);
    if (argument.compare(start, 11, "std::string") == 0) {
        const std::size_t open = skipBlanks(argument, start + 11);
        if (charAt(argument, open, '(') && from(skipBlanks(argument, open + 1))) return true;
    }
    return from(start);
}

// The first `identifier =` (not `==`) in a statement: the identifier, and the text after '='.
bool firstAssignment(const std::string& statement, std::string& variable, std::string& value) {
    for (std::size_t i = 0; i < statement.size(); ++i) {
        if (!startsIdentifier(statement[i]) || !wordCanStartAt(statement, i)) continue;
        const std::size_t end = pastWord(statement, i);
        const std::size_t at = skipBlanks(statement, end);
        if (charAt(statement, at, '=') && !charAt(statement, at + 1, '=')) {
            variable = statement.substr(i, end - i);
            value = statement.substr(at + 1);
            return true;
        }
        i = end - 1;
    }
    return false;
}

// The name a parameter's declaration ends with (`const char* image` gives "image").
std::string declaredName(const std::string& declaration) {
    std::size_t end = declaration.size();
    while (end > 0 && isBlank(declaration[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isWordChar(declaration[start - 1])) --start;
    while (start < end && isDigit(declaration[start])) ++start;
    return declaration.substr(start, end - start);
}

// A helper lambda, `helper = [captures](`: its name and where its parameters open.
struct Lambda {
    std::string name;
    std::size_t paramsOpen;
};
std::vector<Lambda> lambdasIn(const std::string& text) {
    std::vector<Lambda> lambdas;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!startsIdentifier(text[i]) || !wordCanStartAt(text, i)) continue;
        const std::size_t end = pastWord(text, i);
        std::size_t at = skipBlanks(text, end);
        if (charAt(text, at, '=') && charAt(text, at = skipBlanks(text, at + 1), '[')) {
            const std::size_t close = text.find(']', at + 1);
            if (close != std::string::npos && charAt(text, at = skipBlanks(text, close + 1), '(')) {
                lambdas.push_back({text.substr(i, end - i), at});
                i = at;
                continue;
            }
        }
        i = end - 1;
    }
    return lambdas;
}

// Where `helper (` is called (or declared) in `text`: the index of each '('.
std::vector<std::size_t> callsOf(const std::string& text, const std::string& helper) {
    std::vector<std::size_t> opens;
    std::size_t at = text.find(helper);
    while (at != std::string::npos) {
        const std::size_t open = skipBlanks(text, at + helper.size());
        if (wordCanStartAt(text, at) && charAt(text, open, '(')) {
            opens.push_back(open);
            at = text.find(helper, open + 1);
        } else {
            at = text.find(helper, at + 1);
        }
    }
    return opens;
}

// In one file: a variable handed to imageNamed, alone or with a suffix added
// (imageNamed(name), imageNamed(base + "_normal.png")), takes its names from the texts it is
// given (name = flag == 8 ? "cell_top" : "cell_middle"); a helper whose parameter reaches
// imageNamed (auto button = [](double x, const char* image) { ... imageNamed(image) ... })
// takes them from the texts its calls pass in that place.
std::set<std::string> namesCarriedToImageNamed(const std::string& text) {
    std::set<std::string> names;
    if (text.find("imageNamed(") == std::string::npos) return names;

    auto suffixesOf = [&](const std::string& body) {
        std::map<std::string, std::set<std::string>> suffixes;
        for (std::size_t at = body.find("imageNamed("); at != std::string::npos;
             at = body.find("imageNamed(", at + 1)) {
            const std::size_t open = at + std::string("imageNamed").size();
            const std::string args = body.substr(open + 1, pastClosing(body, open) - open - 2);
            const std::string first = splitOutsideStrings(args, ",", false).front();
            std::string variable, suffix;
            if (handsOnVariable(first, variable, suffix)) suffixes[variable].insert(suffix);
        }
        return suffixes;
    };

    const auto handed = suffixesOf(text);
    for (const std::string& statement : splitOutsideStrings(text, ";{}", true)) {
        std::string variable, value;
        if (!firstAssignment(statement, variable, value)) continue;
        auto found = handed.find(variable);
        if (found == handed.end()) continue;
        for (const std::string& name : bareNamesIn(value))
            for (const std::string& suffix : found->second) names.insert(withType(name + suffix));
    }

    for (const Lambda& lambda : lambdasIn(text)) {
        const std::size_t paramsOpen = lambda.paramsOpen;
        const std::size_t paramsEnd = pastClosing(text, paramsOpen);
        const std::size_t bodyOpen = text.find('{', paramsEnd);
        if (bodyOpen == std::string::npos) continue;
        const auto bodySuffixes =
            suffixesOf(text.substr(bodyOpen, pastClosing(text, bodyOpen) - bodyOpen));
        std::map<std::size_t, std::set<std::string>> places;
        const auto params = splitOutsideStrings(
            text.substr(paramsOpen + 1, paramsEnd - paramsOpen - 2), ",", false);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string parameter = declaredName(params[i].substr(0, params[i].find('=')));
            if (parameter.empty()) continue;
            if (auto s = bodySuffixes.find(parameter); s != bodySuffixes.end()) places[i] = s->second;
        }
        if (places.empty()) continue;
        for (const std::size_t open : callsOf(text, lambda.name)) {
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

// In one file: the names without a type listed for a variable whose name says it holds
// pictures (one ending in Images, Icons or Pictures):
// eventImages = {"circleMarketing_eventDetail_eventTheme", ...}, whose names reach imageNamed
// elsewhere, through an index and a row's fill.
std::set<std::string> namesListedAsPictures(const std::string& text) {
    std::set<std::string> names;
    auto saysPictures = [](const std::string& word) {
        for (const char* end : {"Images", "images", "Icons", "icons", "Pictures", "pictures"}) {
            const std::string e(end);
            if (word.size() >= e.size() && word.compare(word.size() - e.size(), e.size(), e) == 0)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!startsIdentifier(text[i]) || !wordCanStartAt(text, i)) continue;
        const std::size_t end = pastWord(text, i);
        const std::string word = text.substr(i, end - i);
        i = end - 1;
        if (!saysPictures(word)) continue;
        std::size_t at = skipBlanks(text, end);
        if (charAt(text, at, '=') && !charAt(text, at + 1, '=')) at = skipBlanks(text, at + 1);
        if (!charAt(text, at, '{')) continue;
        const std::string list = text.substr(at, pastClosing(text, at) - at);
        // (Names with their type are counted wherever they stand.)
        for (const std::string& name : bareNamesIn(list)) names.insert(withType(name));
    }
    return names;
}

// ---- Names on one line ----

// Quoted names with their type: "name.png", "name.jpg".
void addQuotedNamesWithType(const std::string& line, std::set<std::string>& names) {
    std::size_t open = line.find('"');
    while (open != std::string::npos) {
        const std::size_t close = closingQuoteOfName(line, open, true);
        if (close != std::string::npos) {
            std::string name = line.substr(open + 1, close - open - 1);
            if (hasType(name)) {
                names.insert(std::move(name));
                open = line.find('"', close + 1);
                continue;
            }
        }
        open = line.find('"', open + 1);
    }
}

// Within imageNamed(...) to the end of the line: names without a type, also in a choice
// ("a" : "b"); a text that starts a concatenation is only a part of a name (its family is
// listed with the names built at run time).
void addBareNamesInCall(const std::string& call, std::set<std::string>& names) {
    std::size_t open = call.find('"');
    while (open != std::string::npos) {
        std::size_t close = open + 1;
        while (close < call.size() && isNameChar(call[close])) ++close;
        if (close > open + 1 && charAt(call, close, '"') &&
            !charAt(call, skipBlanks(call, close + 1), '+')) {
            names.insert(call.substr(open + 1, close - open - 1) + ".png");
            open = call.find('"', close + 1);
            continue;
        }
        open = call.find('"', open + 1);
    }
}

// The first constant on a line given a picture's name without a type: kName = "name",
// kName{"name"}, kName("name").
bool constantOn(const std::string& line, std::string& identifier, std::string& value) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != 'k' || !wordCanStartAt(line, i)) continue;
        const std::size_t end = pastWord(line, i + 1);
        if (end == i + 1) continue;
        std::size_t at = skipBlanks(line, end);
        if (at >= line.size() || (line[at] != '=' && line[at] != '{' && line[at] != '(')) continue;
        at = skipBlanks(line, at + 1);
        if (!charAt(line, at, '"')) continue;
        const std::size_t close = closingQuoteOfName(line, at, false);
        if (close == std::string::npos) continue;
        identifier = line.substr(i, end - i);
        value = line.substr(at + 1, close - at - 1);
        return true;
    }
    return false;
}

// The words handed to imageNamed on a line: each word after "imageNamed(" up to the next ';'.
void addWordsHandedToImageNamed(const std::string& line, std::set<std::string>& words) {
    const std::string call = "imageNamed(";
    for (std::size_t at = line.find(call); at != std::string::npos; at = line.find(call, at + 1)) {
        const std::size_t end = std::min(line.find(';', at + call.size()), line.size());
        for (std::size_t i = at + call.size(); i < end; ++i) {
            if (!isWordChar(line[i])) continue;
            const std::size_t wordEnd = pastWord(line, i);
            words.insert(line.substr(i, wordEnd - i));
            i = wordEnd;
        }
    }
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
    std::set<std::string> names = namesBuiltAtRunTime();
    std::vector<std::pair<std::string, std::string>> constants;
    std::set<std::string> handedWords;
    for (const auto& file : files) {
        std::string text;
        for (const std::string& line : file) {
            text += line;
            text += '\n';
            addQuotedNamesWithType(line, names);
            if (std::size_t at = line.find("imageNamed("); at != std::string::npos) {
                addBareNamesInCall(line.substr(at), names);
                addWordsHandedToImageNamed(line, handedWords);
            }
            std::string identifier, value;
            if (constantOn(line, identifier, value)) constants.emplace_back(identifier, value);
        }
        names.merge(namesCarriedToImageNamed(text));
        names.merge(namesListedAsPictures(text));
    }
    // A constant without a type counts when some line hands it to imageNamed.
    for (const auto& [identifier, value] : constants) {
        if (handedWords.count(identifier)) names.insert(value + ".png");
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
    // Listed without their type: eventImages = {"circleMarketing_eventDetail_...", ...}.
    ASSERT_TRUE(names.count("circleMarketing_eventDetail_eventTheme.png"));
    ASSERT_TRUE(names.count("circleMarketing_eventDetail_eventContact.png"));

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
