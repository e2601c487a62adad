#include "platform/net/FtpTransfer.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <vector>

namespace platform {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ftpURL(const std::string& url) {
    return url.rfind("ftp://", 0) == 0 || url.rfind("ftps://", 0) == 0;
}

FtpTransfer::Result failure(std::string error, long domain = FtpTransfer::kErrorDomainPOSIX,
                            long code = EINVAL) {
    FtpTransfer::Result result;
    result.error = std::move(error);
    result.errorDomain = domain;
    result.errorCode = code;
    return result;
}

long errnoFor(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_CONNECT:
            return ECONNREFUSED;
        case CURLE_COULDNT_RESOLVE_HOST:
            return EHOSTUNREACH;
        case CURLE_OPERATION_TIMEDOUT:
            return ETIMEDOUT;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return ECONNRESET;
        case CURLE_SEND_ERROR:
            return EPIPE;
        case CURLE_ABORTED_BY_CALLBACK:
            return ECANCELED;
        default:
            return EIO;
    }
}

struct Easy {
    CURL* handle = curl_easy_init();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
    }
    void common(const std::string& url, double timeout) {
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
        curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(timeout));
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    FtpTransfer::Result perform() {
        CURLcode rc = curl_easy_perform(handle);
        if (rc == CURLE_OK) {
            FtpTransfer::Result ok;
            ok.ok = true;
            return ok;
        }
        long reply = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
        const bool refused = reply >= 400 && rc != CURLE_OPERATION_TIMEDOUT;
        // libcurl's messages name the host and path at most, never the URL's credentials.
        return failure(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc),
                       refused ? FtpTransfer::kErrorDomainFTP : FtpTransfer::kErrorDomainPOSIX,
                       refused ? reply : errnoFor(rc));
    }
};

struct ReadContext {
    const std::function<bool(const Bytes&)>* onData;
};

size_t onRead(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<ReadContext*>(user);
    const size_t length = size * count;
    Bytes piece(reinterpret_cast<std::uint8_t*>(data),
                reinterpret_cast<std::uint8_t*>(data) + length);
    if (!(*context->onData)(piece)) return CURL_WRITEFUNC_ERROR;
    return length;
}

struct WriteContext {
    const std::function<long(std::uint8_t*, std::size_t)>* source;
};

size_t onWrite(char* buffer, size_t size, size_t count, void* user) {
    auto* context = static_cast<WriteContext*>(user);
    long given = (*context->source)(reinterpret_cast<std::uint8_t*>(buffer), size * count);
    if (given < 0) return CURL_READFUNC_ABORT;
    return static_cast<size_t>(given);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// ---- Listing lines ----

std::vector<std::string_view> fields(std::string_view line, std::size_t count,
                                     std::string_view* rest) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (out.size() < count) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) break;
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    while (at < line.size() && line[at] == ' ') ++at;
    *rest = line.substr(std::min(at, line.size()));
    return out;
}

