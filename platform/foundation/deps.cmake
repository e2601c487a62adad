pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
list(APPEND PLATFORM_DEPS PkgConfig::CURL PkgConfig::ICU)
