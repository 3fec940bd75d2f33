// What the show's module calls in the page (library.js makes the calls, page_calls.hpp names
// them): window.karvellonShow, set up before the module loads, and the module's own settings
// object, window.Module. The body's data-state says where the show is: loading, running,
// key-wanted or ended.

// parts: {screen, sound, tracing, looping, controls}.
export function publishShowCalls(parts) {
  const { screen, sound, tracing, looping, controls } = parts;
  if (tracing) window.karvellonTrace = [];

  window.karvellonShow = {
    screen: screen,
    sound: sound,
    tracing: tracing,
    trace: function (line) {
      const event = JSON.parse(line);
      window.karvellonTrace.push(event);
      console.log(line);
    },
    began: function () {
      document.body.dataset.state = 'running';
    },
    keyWanted: function (wanted) {
      document.body.dataset.state = wanted ? 'key-wanted' : 'running';
    },
    ended: function (status) {
      document.body.dataset.status = String(status);
      if (!looping) document.body.dataset.state = 'ended';
    },
    // Looping, the show starts again at once (once the module has paused); otherwise when
    // "Play again" is pressed.
    whenPlayAgain: function (resume) {
      if (looping) {
        setTimeout(resume, 0);
        return;
      }
      controls.offerPlayAgain(resume);
    },
  };

  window.Module = {
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
  };
}

// Hands a tap to the show as a key press, once the module is there: true when it did.
export function tapShow() {
  if (!window.Module || !window.Module._karvellon_tap) return false;
  window.Module._karvellon_tap();
  return true;
}
