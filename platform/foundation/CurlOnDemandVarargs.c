/* The libcurl functions whose last named parameter is an enumeration (the option or the
 * information asked for) followed by the variadic argument. They are written in C because
 * va_start must be given that parameter: in C the enumeration is compatible with the integer
 * type it is passed as, so this is well defined, while in C++ the enumeration is a type of its
 * own and va_start on it is undefined. Each hands its argument list to CurlOnDemand.cpp, which
 * loads the library and reads the argument by the option's type. Hidden, as the others are. */
#define CURL_DISABLE_TYPECHECK 1

#include <stdarg.h>

#pragma GCC visibility push(hidden)
#include <curl/curl.h>

CURLcode pelmar_curl_easy_setopt(CURL* curl, CURLoption option, va_list arguments);
CURLcode pelmar_curl_easy_getinfo(CURL* curl, CURLINFO info, va_list arguments);
CURLMcode pelmar_curl_multi_setopt(CURLM* multi, CURLMoption option, va_list arguments);
#pragma GCC visibility pop

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = pelmar_curl_easy_setopt(curl, option, arguments);
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list arguments;
    va_start(arguments, info);
    CURLcode result = pelmar_curl_easy_getinfo(curl, info, arguments);
    va_end(arguments);
    return result;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    CURLMcode result = pelmar_curl_multi_setopt(multi, option, arguments);
    va_end(arguments);
    return result;
}
