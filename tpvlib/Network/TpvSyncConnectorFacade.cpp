#include "tpvlib/Network/TpvSyncConnectorFacade.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace tpvlib {

using platform::Bytes;
using platform::Value;

namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

Value errorUploadFields(const char* type) {
    return Value::dictionary({{"action", "error_upload"}, {"plat", "i"}, {"type", type}});
}

}  // namespace

std::shared_ptr<TpvSyncConnectorFacade> TpvSyncConnectorFacade::create() {
    return std::make_shared<TpvSyncConnectorFacade>();
}

std::shared_ptr<TpvSyncConnectorFacade> TpvSyncConnectorFacade::create(
    std::shared_ptr<TpvConnectorDelegate> delegate, std::int32_t interactionContentType) {
    return std::make_shared<TpvSyncConnectorFacade>(std::move(delegate), interactionContentType);
}

TpvSyncConnectorFacade::TpvSyncConnectorFacade() : TpvConnector(nullptr, 0) {}

TpvSyncConnectorFacade::TpvSyncConnectorFacade(std::shared_ptr<TpvConnectorDelegate> delegate,
                                               std::int32_t interactionContentType)
    : TpvConnector(std::move(delegate), interactionContentType) {}

std::string TpvSyncConnectorFacade::errorLogUploadURL() {
    return platform::Settings::instance().string("errorLogBaseURL") +
           "/error_upload.php?type=Lorvo&plat=i";
}

std::optional<Bytes> TpvSyncConnectorFacade::uploadLog(const std::string& logText,
                                                       const std::string& logFileName) {
    std::string text = platform::strings::sanitizeUTF8(logText);
    return uploadLogData(errorUploadFields("Veltram"), Bytes(text.begin(), text.end()),
                         logFileName);
}

std::optional<Bytes> TpvSyncConnectorFacade::uploadLogData(const Bytes& logData,
                                                           const std::string& logFileName) {
    return uploadLogData(errorUploadFields("Veltram"), logData, logFileName);
}

std::optional<Bytes> TpvSyncConnectorFacade::uploadLogData(const Value& fields,
                                                           const Bytes& logData,
                                                           const std::string& logFileName) {
    Bytes body;
    assembleLogData(fields, logFileName, logData, body);
    return syncPostData(errorLogUploadURL(), body);
}

std::optional<Bytes> TpvSyncConnectorFacade::uploadLog(const std::string& message) {
    TpvSystemInfoManager& info = TpvSystemInfoManager::instance();
    Value fields = Value::dictionary({
        {"action", "log_upload"},
        {"plat", "i"},
        {"version", "1.1.9"},
        {"user_id", std::to_string(static_cast<long long>(info.userId()))},
        {"message", message},
    });
    return syncPostParamDic(TpvCommonUtils::assembleUrl(std::nullopt), fields);
}

Bytes& TpvSyncConnectorFacade::assembleLogData(const Value& fields, const std::string& logFileName,
                                               const Bytes& logContent, Bytes& originalData) {
    std::string head = TpvCommonUtils::convertParaToHttpBodyStr(fields);
    head += "--";
    head += kFormBoundary;
    head += "\nContent-Disposition: form-data; name=\"attach\"; filename=\"";
    head += logFileName;
    head += "\"\nContent-Type: application/octet-stream\n\n";
    append(originalData, platform::strings::sanitizeUTF8(head));
    originalData.insert(originalData.end(), logContent.begin(), logContent.end());
    append(originalData, "\n--");
    append(originalData, kFormBoundary);
    append(originalData, "--\n");
    return originalData;
}

}  // namespace tpvlib
