# AMR-NB speech coding and the pitch/tempo changer behind platform/audio's codec classes.
pkg_check_modules(OPENCORE_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
list(APPEND PLATFORM_DEPS PkgConfig::OPENCORE_AMRNB PkgConfig::SOUNDTOUCH)
# The machine's microphone and speaker through the sound server's simple API.
pkg_check_modules(LIBPULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)
list(APPEND PLATFORM_DEPS PkgConfig::LIBPULSE_SIMPLE)
