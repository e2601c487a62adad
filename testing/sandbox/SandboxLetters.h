#pragma once
// The sandbox's friends and private letters: the sample member's friend list (four members and
// the member himself, whom the app leaves out) and private-letter list (two members), both from
// GetPrivateLetterUserList ("type" 1 friends, 0 letters); SubmitPrivateLetter answers every
// type, and a deleted letter user (type 3) stays off the letter list while the sandbox runs.

#include <cstdint>
#include <vector>

namespace testing {

class HttpStandInServer;

struct LetterSamples {
    // The friends' and the letter users' ids, in display order.
    static const std::vector<std::int64_t>& friendIds();
    static const std::vector<std::int64_t>& letterIds();
};

void addLetterSamples(HttpStandInServer& http);

}  // namespace testing
