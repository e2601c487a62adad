#include "platform/graphics/ImageIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/foundation/PrivateFiles.h"
#include "platform/graphics/Codecs.h"
#include "platform/graphics/ImageOps.h"

namespace platform::graphics {

namespace {

// Larger files are not pictures we show; refusing them early bounds memory.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024 * 1024;

double scaleFromName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    auto endsWith = [&](const char* suffix) {
        std::size_t n = std::strlen(suffix);
        return stem.size() >= n && stem.compare(stem.size() - n, n, suffix) == 0;
    };
    if (endsWith("@3x")) return 3;
    if (endsWith("@2x")) return 2;
    return 1;
}

}  // namespace

ImageFormat ImageIO::sniff(ByteView b) {
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::JPEG;
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin())) return ImageFormat::PNG;
    return ImageFormat::Unknown;
}

ImagePtr ImageIO::decode(ByteView bytes, double scale, std::string* error) {
    switch (sniff(bytes)) {
        case ImageFormat::JPEG:
            return codecs::decodeJPEG(bytes, scale, error);
        case ImageFormat::PNG:
            return codecs::decodePNG(bytes, scale, error);
        case ImageFormat::Unknown:
            break;
    }
    if (error) *error = bytes.empty() ? "no data" : "not a JPEG or PNG picture";
    return nullptr;
}

ImagePtr ImageIO::decodeFile(const std::string& path, double scale, std::string* error) {
    // Opened without waiting and looked at before anything is read: a named pipe (or a device)
    // chosen as a picture would otherwise hold the reader until some writer came, for good where
    // none does. Only a regular file is a picture file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error) *error = "not a regular file: " + path;
        return nullptr;
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        if (error) *error = "unreadable or too large: " + path;
        return nullptr;
    }
    // A regular file never blocks its reader; the flag is cleared all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    return decode(bytes, scale > 0 ? scale : scaleFromName(path), error);
}

std::optional<ImageIO::Bytes> ImageIO::encodeJPEG(const Image& image, double quality) {
    return codecs::encodeJPEG(image, quality);
}

std::optional<ImageIO::Bytes> ImageIO::encodePNG(const Image& image, PngCompression compression) {
    if (image.orientation() == ImageOrientation::Up) return codecs::encodePNG(image, compression);
    ImagePtr upright = ImageOps::upright(image);
    if (!upright) return std::nullopt;
    return codecs::encodePNG(*upright, compression);
}

std::optional<ImageIO::Bytes> ImageIO::encodeJPEGWithinLimit(const Image& image,
                                                             std::size_t maxBytes,
                                                             double highestQuality) {
    double high = std::clamp(highestQuality, 0.0, 1.0);
    std::optional<Bytes> best = encodeJPEG(image, high);
    if (!best || best->size() <= maxBytes) return best;
    std::optional<Bytes> floor = encodeJPEG(image, 0.0);
    if (!floor || floor->size() > maxBytes) return std::nullopt;
    // Size grows with quality (nearly monotonically): bisect on whole quality steps for the
    // best one that fits, keeping the last encoding that did.
    int lo = 0, hi = static_cast<int>(high * 100 + 0.5);
    best = std::move(floor);
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        std::optional<Bytes> attempt = encodeJPEG(image, mid / 100.0);
        if (!attempt) return std::nullopt;
        if (attempt->size() <= maxBytes) {
            lo = mid;
            best = std::move(attempt);
        } else {
            hi = mid;
        }
    }
    return best;
}

bool ImageIO::writeFile(const std::string& path, ByteView bytes, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    std::string temporary = path + ".partial";
    {
        platform::preparePrivateFile(temporary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot create " + temporary + ": " + std::strerror(errno);
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + temporary;
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot move into place: " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool ImageIO::writePNG(const Image& image, const std::string& path, std::string* error,
                       PngCompression compression) {
    std::optional<Bytes> bytes = encodePNG(image, compression);
    if (!bytes) {
        if (error) *error = "PNG encoding failed";
        return false;
    }
    return writeFile(path, *bytes, error);
}

bool ImageIO::writeJPEG(const Image& image, double quality, const std::string& path,
                        std::string* error) {
    std::optional<Bytes> bytes = encodeJPEG(image, quality);
    if (!bytes) {
        if (error) *error = "JPEG encoding failed";
        return false;
    }
    return writeFile(path, *bytes, error);
}

ImageOrientation ImageIO::exifOrientation(ByteView jpegBytes) {
    return codecs::exifOrientation(jpegBytes);
}

}  // namespace platform::graphics
