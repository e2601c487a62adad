#include "testing/TlsFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace testing {

namespace {

bool addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A self-signed certificate for 127.0.0.1 and localhost, valid from an hour ago for a day.
X509* makeCertificate(EVP_PKEY* key) {
    X509* certificate = X509_new();
    if (!certificate) return nullptr;
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) &&
              X509_set_version(certificate, 2) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600) &&
              X509_set_pubkey(certificate, key) == 1;
    BN_free(number);
    X509_NAME* name = X509_get_subject_name(certificate);
    ok = ok &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                    0) == 1 &&
         X509_set_issuer_name(certificate, name) == 1 &&
         addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
         addExtension(certificate, NID_subject_key_identifier, "hash") &&
         addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         X509_sign(certificate, key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

std::string pemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    std::string pem;
    if (PEM_write_bio_X509(bio, certificate) == 1) {
        char* data = nullptr;
        long size = BIO_get_mem_data(bio, &data);
        if (size > 0) pem.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(bio);
    return pem;
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits until the socket is ready for what the TLS engine asked; false on a hang-up or error.
bool waitFor(int fd, int sslError) {
    pollfd p{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    while (true) {
        int n = ::poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        return (p.revents & POLLNVAL) == 0;
    }
}

bool sslWriteAll(SSL* ssl, int fd, const char* data, std::size_t size) {
    while (size > 0) {
        int n = SSL_write(ssl, data, static_cast<int>(size));
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        int error = SSL_get_error(ssl, n);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
        if (!waitFor(fd, error)) return false;
    }
    return true;
}

}  // namespace

struct TlsFront::Impl {
    std::uint16_t backPort = 0;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::uint16_t port = 0;
    std::string pem;
    SSL_CTX* context = nullptr;
    std::thread acceptThread;

    std::mutex mutex;
    bool stopping = false;
    std::set<int> open;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> handshakes{0};

    ~Impl() {
        if (context) SSL_CTX_free(context);
        for (int fd : wakePipe) {
            if (fd >= 0) ::close(fd);
        }
    }

    bool makeContext() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        if (!key) return false;
        X509* certificate = makeCertificate(key);
        bool ok = certificate != nullptr;
        if (ok) {
            pem = pemOf(certificate);
            context = SSL_CTX_new(TLS_server_method());
            ok = context && !pem.empty() &&
                 SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                 SSL_CTX_use_certificate(context, certificate) == 1 &&
                 SSL_CTX_use_PrivateKey(context, key) == 1;
        }
        X509_free(certificate);
        EVP_PKEY_free(key);
        return ok;
    }

    void track(int fd) {
        std::lock_guard lock(mutex);
        open.insert(fd);
    }
    void closeTracked(int fd) {
        if (fd < 0) return;
        std::lock_guard lock(mutex);
        open.erase(fd);
        ::close(fd);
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
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            open.insert(fd);
            threads.emplace_back([this, fd] { serve(fd); });
        }
    }

    int connectBack() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(backPort);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void serve(int client) {
        // TLS writes go through write(), which raises SIGPIPE when the client has gone: on this
        // thread the signal stays blocked, the write fails with EPIPE, and the signal is
        // dropped with the thread.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        SSL* ssl = SSL_new(context);
        int back = -1;
        if (ssl && SSL_set_fd(ssl, client) == 1 && handshake(ssl, client)) {
            ++handshakes;
            back = connectBack();
            if (back >= 0) {
                track(back);
                relay(ssl, client, back);
                SSL_shutdown(ssl);
            }
        }
        if (ssl) SSL_free(ssl);
        ERR_clear_error();
        closeTracked(back);
        closeTracked(client);
    }

    static bool handshake(SSL* ssl, int client) {
        while (true) {
            int n = SSL_accept(ssl);
            if (n == 1) return true;
            int error = SSL_get_error(ssl, n);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
            if (!waitFor(client, error)) return false;
        }
    }

    // Until either side closes: what the client sends goes to the back server, what the back
    // server answers goes to the client.
    static void relay(SSL* ssl, int client, int back) {
        char buffer[16384];
        while (true) {
            pollfd fds[2] = {{client, POLLIN, 0}, {back, POLLIN, 0}};
            if (SSL_pending(ssl) > 0) {
                fds[0].revents = POLLIN;
            } else if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) {
                while (true) {
                    int n = SSL_read(ssl, buffer, sizeof buffer);
                    if (n > 0) {
                        if (!sendAll(back, buffer, static_cast<std::size_t>(n))) return;
                        continue;
                    }
                    int error = SSL_get_error(ssl, n);
                    if (error == SSL_ERROR_WANT_READ) break;
                    if (error == SSL_ERROR_WANT_WRITE) {
                        if (!waitFor(client, error)) return;
                        continue;
                    }
                    return;  // closed, or a TLS failure
                }
            }
            if (fds[1].revents) {
                ssize_t n = ::recv(back, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return;
                if (!sslWriteAll(ssl, client, buffer, static_cast<std::size_t>(n))) return;
            }
        }
    }
};

TlsFront::TlsFront(std::uint16_t backPort) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.backPort = backPort;
    if (!impl.makeContext()) return;
    if (::pipe2(impl.wakePipe, O_CLOEXEC) != 0) return;
    impl.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl.listenFd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(impl.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl.listenFd, 64) != 0 ||
        ::getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(impl.listenFd);
        impl.listenFd = -1;
        return;
    }
    impl.port = ntohs(address.sin_port);
    impl.acceptThread = std::thread([&impl] { impl.acceptLoop(); });
}

TlsFront::~TlsFront() { stop(); }

bool TlsFront::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->listenFd >= 0 && !impl_->stopping;
}

std::uint16_t TlsFront::port() const { return impl_->port; }

std::string TlsFront::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& TlsFront::certificatePEM() const { return impl_->pem; }

std::size_t TlsFront::handshakeCount() const { return impl_->handshakes.load(); }

void TlsFront::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopping) return;
        impl.stopping = true;
        for (int fd : impl.open) ::shutdown(fd, SHUT_RDWR);
    }
    if (impl.wakePipe[1] >= 0) {
        char byte = 1;
        ssize_t n = ::write(impl.wakePipe[1], &byte, 1);
        (void)n;
    }
    if (impl.acceptThread.joinable()) impl.acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(impl.mutex);
        threads.swap(impl.threads);
    }
    for (auto& thread : threads) thread.join();
    if (impl.listenFd >= 0) {
        ::close(impl.listenFd);
        impl.listenFd = -1;
    }
}

}  // namespace testing
