#include "testing/FtpStandInServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace testing {

namespace {

// Listens on an ephemeral port, prints it, and serves until killed.
constexpr const char* kScript = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

FtpStandInServer::FtpStandInServer(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string rootText = root_.string();
    std::vector<char*> argv = {const_cast<char*>("python3"),
                               const_cast<char*>("-c"),
                               const_cast<char*>(kScript),
                               const_cast<char*>(rootText.c_str()),
                               const_cast<char*>(kUser),
                               const_cast<char*>(kPassword),
                               nullptr};
    // The system's interpreter, where the Debian package installs the library.
    if (posix_spawn(&pid_, "/usr/bin/python3", &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (pid_ > 0) {
        FILE* reader = fdopen(out[0], "r");
        int port = 0;
        if (reader && std::fscanf(reader, "%d", &port) == 1) port_ = port;
        if (reader) fclose(reader);
    } else {
        close(out[0]);
    }
}

FtpStandInServer::~FtpStandInServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string FtpStandInServer::url(const std::string& path) const {
    return std::string("ftp://") + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(port_) +
           path;
}

}  // namespace testing
