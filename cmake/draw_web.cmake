# The playground page, draw.html: the draw runner (the very code of karvellon-draw) as a module
# for a Web Worker, so that no run ever holds the page. Over HTTP(S) the page starts its workers
# from the worker's script as it is, build/web/draw-module.js; opened from disk, from its copy
# wrapped as a string in build/web/draw-worker.js. The page compiles the WebAssembly once and
# hands the compiled module to each worker: build/web/draw-module.wasm as it streams in over
# HTTP(S), its base64 copy in build/web/draw-wasm.js when opened from disk.
file(GLOB KARVELLON_DRAW_SOURCES CONFIGURE_DEPENDS src/draw/*.cpp)
add_library(karvellon_draw STATIC ${KARVELLON_DRAW_SOURCES})
target_link_libraries(karvellon_draw PUBLIC karvellon_title)

# The picture and animation writers of the native programs go into the worker as they are, with
# the libraries under them compiled from Debian's sources (scripts/debian_source.sh unpacks
# them in build/sources; make web does).
enable_language(C)
set(KARVELLON_SOURCES_DIR ${CMAKE_SOURCE_DIR}/build/sources CACHE PATH
  "Where the Debian sources of giflib, libspng and zlib are unpacked")
foreach(package giflib libspng zlib)
  if(NOT EXISTS ${KARVELLON_SOURCES_DIR}/${package}/.unpacked)
    message(FATAL_ERROR "no ${package} source in ${KARVELLON_SOURCES_DIR}: "
      "scripts/debian_source.sh ${package} ${KARVELLON_SOURCES_DIR} unpacks it (make web does)")
  endif()
endforeach()
set(giflib ${KARVELLON_SOURCES_DIR}/giflib)
add_library(karvellon_giflib STATIC ${giflib}/egif_lib.c ${giflib}/gif_err.c ${giflib}/gif_hash.c
  ${giflib}/gifalloc.c ${giflib}/openbsd-reallocarray.c)
target_include_directories(karvellon_giflib SYSTEM PUBLIC ${giflib})
set(zlib ${KARVELLON_SOURCES_DIR}/zlib)
add_library(karvellon_zlib STATIC ${zlib}/adler32.c ${zlib}/compress.c ${zlib}/crc32.c ${zlib}/deflate.c
  ${zlib}/inffast.c ${zlib}/inflate.c ${zlib}/inftrees.c ${zlib}/trees.c ${zlib}/zutil.c)
target_include_directories(karvellon_zlib SYSTEM PUBLIC ${zlib})
add_library(karvellon_spng STATIC ${KARVELLON_SOURCES_DIR}/libspng/spng/spng.c)
target_include_directories(karvellon_spng SYSTEM PUBLIC ${KARVELLON_SOURCES_DIR}/libspng/spng)
target_compile_definitions(karvellon_spng PUBLIC SPNG_STATIC)
target_link_libraries(karvellon_spng PUBLIC karvellon_zlib)
# Their own code, not ours: built as Debian builds it, without our warnings.
foreach(library karvellon_giflib karvellon_zlib karvellon_spng)
  target_compile_options(${library} PRIVATE -w)
endforeach()
add_library(karvellon_writers STATIC src/record/atomic_file.cpp src/record/changed_rects.cpp
  src/record/gif_lzw.cpp
  src/record/gif_writer.cpp
  src/record/png_writer.cpp src/record/shown_text.cpp)
target_link_libraries(karvellon_writers PUBLIC karvellon_core karvellon_giflib karvellon_spng)

set(KARVELLON_DRAW_WORKER_DIR ${CMAKE_SOURCE_DIR}/src/platform/web/draw)
add_executable(karvellon-draw-worker apps/karvellon_draw_web.cpp)
target_link_libraries(karvellon-draw-worker PRIVATE karvellon_draw karvellon_writers)
set_target_properties(karvellon-draw-worker PROPERTIES OUTPUT_NAME draw-module SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/draw
  LINK_DEPENDS "${KARVELLON_DRAW_WORKER_DIR}/worker_pre.js;${KARVELLON_DRAW_WORKER_DIR}/worker_post.js")
target_link_options(karvellon-draw-worker PRIVATE
  -fexceptions -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_malloc,_free
  --pre-js ${KARVELLON_DRAW_WORKER_DIR}/worker_pre.js
  --post-js ${KARVELLON_DRAW_WORKER_DIR}/worker_post.js)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${KARVELLON_WEB_OUT}/draw-worker.js ${KARVELLON_WEB_OUT}/draw-wasm.js
    ${KARVELLON_WEB_OUT}/draw-module.wasm ${KARVELLON_WEB_OUT}/draw-module.js
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_script.py
    karvellonDrawWorkerSource $<TARGET_FILE:karvellon-draw-worker> ${KARVELLON_WEB_OUT}/draw-worker.js
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_script.py --base64
    karvellonDrawWasm ${CMAKE_BINARY_DIR}/draw/draw-module.wasm ${KARVELLON_WEB_OUT}/draw-wasm.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/draw/draw-module.wasm ${KARVELLON_WEB_OUT}/draw-module.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:karvellon-draw-worker> ${KARVELLON_WEB_OUT}/draw-module.js
  DEPENDS karvellon-draw-worker ${CMAKE_SOURCE_DIR}/cmake/embed_script.py)
add_custom_target(karvellon-draw-page ALL DEPENDS ${KARVELLON_WEB_OUT}/draw-worker.js
  ${KARVELLON_WEB_OUT}/draw-wasm.js ${KARVELLON_WEB_OUT}/draw-module.wasm
  ${KARVELLON_WEB_OUT}/draw-module.js)

# The gallery of the playground, made at build time by a tool that runs the show's own code
# (under Node, as the Emscripten build of it, its wasm inside the script since this Node cannot
# fetch a file by its path) and checks each piece of the show's art against
# the show's pixels.
find_program(KARVELLON_NODE NAMES node nodejs REQUIRED)
add_executable(karvellon-gallery tools/gallery/karvellon_gallery.cpp)
target_link_libraries(karvellon-gallery PRIVATE karvellon_draw)
set_target_properties(karvellon-gallery PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_options(karvellon-gallery PRIVATE -fexceptions -sENVIRONMENT=node -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1)
add_custom_command(OUTPUT ${KARVELLON_WEB_OUT}/draw-gallery.js
  COMMAND ${KARVELLON_NODE} $<TARGET_FILE:karvellon-gallery> > ${KARVELLON_WEB_OUT}/draw-gallery.js.new
  COMMAND ${CMAKE_COMMAND} -E rename ${KARVELLON_WEB_OUT}/draw-gallery.js.new ${KARVELLON_WEB_OUT}/draw-gallery.js
  DEPENDS karvellon-gallery VERBATIM)
add_custom_target(karvellon-draw-gallery ALL DEPENDS ${KARVELLON_WEB_OUT}/draw-gallery.js)
