// The kit's file utilities on real files under a fresh Documents folder: property lists,
// resource files in the user's folders, folders made and removed, the AMR duration estimate,
// city names from the bundle, and names that would lead out of Documents refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Local/VocenMD5String.h"
#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/VocenLog.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileHandle.h"
#include "platform/xml/PropertyList.h"
#include "testing/TempAppHome.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using platform::Value;
using testing_support::TemporaryFolder;
using vocen::VocenMLFileHelper;

// Names that must never become part of a path.
const std::vector<std::string> kHostileNames = {"../x", "/etc", "",     ".",
                                                "..",   "a/b",  "a\\b", std::string("a\0b", 3)};

// Gives each test its own app home and collects the kit's log lines, so that failures which are
// only logged can be checked as well.
class VocenFileHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this fixture, so the earlier one is kept and put back in TearDown,
        // before the fixture is destroyed.
        previousLog_ =
            vocen::setVocenLogSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override { vocen::setVocenLogSink(previousLog_); }

    fs::path documents() const { return platform::AppHome::documents(); }
    // Everything under the app home's root, to show nothing was made elsewhere.
    std::vector<std::string> entriesOutsideDocuments() const {
        // Walks the whole home and reports regular files only; folders by themselves are not
        // listed.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
            const std::string path = entry.path().string();
            // rfind with position 0 can match only at the start, so this skips paths that begin
            // with the Documents path.
            if (path.rfind(documents().string(), 0) == 0) continue;
            if (entry.is_regular_file()) found.push_back(path);
        }
        return found;
    }

    testing::TempAppHome home;
    std::vector<std::string> logLines;

  private:
    vocen::VocenLogSink previousLog_;
};

// The arguments are the file name, the user's folder and the type folder, which give
// Documents/1001/voice/8C0A-UUID. Documents starts out without these folders, so the call has to
// make them as well as the empty file.
TEST_F(VocenFileHelperTest, ResourceFilesAreMadeInTheUsersFoldersAndOpenedAtTheStart) {
    std::string path;
    auto file = VocenMLFileHelper::OpenResFileFromDocument("8C0A-UUID", "1001", "voice", &path);
    ASSERT_TRUE(file);
    EXPECT_EQ(path, (documents() / "1001" / "voice" / "8C0A-UUID").string());
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    ASSERT_TRUE(file->writeData(platform::Bytes{'#', '!', 'A', 'M', 'R'}));
    // Lets go of the first handle, so the second open below works on the file as stored.
    file.reset();

    // Opened again: the content stays and reading starts at offset 0.
    auto again = VocenMLFileHelper::OpenResFileFromDocument("8C0A-UUID", "1001", "voice", &path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->offsetInFile(), 0u);
    EXPECT_EQ(again->readDataOfLength(2), (platform::Bytes{'#', '!'}));

    // Folders left out when absent.
    auto top =
        VocenMLFileHelper::OpenResFileFromDocument("top", std::nullopt, std::nullopt, nullptr);
    ASSERT_TRUE(top);
    EXPECT_TRUE(fs::is_regular_file(documents() / "top"));
    // Only the user's folder is missing here, so the type folder stands directly under Documents.
    auto typed = VocenMLFileHelper::OpenResFileFromDocument("pic", std::nullopt, "image", &path);
    ASSERT_TRUE(typed);
    EXPECT_EQ(path, (documents() / "image" / "pic").string());
}

