#include "platform/services/CrashReport.h"

#include <cinttypes>
#include <cstdio>

namespace platform {
namespace {

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// Every reader records the first thing that is wrong and gives up from then on.
class Reader {
  public:
    std::string error;

    bool ok() const { return error.empty(); }
    void fail(const std::string& what) {
        if (error.empty()) error = what;
    }
    const Value& member(const Value& dict, const char* key, const char* where) {
        static const Value none{};
        if (!dict.isDictionary()) {
            fail(std::string(where) + " is not an object");
            return none;
        }
        const Value& v = dict[key];
        if (v.isNil()) fail(std::string(where) + " has no " + key);
        return v;
    }
    std::string string(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        if (!ok()) return {};
        if (!v.isString()) fail(std::string(where) + "." + key + " is not a text");
        return v.isString() ? *v.string() : std::string();
    }
    std::int64_t integer(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        if (!ok()) return 0;
        if (!v.isInteger()) fail(std::string(where) + "." + key + " is not an integer");
        return v.isInteger() ? v.intValue() : 0;
    }
    double number(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        if (!ok()) return 0;
        if (v.isInteger() || v.isDouble()) return v.doubleValue();
        fail(std::string(where) + "." + key + " is not a number");
        return 0;
    }
    bool boolean(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        if (!ok()) return false;
        if (!v.isBool()) fail(std::string(where) + "." + key + " is not true or false");
        return v.isBool() && v.boolValue();
    }
    std::uint64_t address(const Value& v, const char* where) {
        if (!ok()) return 0;
        const std::string* text = v.isString() ? v.string() : nullptr;
        if (!text || text->size() < 3 || text->size() > 18 || text->compare(0, 2, "0x") != 0) {
            fail(std::string(where) + " is not a hex address");
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < text->size(); ++i) {
            char c = (*text)[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) {
                fail(std::string(where) + " is not a hex address");
                return 0;
            }
            value = value << 4 | static_cast<std::uint64_t>(digit);
        }
        return value;
    }
    std::uint64_t address(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        return address(v, where);
    }
    const Value& array(const Value& dict, const char* key, const char* where) {
        const Value& v = member(dict, key, where);
        if (ok() && !v.isArray()) fail(std::string(where) + "." + key + " is not a list");
        return v;
    }
};

}  // namespace

const CrashReport::BinaryImage* CrashReport::imageForAddress(std::uint64_t address) const {
    for (const BinaryImage& image : images)
        if (address >= image.base && address - image.base < image.size) return &image;
    return nullptr;
}

std::optional<CrashReport> CrashReport::fromData(const Bytes& data, std::string* error) {
    std::string parseError;
    std::optional<Value> root = Value::fromJSON(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &parseError);
    if (!root) {
        if (error) *error = "not a crash report: " + parseError;
        return std::nullopt;
    }
    Reader r;
    CrashReport report;
    const Value& system = r.member(*root, "system", "report");
    report.system.operatingSystem = static_cast<int>(r.integer(system, "os", "system"));
    report.system.operatingSystemVersion = r.string(system, "osVersion", "system");
    report.system.timestamp = Date{r.number(system, "timestamp", "system")};
    report.architecture = static_cast<int>(r.integer(*root, "architecture", "report"));
    const Value& app = r.member(*root, "application", "report");
    report.application.identifier = r.string(app, "identifier", "application");
    report.application.version = r.string(app, "version", "application");
    const Value& process = r.member(*root, "process", "report");
    report.process.name = r.string(process, "name", "process");
    report.process.id = r.integer(process, "id", "process");
    report.process.path = r.string(process, "path", "process");
    report.process.parentName = r.string(process, "parentName", "process");
    report.process.parentId = r.integer(process, "parentId", "process");
    const Value& signal = r.member(*root, "signal", "report");
    report.signal.name = r.string(signal, "name", "signal");
    report.signal.code = r.string(signal, "code", "signal");
    report.signal.address = r.address(signal, "address", "signal.address");
    if (r.ok() && root->isDictionary() && !(*root)["exception"].isNil()) {
        const Value& exception = (*root)["exception"];
        ExceptionInfo info;
        info.name = r.string(exception, "name", "exception");
        info.reason = r.string(exception, "reason", "exception");
        report.exception = info;
    }
    const Value& threads = r.array(*root, "threads", "report");
    for (std::size_t i = 0; r.ok() && i < threads.size(); ++i) {
        const Value& t = threads[i];
        Thread thread;
        thread.number = r.integer(t, "number", "thread");
        thread.crashed = r.boolean(t, "crashed", "thread");
        const Value& frames = r.array(t, "frames", "thread");
        for (std::size_t f = 0; r.ok() && f < frames.size(); ++f)
            thread.frames.push_back(r.address(frames[f], "frame"));
        const Value& registers = r.array(t, "registers", "thread");
        for (std::size_t g = 0; r.ok() && g < registers.size(); ++g) {
            const Value& pair = registers[g];
            if (!pair.isArray() || pair.size() != 2 || !pair[0].isString()) {
                r.fail("a register is not a name and a value");
                break;
            }
            thread.registers.push_back({*pair[0].string(), r.address(pair[1], "register")});
        }
        report.threads.push_back(std::move(thread));
    }
    const Value& images = r.array(*root, "images", "report");
    for (std::size_t i = 0; r.ok() && i < images.size(); ++i) {
        const Value& m = images[i];
        BinaryImage image;
        image.base = r.address(m, "base", "image.base");
        image.size = r.address(m, "size", "image.size");
        image.path = r.string(m, "path", "image");
        if (r.ok() && m.isDictionary() && !m["uuid"].isNil())
            image.uuid = r.string(m, "uuid", "image");
        report.images.push_back(std::move(image));
    }
    if (!r.ok()) {
        if (error) *error = "not a crash report: " + r.error;
        return std::nullopt;
    }
    return report;
}

Bytes CrashReport::toData() const {
    Value threadList = Value::array();
    for (const Thread& thread : threads) {
        Value frameList = Value::array();
        for (std::uint64_t frame : thread.frames) frameList.append(hex(frame));
        Value registerList = Value::array();
        for (const Register& reg : thread.registers)
            registerList.append(Value::array({reg.name, hex(reg.value)}));
        threadList.append(Value::dictionary({{"number", thread.number},
                                             {"crashed", thread.crashed},
                                             {"frames", frameList},
                                             {"registers", registerList}}));
    }
    Value imageList = Value::array();
    for (const BinaryImage& image : images) {
        Value entry = Value::dictionary(
            {{"base", hex(image.base)}, {"size", hex(image.size)}, {"path", image.path}});
        if (image.uuid) entry.set("uuid", *image.uuid);
        imageList.append(entry);
    }
    Value root = Value::dictionary({
        {"system", Value::dictionary({{"os", system.operatingSystem},
                                      {"osVersion", system.operatingSystemVersion},
                                      {"timestamp", system.timestamp.secondsSince1970}})},
        {"architecture", architecture},
        {"application", Value::dictionary({{"identifier", application.identifier},
                                           {"version", application.version}})},
        {"process", Value::dictionary({{"name", process.name},
                                       {"id", process.id},
                                       {"path", process.path},
                                       {"parentName", process.parentName},
                                       {"parentId", process.parentId}})},
        {"signal",
         Value::dictionary(
             {{"name", signal.name}, {"code", signal.code}, {"address", hex(signal.address)}})},
        {"threads", threadList},
        {"images", imageList},
    });
    if (exception)
        root.set("exception",
                 Value::dictionary({{"name", exception->name}, {"reason", exception->reason}}));
    std::string json = root.toJSON();
    return Bytes(json.begin(), json.end());
}

}  // namespace platform
