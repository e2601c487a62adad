/*
 * Uploads one file as a state machine driven by the server's replies. Control bytes pass through
 * controlData into the reply reader, and handleReply picks the next command from the reply code,
 * the last verb sent and a few flags. After a 227 reply the data connection opens, and
 * transferRunLoop and pieceWritten take turns, one piece at a time, until completeTransfer waits
 * for the closing reply. The uploader object owns the current Session and steers it; starting
 * again replaces it. Once a session's ended flag is set, late replies, written pieces and
 * time-outs are ignored.
 */
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPDownloader.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferReports.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/net/TcpSocket.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace training {

using platform::RunLoop;
using platform::TcpSocket;
using platform::Timer;

namespace {

// Host, port and decoded path of an ftp:// address.
struct FtpAddress {
    std::string host;
    std::uint16_t port = TzFTPUploader::kDefaultPort;
    std::optional<std::string> path;  // nothing when it does not decode
};

// An unusable address is returned with an empty host, which openControl refuses: that is the
// result of a missing "://", an unclosed bracket or a bad port.
FtpAddress parseAddress(const std::string& url) {
    FtpAddress address;
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return address;
    std::size_t start = scheme + 3;
    std::size_t slash = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string rest = slash == std::string::npos ? std::string() : url.substr(slash);
    // The last '@' ends the user information, so an earlier '@' inside a password does not cut the
    // host short. The login itself comes from the item's account, not from here.
    if (std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    std::string portText;
    // A bracketed IPv6 host contains colons of its own, so the port is looked for only after the
    // bracket: "[::1]:2121" gives host "::1" and port text "2121".
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return address;
        address.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') {
            portText = authority.substr(close + 2);
        }
    } else {
        std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (!portText.empty()) {
        char* end = nullptr;
        long port = std::strtol(portText.c_str(), &end, 10);
        // The whole text must be a number from 1 to 65535; "21x" stops at the 'x' and is refused
        // instead of being read as 21.
        if (*end != '\0' || port <= 0 || port > 65535) {
            address.host.clear();
            return address;
        }
        address.port = static_cast<std::uint16_t>(port);
    }
    // The query and fragment are cut before decoding, so an encoded "%3F" or "%23" stays part of
    // the file name.
    if (std::size_t q = rest.find_first_of("?#"); q != std::string::npos) rest.resize(q);
    address.path = platform::strings::percentDecode(rest);
    return address;
}

}  // namespace

// One start of the uploader: its connections, local file and place in the session. Runs on the
// thread that started it.
struct TzFTPUploader::Session : TzFTPTransferReports, std::enable_shared_from_this<Session> {
    FtpAddress address;
    std::string destinationPath;
    std::string sourcePath;

    std::shared_ptr<TcpSocket> tcpSocket;    // control
    std::shared_ptr<TcpSocket> writeSocket;  // data
    // -1 while no file is open; closeTransferStreams relies on it to close the descriptor just
    // once.
    int readFd = -1;
    std::shared_ptr<Timer> watchdog;

    ReplyReader replies;
    std::vector<std::string> pathArray;
    // Index in pathArray of the folder being entered or made; -1 until currentPath lays the walk
    // out.
    int currentPathIndex = -1;
    // Set when a CWD is refused; from then on an accepted CWD above the destination folder leads
    // to an MKD one level deeper.
    bool shouldCreateDir = false;
    bool isFileSizeCmdSend = false;
    // A reply does not name the command it answers, so handleReply needs this to tell, for
    // example, a 550 to SIZE from a 550 to CWD.
    std::string lastVerb;
    std::uint16_t pasvPort = 0;
    std::uint32_t bytesWritten = 0;
    bool transferAccepted = false;  // 150/125 received
    bool dataConnected = false;
    // True from handing a piece to the data socket until pieceWritten; it keeps a second piece
    // from being read meanwhile.
    bool pieceInFlight = false;
    // Set once every byte is out. It makes 226 count as success and changes the meaning of 250
    // from a folder entered to a file stored.
    bool awaitingCompletion = false;
    bool wroteRemote = false;  // STOR or APPE sent in this session
    bool ended = false;
    // A request that is looked at only between pieces, in pieceWritten.
    std::atomic<bool> shouldPause{false};
    // Cleared at every start; nothing sets it.
    std::atomic<bool> shouldStop{false};

    ~Session() { closeTransferStreams(); }

    // A new session's flags and folder walk.
    void resetState() {
        shouldStop.store(false);
        shouldPause.store(false);
        shouldCreateDir = false;
        isFileSizeCmdSend = false;
        currentPathIndex = -1;
        pathArray.clear();
    }

    // fileSize <- the local file's size.
    void checkFileSize() { item->setFileSize(TzFTPDownloader::fileSizeAtPath(sourcePath)); }

    // A connection closed after its error was handled (or by this side): nothing more to do.
    void socketDidDisconnect() {}

    // Time-out ------------------------------------------------------------------------------

    // Something happened: the server has kReplyTimeout seconds for the next step.
    void armWatchdog() {
        // Each call replaces the running timer, so the time-out counts from the latest activity
        // and not from the start of the session. An ended session is left without a timer.
        disarmWatchdog();
        if (ended) return;
        // The session owns the timer, so the callback holds the session weakly and does not keep
        // it alive.
        std::weak_ptr<Session> weak = weak_from_this();
        watchdog = Timer::scheduled(kReplyTimeout, false, [weak](Timer&) {
            if (auto session = weak.lock()) {
                TPV_LOG("FTP upload: the server did not answer in time");
                session->fail(transferError(TzFTPErrorOpenStream));
            }
        });
    }

    void disarmWatchdog() {
        if (watchdog) {
            watchdog->invalidate();
            watchdog.reset();
        }
    }

    // Connections ---------------------------------------------------------------------------

    void closeTransferStreams() {
        // Also runs from the destructor and may be called repeatedly: each handle is checked first
        // and emptied after closing.
        disarmWatchdog();
        for (auto* socket : {&writeSocket, &tcpSocket}) {
            if (auto s = *socket) {
                // The callbacks are removed before closing, so that this side's own close does not
                // come back as an event.
                s->setEvents({});
                s->close();
                socket->reset();
            }
        }
        if (readFd >= 0) {
            ::close(readFd);
            readFd = -1;
        }
        dataConnected = false;
    }

    bool openControl() {
        // Also covers the addresses parseAddress rejected.
        if (address.host.empty()) return false;
        std::weak_ptr<Session> weak = weak_from_this();
        TcpSocket::Events events;
        events.onData = [weak](std::span<const std::uint8_t> bytes) {
            if (auto session = weak.lock()) session->controlData(bytes);
        };
        events.onError = [weak](int code, const std::string& message) {
            if (auto session = weak.lock()) {
                TPV_LOG("FTP upload: control connection broke (%d %s)", code, message.c_str());
                session->fail(transferError(TzFTPErrorOpenStream));
            }
        };
        events.onClose = [weak] {
            if (auto session = weak.lock()) session->socketDidDisconnect();
        };
        tcpSocket = TcpSocket::create(std::move(events));
        std::string why;
        if (!tcpSocket->connect(address.host, address.port, kReplyTimeout, &why)) {
            TPV_LOG("FTP upload: cannot connect: %s", why.c_str());
            tcpSocket.reset();
            return false;
        }
        armWatchdog();
        return true;
    }

    // Sends one command; an argument that could end the line early is refused and fails the
    // upload instead.
    bool sendCmd(const std::string& verb, const std::optional<std::string>& argument = {}) {
        if (ended || !tcpSocket) return false;
        std::string line = verb;
        if (argument) {
            // CR LF ends a command, so a line break inside an argument would make the server read
            // the remainder as another command.
            if (!isSafeArgument(*argument)) {
                TPV_LOG("FTP upload: refused to send %s with a line break or NUL", verb.c_str());
                fail(transferError(TzFTPErrorOpenStream));
                return false;
            }
            line += " " + *argument;
        }
        line += "\r\n";
        lastVerb = verb;
        // Noted as soon as the command is sent, before any data moves, because the server may
        // create or change the file on the command alone. deleteRemote depends on it.
        if (verb == "STOR" || verb == "APPE") wroteRemote = true;
        armWatchdog();
        return tcpSocket->write({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    }

    // Replies -------------------------------------------------------------------------------

    // Takes every whole reply out of what arrived, in order.
    void controlData(std::span<const std::uint8_t> bytes) {
        auto keep = shared_from_this();
        replies.append(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Any bytes count as a sign of life, even part of a reply.
        if (!ended) armWatchdog();
        // Handling one reply can end the session, so the flag is tested again before the next one
        // buffered behind it.
        while (!ended) {
            std::optional<std::string> reply = replies.next();
            if (!reply) {
                // A reply that never ends is no reply.
                if (replies.pendingBytes() > 64 * 1024) fail(transferError(TzFTPErrorOpenStream));
                return;
            }
            handleReply(*reply);
        }
    }

    void handleReply(const std::string& reply) {
        int code = ftpReturnCodeWithString(reply);
        switch (code) {
            case 220:
                // Without an account or a user name the bare verb is sent, with no argument.
                sendCmd("USER", item->account() ? item->account()->userName : std::nullopt);
                return;
            case 331:
                sendCmd("PASS", item->account() ? item->account()->password : std::nullopt);
                return;
            // Chosen by code alone, so a server that accepts the user without asking for a
            // password goes straight on to TYPE.
            case 230:
                sendCmd("TYPE", std::string("I"));
                return;

            // The folder just made is at the current index; it is entered before the walk goes
            // deeper.
            case 257:
                sendCmd("CWD", currentPath());
                return;
            // For /a/b/c.txt with only /a present: CWD /a/b/ gets 550, the index drops from 2 to 1
            // and CWD /a/ gets 250; the index returns to 2, MKD /a/b/ gets 257, CWD /a/b/ gets
            // 250, and SIZE follows.
            case 250:
                // Must be tested first: after the upload the walk still stands in the destination
                // folder, and the next branch would send SIZE again.
                if (awaitingCompletion) {
                    transferDidFinished();
                } else if (isInDestDir()) {
                    isFileSizeCmdSend = true;
                    shouldCreateDir = false;
                    sendCmd("SIZE", destinationPath);
                } else if (shouldCreateDir) {
                    ++currentPathIndex;
                    sendCmd("MKD", currentPath());
                }
                return;
            case 550:
                if (isFileSizeCmdSend && lastVerb == "SIZE") {
                    // The file does not exist yet, which is an ordinary answer here and not a
                    // failure.
                    fileSizeDeterminedWithResultStr(reply, code);
                } else if (lastVerb == "CWD" && currentPathIndex > 0) {
                    // Not there: one folder up, and make the deeper ones from there.
                    shouldCreateDir = true;
                    --currentPathIndex;
                    sendCmd("CWD", currentPath());
                } else {
                    // The root missing, a folder that cannot be made, a file refused.
                    failOnReply(reply);
                }
                return;
            case 213:
                if (lastVerb == "SIZE") fileSizeDeterminedWithResultStr(reply, code);
                return;
            case 227: {
                // The command goes out before the data connection is opened, so the 150 or 125
                // reply and the connect event may come in either order; whichever is second starts
                // the first piece.
                sendCmd(item->finishedSize() > 0 ? "APPE" : "STOR", destinationPath);
                // sendCmd may have refused the path and failed the session, and then no data
                // connection may be opened.
                if (ended) return;
                int port = portFromFTPRetureStr(reply);
                if (port <= 0 || port > 65535) {
                    failOnReply(reply);
                    return;
                }
                pasvPort = static_cast<std::uint16_t>(port);
                prepareTransferSocketAtPort(pasvPort);
                return;
            }
            case 125:
            case 150:
                transferAccepted = true;
                // If the data connection is not up yet, onConnect makes this same call later.
                if (dataConnected && !pieceInFlight) transferRunLoop();
                return;
            case 226:
                // Before all bytes are out a 226 is not taken as success.
                if (awaitingCompletion) transferDidFinished();
                return;
            default:
                // Some other success codes than 200 are accepted for TYPE. This first currentPath
                // call starts the walk at the deepest folder, so an existing folder needs a single
                // CWD.
                if (lastVerb == "TYPE" && code >= 200 && code < 300) {
                    sendCmd("CWD", currentPath());
                } else if (lastVerb == "SIZE" && isFileSizeCmdSend && code >= 500) {
                    // A server that does not tell sizes has no part of the file for us.
                    fileSizeDeterminedWithResultStr(reply, 550);
                } else if (code >= 400) {
                    failOnReply(reply);
                }
                return;
        }
    }

    void failOnReply(const std::string& reply) {
        TPV_LOG("FTP upload: the server answered %s with \"%s\"", lastVerb.c_str(), reply.c_str());
        fail(transferError(TzFTPErrorOpenStream));
    }

    // The folder walk ----------------------------------------------------------------------

    std::string currentPath() {
        // Builds the list on first use only; later calls must keep the index the walk has reached.
        if (currentPathIndex < 0 && pathArray.empty()) {
            pathArray = folderComponents(destinationPath);
            currentPathIndex = static_cast<int>(pathArray.size()) - 1;
        }
        return pathForIndex(pathArray, currentPathIndex);
    }

    bool isInDestDir() {
        currentPath();
        return currentPathIndex == static_cast<int>(pathArray.size()) - 1;
    }

    // Size of the remote file ---------------------------------------------------------------

    // finishedSize from the answer to SIZE: the size a 213 reply gives (its second word; 0 when
    // it has none), 0 for any other answer.
    void checkFinishedSizeWithResultStr(const std::string& reply, int code) {
        if (code == 213) {
            auto words = platform::strings::split(reply, " ");
            std::uint64_t remote = 0;
            if (words.size() > 1) {
                char* end = nullptr;
                unsigned long long value = std::strtoull(words[1].c_str(), &end, 10);
                // Text without leading digits leaves the size at 0, so the file is sent from the
                // start.
                if (end != words[1].c_str()) remote = value;
            }
            item->setFinishedSize(remote);
        } else {
            // No remote file: whatever an earlier session left in finishedSize is gone with
            // it, so the upload starts from the first byte.
            item->setFinishedSize(0);
        }
    }

    void fileSizeDeterminedWithResultStr(const std::string& reply, int code) {
        isFileSizeCmdSend = false;
        checkFinishedSizeWithResultStr(reply, code);
        // The local size is measured again here, just before the two sizes are compared.
        checkFileSize();
        // An empty local file with no remote one is still created on the server.
        bool nothingThere = code != 213 && item->fileSize() == 0;
        // With 100,000 local bytes, a remote size of 40,000 leads to PASV and later APPE from
        // offset 40,000, while 100,000 finishes at once. An empty local file compares as 0 < 0, so
        // without nothingThere it would not be created.
        if (item->finishedSize() < item->fileSize() || nothingThere) {
            sendCmd("PASV");
        } else {
            countProgress(item->finishedSize(), kProgressStep);
            closeTransferStreams();
            item->setTransferState(TzFTPTransferStateFinished);
            report(std::nullopt);
            ended = true;
        }
    }

    // Data connection ------------------------------------------------------------------------

    void prepareTransferSocketAtPort(std::uint16_t port) {
        std::weak_ptr<Session> weak = weak_from_this();
        TcpSocket::Events events;
        events.onConnect = [weak](const std::string&, std::uint16_t) {
            auto session = weak.lock();
            if (!session) return;
            session->dataConnected = true;
            if (session->transferAccepted && !session->pieceInFlight) session->transferRunLoop();
        };
        events.onWritten = [weak] {
            if (auto session = weak.lock()) session->pieceWritten();
        };
        events.onError = [weak](int code, const std::string& message) {
            if (auto session = weak.lock()) {
                TPV_LOG("FTP upload: data connection broke (%d %s)", code, message.c_str());
                session->fail(transferError(TzFTPErrorOpenStream));
            }
        };
        events.onClose = [weak] {
            if (auto session = weak.lock()) session->socketDidDisconnect();
        };
        writeSocket = TcpSocket::create(std::move(events));
        // Only the port is taken from the 227 reply; the host is the one the control connection
        // uses.
        if (!writeSocket->connect(address.host, port, kReplyTimeout)) {
            fail(transferError(TzFTPErrorOpenStream));
            return;
        }
        checkFileSize();
        readFd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
        // finishedSize is the remote size found by SIZE, so reading starts at the first byte the
        // server lacks, or at 0 for STOR. If only the seek fails, fail closes the descriptor
        // through closeTransferStreams.
        if (readFd < 0 || ::lseek(readFd, static_cast<off_t>(item->finishedSize()), SEEK_SET) < 0) {
            fail(transferError(TzFTPErrorLocalRead));
        }
    }

    // Sends the next piece of the local file.
    void transferRunLoop() {
        if (ended || !writeSocket || pieceInFlight) return;
        // Tested before reading, so an empty file goes straight to completion without a piece.
        if (item->finishedSize() >= item->fileSize()) {
            completeTransfer();
            return;
        }
        std::uint8_t buffer[kReadSize];
        ssize_t n;
        // A read interrupted by a signal has moved nothing and is simply repeated.
        do {
            n = ::read(readFd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            fail(transferError(TzFTPErrorLocalRead));
            return;
        }
        // End of file while finishedSize is still below fileSize: the local file has become
        // shorter since it was measured.
        if (n == 0) {
            fail(transferError(TzFTPErrorNoMoreBytes));
            return;
        }
        bytesWritten = static_cast<std::uint32_t>(n);
        // Set before the write, because pieceWritten ignores a notification that arrives while no
        // piece is marked in flight.
        pieceInFlight = true;
        armWatchdog();
        writeSocket->write({buffer, static_cast<std::size_t>(n)});
    }

    void pieceWritten() {
        if (ended || !pieceInFlight) return;
        pieceInFlight = false;
        // Counted only after the socket has taken the piece, so finishedSize does not run ahead of
        // a piece still waiting.
        item->setFinishedSize(item->finishedSize() + bytesWritten);
        countProgress(bytesWritten, kProgressStep);
        // Completion comes before the pause test: a pause requested during the last piece does not
        // hold back the end of the upload.
        if (item->finishedSize() >= item->fileSize()) {
            completeTransfer();
        } else if (shouldPause.load()) {
            // A paused upload expects no answer, so the time-out must not run; resume arms it
            // again.
            disarmWatchdog();
            item->setTransferState(TzFTPTransferStatePaused);
            report(std::nullopt);
        } else {
            transferRunLoop();
        }
    }

    // Every byte is out: closing the data connection ends the file, and the server's reply
    // says it was stored.
    void completeTransfer() {
        // Closing and waiting happen once, even if another path finds all bytes sent.
        if (awaitingCompletion) return;
        awaitingCompletion = true;
        if (writeSocket) {
            writeSocket->setEvents({});
            writeSocket->close();
            writeSocket.reset();
        }
        // Keeps resume and a late 150 from asking for another piece; resume then only restarts the
        // wait for the reply.
        dataConnected = false;
        armWatchdog();
    }

    void transferDidFinished() {
        closeTransferStreams();
        item->setTransferState(TzFTPTransferStateFinished);
        report(std::nullopt);
        ended = true;
    }

    // Endings --------------------------------------------------------------------------------

    // Removes what this session wrote on the server; the control line is closed right after,
    // and what it still holds is offered to the server on the way.
    void deleteRemote() {
        // Nothing is deleted unless this session sent STOR or APPE, so a file that was there
        // before is left alone when the failure comes earlier.
        if (!wroteRemote || !tcpSocket || !tcpSocket->isConnected()) return;
        sendCmd("DELE", destinationPath);
    }

    void fail(const TzFTPError& error) {
        if (ended) return;
        // Set before the sockets are touched, so that a further failure reported meanwhile returns
        // at the check above and there is one report.
        ended = true;
        auto keep = shared_from_this();
        TPV_LOG("FTP upload of %s failed: %d %s", item->itemName().c_str(), error.code,
                error.errorMsg.c_str());
        if (writeSocket) {
            writeSocket->setEvents({});
            writeSocket->close();
            writeSocket.reset();
        }
        // sendCmd refuses to work for an ended session, so the flag is lifted just for the DELE
        // and set again right after.
        ended = false;
        deleteRemote();
        ended = true;
        item->setFinishedSize(0);
        item->setTransferState(TzFTPTransferStateFailed);
        // Comes after deleteRemote, which needs the control connection, and also cancels the
        // watchdog that sending DELE armed.
        closeTransferStreams();
        report(error);
    }

    void stop() {
        auto keep = shared_from_this();
        shouldPause.store(true);
        bool wasEnded = ended;
        if (writeSocket) {
            writeSocket->setEvents({});
            writeSocket->close();
            writeSocket.reset();
        }
        // The ended flag is still false here, as sendCmd requires. A session that had already
        // ended sends no DELE, so a finished upload stays on the server.
        if (!wasEnded) deleteRemote();
        ended = true;
        item->setFinishedSize(0);
        item->setTransferState(TzFTPTransferStateStopped);
        closeTransferStreams();
        report(transferError(TzFTPErrorShutdownByUser));
    }
};

TzFTPUploader::TzFTPUploader() = default;

TzFTPUploader::~TzFTPUploader() {
    if (session_) {
        // A callback may still hold the session for a moment; the flag makes it do nothing. No
        // DELE is sent and nothing is reported.
        session_->ended = true;
        session_->closeTransferStreams();
    }
}

std::shared_ptr<TzFTPUploader> TzFTPUploader::create() {
    // The constructor is private, which make_shared cannot reach. Shared ownership is needed
    // because each session refers back through weak_from_this.
    return std::shared_ptr<TzFTPUploader>(new TzFTPUploader());
}

bool TzFTPUploader::isFileExitAtPath(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True means only that the control connection was opened and Uploading was reported; everything
// after that happens in socket events, and later failures arrive as reports.
bool TzFTPUploader::start() {
    auto item = transferItem();
    if (!item) return false;
    // A new session; the connections of an earlier one are closed without a report.
    if (session_) {
        session_->ended = true;
        session_->closeTransferStreams();
    }
    auto session = std::make_shared<Session>();
    // Weak, because the uploader owns the session and a strong reference back would keep both
    // alive.
    session->owner = weak_from_this();
    session->item = item;
    session_ = session;
    session->resetState();

    session->sourcePath = TzFTPTransferItem::pathOfFileURL(item->srcURL()).value_or("");
    if (session->sourcePath.empty() || !isFileExitAtPath(session->sourcePath)) {
        // The session stays in place but ended, so a later resume does nothing and a later stop
        // sends no command.
        session->ended = true;
        item->setTransferState(TzFTPTransferStateFailed);
        item->setFinishedSize(0);
        session->report(transferError(TzFTPErrorLocalNotFound));
        return false;
    }

    session->address = parseAddress(item->destURL());
    session->destinationPath = session->address.path.value_or("");
    auto account = item->account();
    // Checked before connecting, so that a bad path or login is refused before any command has
    // been sent. A missing account, user name or password is allowed.
    bool safe = session->address.path && !session->destinationPath.empty() &&
                isSafeArgument(session->destinationPath) &&
                (!account || ((!account->userName || isSafeArgument(*account->userName)) &&
                              (!account->password || isSafeArgument(*account->password))));
    if (!safe) {
        TPV_LOG("FTP upload: destination or account unusable in FTP commands");
    }
    if (!safe || !session->openControl()) {
        session->ended = true;
        item->setTransferState(TzFTPTransferStateFailed);
        session->report(transferError(TzFTPErrorOpenStream));
        return false;
    }
    item->setTransferState(TzFTPTransferStateUploading);
    session->report(std::nullopt);
    return true;
}

bool TzFTPUploader::pause() {
    // Only a request: the state turns to Paused in pieceWritten. A pause during login or the
    // folder walk lets those steps and the first piece go on.
    if (session_) session_->shouldPause.store(true);
    return true;
}

bool TzFTPUploader::resume() {
    auto session = session_;
    if (!session) return true;
    session->shouldPause.store(false);
    if (session->ended) return true;
    auto item = session->item;
    item->setTransferState(TzFTPTransferStateUploading);
    // Idle between pieces, so nothing else would send the next one. Otherwise a piece is in flight
    // or a reply is awaited, and that event carries the upload on.
    if (session->transferAccepted && session->dataConnected && !session->pieceInFlight) {
        session->transferRunLoop();
    } else {
        session->armWatchdog();
    }
    // transferRunLoop may have failed on the local file; fail has then already reported, and a
    // second report would follow it.
    if (!session->ended) session->report(std::nullopt);
    return true;
}

bool TzFTPUploader::stop() {
    auto item = transferItem();
    if (!item) return true;
    // With no session for this item, one that is already ended is created, so that stop still sets
    // the state and reports without sending anything to a server.
    if (!session_ || session_->item != item) {
        auto session = std::make_shared<Session>();
        session->owner = weak_from_this();
        session->item = item;
        session->ended = true;
        session_ = session;
    }
    session_->stop();
    return true;
}

std::string TzFTPUploader::pathForIndex(const std::vector<std::string>& components, int index) {
    if (index < 0 || index >= static_cast<int>(components.size())) return {};
    std::string path = components[0];
    // The first component already ends in a slash, so each later one adds its slash behind it.
    for (int i = 1; i <= index; ++i) path += components[static_cast<std::size_t>(i)] + "/";
    return path;
}

std::vector<std::string> TzFTPUploader::folderComponents(const std::string& destinationPath) {
    std::string folder = destinationPath;
    std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    // The root is there even when the destination has no folder, so the walk has a valid index 0.
    // For example, "/a//b/c.txt" gives "/", "a", "b", and "c.txt" gives just "/".
    std::vector<std::string> components{"/"};
    for (auto& part : platform::strings::split(folder, "/")) {
        if (!part.empty()) components.push_back(part);
    }
    return components;
}

bool TzFTPUploader::isSafeArgument(const std::string& text) {
    // The length 3 is needed: without it the string would end at the NUL, and NUL would not be
    // searched for.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace training
