// libcurl on demand: the program is not linked against libcurl (nor, through it, against the
// TLS, Kerberos, LDAP, SSH and IDN libraries it pulls in). These definitions of the libcurl
// functions the platform calls load the library the first time one of them runs and hand the
// call on, so a launch that makes no request yet spends nothing on it. They are hidden: the
// library's own calls between its functions never come back here.
//
// Should the library not load (the reason is logged), the calls that make handles give none
// and the others report the failure that libcurl itself would give a broken handle.
#define CURL_DISABLE_TYPECHECK 1

#include <cstdarg>

#pragma GCC visibility push(hidden)
#include <curl/curl.h>

extern "C" {
CURLcode pelmar_curl_easy_setopt(CURL* curl, CURLoption option, va_list arguments);
CURLcode pelmar_curl_easy_getinfo(CURL* curl, CURLINFO info, va_list arguments);
CURLMcode pelmar_curl_multi_setopt(CURLM* multi, CURLMoption option, va_list arguments);
}
#pragma GCC visibility pop

#include "platform/foundation/LazyLibrary.h"

namespace {

platform::LazyLibrary& libcurl() {
    static auto* library = new platform::LazyLibrary("libcurl.so.4");
    return *library;
}

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(libcurl().symbol(name));
}

// The variadic option setters take one argument whose type the option's number says.
enum class ArgumentType { Long, Pointer, Offset };

ArgumentType argumentTypeOf(long option) {
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) return ArgumentType::Offset;
    if (option >= CURLOPTTYPE_OBJECTPOINT) return ArgumentType::Pointer;
    return ArgumentType::Long;
}

}  // namespace

#define PELMAR_CURL_FORWARD(name)                                               \
    static const auto forward = real<decltype(&::name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags) {
    PELMAR_CURL_FORWARD(curl_global_init);
    return forward ? forward(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    PELMAR_CURL_FORWARD(curl_easy_init);
    return forward ? forward() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    PELMAR_CURL_FORWARD(curl_easy_cleanup);
    if (forward) forward(curl);
}

void curl_easy_reset(CURL* curl) {
    PELMAR_CURL_FORWARD(curl_easy_reset);
    if (forward) forward(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
    PELMAR_CURL_FORWARD(curl_easy_perform);
    return forward ? forward(curl) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    PELMAR_CURL_FORWARD(curl_easy_pause);
    return forward ? forward(handle, bitmask) : CURLE_FAILED_INIT;
}

// The variadic functions themselves are in CurlOnDemandVarargs.c, which hands their arguments
// on here.
CURLcode pelmar_curl_easy_setopt(CURL* curl, CURLoption option, va_list arguments) {
    PELMAR_CURL_FORWARD(curl_easy_setopt);
    if (!forward) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    switch (argumentTypeOf(option)) {
        case ArgumentType::Long:
            result = forward(curl, option, va_arg(arguments, long));
            break;
        case ArgumentType::Offset:
            result = forward(curl, option, va_arg(arguments, curl_off_t));
            break;
        case ArgumentType::Pointer:
            result = forward(curl, option, va_arg(arguments, void*));
            break;
    }
    return result;
}

CURLcode pelmar_curl_easy_getinfo(CURL* curl, CURLINFO info, va_list arguments) {
    PELMAR_CURL_FORWARD(curl_easy_getinfo);
    if (!forward) return CURLE_FAILED_INIT;
    // Every kind of information is given back through a pointer.
    return forward(curl, info, va_arg(arguments, void*));
}

const char* curl_easy_strerror(CURLcode code) {
    PELMAR_CURL_FORWARD(curl_easy_strerror);
    return forward ? forward(code) : "libcurl could not be loaded";
}

void curl_free(void* p) {
    PELMAR_CURL_FORWARD(curl_free);
    if (forward) forward(p);
}

CURLM* curl_multi_init(void) {
    PELMAR_CURL_FORWARD(curl_multi_init);
    return forward ? forward() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    PELMAR_CURL_FORWARD(curl_multi_cleanup);
    return forward ? forward(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    PELMAR_CURL_FORWARD(curl_multi_add_handle);
    return forward ? forward(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    PELMAR_CURL_FORWARD(curl_multi_remove_handle);
    return forward ? forward(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode pelmar_curl_multi_setopt(CURLM* multi, CURLMoption option, va_list arguments) {
    PELMAR_CURL_FORWARD(curl_multi_setopt);
    if (!forward) return CURLM_INTERNAL_ERROR;
    CURLMcode result = CURLM_OK;
    switch (argumentTypeOf(option)) {
        case ArgumentType::Long:
            result = forward(multi, option, va_arg(arguments, long));
            break;
        case ArgumentType::Offset:
            result = forward(multi, option, va_arg(arguments, curl_off_t));
            break;
        case ArgumentType::Pointer:
            result = forward(multi, option, va_arg(arguments, void*));
            break;
    }
    return result;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events,
                                   int* running) {
    PELMAR_CURL_FORWARD(curl_multi_socket_action);
    return forward ? forward(multi, socket, events, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    PELMAR_CURL_FORWARD(curl_multi_info_read);
    if (left) *left = 0;
    return forward ? forward(multi, left) : nullptr;
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
    PELMAR_CURL_FORWARD(curl_slist_append);
    return forward ? forward(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    PELMAR_CURL_FORWARD(curl_slist_free_all);
    if (forward) forward(list);
}

CURLU* curl_url(void) {
    PELMAR_CURL_FORWARD(curl_url);
    return forward ? forward() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    PELMAR_CURL_FORWARD(curl_url_cleanup);
    if (forward) forward(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    PELMAR_CURL_FORWARD(curl_url_get);
    return forward ? forward(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    PELMAR_CURL_FORWARD(curl_url_set);
    return forward ? forward(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
