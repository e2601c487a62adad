// File handles: reading and writing by offset on a real file, appending at the end, truncating,
// and the refusals (a missing file, a folder, a read-only handle, a closed handle).

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/FileHandle.h"
#include "testing/TemporaryFolder.h"

namespace {

using platform::Bytes;
using platform::FileHandle;
using testing_support::TemporaryFolder;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FoundationFileHandleTest, ReadsAndWritesByOffset) {
    TemporaryFolder folder;
    const std::string path = folder / "f.bin";
    ASSERT_TRUE(TemporaryFolder::writeFile(path, std::string("0123456789")));

    auto file = FileHandle::forUpdatingAtPath(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->offsetInFile(), 0u);
    EXPECT_EQ(file->readDataOfLength(4), bytesOf("0123"));
    EXPECT_EQ(file->offsetInFile(), 4u);
    // Writing overwrites in place from the current offset.
    EXPECT_TRUE(file->writeData(bytesOf("ab")));
    EXPECT_EQ(file->offsetInFile(), 6u);
    // Past the end only what is there comes back.
    EXPECT_EQ(file->readDataOfLength(100), bytesOf("6789"));
    EXPECT_TRUE(file->readDataOfLength(1).empty());
    EXPECT_EQ(file->seekToEndOfFile(), 10u);
    EXPECT_TRUE(file->writeData(bytesOf("XY")));
    EXPECT_TRUE(file->synchronizeFile());
    ASSERT_TRUE(file->seekToFileOffset(0));
    EXPECT_EQ(file->readDataToEndOfFile(), bytesOf("0123ab6789XY"));
    EXPECT_TRUE(file->truncateFileAtOffset(3));
    EXPECT_EQ(file->offsetInFile(), 3u);
    file->closeFile();
    EXPECT_FALSE(file->isOpen());
    EXPECT_FALSE(file->writeData(bytesOf("z")));
    EXPECT_TRUE(file->readDataOfLength(1).empty());
    EXPECT_EQ(TemporaryFolder::readFile(path), "012");
}

TEST(FoundationFileHandleTest, RefusesWhatIsNoFileToUse) {
    TemporaryFolder folder;
    EXPECT_FALSE(FileHandle::forUpdatingAtPath(folder / "missing"));
    EXPECT_FALSE(FileHandle::forReadingAtPath(folder.path()));
    EXPECT_FALSE(FileHandle::forUpdatingAtPath(folder.path()));

    const std::string path = folder / "r.bin";
    ASSERT_TRUE(TemporaryFolder::writeFile(path, std::string("abc")));
    auto reader = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->writeData(bytesOf("x")));
    EXPECT_EQ(reader->readDataToEndOfFile(), bytesOf("abc"));
}

}  // namespace
