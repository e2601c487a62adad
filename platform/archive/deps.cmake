pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
list(APPEND PLATFORM_DEPS PkgConfig::MINIZIP PkgConfig::ZLIB)
