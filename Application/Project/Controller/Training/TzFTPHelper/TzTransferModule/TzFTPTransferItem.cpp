#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"

#include <cctype>
#include <cstdio>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferState.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Strings.h"

namespace training {

namespace {

// Seconds between 1970 and the platform's reference date, 1 January 2001 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

std::string schemeOf(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme = url.substr(0, colon);
    for (char c : scheme) {
        bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!ok) return {};
    }
    return platform::strings::toLowerASCII(scheme);
}

std::string lastPathComponent(const std::string& url) {
    std::string path = url;
    if (std::size_t scheme = path.find("://"); scheme != std::string::npos) {
        std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    if (std::size_t q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) last = path.empty() ? std::string() : "/";
    return platform::strings::percentDecode(last).value_or(last);
}

}  // namespace

TzFTPTransferItem::TzFTPTransferItem() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", platform::Clock::now() - kReferenceDateOffset);
    itemID_ = text;
}

std::string TzFTPTransferItem::itemName() {
    if (!itemName_ || itemName_->empty()) itemName_ = lastPathComponent(srcURL_);
    return *itemName_;
}

void TzFTPTransferItem::setSrcURL(std::string url) {
    srcURL_ = std::move(url);
    setTransferType(transferTypeForItem(*this));
}

void TzFTPTransferItem::setDestURL(std::string url) {
    destURL_ = std::move(url);
    setTransferType(transferTypeForItem(*this));
}

std::int32_t TzFTPTransferItem::transferTypeForItem(const TzFTPTransferItem& item) {
    if (schemeOf(item.srcURL_) == "ftp") return TzFTPTransferTypeDownload;
    if (schemeOf(item.destURL_) == "ftp") return TzFTPTransferTypeUpload;
    return TzFTPTransferTypeNone;
}

platform::Value TzFTPTransferItem::encodeWithCoder() {
    platform::Value archive = platform::Value::dictionary();
    archive.set("itemID", itemID_);
    archive.set("itemName", itemName());
    archive.set("srcURL", srcURL_);
    archive.set("destURL", destURL_);
    archive.set("fileSize", static_cast<std::int64_t>(fileSize()));
    archive.set("finishedSize", static_cast<std::int64_t>(finishedSize()));
    archive.set("transferType", transferType());
    archive.set("transferState", transferState());
    archive.set("account", account_ ? account_->encodeWithCoder() : platform::Value::null());
    return archive;
}

std::shared_ptr<TzFTPTransferItem> TzFTPTransferItem::initWithCoder(
    const platform::Value& archive) {
    if (!archive.isDictionary()) return nullptr;
    auto item = std::make_shared<TzFTPTransferItem>();
    if (const std::string* id = archive["itemID"].string()) item->itemID_ = *id;
    if (const std::string* name = archive["itemName"].string()) item->setItemName(*name);
    if (const std::string* src = archive["srcURL"].string()) item->setSrcURL(*src);
    if (const std::string* dest = archive["destURL"].string()) item->setDestURL(*dest);
    item->setFileSize(static_cast<std::uint64_t>(archive["fileSize"].intValue()));
    item->setFinishedSize(static_cast<std::uint64_t>(archive["finishedSize"].intValue()));
    item->setTransferType(static_cast<std::int32_t>(archive["transferType"].intValue()));
    item->setTransferState(static_cast<std::int32_t>(archive["transferState"].intValue()));
    if (archive["account"].isDictionary()) {
        item->setAccount(TzFTPAccount::initWithCoder(archive["account"]));
    }
    return item;
}

std::string TzFTPTransferItem::fileURLWithPath(const std::string& path) {
    // Every byte but the unreserved ones and "/" escaped, "%" included, so that the path comes
    // back exactly.
    std::string escaped = platform::strings::percentEscapeComponent(path);
    std::string url = "file://";
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 3, "%2F") == 0) {
            url += '/';
            i += 2;
        } else {
            url += escaped[i];
        }
    }
    return url;
}

std::optional<std::string> TzFTPTransferItem::pathOfFileURL(const std::string& url) {
    if (schemeOf(url) != "file") return std::nullopt;
    std::string rest = url.substr(url.find(':') + 1);
    if (rest.rfind("//", 0) == 0) {
        std::size_t slash = rest.find('/', 2);
        std::string host =
            rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    // A local path is bytes, UTF-8 or not: every escape gives its byte back, so that the path
    // of an item comes back exactly from its URL (and from a stored queue).
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            return std::nullopt;
        }
        path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace training