// Tries each bad name in every position, as file, user folder and type folder, and with the other
// calls that take a name.
TEST_F(VocenFileHelperTest, NamesThatCouldLeaveDocumentsAreRefused) {
    // The list includes a name with a zero byte inside, built with its length of 3, because a
    // plain literal would end after the first letter.
    for (const std::string& name : kHostileNames) {
        // A marker value: a refused call must leave the caller's path as it was.
        std::string path = "untouched";
        EXPECT_FALSE(VocenMLFileHelper::OpenResFileFromDocument(name, "1001", "voice", &path))
            << name;
        EXPECT_FALSE(VocenMLFileHelper::OpenResFileFromDocument("f", name, "voice", &path)) << name;
        EXPECT_FALSE(VocenMLFileHelper::OpenResFileFromDocument("f", "1001", name, &path)) << name;
        EXPECT_EQ(path, "untouched") << name;
        EXPECT_FALSE(
            VocenMLFileHelper::saveDictionary(Value::dictionary({{"k", 1}}), name, std::nullopt))
            << name;
        EXPECT_FALSE(
            VocenMLFileHelper::saveDictionary(Value::dictionary({{"k", 1}}), "f.plist", name))
            << name;
        EXPECT_FALSE(VocenMLFileHelper::saveArray(Value::array({1}), name, std::nullopt)) << name;
        EXPECT_EQ(VocenMLFileHelper::loadDictionaryFromDocumentFile("f.plist", name), std::nullopt)
            << name;
        EXPECT_EQ(VocenMLFileHelper::getRootDir(name), std::nullopt) << name;
        EXPECT_FALSE(VocenMLFileHelper::isPlainName(name)) << name;
    }
    // Together these two checks show that refusal comes before anything is made. If the folder
    // 1001 were created before the type folder's name was checked, Documents would no longer be
    // empty.
    EXPECT_TRUE(entriesOutsideDocuments().empty());
    EXPECT_TRUE(fs::is_empty(documents()));
    // Names that only look odd are still plain names.
    for (const char* name : {"...", "..x", "a b", "会员", "8C0A9B1D-UUID"})
        EXPECT_TRUE(VocenMLFileHelper::isPlainName(name)) << name;
}

// Saves a dictionary and an array and reads them back, then reads files that are missing, of the
// other kind or no property list. Reading gives null in all of these cases.
TEST_F(VocenFileHelperTest, PropertyListsRoundTripAndMissingOnesAreNull) {
    // A string and a number together, so the comparison after loading also shows that value types
    // survive.
    const Value config = Value::dictionary({{"userID", "1001"}, {"count", 3}});
    EXPECT_EQ(VocenMLFileHelper::loadDictionaryFromDocumentFile("cfg.plist", "1001"), std::nullopt);
    // The dictionary form makes its sub-folder.
    ASSERT_TRUE(VocenMLFileHelper::saveDictionary(config, "cfg.plist", "1001"));
    EXPECT_EQ(VocenMLFileHelper::loadDictionaryFromDocumentFile("cfg.plist", "1001"), config);
    // A dictionary is no array.
    EXPECT_EQ(VocenMLFileHelper::loadArrayFromDocumentFile("cfg.plist", "1001"), std::nullopt);

    // Mixed types again; the order and the boolean have to come back unchanged.
    const Value list = Value::array({"a", 2, true});
    // The array form needs its sub-folder to exist.
    EXPECT_FALSE(VocenMLFileHelper::saveArray(list, "list.plist", "missing"));
    EXPECT_FALSE(fs::exists(documents() / "missing"));
    // Works only because saveDictionary made the folder 1001 above; the same call with a folder
    // that does not exist has just failed.
    ASSERT_TRUE(VocenMLFileHelper::saveArray(list, "list.plist", "1001"));
    EXPECT_EQ(VocenMLFileHelper::loadArrayFromDocumentFile("list.plist", "1001"), list);
    ASSERT_TRUE(VocenMLFileHelper::saveArray(list, "top.plist", std::nullopt));
    EXPECT_EQ(VocenMLFileHelper::loadArrayFromDocumentFile("top.plist", std::nullopt), list);

    // A file that is no property list reads as nothing.
    ASSERT_TRUE(TemporaryFolder::writeFile((documents() / "bad.plist").string(),
                                           std::string("not a plist")));
    EXPECT_EQ(VocenMLFileHelper::loadDictionaryFromDocumentFile("bad.plist", std::nullopt),
              std::nullopt);
}

