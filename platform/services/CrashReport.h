#pragma once
// CrashReport: what the crash reporter recorded about one crash of an earlier run: the system
// and program, the fatal signal, the uncaught exception that led to it (when one did), the
// threads with their stack frames and registers, and the binary images loaded at the time.
//
// Its stored form is a small JSON document (addresses as "0x" hex texts, so 64-bit values keep
// every bit). Reading treats the bytes as untrusted: anything that is not a whole report
// (malformed JSON, a missing member, a wrong type, an address that is not hex) reads as
// nullopt with the reason, never as a half-filled report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

struct CrashReport {
    // Operating-system codes.
    static constexpr int kOSMacOSX = 0;
    static constexpr int kOSiPhoneOS = 1;
    static constexpr int kOSiPhoneSimulator = 2;
    // Architecture codes.
    static constexpr int kArchX86 = 0;
    static constexpr int kArchX86_64 = 1;
    static constexpr int kArchARMv6 = 2;
    static constexpr int kArchPPC = 3;
    static constexpr int kArchPPC64 = 4;
    static constexpr int kArchARMv7 = 5;
    static constexpr int kArchARM64 = 6;
    static constexpr int kArchUnknown = 7;

    struct SystemInfo {
        int operatingSystem = kOSiPhoneOS;
        std::string operatingSystemVersion;
        Date timestamp;
    };
    struct ApplicationInfo {
        std::string identifier;
        std::string version;
    };
    struct ProcessInfo {
        std::string name;
        std::int64_t id = 0;
        std::string path;
        std::string parentName;
        std::int64_t parentId = 0;
    };
    struct SignalInfo {
        std::string name;  // "SIGSEGV"
        std::string code;  // "SEGV_MAPERR", or "#<number>" for a code without a name
        std::uint64_t address = 0;
    };
    struct ExceptionInfo {
        std::string name;
        std::string reason;
    };
    struct Register {
        std::string name;
        std::uint64_t value = 0;
    };
    struct Thread {
        std::int64_t number = 0;
        bool crashed = false;
        std::vector<std::uint64_t> frames;  // instruction addresses, innermost first
        std::vector<Register> registers;    // the crashed thread's, in the machine's order
    };
    struct BinaryImage {
        std::uint64_t base = 0;
        std::uint64_t size = 0;
        std::string path;
        std::optional<std::string> uuid;  // the build id, as lower-case hex
    };

    SystemInfo system;
    int architecture = kArchUnknown;
    ApplicationInfo application;
    ProcessInfo process;
    SignalInfo signal;
    std::optional<ExceptionInfo> exception;
    std::vector<Thread> threads;
    std::vector<BinaryImage> images;

    // The image whose address range holds the address, or null.
    const BinaryImage* imageForAddress(std::uint64_t address) const;

    static std::optional<CrashReport> fromData(const Bytes& data, std::string* error = nullptr);
    Bytes toData() const;
};

}  // namespace platform
