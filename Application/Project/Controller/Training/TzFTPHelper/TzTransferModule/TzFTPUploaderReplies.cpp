// The uploader's reading of the server's control replies, kept apart from the session so that it
// can be exercised on its own (the fuzz target links this file alone).

#include <cstdlib>
#include <string>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"
#include "platform/foundation/Strings.h"

namespace training {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Hands out one complete reply at a time. A multi-line reply such as "230-Hello" then "230 Done"
// yields just its last line, and the bytes up to there leave the buffer. While the closing line is
// absent nothing is erased, so a later call scans the same bytes again from the start.
std::optional<std::string> TzFTPUploader::ReplyReader::next() {
    std::size_t pos = 0;
    std::string code;
    for (;;) {
        std::size_t end = buffer_.find('\n', pos);
        if (end == std::string::npos) return std::nullopt;
        std::string line = buffer_.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
        if (code.empty() && coded && line.size() > 3 && line[3] == '-') {
            code = line.substr(0, 3);
            continue;
        }
        // Outside a multi-line reply a line is a reply by itself, coded or not. Inside one opened
        // by 230, both "230-more" and "226 x" are skipped as text; "230" alone or followed by a
        // space closes it.
        if (code.empty() ||
            (coded && line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' '))) {
            buffer_.erase(0, pos);
            return line;
        }
    }
}

// Parses the number that opens the first word, so "226 Done" and "226-Done" both give 226. A blank
// reply or a first word without a leading number gives -1.
int TzFTPUploader::ftpReturnCodeWithString(const std::string& reply) {
    std::size_t start = reply.find_first_not_of(' ');
    if (start == std::string::npos) return -1;
    std::size_t end = reply.find(' ', start);
    std::string word =
        reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
    char* stop = nullptr;
    long value = std::strtol(word.c_str(), &stop, 10);
    if (stop == word.c_str()) return -1;
    return static_cast<int>(value);
}

int TzFTPUploader::portFromFTPRetureStr(const std::string& reply) {
    std::string text = reply;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    auto words = platform::strings::split(text, " ");
    if (words.empty() || words.front() != "227") return -1;
    auto parts = platform::strings::split(words.back(), ",");
    if (parts.size() < 2) return -1;
    // The last number ends with ")" or ")." and whatever else closes the line: only its digits
    // count.
    auto number = [](const std::string& part) -> int {
        std::size_t i = 0;
        while (i < part.size() && part[i] == '(') ++i;
        if (i == part.size() || !isDigit(part[i])) return -1;
        int value = 0;
        // The cap ends a long run of digits before int can overflow: "99999" stops at 9999 and
        // then fails the 255 test.
        for (; i < part.size() && isDigit(part[i]) && value < 1000; ++i) {
            value = value * 10 + (part[i] - '0');
        }
        return value <= 255 ? value : -1;
    };
    int p1 = number(parts[parts.size() - 2]);
    int p2 = number(parts.back());
    if (p1 < 0 || p2 < 0) return -1;
    // The high byte comes first: "(10,0,0,5,19,137)" gives 19 * 256 + 137 = 5001. The host numbers
    // before them are not used.
    return p1 * 256 + p2;
}

}  // namespace training
