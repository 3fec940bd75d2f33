// What the show's module calls in the page (library.js makes the calls, page_calls.hpp names
// them): window.karvellonShow, set up before the module loads, and the module's own settings
// object, window.Module. The body's data-state says where the show is: loading, running,
// key-wanted or ended.
import { instantiateWasm } from './show-module.js';

// parts: {screen, sound, tracing, looping, controls, onState(state)}: onState is told each
// state the body takes.
export function publishShowCalls(parts) {
  const { screen, sound, tracing, looping, controls, onState } = parts;
  function setState(state) {
    document.body.dataset.state = state;
    onState(state);
  }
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
      setState('running');
    },
    keyWanted: function (wanted) {
      setState(wanted ? 'key-wanted' : 'running');
    },
    ended: function (status) {
      document.body.dataset.status = String(status);
      if (!looping) setState('ended');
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

  // The runtime starts (its constructors run) in one task and the show's main in the next,
  // so that neither makes a task too long for the page. The main never returns: it loops,
  // pausing, for as long as the page is open.
  window.Module = {
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    instantiateWasm: instantiateWasm,
    noInitialRun: true,
    onRuntimeInitialized: function () {
      setTimeout(function () { window.Module._main(0, 0); }, 0);
    },
  };
}

// Hands a tap to the show as a key press, once the module is there: true when it did.
export function tapShow() {
  if (!window.Module || !window.Module._karvellon_tap) return false;
  window.Module._karvellon_tap();
  return true;
}
