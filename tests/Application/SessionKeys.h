#pragma once
// What the session keys the sandbox hands out must be: 32 hex digits each, none handed out
// twice, and no two alike (at no more places than chance makes two random keys agree, and
// without a run of 8 characters in common), so that no key can be guessed from another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace session_keys {

struct Issued {
    std::string key;
    std::string member;
    std::string where;  // which sandbox, which start
};

inline bool isHexKey(const std::string& key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The places at which two keys hold the same character (two random keys: 2 of 32 on average).
inline int samePlaces(const std::string& a, const std::string& b) {
    int n = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] == b[i];
    return n;
}

// A run of 8 characters found in both keys, at any places.
inline std::optional<std::string> sharedRun(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i + 8 <= a.size(); ++i)
        if (b.find(a.substr(i, 8)) != std::string::npos) return a.substr(i, 8);
    return std::nullopt;
}

inline void expectNoTwoAlike(const std::vector<Issued>& all) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(isHexKey(all[i].key)) << all[i].key;
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            SCOPED_TRACE(all[i].where + " " + all[i].member + " / " + all[j].where + " " +
                         all[j].member);
            EXPECT_NE(all[i].key, all[j].key);
            EXPECT_LE(samePlaces(all[i].key, all[j].key), 12) << all[i].key << " " << all[j].key;
            EXPECT_EQ(sharedRun(all[i].key, all[j].key), std::nullopt)
                << all[i].key << " " << all[j].key;
        }
    }
}

}  // namespace session_keys
