#include "platform/services/CrashReporter.h"

#include <cxxabi.h>
#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Strings.h"
#include "platform/services/CrashReport.h"
#include "platform/services/Device.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kMaxFrames = 128;

// ---- What the signal handler reads. Written before the handlers are installed (or swapped
// whole through the atomics), never freed, so the handler only ever reads finished texts. ----
struct sigaction gPrevious[kSignalCount];
std::atomic<const char*> gPrefix{nullptr};    // the report up to the timestamp's value
std::atomic<const char*> gPath{nullptr};      // the pending report
std::atomic<const char*> gTempPath{nullptr};  // written first, then renamed over gPath
std::atomic<bool> gWriting{false};
char gException[16384];  // a JSON object, when gHasException
std::atomic<bool> gHasException{false};
std::terminate_handler gPreviousTerminate = nullptr;
alignas(16) char gSignalStack[64 * 1024];

struct ReporterState {
    std::mutex mutex;
    std::string identifier;
    std::string version;
    bool installed = false;
};

ReporterState& settings() {
    static ReporterState s;
    return s;
}

fs::path reportFolder() { return AppHome::caches() / "CrashReporter"; }
fs::path reportPath() { return reportFolder() / "live_report.json"; }

// ---- A writer that allocates nothing: a small buffer flushed with write(2). ----
class Out {
  public:
    explicit Out(int fd) : fd_(fd) {}
    ~Out() { flush(); }
    void put(const char* text) {
        while (text && *text) putChar(*text++);
    }
    void putChar(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void hex(std::uint64_t value) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        put("0x");
        while (n) putChar(digits[--n]);
    }
    void dec(std::int64_t value) {
        char digits[20];
        int n = 0;
        std::uint64_t v =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0) putChar('-');
        while (n) putChar(digits[--n]);
    }
    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

  private:
    int fd_;
    char buffer_[512];
    std::size_t used_ = 0;
};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGTRAP:
            return "SIGTRAP";
        default:
            return "SIGUNKNOWN";
    }
}

