#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/archive/ZipArchive.h"
#include "platform/security/SecureRandom.h"
#include "testing/QuietCommand.h"
#include "testing/TemporaryFolder.h"

using platform::Bytes;
using platform::Date;
using platform::ZipArchive;
using testing_support::TemporaryFolder;

namespace {

using testing_support::runQuietly;

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Debian's interpreter (installed with the project's packages), not whatever a shell's PATH
// puts first: version managers' wrappers cost seconds a call.
const std::string kPython = "/usr/bin/python3 ";

// Every regular file below folder, by relative path, with its content.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            out[std::filesystem::relative(entry.path(), folder).string()] =
                TemporaryFolder::readFile(entry.path().string());
        }
    }
    return out;
}

std::size_t entriesBelow(const std::string& folder) {
    std::size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

// Writes an archive with Python's zipfile, which lets a test give any entry name or type.
void pythonZip(const TemporaryFolder& tmp, const std::string& archive,
               const std::string& entriesPython) {
    std::string script = tmp / "make.py";
    ASSERT_TRUE(
        TemporaryFolder::writeFile(script,
                                   "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                   "def link(name, target):\n"
                                   "    i = zipfile.ZipInfo(name)\n"
                                   "    i.create_system = 3\n"
                                   "    i.external_attr = 0o120777 << 16\n"
                                   "    z.writestr(i, target)\n" +
                                       entriesPython + "\nz.close()\n"));
    ASSERT_EQ(runQuietly(kPython + shellQuoted(script) + " " + shellQuoted(archive)), 0);
}

Bytes randomBytes(std::size_t n) { return platform::SecureRandom::bytes(n).value(); }

}  // namespace

