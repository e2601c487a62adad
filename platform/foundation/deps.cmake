# libcurl's headers only: the library is loaded when the first request needs it
# (CurlOnDemand.cpp), so the program is not linked against it.
pkg_check_modules(CURL REQUIRED libcurl)
add_library(pelmar_curl_headers INTERFACE)
target_include_directories(pelmar_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
target_compile_options(pelmar_curl_headers INTERFACE ${CURL_CFLAGS_OTHER})
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
list(APPEND PLATFORM_DEPS pelmar_curl_headers ${CMAKE_DL_LIBS} PkgConfig::ICU)
# JSON reading for Value (used only inside ValueJSON.cpp).
find_package(nlohmann_json 3 REQUIRED)
list(APPEND PLATFORM_DEPS nlohmann_json::nlohmann_json)