const char* signalCodeName(int signal, int code) {
    static const char* const segv[] = {nullptr, "SEGV_MAPERR", "SEGV_ACCERR"};
    static const char* const bus[] = {nullptr, "BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
    static const char* const ill[] = {nullptr,      "ILL_ILLOPC", "ILL_ILLOPN",
                                      "ILL_ILLADR", "ILL_ILLTRP", "ILL_PRVOPC",
                                      "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
    static const char* const fpe[] = {nullptr,      "FPE_INTDIV", "FPE_INTOVF",
                                      "FPE_FLTDIV", "FPE_FLTOVF", "FPE_FLTUND",
                                      "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
    static const char* const trap[] = {nullptr, "TRAP_BRKPT", "TRAP_TRACE"};
    auto pick = [code](const char* const* names, int count) -> const char* {
        return code > 0 && code < count ? names[code] : nullptr;
    };
    switch (signal) {
        case SIGSEGV:
            return pick(segv, 3);
        case SIGBUS:
            return pick(bus, 4);
        case SIGILL:
            return pick(ill, 9);
        case SIGFPE:
            return pick(fpe, 9);
        case SIGTRAP:
            return pick(trap, 3);
        default:
            return nullptr;
    }
}

bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

void putRegister(Out& out, bool& first, const char* name, std::uint64_t value) {
    if (!first) out.putChar(',');
    first = false;
    out.put("[\"");
    out.put(name);
    out.put("\",\"");
    out.hex(value);
    out.put("\"]");
}

std::uint64_t programCounter(const ucontext_t* context) {
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return context->uc_mcontext.pc;
#else
    (void)context;
    return 0;
#endif
}

void putRegisters(Out& out, const ucontext_t* context) {
    bool first = true;
#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    static const struct {
        const char* name;
        int index;
    } order[] = {{"rax", REG_RAX}, {"rbx", REG_RBX},   {"rcx", REG_RCX}, {"rdx", REG_RDX},
                 {"rdi", REG_RDI}, {"rsi", REG_RSI},   {"rbp", REG_RBP}, {"rsp", REG_RSP},
                 {"r8", REG_R8},   {"r9", REG_R9},     {"r10", REG_R10}, {"r11", REG_R11},
                 {"r12", REG_R12}, {"r13", REG_R13},   {"r14", REG_R14}, {"r15", REG_R15},
                 {"rip", REG_RIP}, {"rflags", REG_EFL}};
    for (const auto& reg : order)
        putRegister(out, first, reg.name, static_cast<std::uint64_t>(g[reg.index]));
    std::uint64_t segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    putRegister(out, first, "cs", segments & 0xffff);
    putRegister(out, first, "fs", (segments >> 32) & 0xffff);
    putRegister(out, first, "gs", (segments >> 16) & 0xffff);
#elif defined(__aarch64__)
    static const char* const names[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                        "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                        "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                        "x24", "x25", "x26", "x27", "x28", "fp",  "lr"};
    for (int i = 0; i < 31; ++i) putRegister(out, first, names[i], context->uc_mcontext.regs[i]);
    putRegister(out, first, "sp", context->uc_mcontext.sp);
    putRegister(out, first, "pc", context->uc_mcontext.pc);
    putRegister(out, first, "cpsr", context->uc_mcontext.pstate);
#else
    (void)out;
    (void)first;
    (void)context;
#endif
}

void writeReport(int signal, const siginfo_t* info, const ucontext_t* context) {
    const char* prefix = gPrefix.load();
    const char* path = gPath.load();
    const char* temp = gTempPath.load();
    if (!prefix || !path || !temp) return;
    int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    {
        Out out(fd);
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        out.put(prefix);
        out.dec(now.tv_sec);
        out.putChar('.');
        long millis = now.tv_nsec / 1000000;
        out.putChar(static_cast<char>('0' + millis / 100));
        out.putChar(static_cast<char>('0' + millis / 10 % 10));
        out.putChar(static_cast<char>('0' + millis % 10));
        out.put("},\"signal\":{\"name\":\"");
        out.put(signalName(signal));
        out.put("\",\"code\":\"");
        int code = info ? info->si_code : 0;
        if (const char* name = signalCodeName(signal, code)) {
            out.put(name);
        } else {
            out.putChar('#');
            out.dec(code);
        }
        out.put("\",\"address\":\"");
        out.hex(info && isFault(signal) ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
        out.put("\"}");
        if (gHasException.load()) {
            out.put(",\"exception\":");
            out.put(gException);
        }
        out.put(",\"threads\":[{\"number\":0,\"crashed\":true,\"frames\":[");
        void* frames[kMaxFrames];
        int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
        std::uint64_t pc = context ? programCounter(context) : 0;
        // The unwinder starts in this handler; the crashed code begins at the interrupted
        // instruction. Without it among the frames, the instruction leads the list.
        int start = 0;
        while (start < count && reinterpret_cast<std::uintptr_t>(frames[start]) != pc) ++start;
        bool first = true;
        if (start == count) {
            start = 0;
            if (pc) {
                out.putChar('"');
                out.hex(pc);
                out.putChar('"');
                first = false;
            }
        }
        for (int i = start; i < count; ++i) {
            if (!first) out.putChar(',');
            first = false;
            out.putChar('"');
            out.hex(reinterpret_cast<std::uintptr_t>(frames[i]));
            out.putChar('"');
        }
        out.put("],\"registers\":[");
        if (context) putRegisters(out, context);
        out.put("]}]}");
    }
    ::close(fd);
    ::rename(temp, path);
}

void onSignal(int signal, siginfo_t* info, void* context) {
    if (!gWriting.exchange(true)) writeReport(signal, info, static_cast<ucontext_t*>(context));
    // Back to what was there before, and the signal once more: the process ends as it would
    // have without us (a fault that returns here faults again).
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    ::raise(signal);
}

std::string demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

void onTerminate() {
    if (std::exception_ptr exception = std::current_exception()) {
        std::string name, reason;
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            name = demangle(typeid(e).name());
            reason = e.what();
        } catch (...) {
            const std::type_info* type = abi::__cxa_current_exception_type();
            name = type ? demangle(type->name()) : "unknown";
        }
        // Bounded, so the rendered object always fits (escaping at most sixfolds a byte).
        if (name.size() > 256) name.resize(256);
        if (reason.size() > 2048) reason.resize(2048);
        std::string json = Value::dictionary({{"name", strings::sanitizeUTF8(name)},
                                              {"reason", strings::sanitizeUTF8(reason)}})
                               .toJSON();
        if (json.size() < sizeof gException) {
            std::memcpy(gException, json.c_str(), json.size() + 1);
            gHasException.store(true);
        }
    }
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

std::string readLink(const char* link) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string() : target.string();
}

std::string firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

int architectureCode() {
#if defined(__x86_64__)
    return CrashReport::kArchX86_64;
#elif defined(__i386__)
    return CrashReport::kArchX86;
#elif defined(__aarch64__)
    return CrashReport::kArchARM64;
#elif defined(__arm__)
    return CrashReport::kArchARMv7;
#else
    return CrashReport::kArchUnknown;
#endif
}

int addImage(struct dl_phdr_info* info, size_t, void* data) {
    auto* images = static_cast<std::vector<CrashReport::BinaryImage>*>(data);
    std::uint64_t low = UINT64_MAX, high = 0;
    std::optional<std::string> buildId;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            low = std::min<std::uint64_t>(low, segment.p_vaddr);
            high = std::max<std::uint64_t>(high, segment.p_vaddr + segment.p_memsz);
        } else if (segment.p_type == PT_NOTE && !buildId) {
            const char* at = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
            const char* end = at + segment.p_memsz;
            while (at + sizeof(ElfW(Nhdr)) <= end) {
                const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                const char* name = at + sizeof(ElfW(Nhdr));
                const char* desc = name + ((note->n_namesz + 3) & ~3u);
                if (desc + note->n_descsz > end) break;
                if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                    std::memcmp(name, "GNU", 4) == 0) {
                    std::string hexId;
                    for (unsigned j = 0; j < note->n_descsz; ++j) {
                        char two[3];
                        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(desc[j]));
                        hexId += two;
                    }
                    buildId = hexId;
                    break;
                }
                at = desc + ((note->n_descsz + 3) & ~3u);
            }
        }
    }
    if (high <= low) return 0;
    CrashReport::BinaryImage image;
    image.base = info->dlpi_addr + low;
    image.size = high - low;
    image.path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : readLink("/proc/self/exe");
    image.uuid = buildId;
    images->push_back(std::move(image));
    return 0;
}