// A count as a listing gives it: decimal digits, at most 18 of them so that it fits in 64 bits
// (no file or link count comes near); longer runs are no listing.
bool allDigits(std::string_view text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::int64_t toInteger(std::string_view text) {
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

long modeBits(std::string_view perms) {
    long mode = 0;
    static const char kLetters[] = "rwxrwxrwx";
    for (std::size_t i = 0; i < 9 && i + 1 < perms.size(); ++i) {
        if (perms[i + 1] == kLetters[i] || perms[i + 1] == 's' || perms[i + 1] == 't') {
            mode |= 1L << (8 - i);
        }
    }
    return mode;
}

bool unixEntry(std::string_view line, Value* entry) {
    std::string_view rest;
    auto parts = fields(line, 8, &rest);
    if (parts.size() < 8 || rest.empty() || parts[0].size() < 10) return false;
    const char kind = parts[0][0];
    if (std::string_view("-dlbcps").find(kind) == std::string_view::npos) return false;
    if (!allDigits(parts[1]) || !allDigits(parts[4])) return false;
    Value e = Value::dictionary();
    std::string name(rest);
    if (kind == 'l') {
        if (auto arrow = name.find(" -> "); arrow != std::string::npos) {
            e.set("link", Value(name.substr(arrow + 4)));
            name.resize(arrow);
        }
    }
    e.set("name", Value(name));
    e.set("type", Value(kind == 'd' ? 4 : kind == '-' ? 8 : kind == 'l' ? 10 : 0));
    e.set("size", Value(toInteger(parts[4])));
    e.set("mode", Value(modeBits(parts[0])));
    e.set("owner", Value(std::string(parts[2])));
    e.set("group", Value(std::string(parts[3])));
    e.set("modDate",
          Value(std::string(parts[5]) + " " + std::string(parts[6]) + " " + std::string(parts[7])));
    *entry = std::move(e);
    return true;
}

bool dosEntry(std::string_view line, Value* entry) {
    std::string_view rest;
    auto parts = fields(line, 3, &rest);
    if (parts.size() < 3 || rest.empty()) return false;
    if (parts[0].size() < 8 || parts[0][2] != '-') return false;
    const bool folder = parts[2] == "<DIR>";
    if (!folder && !allDigits(parts[2])) return false;
    Value e = Value::dictionary();
    e.set("name", Value(std::string(rest)));
    e.set("type", Value(folder ? 4 : 8));
    e.set("size", Value(folder ? std::int64_t{0} : toInteger(parts[2])));
    e.set("modDate", Value(std::string(parts[0]) + " " + std::string(parts[1])));
    *entry = std::move(e);
    return true;
}

}  // namespace

FtpTransfer::Result FtpTransfer::read(const std::string& url,
                                      const std::function<bool(const Bytes&)>& onData,
                                      double timeout) {
    if (!ftpURL(url)) return failure("not an FTP address");
    globalInit();
    Easy easy;
    if (!easy.handle) return failure("no transfer could be made", kErrorDomainPOSIX, ENOMEM);
    easy.common(url, timeout);
    ReadContext context{&onData};
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, &onRead);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &context);
    Result result = easy.perform();
    if (!result.ok && result.error.find("Failed writing") != std::string::npos)
        result.error = "stopped";
    return result;
}

std::optional<std::int64_t> FtpTransfer::remoteSize(const std::string& url, double timeout) {
    if (!ftpURL(url) || url.back() == '/') return std::nullopt;
    globalInit();
    Easy easy;
    if (!easy.handle) return std::nullopt;
    easy.common(url, timeout);
    curl_easy_setopt(easy.handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, &discard);
    if (!easy.perform().ok) return std::nullopt;
    curl_off_t size = -1;
    if (curl_easy_getinfo(easy.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK ||
        size < 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

FtpTransfer::Result FtpTransfer::write(
    const std::string& url, const std::function<long(std::uint8_t*, std::size_t)>& source,
    double timeout) {
    if (!ftpURL(url) || url.back() == '/') return failure("not an FTP file address");
    globalInit();
    Easy easy;
    if (!easy.handle) return failure("no transfer could be made", kErrorDomainPOSIX, ENOMEM);
    easy.common(url, timeout);
    WriteContext context{&source};
    curl_easy_setopt(easy.handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_READFUNCTION, &onWrite);
    curl_easy_setopt(easy.handle, CURLOPT_READDATA, &context);
    return easy.perform();
}

long FtpTransfer::parseListingEntry(std::string_view data, Value* entry) {
    const std::size_t newline = data.find('\n');
    if (newline == std::string_view::npos) return 0;
    std::string_view line = data.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    *entry = Value();
    const long consumed = static_cast<long>(newline + 1);
    if (line.empty() || line.rfind("total ", 0) == 0) return consumed;
    if (unixEntry(line, entry) || dosEntry(line, entry)) return consumed;
    // A line that is no entry of a known form: the data is not a listing.
    return -1;
}

}  // namespace platform
