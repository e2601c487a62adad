#include "platform/services/PhotoAlbum.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr double kJpegQuality = 0.92;

struct AlbumState {
    std::mutex mutex;
    bool accessDenied = false;
    fs::path override;
};

AlbumState& state() {
    static AlbumState s;
    return s;
}

fs::path absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // XDG rules: only an absolute path counts.
    if (!value || value[0] != '/') return {};
    return fs::path(value);
}

// The value of XDG_PICTURES_DIR on one line of user-dirs.dirs, already joined to the home
// folder; nullopt when the line does not set it or sets it to something unusable.
std::optional<fs::path> picturesDirOnLine(const std::string& line, const fs::path& home) {
    static constexpr std::string_view kKey = "XDG_PICTURES_DIR";
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, kKey.size(), kKey) != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + kKey.size());
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    ++i;
    bool relative = false;
    if (line.compare(i, 5, "$HOME") == 0 &&
        (i + 5 == line.size() || line[i + 5] == '/' || line[i + 5] == '"')) {
        relative = true;
        i += 5;
    } else if (i >= line.size() || line[i] != '/') {
        return std::nullopt;
    }
    std::string rest;
    bool closed = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        rest += c;
    }
    if (!closed) return std::nullopt;
    if (!relative) return fs::path(rest).lexically_normal();
    if (home.empty()) return std::nullopt;
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    // "$HOME" alone is how the user turns a folder off: it is not the album.
    if (rest.empty()) return std::nullopt;
    return (home / rest).lexically_normal();
}

bool isPictureFile(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

bool isOpaque(const graphics::Image& image) {
    if (image.isOpaque()) return true;
    const std::uint32_t* p = image.pixels();
    const std::size_t count = static_cast<std::size_t>(image.pixelWidth()) * image.pixelHeight();
    return std::all_of(p, p + count, [](std::uint32_t word) { return (word >> 24) == 0xff; });
}

std::string baseName() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "IMG_%Y%m%d_%H%M%S", &local);
    return text;
}

// Writes the bytes to a hidden file in the folder, then gives it its name without replacing
// any file: a reader of the folder sees the picture whole or not at all.
bool writeNewFile(const fs::path& dir, const std::string& stem, const std::string& extension,
                  const graphics::ImageIO::Bytes& bytes, fs::path* written) {
    std::string temporary = (dir / ".pelmar-saving-XXXXXX").string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        log("PhotoAlbum: cannot create a file in " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, kPrivateFileMode);
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        log("PhotoAlbum: cannot write a picture in " + dir.string() + ": " + std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    for (int n = 1; n < 10000; ++n) {
        fs::path target = dir / (stem + (n == 1 ? "" : "_" + std::to_string(n)) + extension);
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            *written = target;
            return true;
        }
        if (errno == EEXIST) continue;
        // A folder without hard links (a FAT card, some network shares): a rename into a name
        // that is still free.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (::rename(temporary.c_str(), target.c_str()) == 0) {
            *written = target;
            return true;
        }
        break;
    }
    log("PhotoAlbum: cannot name a picture in " + dir.string() + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace

fs::path PhotoAlbum::desktopPicturesFolder() {
    fs::path home = absoluteEnv("HOME");
    fs::path config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home / ".config";
    std::optional<fs::path> found;
    if (!config.empty()) {
        std::ifstream in(config / "user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            // The last setting of the name wins, as in the shell the file is written for.
            if (auto dir = picturesDirOnLine(line, home)) found = std::move(dir);
        }
    }
    if (found) return *found;
    if (home.empty()) return {};
    return home / "Pictures";
}

fs::path PhotoAlbum::folder() {
    {
        std::lock_guard lock(state().mutex);
        if (!state().override.empty()) return state().override;
    }
    std::string configured = Settings::instance().string(kFolderSetting);
    if (!configured.empty()) return fs::path(configured);
    return desktopPicturesFolder();
}

fs::path PhotoAlbum::preparedFolder() {
    const fs::path dir = folder();
    if (dir.empty()) return {};
    std::error_code ec;
    createPrivateFolders(dir, ec);
    if (!ec && fs::is_directory(dir, ec)) return dir;
    log("PhotoAlbum: cannot make the pictures folder " + dir.string() +
        (ec ? ": " + ec.message() : std::string()));
    return {};
}

PhotoAlbum::SaveResult PhotoAlbum::saveImage(const ImagePtr& image, fs::path* savedFile) {
    if (!image) return SaveResult::NoPicture;
    {
        std::lock_guard lock(state().mutex);
        if (state().accessDenied) return SaveResult::AccessDenied;
    }
    const fs::path dir = folder();
    if (dir.empty()) {
        log("PhotoAlbum: there is no pictures folder (no home folder and no setting)");
        return SaveResult::WriteFailed;
    }
    const bool opaque = isOpaque(*image);
    std::optional<graphics::ImageIO::Bytes> bytes =
        opaque ? graphics::ImageIO::encodeJPEG(*image, kJpegQuality)
               : graphics::ImageIO::encodePNG(*image);
    if (!bytes) {
        log("PhotoAlbum: the picture cannot be encoded");
        return SaveResult::WriteFailed;
    }
    std::error_code ec;
    createPrivateFolders(dir, ec);
    if (ec) {
        log("PhotoAlbum: cannot make the pictures folder " + dir.string() + ": " + ec.message());
        return SaveResult::WriteFailed;
    }
    fs::path written;
    // One save at a time picks a name, so two saves in one second never race for it.
    static std::mutex naming;
    std::lock_guard lock(naming);
    if (!writeNewFile(dir, baseName(), opaque ? ".jpg" : ".png", *bytes, &written))
        return SaveResult::WriteFailed;
    if (savedFile) *savedFile = written;
    return SaveResult::Saved;
}

void PhotoAlbum::writeToSavedPhotosAlbum(const ImagePtr& image,
                                         std::function<void(SaveResult)> completion) {
    SaveResult result = saveImage(image);
    if (!completion) return;
    RunLoop::main().post([completion = std::move(completion), result] { completion(result); });
}

std::vector<fs::path> PhotoAlbum::pictureFiles() {
    struct Entry {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename().string().starts_with(".") || !isPictureFile(p)) continue;
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;
        auto time = it->last_write_time(statError);
        if (statError) continue;
        entries.push_back({time, p});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    std::vector<fs::path> files;
    files.reserve(entries.size());
    for (auto& e : entries) files.push_back(std::move(e.path));
    return files;
}

std::vector<PhotoAlbum::ImagePtr> PhotoAlbum::savedImages() {
    std::vector<ImagePtr> images;
    for (const fs::path& file : pictureFiles()) {
        if (auto image = graphics::ImageIO::decodeFile(file.string(), 1)) images.push_back(image);
    }
    return images;
}

void PhotoAlbum::setAccessDenied(bool denied) {
    std::lock_guard lock(state().mutex);
    state().accessDenied = denied;
}

void PhotoAlbum::reset() {
    std::lock_guard lock(state().mutex);
    state().accessDenied = false;
}

void PhotoAlbum::setFolderOverride(const fs::path& dir) {
    std::lock_guard lock(state().mutex);
    state().override = dir;
}

fs::path PhotoAlbum::folderOverride() {
    std::lock_guard lock(state().mutex);
    return state().override;
}

}  // namespace platform
