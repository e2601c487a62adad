#pragma once
// FtpReadStream: one remote file read from an FTP server, delivered as stream events on a run
// loop (the shape of the platform's FTP read stream). Set the properties, give it a client,
// open() it and schedule it on a loop; the client then hears, on that loop:
//   OpenCompleted     once, before any byte: the server has the file ready (its size, when it
//                     announced one and resource information was asked for, is resourceSize());
//   HasBytesAvailable whenever bytes wait; read() takes them (up to the length asked);
//   EndEncountered    the server sent the whole file (every byte has been read by then);
//   ErrorOccurred     the transfer broke down (error() says how); bytes that arrived before are
//                     still readable first, and a transfer cut short of the size the server
//                     announced is an error, never an end.
// Exactly one of the last two ends every opened stream, unless it is closed first.
//
// Unscheduling pauses the transfer and keeps its connection; scheduling it again (on the same
// or another loop) goes on where it stood. While unscheduled nothing is delivered and the idle
// time-out does not run.
//
// The transfer starts at the transfer offset (the server is asked to restart there) and logs
// in with the user name and password when a non-empty user name is given, anonymously
// otherwise. Only "ftp" addresses are taken; names in the address are percent-decoded by the
// client, control characters refused.
//
// Threads: create and set properties anywhere; from open() or schedule() on, every call
// belongs to the thread of the loop it is scheduled on (or was last scheduled on). The idle
// time-out counts platform::Clock, so a manual clock crosses it. The stream may be closed and
// released from inside its own events.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class RunLoop;

class FtpReadStream : public std::enable_shared_from_this<FtpReadStream> {
  public:
    enum class Event : unsigned {
        OpenCompleted = 1,
        HasBytesAvailable = 2,
        ErrorOccurred = 8,
        EndEncountered = 16,
    };
    enum class Status { NotOpen, Opening, Open, AtEnd, Closed, Error };

    // The platform's error domains: POSIX (code an errno value) and FTP (code the server's
    // reply code, 400 and above).
    static constexpr long kErrorDomainPOSIX = 1;
    static constexpr long kErrorDomainFTP = 6;
    struct Error {
        long domain = 0;
        long code = 0;
        std::string message;
    };

    using Client = std::function<void(FtpReadStream& stream, Event event)>;

    // Nothing unless the text is an ftp:// address with a host.
    static std::shared_ptr<FtpReadStream> create(const std::string& url);
    ~FtpReadStream();
    FtpReadStream(const FtpReadStream&) = delete;
    FtpReadStream& operator=(const FtpReadStream&) = delete;

    // Properties: before open().
    void setTransferOffset(std::uint64_t offset);
    void setFetchResourceInfo(bool fetch);
    void setUserName(std::optional<std::string> userName);
    void setPassword(std::optional<std::string> password);
    // Seconds without any sign of life from the server (while scheduled) after which the
    // transfer fails with ETIMEDOUT; 0 (the default) waits for ever.
    void setIdleTimeout(double seconds);

    // An empty client receives nothing. False (and nothing kept) once the stream is closed: a
    // closed stream delivers no event.
    bool setClient(Client client);
    void scheduleInRunLoop(RunLoop& loop);
    void unscheduleFromRunLoop();

    // Starts the transfer (once scheduled). False when it was opened before.
    bool open();
    // Up to maxLength bytes that wait: their number, 0 when none wait (at the end, or before
    // the next bytes-available event), -1 after an error with nothing left to read.
    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength);
    bool hasBytesAvailable() const;
    // Stops the transfer for good and drops the client. Nothing is delivered after it.
    void close();

    Status status() const;
    std::optional<Error> error() const;
    // The file's whole size as the server announced it (with resource information asked for).
    std::optional<std::uint64_t> resourceSize() const;
    const std::string& url() const;

  private:
    explicit FtpReadStream(std::string url);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
