#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/security/FileCredentialStore.h"
#include "platform/security/MemoryCredentialStore.h"
#include "testing/TemporaryFolder.h"

using platform::CredentialStore;
using platform::FileCredentialStore;
using testing_support::TemporaryFolder;

namespace {

mode_t fileMode(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace

// The behaviour every store shares, run against both implementations.
class SecurityCredentialStoreContract : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            store_ = std::make_unique<FileCredentialStore>(folder_ / "Library/Credentials");
        } else {
            store_ = std::make_unique<platform::MemoryCredentialStore>();
        }
    }
    TemporaryFolder folder_;
    std::unique_ptr<CredentialStore> store_;
};

TEST_P(SecurityCredentialStoreContract, SetGetReplaceRemove) {
    std::string error;
    EXPECT_FALSE(store_->get("login", "alice", &error));
    EXPECT_TRUE(error.empty()) << "a missing item is not an error";

    ASSERT_TRUE(store_->set("login", "alice", "pa55 word", &error)) << error;
    ASSERT_TRUE(store_->set("login", "bob", "other", &error)) << error;
    ASSERT_TRUE(store_->set("oa", "alice", "", &error)) << error;
    EXPECT_EQ(store_->get("login", "alice"), "pa55 word");
    EXPECT_EQ(store_->get("login", "bob"), "other");
    EXPECT_EQ(store_->get("oa", "alice"), "");  // stored empty text is not absence
    EXPECT_FALSE(store_->get("oa", "bob"));

    ASSERT_TRUE(store_->set("login", "alice", "新密码\n\0x", &error)) << error;
    EXPECT_EQ(store_->get("login", "alice"), "新密码\n");

    EXPECT_TRUE(store_->remove("login", "alice", &error)) << error;
    EXPECT_FALSE(store_->get("login", "alice"));
    EXPECT_EQ(store_->get("login", "bob"), "other");
    EXPECT_TRUE(store_->remove("login", "alice")) << "removing what is gone succeeds";
}

INSTANTIATE_TEST_SUITE_P(Both, SecurityCredentialStoreContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(SecurityFileCredentialStore, PrivateFolderAndFileSealedAndPersistent) {
    TemporaryFolder home;
    const std::string folder = home / "Library/Credentials";
    {
        FileCredentialStore store(folder);
        std::string error;
        ASSERT_TRUE(store.set("login", "alice", "VerySecretPassword42", &error)) << error;
    }
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(folder + "/credentials"), 0600u);
    EXPECT_EQ(fileMode(folder + "/credentials.key"), 0600u);
    std::string onDisk = TemporaryFolder::readFile(folder + "/credentials");
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk.find("VerySecretPassword42"), std::string::npos);
    EXPECT_EQ(onDisk.find("alice"), std::string::npos);

    // No temporary files are left behind by the atomic write.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"credentials", "credentials.key"}));

    FileCredentialStore reopened(folder);
    EXPECT_EQ(reopened.get("login", "alice"), "VerySecretPassword42");
}

TEST(SecurityFileCredentialStore, TightensAnOpenFolderAndRefusesALinkedOne) {
    TemporaryFolder home;
    const std::string open = home / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    FileCredentialStore store(open);
    ASSERT_TRUE(store.set("s", "a", "x"));
    EXPECT_EQ(fileMode(open), 0700u);

    const std::string elsewhere = home / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    const std::string link = home / "link";
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
    FileCredentialStore linked(link);
    std::string error;
    EXPECT_FALSE(linked.set("s", "a", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(TemporaryFolder::exists(elsewhere + "/credentials"));
}

TEST(SecurityFileCredentialStore, DamagedFileIsReportedAndKeptUntilReset) {
    TemporaryFolder home;
    const std::string folder = home / "creds";
    FileCredentialStore store(folder);
    ASSERT_TRUE(store.set("login", "alice", "one"));
    ASSERT_TRUE(store.set("login", "bob", "two"));

    std::string sealed = TemporaryFolder::readFile(store.dataFilePath());
    sealed[sealed.size() / 2] ^= 0x40;
    ASSERT_TRUE(TemporaryFolder::writeFile(store.dataFilePath(), sealed));
    chmod(store.dataFilePath().c_str(), 0600);

    std::string error;
    EXPECT_FALSE(store.get("login", "alice", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.set("login", "carol", "three", &error));
    EXPECT_FALSE(store.remove("login", "bob", &error));
    EXPECT_EQ(TemporaryFolder::readFile(store.dataFilePath()), sealed) << "left alone";

    ASSERT_TRUE(store.reset(&error)) << error;
    EXPECT_FALSE(store.get("login", "alice", &error));
    EXPECT_TRUE(error.empty());
    ASSERT_TRUE(store.set("login", "carol", "three", &error)) << error;
    EXPECT_EQ(store.get("login", "carol"), "three");
}

TEST(SecurityFileCredentialStore, KeyKeptElsewhereIsNeededToRead) {
    TemporaryFolder home;
    const std::string folder = home / "data";
    const std::string keyPath = home / "keys/credentials.key";
    {
        FileCredentialStore store(folder, keyPath);
        ASSERT_TRUE(store.set("s", "a", "secret"));
    }
    EXPECT_FALSE(TemporaryFolder::exists(folder + "/credentials.key"));
    EXPECT_EQ(fileMode(keyPath), 0600u);
    EXPECT_EQ(FileCredentialStore(folder, keyPath).get("s", "a"), "secret");

    std::string error;
    FileCredentialStore withoutKey(folder);
    EXPECT_FALSE(withoutKey.get("s", "a", &error));
    EXPECT_FALSE(error.empty());
}
