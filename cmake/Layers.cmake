# The layers of src/, one library a folder, each linking only the layers below it:
#
#   core        basic types, the host interface, PC key codes     (nothing)
#   machine     the emulated machine: surface, macros, console... (core)
#   lettering   the glyph table and the stroke text               (machine, core)
#   title       the title sequence                                (lettering, machine, core)
#   draw        the draw tool's run and its export                (title, lettering, machine, record, core)
#   record      the output writers                                (core)
#   platform    what the hosts share: options, pacing             (record, core)
#   platform/*  the hosts: headless, sdl, web                     (platform, record, core)
#
# scripts/check-layers.py holds every #include to the same table; make test runs it.

# karvellon_layer(NAME FOLDER [DEPENDS layer...]): a static library of FOLDER's sources.
function(karvellon_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "DEPENDS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC karvellon_core_headers ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE karvellon_core_headers ${LAYER_DEPENDS})
  endif()
endfunction()

# Everything includes by its path under src/.
add_library(karvellon_core_headers INTERFACE)
target_include_directories(karvellon_core_headers INTERFACE ${CMAKE_SOURCE_DIR}/src)
if(EMSCRIPTEN)
  target_compile_options(karvellon_core_headers INTERFACE -fexceptions)
endif()

karvellon_layer(karvellon_core core)
karvellon_layer(karvellon_machine machine DEPENDS karvellon_core)
karvellon_layer(karvellon_lettering lettering DEPENDS karvellon_machine)
karvellon_layer(karvellon_title title DEPENDS karvellon_lettering)