TEST(ZipArchive, OwnArchiveReadsBackHereAndWithSystemUnzip) {
    TemporaryFolder tmp;
    const Bytes binary = randomBytes(200 * 1024);
    const std::string text(50000, 'x');
    const Date date{1386467000};  // 2013-12-08, an even second
    std::vector<ZipArchive::Entry> entries = {
        ZipArchive::Entry::fromBytes("log.txt", Bytes(text.begin(), text.end()), date),
        ZipArchive::Entry::fromBytes("pages/img/photo.bin", binary, date),
        ZipArchive::Entry::fromBytes("文档/说明.txt", Bytes{'z', 'h'}, date),
        ZipArchive::Entry::folder("empty", date),
        ZipArchive::Entry::fromBytes("zero.txt", Bytes{}, date),
    };
    const std::string archive = tmp / "out.zip";
    std::string error;
    ASSERT_TRUE(ZipArchive::create(archive, entries, 9, &error)) << error;

    // The system's unzip agrees the archive is sound.
    EXPECT_EQ(runQuietly("unzip -tq " + shellQuoted(archive)), 0);

    auto listed = ZipArchive::list(archive, &error);
    ASSERT_TRUE(listed) << error;
    ASSERT_EQ(listed->size(), 5u);
    EXPECT_EQ((*listed)[0].name, "log.txt");
    EXPECT_EQ((*listed)[0].size, 50000u);
    EXPECT_LT((*listed)[0].compressedSize, 1000u);  // level 9 squeezes a run of one letter
    EXPECT_EQ((*listed)[0].date, date);
    EXPECT_EQ((*listed)[2].name, "文档/说明.txt");
    EXPECT_TRUE((*listed)[3].isDirectory);
    EXPECT_EQ((*listed)[3].name, "empty/");

    const std::string ours = tmp / "ours";
    const std::string theirs = tmp / "theirs";
    ASSERT_EQ(mkdir(ours.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
    ASSERT_TRUE(ZipArchive::unpack(archive, ours, &error)) << error;
    ASSERT_EQ(runQuietly("unzip -q " + shellQuoted(archive) + " -d " + shellQuoted(theirs)), 0);

    const std::map<std::string, std::string> expected = {
        {"log.txt", text},
        {"pages/img/photo.bin", std::string(binary.begin(), binary.end())},
        {"文档/说明.txt", "zh"},
        {"zero.txt", ""},
    };
    EXPECT_EQ(filesBelow(ours), expected);
    EXPECT_EQ(filesBelow(theirs), expected);
    EXPECT_TRUE(std::filesystem::is_directory(ours + "/empty"));

    // The unpacked file carries the entry date.
    struct stat st {};
    ASSERT_EQ(stat((ours + "/log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1386467000);
    auto one = ZipArchive::read(archive, "pages/img/photo.bin", &error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(*one, binary);
    EXPECT_FALSE(ZipArchive::read(archive, "missing.txt", &error));
}

TEST(ZipArchive, FileEntryKeepsLocalDosDateThatOtherToolsRead) {
    TemporaryFolder tmp;
    const std::string log = tmp / "debug.log";
    ASSERT_TRUE(TemporaryFolder::writeFile(log, "line one\nline two\n"));
    const std::string archive = tmp / "debug.zip";
    const Date date{1700000000};
    ASSERT_TRUE(
        ZipArchive::create(archive, {ZipArchive::Entry::fromFile("debug.log", log, date)}, 9));

    // Python reads the DOS date field, which is local time.
    std::string out = tmp / "date.txt";
    ASSERT_EQ(runQuietly(kPython +
                         "-c \"import sys,zipfile; open(sys.argv[2],'w').write("
                         "' '.join(map(str, zipfile.ZipFile(sys.argv[1]).getinfo('debug.log')"
                         ".date_time)))\" " +
                         shellQuoted(archive) + " " + shellQuoted(out)),
              0);
    std::time_t seconds = 1700000000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d %d %d %d %d %d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec / 2 * 2);
    EXPECT_EQ(TemporaryFolder::readFile(out), expected);

    // Without a date, a file entry takes the file's own time (creation or modification).
    struct timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, log.c_str(), old, 0), 0);
    ASSERT_TRUE(ZipArchive::create(archive, {ZipArchive::Entry::fromFile("debug.log", log)}, 9));
    auto listed = ZipArchive::list(archive);
    ASSERT_TRUE(listed);
    double recorded = (*listed)[0].date.secondsSince1970;
    struct statx stx {};
    ASSERT_EQ(statx(AT_FDCWD, log.c_str(), 0, STATX_BTIME, &stx), 0);
    double expectedTime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : 1600000000;
    EXPECT_NEAR(recorded, expectedTime, 1.0);
}

TEST(ZipArchive, UnpacksArchiveMadeBySystemZip) {
    TemporaryFolder tmp;
    const std::string source = tmp / "package";
    const Bytes binary = randomBytes(70000);
    ASSERT_TRUE(TemporaryFolder::writeFile(source + "/package.html", "<html>课程</html>"));
    ASSERT_TRUE(TemporaryFolder::writeFile(source + "/images/a.bin", binary));
    ASSERT_TRUE(TemporaryFolder::writeFile(source + "/deep/er/still/note.txt", "note"));
    const std::string archive = tmp / "package.zip";
    ASSERT_EQ(
        runQuietly("cd " + shellQuoted(source) + " && zip -9 -r -q " + shellQuoted(archive) + " ."),
        0);

    const std::string target = tmp / "unpacked";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(ZipArchive::unpack(archive, target, &error)) << error;
    EXPECT_EQ(filesBelow(target), filesBelow(source));

    auto listed = ZipArchive::list(archive, &error);
    ASSERT_TRUE(listed) << error;
    bool sawFolder = false;
    for (const auto& info : *listed) sawFolder |= info.isDirectory && info.name == "images/";
    EXPECT_TRUE(sawFolder);
}

// Packages as common tools write them: the zip command (full Unix modes), Python's zipfile
// (permission bits with no file type, or no Unix mode at all) and our own writer all unpack to the
// same files; entries whose mode names another kind of file stay refused.
TEST(ZipArchive, PackagesFromCommonWritersUnpackAndSpecialFilesAreRefused) {
    const std::string page = "<html>课程</html>";
    struct Writer {
        const char* name;
        std::function<void(const TemporaryFolder&, const std::string&)> make;
    };
    const Writer writers[] = {
        {"zip command",
         [&](const TemporaryFolder& tmp, const std::string& archive) {
             const std::string source = tmp / "src";
             ASSERT_TRUE(TemporaryFolder::writeFile(source + "/c1/c1.html", page));
             ASSERT_EQ(runQuietly("cd " + shellQuoted(source) + " && zip -r -q " +
                                  shellQuoted(archive) + " c1"),
                       0);
         }},
        {"Python zipfile, permission bits only",
         [&](const TemporaryFolder& tmp, const std::string& archive) {
             pythonZip(tmp, archive, "z.writestr('c1/c1.html', '" + page + "')");
         }},
        {"Python zipfile, mode without a type written by hand",
         [&](const TemporaryFolder& tmp, const std::string& archive) {
             pythonZip(tmp, archive,
                       "i = zipfile.ZipInfo('c1/c1.html')\ni.create_system = 3\n"
                       "i.external_attr = 0o644 << 16\nz.writestr(i, '" +
                           page + "')");
         }},
        {"our writer",
         [&](const TemporaryFolder&, const std::string& archive) {
             ASSERT_TRUE(ZipArchive::create(
                 archive,
                 {ZipArchive::Entry::fromBytes("c1/c1.html", Bytes(page.begin(), page.end()))}));
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        TemporaryFolder tmp;
        const std::string archive = tmp / "c1.zip";
        writer.make(tmp, archive);
        ASSERT_EQ(runQuietly("unzip -tq " + shellQuoted(archive)), 0);
        const std::string target = tmp / "unpacked";
        std::filesystem::create_directories(target);
        std::string error;
        ASSERT_TRUE(ZipArchive::unpack(archive, target, &error)) << error;
        EXPECT_EQ(filesBelow(target), (std::map<std::string, std::string>{{"c1/c1.html", page}}));
    }

    const std::pair<const char*, const char*> special[] = {
        {"FIFO", "0o010644"},
        {"character device", "0o020644"},
        {"block device", "0o060644"},
        {"socket", "0o140644"},
    };
    for (const auto& [kind, mode] : special) {
        SCOPED_TRACE(kind);
        TemporaryFolder tmp;
        const std::string archive = tmp / "bad.zip";
        pythonZip(tmp, archive,
                  std::string("z.writestr('good.txt', 'ok')\n"
                              "i = zipfile.ZipInfo('odd')\ni.create_system = 3\n"
                              "i.external_attr = ") +
                      mode + " << 16\nz.writestr(i, 'x')");
        const std::string target = tmp / "unpacked";
        std::filesystem::create_directories(target);
        std::string error;
        EXPECT_FALSE(ZipArchive::unpack(archive, target, &error));
        EXPECT_NE(error.find("special file"), std::string::npos) << error;
        EXPECT_EQ(entriesBelow(target), 0u);
    }
}

TEST(ZipArchive, RefusesEntriesThatLeaveTheFolderAndWritesNothing) {
    struct Case {
        const char* name;
        const char* entries;
    };
    const Case cases[] = {
        {"parent step", "z.writestr('good.txt', 'ok')\nz.writestr('../evil.txt', 'x')"},
        {"parent step deeper", "z.writestr('good.txt', 'ok')\nz.writestr('a/../../evil.txt', 'x')"},
        {"absolute", "z.writestr('good.txt', 'ok')\nz.writestr('/tmp/pelmar-evil.txt', 'x')"},
        {"backslash parent",
         "z.writestr('good.txt', 'ok')\n"
         "i = zipfile.ZipInfo('x')\ni.filename = '..\\\\evil.txt'\nz.writestr(i, 'x')"},
        {"drive letter", "z.writestr('good.txt', 'ok')\nz.writestr('C:/evil.txt', 'x')"},
        {"symbolic link", "z.writestr('good.txt', 'ok')\nlink('up', '..')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder tmp;
        const std::string archive = tmp / "bad.zip";
        pythonZip(tmp, archive, c.entries);
        const std::string target = tmp / "a/b/target";
        std::filesystem::create_directories(target);
        std::string error;
        EXPECT_FALSE(ZipArchive::unpack(archive, target, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(entriesBelow(target), 0u) << "nothing written, not even the good entry";
        EXPECT_FALSE(TemporaryFolder::exists(tmp / "a/b/evil.txt"));
        EXPECT_FALSE(TemporaryFolder::exists(tmp / "a/evil.txt"));
        EXPECT_FALSE(TemporaryFolder::exists("/tmp/pelmar-evil.txt"));
    }
    EXPECT_EQ(ZipArchive::safeRelativePath("./a//b/./c.txt"), "a/b/c.txt");
    EXPECT_EQ(ZipArchive::safeRelativePath("dir\\file.txt"), "dir/file.txt");
    EXPECT_FALSE(ZipArchive::safeRelativePath("./"));
}

TEST(ZipArchive, LinksAlreadyInTheFolderAreNotFollowed) {
    TemporaryFolder tmp;
    const std::string outside = tmp / "outside";
    const std::string target = tmp / "target";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(target);
    ASSERT_TRUE(TemporaryFolder::writeFile(outside + "/victim.txt", "precious"));
    ASSERT_EQ(symlink(outside.c_str(), (target + "/sub").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (target + "/victim.txt").c_str()), 0);

    const std::string throughFolder = tmp / "folder.zip";
    ASSERT_TRUE(ZipArchive::create(throughFolder,
                                   {ZipArchive::Entry::fromBytes("sub/new.txt", Bytes{'x'})}));
    std::string error;
    EXPECT_FALSE(ZipArchive::unpack(throughFolder, target, &error));
    EXPECT_FALSE(TemporaryFolder::exists(outside + "/new.txt"));

    // A file entry replaces a link of that name instead of writing through it.
    const std::string overFile = tmp / "file.zip";
    ASSERT_TRUE(ZipArchive::create(
        overFile, {ZipArchive::Entry::fromBytes("victim.txt", Bytes{'n', 'e', 'w'})}));
    ASSERT_TRUE(ZipArchive::unpack(overFile, target, &error)) << error;
    EXPECT_EQ(TemporaryFolder::readFile(outside + "/victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(target + "/victim.txt"));
    EXPECT_EQ(TemporaryFolder::readFile(target + "/victim.txt"), "new");
}

TEST(ZipArchive, OverwriteOrKeepExistingFiles) {
    TemporaryFolder tmp;
    const std::string archive = tmp / "a.zip";
    ASSERT_TRUE(ZipArchive::create(archive, {ZipArchive::Entry::fromBytes("f.txt", {'n', 'e', 'w'}),
                                             ZipArchive::Entry::fromBytes("g.txt", {'g'})}));
    const std::string target = tmp / "t";
    ASSERT_TRUE(TemporaryFolder::writeFile(target + "/f.txt", "old"));

    ZipArchive::UnpackOptions keep;
    keep.existing = ZipArchive::ExistingFiles::Keep;
    ASSERT_TRUE(ZipArchive::unpack(archive, target, keep));
    EXPECT_EQ(TemporaryFolder::readFile(target + "/f.txt"), "old");
    EXPECT_EQ(TemporaryFolder::readFile(target + "/g.txt"), "g");

    ASSERT_TRUE(ZipArchive::unpack(archive, target));
    EXPECT_EQ(TemporaryFolder::readFile(target + "/f.txt"), "new");
}

TEST(ZipArchive, CorruptArchivesAreErrors) {
    TemporaryFolder tmp;
    const std::string good = tmp / "good.zip";
    const Bytes payload = randomBytes(5000);
    ASSERT_TRUE(ZipArchive::create(good, {ZipArchive::Entry::fromBytes("p.bin", payload)}, 0));
    const std::string bytes = TemporaryFolder::readFile(good);

    // Stored (level 0), so the payload sits at a known place after the local header.
    std::string flipped = bytes;
    auto at = flipped.find(std::string(payload.begin(), payload.begin() + 16));
    ASSERT_NE(at, std::string::npos);
    flipped[at + 100] ^= 0x01;

    // Deflated, with the declared size raised in both headers: the compressed data ends
    // before the entry's declared end, which must not read as a whole (shorter) file.
    const std::string deflated = tmp / "deflated.zip";
    ASSERT_TRUE(ZipArchive::create(deflated,
                                   {ZipArchive::Entry::fromBytes("p.bin", Bytes(5000, 'a'))}, 9));
    std::string endsEarly = TemporaryFolder::readFile(deflated);
    auto raiseSize = [&](std::size_t sizeField) {
        ASSERT_EQ(static_cast<unsigned char>(endsEarly[sizeField]), 5000 & 0xff);
        endsEarly[sizeField + 1] = static_cast<char>((6000 >> 8) & 0xff);
        endsEarly[sizeField] = static_cast<char>(6000 & 0xff);
    };
    raiseSize(22);  // local header: uncompressed size
    auto central = endsEarly.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    raiseSize(central + 24);  // central directory: uncompressed size

    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"data ends before the declared size", endsEarly},
        {"not a zip", std::string(4000, 'q')},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"payload changed", flipped},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        const std::string path = tmp / "bad.zip";
        ASSERT_TRUE(TemporaryFolder::writeFile(path, content));
        const std::string target = tmp / (std::string("t-") + std::to_string(content.size()));
        std::filesystem::create_directories(target);
        std::string error;
        EXPECT_FALSE(ZipArchive::unpack(path, target, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(entriesBelow(target), 0u) << "a half-written file is removed";
        EXPECT_FALSE(ZipArchive::read(path, "p.bin"));
    }
    EXPECT_FALSE(ZipArchive::list(tmp / "missing.zip"));
}

TEST(ZipArchive, SizeLimitAndUnsafeNamesOnCreate) {
    TemporaryFolder tmp;
    const std::string archive = tmp / "big.zip";
    ASSERT_TRUE(
        ZipArchive::create(archive, {ZipArchive::Entry::fromBytes("zeros", Bytes(1 << 20, 0))}, 9));
    ZipArchive::UnpackOptions small;
    small.maxTotalBytes = 1000;
    std::string error;
    EXPECT_FALSE(ZipArchive::unpack(archive, tmp.path(), small, &error));
    EXPECT_FALSE(TemporaryFolder::exists(tmp / "zeros"));

    EXPECT_FALSE(ZipArchive::create(tmp / "x.zip", {ZipArchive::Entry::fromBytes("../x", {})}));
    EXPECT_FALSE(ZipArchive::create(tmp / "x.zip", {ZipArchive::Entry::fromBytes("a", {})}, 12));
    EXPECT_FALSE(ZipArchive::create(
        tmp / "x.zip", {ZipArchive::Entry::fromFile("a", tmp / "no-such-file")}, 9, &error));
    EXPECT_FALSE(TemporaryFolder::exists(tmp / "x.zip"));
}
