# The drawing area links FreeType (glyphs) and libpng (saving ports).
pkg_check_modules(MANTLET_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(MANTLET_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(mantlet PRIVATE PkgConfig::MANTLET_FREETYPE PkgConfig::MANTLET_PNG)
