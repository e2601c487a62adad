pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
list(APPEND PLATFORM_DEPS PkgConfig::CURL PkgConfig::ICU)
# JSON reading for Value (used only inside ValueJSON.cpp).
find_package(nlohmann_json 3 REQUIRED)
list(APPEND PLATFORM_DEPS nlohmann_json::nlohmann_json)
