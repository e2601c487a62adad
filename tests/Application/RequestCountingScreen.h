#pragma once
// A screen as it is, counting the requests it starts and the ones whose end it has handled
// (answered, failed or cancelled). Two requests a screen sends under one address share one place
// in its connDic, so an empty connDic alone does not say that both answers have been handled;
// settled() does.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/foundation/URLError.h"

template <class Screen>
class RequestCountingScreen : public Screen {
  public:
    using Screen::Screen;

    void connectStarted(const std::string& url, std::int32_t contentType) override {
        ++started;
        Screen::connectStarted(url, contentType);
    }
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override {
        ++ended;
        Screen::connectDone(data, url, contentType);
    }
    void connectCancelled(const std::string& url, std::int32_t contentType) override {
        ++ended;
        Screen::connectCancelled(url, contentType);
    }
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override {
        ++ended;
        Screen::connectFailed(error, url, contentType);
    }

    // Every request started has ended and nothing is under way.
    bool settled() const { return this->connDic.empty() && ended == started; }

    int started = 0;
    int ended = 0;
};
