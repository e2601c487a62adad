# Drawing (Cairo) and the JPEG and PNG codecs.
pkg_check_modules(GRAPHICS REQUIRED IMPORTED_TARGET cairo libjpeg libpng)
list(APPEND PLATFORM_DEPS PkgConfig::GRAPHICS)
# Text (Pango with fontconfig): its headers only, the libraries are loaded when text is first
# laid out (PangoOnDemand.cpp).
pkg_check_modules(TEXT REQUIRED pangocairo)
add_library(pelmar_text_headers INTERFACE)
target_include_directories(pelmar_text_headers INTERFACE ${TEXT_INCLUDE_DIRS})
target_compile_options(pelmar_text_headers INTERFACE ${TEXT_CFLAGS_OTHER})
list(APPEND PLATFORM_DEPS pelmar_text_headers ${CMAKE_DL_LIBS})
