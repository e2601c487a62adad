#pragma once
// TlsFront: a TLS listener on 127.0.0.1 (ephemeral port) in front of a plain stand-in server on
// loopback, so a test can offer the system an https address whose exchanges the stand-in
// records as usual. Each accepted connection completes a real TLS handshake (TLS 1.2 or later)
// with a certificate made at start for 127.0.0.1 and localhost, then every byte is relayed
// both ways to the back port until either side closes.
//
// The certificate is its own authority: a client trusts it by loading certificatePEM(), e.g.
// platform::URLConnection::setTrustedCertificatesForTesting. A client that does not trust it
// fails the handshake, and nothing reaches the back server.
//
//   testing::HttpStandInServer office;
//   testing::TlsFront tls(office.port());
//   URLConnection::setTrustedCertificatesForTesting(tls.certificatePEM());
//   ... "https://127.0.0.1:" + std::to_string(tls.port()) + "/oa" ...

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace testing {

class TlsFront {
  public:
    explicit TlsFront(std::uint16_t backPort);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // False when it could not listen or make its certificate (then port() is 0).
    bool isRunning() const;
    std::uint16_t port() const;
    // "https://127.0.0.1:<port>", no trailing slash.
    std::string baseURL() const;
    const std::string& certificatePEM() const;
    // Connections whose handshake completed.
    std::size_t handshakeCount() const;
    // Stops listening and closes every connection; joins the threads.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
