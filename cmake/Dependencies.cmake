# The Debian libraries the runner calls (installed by scripts/deps).
pkg_check_modules(TESS_DEPS REQUIRED IMPORTED_TARGET
  egl glesv2 libpng libjpeg libzip json-c freetype2 ogg vorbisidec openal freealut
  box2d sdl2 libcurl libmpg123)
find_library(GIF_LIBRARY gif REQUIRED)
target_link_libraries(tessarine_core PUBLIC PkgConfig::TESS_DEPS ${GIF_LIBRARY} ${CMAKE_DL_LIBS})
