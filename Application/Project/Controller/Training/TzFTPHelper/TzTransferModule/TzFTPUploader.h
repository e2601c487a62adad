#pragma once
// TzFTPUploader: copies one local file (the path of the item's srcURL) to an FTP server (the
// item's destURL) by speaking FTP itself: a control connection to the destination's host (port
// 21 unless the address names another) and a passive-mode data connection to the same host.
//
// The session: greeting -> USER -> PASS -> TYPE I (binary, so that the bytes arrive as they
// are and SIZE is answered) -> CWD to the destination folder; each folder found missing sends
// the walk one folder up until one exists, and from there every deeper folder is made (MKD) and
// entered -> SIZE of the destination -> PASV -> APPE when the server holds part of the file (the
// local file is then read from that offset), STOR otherwise -> 32 KiB pieces on the data
// connection, the next one once the last was taken -> the data connection closed and the
// server's completion reply awaited -> Finished. A remote file as large as the local one is
// Finished at once.
//
// Replies are read whole: one split over several reads is joined, several in one read are taken
// in turn, multi-line replies are read to their last line. A reply outside the session (a login
// refused, a folder that cannot be made, a refused or broken data connection, an error on
// STOR/APPE), a connection that breaks, or a server that stays silent for kReplyTimeout seconds
// of platform::Clock (while the upload is not paused) fails the upload (301). A command argument
// holding CR, LF or NUL (user name, password, destination path) is never sent: start fails.
//
// States and reports as the module's states say: start -> Uploading; pause -> Paused once the
// piece in flight was taken; resume -> Uploading; stop -> Stopped (302); a failure -> Failed.
// Stopped and Failed delete the remote file (DELE) when this session wrote to it, and set
// finishedSize to 0. Reports are queued to the main thread; progress every 0.6 % of fileSize.
//
// Everything runs on the thread that calls start() (the main thread in the app), whose run loop
// carries both connections.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"

namespace training {

class TzFTPUploader final : public TzFTPTransfer {
  public:
    static constexpr std::uint16_t kDefaultPort = 21;
    static constexpr std::size_t kReadSize = 32768;
    static constexpr float kProgressStep = 0.006f;
    static constexpr double kReplyTimeout = 30;

    static std::shared_ptr<TzFTPUploader> create();
    ~TzFTPUploader() override;

    // False when the local file is missing (308) or the server cannot be reached at once (301),
    // both reported as Failed.
    bool start() override;
    bool pause() override;
    bool resume() override;
    bool stop() override;

    // The integer value of a reply's first space-separated word; -1 when there is none.
    static int ftpReturnCodeWithString(const std::string& reply);
    // The data port of a 227 reply ("... (h1,h2,h3,h4,p1,p2)."); -1 for any other reply.
    static int portFromFTPRetureStr(const std::string& reply);
    // The control path for a folder index of a destination folder's components ("/" first):
    // "/" for 0, "/a/b/" for 2 under /a/b; empty outside the list.
    static std::string pathForIndex(const std::vector<std::string>& components, int index);
    // "/" followed by the non-empty parts of the destination's folder.
    static std::vector<std::string> folderComponents(const std::string& destinationPath);
    // Whether a local (regular) file is at the path.
    static bool isFileExitAtPath(const std::string& path);
    // True when the text can go into an FTP command line (no CR, LF or NUL).
    static bool isSafeArgument(const std::string& text);

    // Gathers the control connection's bytes into whole replies: a single line "ddd text", or
    // the lines from "ddd-text" to the first one starting "ddd " (whose text is given), however
    // the bytes were cut into reads.
    class ReplyReader {
      public:
        void append(const std::string& bytes) { buffer_ += bytes; }
        // The next whole reply, without its line end; nothing until one is complete.
        std::optional<std::string> next();
        std::size_t pendingBytes() const { return buffer_.size(); }

      private:
        std::string buffer_;
    };

  private:
    TzFTPUploader();
    struct Session;
    std::shared_ptr<Session> session_;
};

}  // namespace training
