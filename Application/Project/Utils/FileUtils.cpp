#include "Application/Project/Utils/FileUtils.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileUtil.h"

namespace application {

namespace fs = std::filesystem;

std::string FileUtils::pathOfDocumentDir() { return platform::AppHome::documents().string(); }

std::string FileUtils::pathForDocumentFiles(const std::string& name) {
    return (platform::AppHome::documents() / name).string();
}

bool FileUtils::createFileAt(const std::string& path, const platform::Bytes& data) {
    return platform::writeFileAtomically(path, data);
}

bool FileUtils::copyFileAt(const std::string& path, const std::string& dir) {
    std::error_code ec;
    const fs::path target = fs::path(dir) / fs::path(path).filename();
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) return false;
    return fs::copy_file(path, target, fs::copy_options::none, ec) && !ec;
}

bool FileUtils::createLinkToFileAt(const std::string& path, const std::string& dir) {
    std::error_code ec;
    fs::create_symlink(path, fs::path(dir) / fs::path(path).filename(), ec);
    return !ec;
}

bool FileUtils::mkdir(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(path, ec) && !ec;
}

bool FileUtils::fileExistsAtPath(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool FileUtils::rm(const std::string& path) {
    std::error_code ec;
    return fs::remove_all(path, ec) > 0 && !ec;
}

std::int64_t FileUtils::sizeOfFileAtPath(const std::string& path) {
    // The item's own attributes: a link is measured, not followed.
    struct stat attributes {};
    if (::lstat(path.c_str(), &attributes) != 0) return -1;
    return static_cast<std::int64_t>(attributes.st_size);
}

}  // namespace application
