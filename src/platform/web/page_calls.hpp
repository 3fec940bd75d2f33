// What the program asks of the page: the functions of the host's JavaScript library
// (library.js). Times are the page's clock, performance.now(), in milliseconds.
#pragma once

#include <cstdint>

extern "C" {

// Rows [firstRow, firstRow + rows) of the picture, 640 RGBA colours a row, of which only
// columns [firstColumn, firstColumn + columns) changed.
void karvellon_canvas_put(const uint32_t* rgba, int firstRow, int rows, int firstColumn,
                          int columns);
// The show has switched to its picture, or has ended with `status` (the picture stays).
void karvellon_show_began();
void karvellon_show_ended(int status);
// The show waits for a key (true), or has got it (false).
void karvellon_key_wanted(int wanted);
// Waits, giving the page back to the browser, until "Play again" is chosen.
void karvellon_wait_play_again();
void karvellon_toggle_full_screen();

// Whether the page was opened with ?trace; then one trace line, a JSON object.
int karvellon_trace_wanted();
void karvellon_trace(const char* line);

// The speaker: a square wave from `startMs` to `endMs`, and silence from `atMs` on.
void karvellon_tone(double startMs, double endMs, int hz);
void karvellon_silence(double atMs);
}
