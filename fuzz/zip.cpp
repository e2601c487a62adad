// Zip packages from servers (courses, pages), treated as hostile: listing and unpacking never
// crash, and unpacking writes nothing outside the target folder: after it, the scratch folder
// holds the archive and the target and nothing else, and nothing in the target is a link or a
// special file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "FuzzCheck.h"
#include "platform/archive/ZipArchive.h"

namespace fs = std::filesystem;
using platform::ZipArchive;

namespace {

const fs::path& scratch() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "pelmar-fuzz-zip-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A folder one level down, so a ".." that got through would land in the scratch folder.
    const fs::path base = scratch() / "run";
    const fs::path archive = base / "package.zip";
    const fs::path target = base / "out";
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::create_directories(target);
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (auto entries = ZipArchive::list(archive.string())) {
        // Names are looked up as C strings: a name with a NUL in it reads as its part before.
        std::map<std::string, int> uses;
        for (const auto& entry : *entries) ++uses[entry.name.c_str()];
        for (const auto& entry : *entries) {
            // A name the archive repeats may read as any of its entries.
            auto content = ZipArchive::read(archive.string(), entry.name);
            const bool unique = uses[entry.name.c_str()] == 1 &&
                                entry.name.find('\0') == std::string::npos;
            if (content && unique) FUZZ_CHECK(content->size() == entry.size);
        }
    }
    ZipArchive::UnpackOptions options;
    options.maxTotalBytes = 8u << 20;
    (void)ZipArchive::unpack(archive.string(), target.string(), options);

    for (const auto& entry : fs::directory_iterator(base)) {
        FUZZ_CHECK(entry.path() == archive || entry.path() == target);
    }
    for (const auto& entry : fs::directory_iterator(scratch())) {
        FUZZ_CHECK(entry.path() == base);
    }
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        FUZZ_CHECK(!entry.is_symlink());
        FUZZ_CHECK(entry.is_regular_file() || entry.is_directory());
    }
    fs::remove_all(base, ec);
    return 0;
}
