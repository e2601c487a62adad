# AMR-NB speech coding and the pitch/tempo changer behind platform/audio's codec classes.
pkg_check_modules(OPENCORE_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
list(APPEND PLATFORM_DEPS PkgConfig::OPENCORE_AMRNB PkgConfig::SOUNDTOUCH)
# The machine's microphone and speaker through the sound server's simple API: its headers only,
# the libraries are loaded when the sound server is first asked for (PulseOnDemand.cpp).
pkg_check_modules(LIBPULSE_SIMPLE REQUIRED libpulse-simple libpulse)
add_library(pelmar_pulse_headers INTERFACE)
target_include_directories(pelmar_pulse_headers INTERFACE ${LIBPULSE_SIMPLE_INCLUDE_DIRS})
target_compile_options(pelmar_pulse_headers INTERFACE ${LIBPULSE_SIMPLE_CFLAGS_OTHER})
list(APPEND PLATFORM_DEPS pelmar_pulse_headers ${CMAKE_DL_LIBS})
