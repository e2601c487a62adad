#pragma once
// TlsStandInServer: an HTTPS server on 127.0.0.1 (ephemeral port) for tests of what a client
// does over TLS. It makes a certificate authority of its own, trusted by nobody but a test
// that hands caFile() to the client (URLConnection::setTestTrustedCertificates), and a server
// certificate for 127.0.0.1 signed by it.
//
// Requests are answered one connection at a time, each with the fixed reply of its path (404
// otherwise; the reply's status, header fields and body; the connection then closes), and are
// recorded before they are answered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/HttpStandInServer.h"

namespace testing {

class TlsStandInServer {
  public:
    using Request = HttpStandInServer::Request;
    using Reply = HttpStandInServer::Reply;

    TlsStandInServer();
    ~TlsStandInServer();
    TlsStandInServer(const TlsStandInServer&) = delete;
    TlsStandInServer& operator=(const TlsStandInServer&) = delete;

    bool isRunning() const;
    // "https://127.0.0.1:<port>" followed by pathAndQuery.
    std::string url(std::string_view pathAndQuery) const;
    // The PEM file of the authority that signed the server's certificate.
    const std::string& caFile() const;

    void route(std::string path, Reply reply);
    std::vector<Request> requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
