#include "platform/foundation/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

#include "platform/foundation/Strings.h"

namespace platform::encoding {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first unmappable or illegal sequence instead of substituting.
Converter openStrict(std::string_view charset) {
    std::string name(charset);
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) return nullptr;
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
    return c;
}

}  // namespace

std::optional<Bytes> fromUTF8(std::string_view text, std::string_view charset) {
    if (!strings::isValidUTF8(text)) return std::nullopt;
    Converter c = openStrict(charset);
    if (!c) return std::nullopt;
    std::u16string units = strings::toUTF16(text);
    if (units.empty()) return Bytes{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = ucnv_fromUChars(c.get(), nullptr, 0, units.data(),
                                     static_cast<int32_t>(units.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    ucnv_reset(c.get());
    ucnv_fromUChars(c.get(), out.data(), needed, units.data(), static_cast<int32_t>(units.size()),
                    &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    return Bytes(out.begin(), out.end());
}

std::optional<std::string> toUTF8(const Bytes& bytes, std::string_view charset) {
    Converter c = openStrict(charset);
    if (!c) return std::nullopt;
    if (bytes.empty()) return std::string();
    const char* source = reinterpret_cast<const char*>(bytes.data());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed =
        ucnv_toUChars(c.get(), nullptr, 0, source, static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    ucnv_reset(c.get());
    ucnv_toUChars(c.get(), units.data(), needed, source, static_cast<int32_t>(bytes.size()),
                  &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    return strings::fromUTF16(units);
}

}  // namespace platform::encoding
