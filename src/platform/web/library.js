// The browser host's calls into the page (see page_calls.hpp). The page's scripts set up
// window.karvellonShow before the module loads.
mergeInto(LibraryManager.library, {
  karvellon_canvas_put: function (rgba, firstRow, rows, firstColumn, columns) {
    karvellonShow.screen.put(HEAPU8, rgba, firstRow, rows, firstColumn, columns);
  },
  karvellon_show_began: function () {
    karvellonShow.began();
  },
  karvellon_show_ended: function (status) {
    karvellonShow.ended(status);
  },
  karvellon_key_wanted: function (wanted) {
    karvellonShow.keyWanted(!!wanted);
  },
  karvellon_wait_play_again__deps: ['$Asyncify'],
  karvellon_wait_play_again: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      karvellonShow.whenPlayAgain(function () { wakeUp(); });
    });
  },
  karvellon_toggle_full_screen: function () {
    karvellonShow.screen.toggleFullScreen();
  },
  karvellon_trace_wanted: function () {
    return karvellonShow.tracing ? 1 : 0;
  },
  karvellon_trace: function (line) {
    karvellonShow.trace(UTF8ToString(line));
  },
  karvellon_tone: function (startMs, endMs, hz) {
    karvellonShow.sound.tone(startMs, endMs, hz);
  },
  karvellon_silence: function (atMs) {
    karvellonShow.sound.silence(atMs);
  },
});
