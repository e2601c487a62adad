#include "testing/TlsStandInServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace testing {
namespace {

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                      long serial, bool authority) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    bool ok = true;
    if (authority) {
        ok = addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             addExtension(cert, signer, NID_authority_key_identifier, "keyid");
    }
    if (!ok || X509_sign(cert, issuerKey, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

std::string lowerASCII(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

struct TlsStandInServer::Impl {
    SSL_CTX* context = nullptr;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::uint16_t port = 0;
    std::string folder;
    std::string caFile;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Reply> routes;
    std::vector<Request> recorded;

    bool makeIdentity() {
        EVP_PKEY* caKey = EVP_EC_gen("P-256");
        EVP_PKEY* serverKey = EVP_EC_gen("P-256");
        X509* ca = caKey ? makeCertificate(caKey, "Pelmar test authority", nullptr, caKey, 1, true)
                         : nullptr;
        X509* server = (ca && serverKey)
                           ? makeCertificate(serverKey, "127.0.0.1", ca, caKey, 2, false)
                           : nullptr;
        bool ok = server != nullptr;
        if (ok) {
            char pattern[] = "/tmp/pelmar-tls-XXXXXX";
            ok = ::mkdtemp(pattern) != nullptr;
            if (ok) {
                folder = pattern;
                caFile = folder + "/authority.pem";
                FILE* out = std::fopen(caFile.c_str(), "w");
                ok = out && PEM_write_X509(out, ca) == 1;
                if (out) std::fclose(out);
            }
        }
        if (ok) {
            context = SSL_CTX_new(TLS_server_method());
            ok = context && SSL_CTX_use_certificate(context, server) == 1 &&
                 SSL_CTX_use_PrivateKey(context, serverKey) == 1;
        }
        X509_free(server);
        X509_free(ca);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(caKey);
        return ok;
    }

    bool listen() {
        if (::pipe2(wakePipe, O_CLOEXEC) != 0) return false;
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd, 16) != 0 ||
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        port = ntohs(address.sin_port);
        return true;
    }

    void acceptLoop() {
        while (true) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A client that stops answering does not hold the server for ever.
            timeval bound{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string data;
            char buffer[4096];
            std::size_t headEnd;
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0) break;
                data.append(buffer, static_cast<std::size_t>(n));
            }
            if (headEnd != std::string::npos) answer(ssl, data, headEnd);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ERR_clear_error();
    }

    void answer(SSL* ssl, std::string& data, std::size_t headEnd) {
        Request request;
        std::string head = data.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t space = requestLine.find(' ');
        std::size_t space2 = requestLine.find(' ', space + 1);
        request.method = requestLine.substr(0, space);
        request.target = requestLine.substr(space + 1, space2 - space - 1);
        std::size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos) request.query = request.target.substr(question + 1);
        std::size_t length = 0;
        for (std::size_t p = lineEnd; p != std::string::npos && p < head.size();) {
            std::size_t start = p + 2;
            std::size_t end = head.find("\r\n", start);
            std::string line = head.substr(start, end == std::string::npos ? end : end - start);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                if (lowerASCII(name) == "content-length") length = std::strtoul(value.c_str(), nullptr, 10);
                request.headers.emplace_back(std::move(name), std::move(value));
            }
            p = end;
        }
        request.body = data.substr(headEnd + 4);
        char buffer[4096];
        while (request.body.size() < length) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        Reply reply = Reply::text("not found", 404);
        {
            std::lock_guard lock(mutex);
            recorded.push_back(request);
            auto found = routes.find(request.path);
            if (found != routes.end()) reply = found->second;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                          (reply.reason.empty() ? "Status" : reply.reason) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) +
               "\r\nConnection: close\r\n\r\n" + reply.body;
        SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    }
};

TlsStandInServer::TlsStandInServer() : impl_(std::make_unique<Impl>()) {
    if (!impl_->makeIdentity() || !impl_->listen()) return;
    impl_->thread = std::thread([this] { impl_->acceptLoop(); });
}

TlsStandInServer::~TlsStandInServer() {
    if (impl_->wakePipe[1] >= 0) {
        char stop = 1;
        (void)!::write(impl_->wakePipe[1], &stop, 1);
    }
    if (impl_->thread.joinable()) impl_->thread.join();
    for (int fd : {impl_->listenFd, impl_->wakePipe[0], impl_->wakePipe[1]})
        if (fd >= 0) ::close(fd);
    if (impl_->context) SSL_CTX_free(impl_->context);
    if (!impl_->folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->folder, ec);
    }
}

bool TlsStandInServer::isRunning() const { return impl_->thread.joinable(); }

std::string TlsStandInServer::url(std::string_view pathAndQuery) const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + std::string(pathAndQuery);
}

const std::string& TlsStandInServer::caFile() const { return impl_->caFile; }

void TlsStandInServer::route(std::string path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[std::move(path)] = std::move(reply);
}

std::vector<TlsStandInServer::Request> TlsStandInServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

}  // namespace testing
