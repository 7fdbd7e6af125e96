# The drawing area links FreeType (glyphs) and libpng (saving ports).
pkg_check_modules(MANTLET_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(MANTLET_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(mantlet PRIVATE PkgConfig::MANTLET_FREETYPE PkgConfig::MANTLET_PNG)

# The picture tests against netpbm and ImageMagick carry the interop label; the test is made by
# the folder's ostra_add_tests after this file, hence the deferred call.
cmake_language(DEFER CALL set_tests_properties mantlet_graphics_interop_test PROPERTIES LABELS interop)
