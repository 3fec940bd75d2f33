# The playground page, draw.html: the draw runner (the very code of karvellon-draw) as a module
# for a Web Worker, so that no run ever holds the page. The module is wrapped as a string in
# build/web/draw-worker.js, from which the page starts the worker, also when opened from disk.
file(GLOB KARVELLON_DRAW_SOURCES CONFIGURE_DEPENDS src/draw/*.cpp)
add_library(karvellon_draw STATIC ${KARVELLON_DRAW_SOURCES})
target_link_libraries(karvellon_draw PUBLIC karvellon_core)

set(KARVELLON_DRAW_WORKER_DIR ${CMAKE_SOURCE_DIR}/src/platform/web/draw)
add_executable(karvellon-draw-worker apps/karvellon_draw_web.cpp)
target_link_libraries(karvellon-draw-worker PRIVATE karvellon_draw)
set_target_properties(karvellon-draw-worker PROPERTIES OUTPUT_NAME draw-module SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/draw
  LINK_DEPENDS "${KARVELLON_DRAW_WORKER_DIR}/worker_pre.js;${KARVELLON_DRAW_WORKER_DIR}/worker_post.js")
target_link_options(karvellon-draw-worker PRIVATE
  -fexceptions -sSINGLE_FILE=1 -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_malloc,_free
  --pre-js ${KARVELLON_DRAW_WORKER_DIR}/worker_pre.js
  --post-js ${KARVELLON_DRAW_WORKER_DIR}/worker_post.js)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${KARVELLON_WEB_OUT}/draw-worker.js
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/embed_script.py
    karvellonDrawWorkerSource $<TARGET_FILE:karvellon-draw-worker> ${KARVELLON_WEB_OUT}/draw-worker.js
  DEPENDS karvellon-draw-worker ${CMAKE_SOURCE_DIR}/cmake/embed_script.py)
add_custom_target(karvellon-draw-page ALL DEPENDS ${KARVELLON_WEB_OUT}/draw-worker.js)