// Everything of the report that a crash cannot change, as JSON up to the timestamp's value.
std::string preparedPrefix(const std::string& identifier, const std::string& version) {
    CrashReport report;
    report.architecture = architectureCode();
    report.application = {identifier, version};
    report.process.name = program_invocation_short_name ? program_invocation_short_name : "";
    report.process.id = ::getpid();
    report.process.path = readLink("/proc/self/exe");
    report.process.parentId = ::getppid();
    report.process.parentName = firstLine("/proc/" + std::to_string(::getppid()) + "/comm");
    ::dl_iterate_phdr(&addImage, &report.images);
    Bytes data = report.toData();
    Value root =
        *Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    for (const char* key : {"system", "signal", "threads", "exception"}) root.remove(key);
    std::string json = root.toJSON();
    json.pop_back();  // the closing brace: the crash's own members follow
    json += ",\"system\":{\"os\":" + std::to_string(CrashReport::kOSiPhoneOS) +
            ",\"osVersion\":" + Value(Device::systemVersion()).toJSON() + ",\"timestamp\":";
    return json;
}

// Texts for the handler live for the rest of the process (a handler may still be reading an
// older one), kept where they stay reachable. Called under the settings' mutex.
const char* keep(const std::string& text) {
    static auto* kept = new std::deque<std::string>();  // never moves what it holds
    kept->push_back(text);
    return kept->back().c_str();
}

}  // namespace

CrashReporter& CrashReporter::sharedReporter() {
    static CrashReporter* shared = new CrashReporter();
    return *shared;
}

void CrashReporter::setApplicationInfo(std::string identifier, std::string version) {
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().identifier = std::move(identifier);
    settings().version = std::move(version);
}

bool CrashReporter::enableCrashReporter(std::string* error) {
    ReporterState& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::error_code ec;
    fs::create_directories(reportFolder(), ec);
    if (ec) {
        if (error) *error = "cannot make " + reportFolder().string() + ": " + ec.message();
        return false;
    }
    gPrefix.store(keep(preparedPrefix(s.identifier, s.version)));
    gPath.store(keep(reportPath().string()));
    gTempPath.store(keep(reportPath().string() + ".tmp"));
    if (s.installed) return true;

    // The unwinder loads its library on first use; that must not happen inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    if (::sigaltstack(&stack, nullptr) != 0) {
        if (error) *error = std::string("cannot set the signal stack: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = &onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
            if (error) *error = std::string("cannot install a handler: ") + std::strerror(errno);
            for (std::size_t j = 0; j < i; ++j) ::sigaction(kSignals[j], &gPrevious[j], nullptr);
            return false;
        }
    }
    gPreviousTerminate = std::set_terminate(&onTerminate);
    s.installed = true;
    return true;
}

std::string CrashReporter::crashReportPath() const { return reportPath().string(); }

bool CrashReporter::hasPendingCrashReport() const {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(reportPath(), ec));
}

std::optional<Bytes> CrashReporter::loadPendingCrashReportData(std::string* error) const {
    if (!hasPendingCrashReport()) {
        if (error) *error = "no pending crash report";
        return std::nullopt;
    }
    return readWholeFile(reportPath(), error, 16u << 20);
}

bool CrashReporter::purgePendingCrashReport() {
    std::error_code ec;
    fs::remove(reportPath(), ec);
    return !hasPendingCrashReport();
}

bool CrashReporter::writePendingCrashReport(const CrashReport& report, std::string* error) {
    std::error_code ec;
    fs::create_directories(reportFolder(), ec);
    return writeFileAtomically(reportPath(), report.toData(), error);
}

}  // namespace platform
