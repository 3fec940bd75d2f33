# The browser build (configured with emcmake): the core and the web host, linked into pages
# in build/web: the show's module (karvellon_web_page), the playground's runner
# (draw_web.cmake), the page scripts bundled, and the page files from src/platform/web/page.
set(KARVELLON_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the pages go")

include(cmake/Layers.cmake)

file(GLOB KARVELLON_WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_library(karvellon_web STATIC ${KARVELLON_WEB_SOURCES}
  src/platform/pacer.cpp src/record/changed_rects.cpp src/record/trace_lines.cpp)
target_link_libraries(karvellon_web PUBLIC karvellon_title)

set(KARVELLON_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/src/platform/web/library.js)

# The page files (HTML, scripts, styles), copied as they are.
file(GLOB KARVELLON_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/page/*)
set(KARVELLON_PAGE_COPIES)
foreach(file ${KARVELLON_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${KARVELLON_WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${KARVELLON_WEB_OUT}/${name}
    DEPENDS ${file})
  list(APPEND KARVELLON_PAGE_COPIES ${KARVELLON_WEB_OUT}/${name})
endforeach()
add_custom_target(karvellon-web-pages ALL DEPENDS ${KARVELLON_PAGE_COPIES})

# The pages' scripts are ES modules (src/platform/web/scripts, one concern a file), bundled
# here into one classic script a page: show.js for index.html, draw.js for draw.html (loaded by
# draw-start.js, the one that draw.html loads itself, once the page's first paint is shown). The
# pages must also run when opened from disk (file://), where a browser loads no module script,
# so they load the bundles as plain scripts. The bundler comes from npm, as tools/web's
# lockfile has it (make web runs npm ci there).
find_program(KARVELLON_ESBUILD esbuild PATHS ${CMAKE_SOURCE_DIR}/tools/web/node_modules/.bin
  NO_DEFAULT_PATH)
if(NOT KARVELLON_ESBUILD)
  message(FATAL_ERROR "no esbuild in tools/web/node_modules: npm ci there installs it (make web does)")
endif()
file(GLOB KARVELLON_PAGE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/scripts/*.js)
set(KARVELLON_PAGE_BUNDLES)
foreach(page show draw draw-start)
  set(bundle ${KARVELLON_WEB_OUT}/${page}.js)
  add_custom_command(OUTPUT ${bundle}
    COMMAND ${KARVELLON_ESBUILD} ${CMAKE_SOURCE_DIR}/src/platform/web/scripts/${page}.js
      --bundle --minify --format=iife --target=es2020 --log-level=warning --outfile=${bundle}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${bundle}.tmp ${bundle}
    DEPENDS ${KARVELLON_PAGE_SCRIPTS} VERBATIM)
  list(APPEND KARVELLON_PAGE_BUNDLES ${bundle})
endforeach()
add_custom_target(karvellon-web-scripts ALL DEPENDS ${KARVELLON_PAGE_BUNDLES})

# karvellon_web_page(TARGET SOURCE OUTPUT_NAME [link options...]): one module for a page,
# written to build/web/OUTPUT_NAME.js and OUTPUT_NAME.wasm, and the wasm again as base64 in
# OUTPUT_NAME-wasm.js; the page's HTML goes in src/platform/web/page. Served over HTTP the page
# compiles the .wasm as it streams in, off the main thread; opened from disk, where a page may
# not fetch a file, it loads the base64 script instead (show-module.js chooses).
function(karvellon_web_page target source name)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE karvellon_web)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${KARVELLON_WEB_OUT}
    LINK_DEPENDS "${KARVELLON_WEB_LIBRARY};${CMAKE_SOURCE_DIR}/src/platform/web/asyncify_remove.txt")
  target_link_options(${target} PRIVATE
    -fexceptions -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
    # The program pauses (gives the page back to the browser) deep inside its drawing. The
    # library's streams, locales and formatting never reach a pause: left as they are, they
    # would be two fifths of the module.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=karvellon_wait_play_again
    -sASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/src/platform/web/asyncify_remove.txt
    --js-library ${KARVELLON_WEB_LIBRARY} ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_script.py --base64
      karvellonWasm ${KARVELLON_WEB_OUT}/${name}.wasm ${KARVELLON_WEB_OUT}/${name}-wasm.js
    BYPRODUCTS ${KARVELLON_WEB_OUT}/${name}.wasm ${KARVELLON_WEB_OUT}/${name}-wasm.js VERBATIM)
endfunction()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The show reads and writes no file: without the runtime's file system its script is smaller
# and starts with less work.
karvellon_web_page(karvellon-web apps/karvellon_web.cpp karvellon -sFILESYSTEM=0)
include(cmake/draw_web.cmake)

# The service worker, written last: it names every file of the build and a digest of them all.
# Every file a page may load is kept: a file made by a new build step goes in this list too.
set(KARVELLON_KEPT_FILES ${KARVELLON_PAGE_COPIES} ${KARVELLON_PAGE_BUNDLES} ${KARVELLON_WEB_OUT}/karvellon.js
  ${KARVELLON_WEB_OUT}/karvellon.wasm ${KARVELLON_WEB_OUT}/karvellon-wasm.js
  ${KARVELLON_WEB_OUT}/draw-worker.js ${KARVELLON_WEB_OUT}/draw-wasm.js ${KARVELLON_WEB_OUT}/draw-module.wasm
  ${KARVELLON_WEB_OUT}/draw-module.js ${KARVELLON_WEB_OUT}/draw-gallery.js)
set(KARVELLON_SERVICE_WORKER ${CMAKE_SOURCE_DIR}/src/platform/web/service_worker.js)
add_custom_command(OUTPUT ${KARVELLON_WEB_OUT}/sw.js
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/service_worker.py
    ${KARVELLON_SERVICE_WORKER} ${KARVELLON_WEB_OUT}/sw.js ${KARVELLON_KEPT_FILES}
  DEPENDS ${KARVELLON_KEPT_FILES} karvellon-web karvellon-draw-page karvellon-draw-gallery
    karvellon-web-pages karvellon-web-scripts
    ${CMAKE_SOURCE_DIR}/cmake/service_worker.py ${KARVELLON_SERVICE_WORKER})
add_custom_target(karvellon-service-worker ALL DEPENDS ${KARVELLON_WEB_OUT}/sw.js)
