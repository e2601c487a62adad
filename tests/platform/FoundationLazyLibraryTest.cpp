#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/LazyLibrary.h"
#include "testing/LogCapture.h"

// zlib's compressBound, reached through a library loaded on first use, from many threads at
// once; nothing is loaded before the first ask.
TEST(FoundationLazyLibrary, LoadsOnFirstUseAndHandsOutWorkingFunctions) {
    platform::LazyLibrary zlib("libz.so.1");
    EXPECT_FALSE(zlib.isLoaded());
    using CompressBound = unsigned long (*)(unsigned long);
    std::vector<CompressBound> found(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back(
            [&, i] { found[i] = reinterpret_cast<CompressBound>(zlib.symbol("compressBound")); });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(zlib.isLoaded());
    for (auto f : found) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, found[0]);
    }
    EXPECT_GE(found[0](1000), 1000u);
}

// A library that is not there, or a name it lacks: nothing, with the reason logged once.
TEST(FoundationLazyLibrary, AMissingLibraryOrSymbolGivesNothingAndSaysWhy) {
    testing::LogCapture capture;
    platform::LazyLibrary missing("libpelmar-no-such-library.so.7");
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_EQ(missing.symbol("anythingElse"), nullptr);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(capture.count("cannot load libpelmar-no-such-library.so.7"), 1u);

    platform::LazyLibrary zlib("libz.so.1");
    EXPECT_EQ(zlib.symbol("pelmarNoSuchFunction"), nullptr);
    EXPECT_EQ(capture.count("libz.so.1 has no pelmarNoSuchFunction"), 1u);
}