// Checks the results and the log lines of making and removing folders, with a file in the way and
// with permissions that forbid removal.
TEST_F(VocenFileHelperTest, FoldersAreMadeAndRemovedWithTheirFailuresLogged) {
    const std::string nested = (documents() / "a" / "b" / "c").string();
    EXPECT_TRUE(VocenMLFileHelper::makeDir(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // A folder that is already there counts as success, so callers need not check first.
    EXPECT_TRUE(VocenMLFileHelper::makeDir(nested));

    // A file stands where a folder should be.
    const std::string blocked = (documents() / "file").string();
    ASSERT_TRUE(TemporaryFolder::writeFile(blocked, std::string("x")));
    // A regular file cannot hold a folder, so the creation fails whatever the user's rights are.
    EXPECT_FALSE(VocenMLFileHelper::makeDir(blocked + "/sub"));
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Create dir " + blocked + "/sub failed!"),
              logLines.end());

    EXPECT_TRUE(VocenMLFileHelper::removeDir((documents() / "a").string()));
    EXPECT_FALSE(fs::exists(documents() / "a"));
    // The folder is already gone, and that counts as success too.
    EXPECT_TRUE(VocenMLFileHelper::removeDir((documents() / "a").string()));

    // A folder that cannot be emptied.
    const fs::path locked = documents() / "locked";
    ASSERT_TRUE(TemporaryFolder::writeFile((locked / "inner" / "f").string(), std::string("x")));
    // Taking inner out of its parent needs write permission on the parent, and locked now has only
    // read and execute.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool removed = VocenMLFileHelper::removeDir((locked / "inner").string());
    // Restored before the checks, so the folder can still be cleaned up afterwards, whether or not
    // they pass.
    fs::permissions(locked, fs::perms::owner_all);
    // Root is not bound by permission bits, so for root the removal may succeed and the result is
    // not checked.
    if (::geteuid() != 0) {
        EXPECT_FALSE(removed);
        EXPECT_NE(std::find(logLines.begin(), logLines.end(),
                            "Remove dir " + (locked / "inner").string() + " failed!"),
                  logLines.end());
    }

    // getCacheDir makes the folder as well as naming it, which the next line checks.
    EXPECT_EQ(VocenMLFileHelper::getCacheDir(), (documents() / "cache").string());
    EXPECT_TRUE(fs::is_directory(documents() / "cache"));
    EXPECT_EQ(VocenMLFileHelper::getRootDir("Tmp"), (documents() / "Tmp").string());
}

// The expected values follow bytes * 20 / 13, rounded down: 1300 bytes give 2000 ms, 12 give 240 /
// 13 = 18 and 6 give 120 / 13 = 9. Multiplying first matters, since 12 / 13 in whole numbers would
// already be 0.
TEST_F(VocenFileHelperTest, AmrDurationIsEstimatedFromTheFileSize) {
    struct Case {
        std::size_t bytes;
        int ms;
    };
    for (const Case& c : std::vector<Case>{{1300, 2000}, {0, 0}, {13, 20}, {12, 18}, {6, 9}}) {
        const std::string path = (documents() / "v.amr").string();
        // Filler bytes with no AMR header, since only the size counts. The same file is written
        // anew in each round.
        ASSERT_TRUE(TemporaryFolder::writeFile(path, std::string(c.bytes, '\x04')));
        EXPECT_EQ(VocenMLFileHelper::GetAmrFileDuration(path, std::nullopt), c.ms) << c.bytes;
    }
    // A missing file gives 0, just like an empty one, so a caller cannot tell the two apart by the
    // duration.
    EXPECT_EQ(VocenMLFileHelper::GetAmrFileDuration((documents() / "none.amr").string(), "1001"),
              0);
}

// The lookup takes two steps: the province index picks a name from one list, and that name is the
// key to its cities in the other. The result is both names joined by a space.
TEST_F(VocenFileHelperTest, CityNamesComeFromTheBundlesLists) {
    // Kept so the main bundle can be put back at the end; it may be null, which the last line
    // allows for.
    auto previous = platform::Bundle::mainBundle();
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(0, 0), std::nullopt);

    TemporaryFolder bundle;
    platform::Bundle::setMainBundlePath(bundle.path());
    // The bundle exists now, but neither list is in it yet.
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(0, 0), std::nullopt);
    ASSERT_TRUE(platform::PropertyList::writeFile(bundle / "provinceName.plist",
                                                  Value::array({"北京", "广东", "西藏"})));
    ASSERT_TRUE(platform::PropertyList::writeFile(
        bundle / "cityName.plist",
        Value::dictionary(
            {{"北京", Value::array({"北京"})}, {"广东", Value::array({"广州", "深圳", "珠海"})}})));

    // Index 1 picks 广东, and index 1 in its cities picks 深圳.
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(1, 1), "广东 深圳");
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(0, 0), "北京 北京");
    // An index equal to the count is outside the list; so is a province without cities.
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(1, 3), std::nullopt);
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(3, 0), std::nullopt);
    // 西藏 is in the province list but has no entry in the city dictionary.
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(2, 0), std::nullopt);
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(-1, 0), std::nullopt);
    EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(1, -1), std::nullopt);

    platform::Bundle::setMainBundlePath(previous ? previous->path() : std::string());
}

