#pragma once
// The sandbox's friends and private letters: the sample member's friend list (four members and
// the member himself, whom the app leaves out) and private-letter list (two members), both from
// GetPrivateLetterUserList ("type" 1 friends, 0 letters, as the member "common" names reads
// them); SubmitPrivateLetter answers every type. A deleted letter user (type 3) stays off the
// deleting member's own letter list while the sandbox runs, and only his: the deletion is taken
// only from a session of the member it names (SandboxPortraits::standingOf(); "403" otherwise,
// nothing changed).

#include <cstdint>
#include <vector>

namespace testing {

class HttpStandInServer;
class SandboxPortraits;

struct LetterSamples {
    // The friends' and the letter users' ids, in display order.
    static const std::vector<std::int64_t>& friendIds();
    static const std::vector<std::int64_t>& letterIds();
};

// The sessions are those a deletion is checked against; they must outlive the routes.
void addLetterSamples(HttpStandInServer& http, const SandboxPortraits& sessions);

}  // namespace testing
