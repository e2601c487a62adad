# SQLite behind SqliteStatement and SqliteDatabase; sqlite3.h stays in their .cpp files.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
list(APPEND PLATFORM_DEPS PkgConfig::SQLITE3)
