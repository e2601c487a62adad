// The data store's reply parser, for every content type. The first input byte is the content
// type the request was tagged with (255: the image-upload reply, read by its own entry point);
// the rest is the reply body. Any body, for any type, is taken in or refused without a crash,
// each into a fresh object context as a screen's would be, and the context saves.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Parser/JSONParser.h"
#include "FuzzCheck.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using datastore::JSONParser;

namespace {

constexpr const char* kUrl = "http://127.0.0.1/InformationService/Information";
std::filesystem::path gHome;

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(gHome, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parser writes failures to the debug log under the app home: a scratch one.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmar-fuzz-home-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    gHome = pattern;
    std::atexit(removeHome);
    FUZZ_CHECK(platform::AppHome::setRoot(gHome));
    platform::Clock::setManual(1386466867.0);
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
    datastore::EntityModel::registerEntities();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t type = data[0];
    platform::Bytes body(data + 1, data + size);
    if (type == 255) {
        (void)JSONParser::handleImageUploadResponseData(body, nullptr, kUrl);
        return 0;
    }
    auto context = platform::ManagedObjectContext::create();
    (void)JSONParser::parserResponseJsonData(body, type, context, nullptr, kUrl, 7);
    // Whatever the parser took in is a valid object graph: it saves.
    FUZZ_CHECK(JSONParser::saveMOC(context) == 200);
    return 0;
}
