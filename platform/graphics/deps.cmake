# Drawing and text (Cairo, Pango with fontconfig), and the JPEG and PNG codecs.
pkg_check_modules(GRAPHICS REQUIRED IMPORTED_TARGET cairo pangocairo libjpeg libpng)
list(APPEND PLATFORM_DEPS PkgConfig::GRAPHICS)
