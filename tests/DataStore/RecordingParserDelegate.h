#pragma once
// A requester that keeps what the parsers reported, as the screens' base does.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace datastore_test {

class RecordingParserDelegate : public tpvlib::TpvConnectorDelegate {
  public:
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override {}
    void connectCancelled(const std::string&, std::int32_t) override {}
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {}
    void traceParserXMLErrorMessage(const std::string& message, const std::string& url) override {
        reports.emplace_back(message, url);
    }
    std::vector<std::pair<std::string, std::string>> reports;
};

}  // namespace datastore_test
