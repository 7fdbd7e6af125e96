# Helpers shared by every folder of the build.

# ostra_runtime_library(NAME SOURCES...): one of the runtime's shared libraries (mantlet, win32),
# loaded once per process so the host and every plug-in share its state.
function(ostra_runtime_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${OSTRA_LIB_DIR})
endfunction()

# add_ostra_plugin(NAME <Name> SOURCES ... [LIBS ...] [EXPORTS sym...] [RESOURCES dir])
# A plug-in: a shared library <Name>.so in the plug-in folder with hidden visibility, exporting
# OstraPack and the listed symbols only, bound symbolically so that equal names in two plug-ins
# never meet. Its command declarations (commands.txt beside its CMakeLists) go with it.
function(add_ostra_plugin)
  cmake_parse_arguments(P "" "NAME;RESOURCES" "SOURCES;LIBS;EXPORTS" ${ARGN})
  set(target plugin_${P_NAME})
  add_library(${target} MODULE ${P_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${P_NAME} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${OSTRA_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.map)
  set(syms "OstraPack;")
  foreach(s ${P_EXPORTS})
    string(APPEND syms "${s};")
  endforeach()
  file(WRITE ${map} "{ global: ${syms} local: *; };\n")
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${map} -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE mantlet ${P_LIBS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/commands.txt)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/commands.txt
              ${OSTRA_PLUGIN_DIR}/${P_NAME}.cmds)
  endif()
  if(P_RESOURCES)
    ostra_compile_resources(${target} ${P_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${P_RESOURCES})
  endif()
  add_dependencies(ostra_all_plugins ${target})
endfunction()

# ostra_add_tests(DIR [LIBS ...] [LABELS ...]): every DIR/*_test.cpp becomes one test program
# linked with GoogleTest and the given libraries; ctest runs them side by side.
function(ostra_add_tests dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(t ${area}_${base})
    add_executable(${t} ${src})
    target_link_libraries(${t} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${t} COMMAND ${t})
    set_tests_properties(${t} PROPERTIES
      ENVIRONMENT "OSTRA_PLUGIN_DIR=${OSTRA_PLUGIN_DIR};OSTRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 300)
    if(T_LABELS)
      set_tests_properties(${t} PROPERTIES LABELS "${T_LABELS}")
    endif()
    # Tests that load plug-ins need them built first.
    add_dependencies(${t} ostra_all_plugins)
  endforeach()
endfunction()
