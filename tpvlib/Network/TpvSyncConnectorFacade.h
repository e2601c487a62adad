#pragma once
// TpvSyncConnectorFacade: blocking uploads of log texts and log files to the error-log
// collection endpoint (a setting's base address followed by "/error_upload.php?type=Lorvo&
// plat=i"), for the debug log and the log uploader's own thread. Each call waits for the reply
// and returns its body when the status is 200, else nothing.
//
// The log body: the CR LF field parts, then
//   "--B\nContent-Disposition: form-data; name=\"attach\"; filename=\"<name>\"\n"
//   "Content-Type: application/octet-stream\n\n" <log bytes> "\n--B--\n"
// with B the boundary TPV_FORM_BOUNDARY_iOS. A file name never carries quotes or line breaks
// into the part's header (they are dropped).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "tpvlib/Network/TpvConnector.h"

namespace tpvlib {

class TpvSyncConnectorFacade : public TpvConnector {
  public:
    static std::shared_ptr<TpvSyncConnectorFacade> create();
    // A screen's blocking request: reported to the delegate under the content type like an
    // asynchronous one, on the calling thread.
    static std::shared_ptr<TpvSyncConnectorFacade> create(
        std::shared_ptr<TpvConnectorDelegate> delegate, std::int32_t interactionContentType);
    TpvSyncConnectorFacade();
    TpvSyncConnectorFacade(std::shared_ptr<TpvConnectorDelegate> delegate,
                           std::int32_t interactionContentType);

    // The endpoint's full address.
    static std::string errorLogUploadURL();

    // Fields action "error_upload", plat "i", type "Veltram", the text as UTF-8 bytes.
    std::optional<platform::Bytes> uploadLog(const std::string& logText,
                                             const std::string& logFileName);
    std::optional<platform::Bytes> uploadLogData(const platform::Bytes& logData,
                                                 const std::string& logFileName);
    // The caller's fields instead of the fixed three.
    std::optional<platform::Bytes> uploadLogData(const platform::Value& fields,
                                                 const platform::Bytes& logData,
                                                 const std::string& logFileName);
    // A one-line message in the connector's line-feed form (action "log_upload") to the
    // legacy host's "/phone_controller".
    std::optional<platform::Bytes> uploadLog(const std::string& message);

    // Appends the field parts, the log-file part and the closing line; returns the buffer.
    static platform::Bytes& assembleLogData(const platform::Value& fields,
                                            const std::string& logFileName,
                                            const platform::Bytes& logContent,
                                            platform::Bytes& originalData);
};

}  // namespace tpvlib