// Checks the lists that ship with the app rather than made-up ones, so an edit to the resources
// that shifts an index or leaves a province without cities fails here.
TEST_F(VocenFileHelperTest, TheAppsBundleShipsChinasProvincesAndTheirCities) {
    auto previous = platform::Bundle::mainBundle();
    platform::Bundle::setMainBundlePath(testing_support::resourcesDir());
    struct Case {
        // Indexes count from 0. With 34 provinces, 33 is the last valid one and 34 the first
        // outside; likewise city 21 lies past the end of 广东's list.
        int province, city;
        std::optional<std::string> name;
    } cases[] = {
        {0, 0, "北京 北京"},      {18, 2, "广东 深圳"},    {9, 4, "江苏 苏州"},
        {33, 0, "澳门 澳门"},     {18, 21, std::nullopt}, {34, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VocenMLFileHelper::getCityNamebyProvince(c.province, c.city), c.name)
            << c.province << "/" << c.city;
    // Every province of the list has its cities.
    const auto bundle = platform::Bundle::mainBundle();
    ASSERT_TRUE(bundle);
    // Both lists are read directly here, since the helper gives single names and not the number of
    // provinces.
    const auto provinces =
        platform::PropertyList::readFile(*bundle->pathForResource("provinceName", "plist"));
    const auto cities =
        platform::PropertyList::readFile(*bundle->pathForResource("cityName", "plist"));
    // Both must have loaded before the size and the entries are used below.
    ASSERT_TRUE(provinces && cities);
    ASSERT_EQ(provinces->size(), 34u);
    // City 0 exists as soon as a province has at least one city, so this finds names missing from
    // the city list or spelled differently there.
    for (std::size_t i = 0; i < provinces->size(); ++i)
        EXPECT_TRUE(VocenMLFileHelper::getCityNamebyProvince(static_cast<int>(i), 0))
            << (*provinces)[i].stringValue();
    platform::Bundle::setMainBundlePath(previous ? previous->path() : std::string());
}

// Needs neither files nor a log, so it runs without the fixture.
TEST(VocenMD5StringTest, DigestOfTheUtf8BytesInLowerCaseHex) {
    EXPECT_EQ(vocen::MD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(vocen::MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Written as escaped bytes, so the input does not depend on the encoding of the source file.
    EXPECT_EQ(vocen::MD5String("\xe4\xb8\xad\xe6\x96\x87"), "a7bac2239fcdcb3a067903d8077c4a07");
}

}  // namespace
