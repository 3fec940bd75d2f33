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

  window.Module = {
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    instantiateWasm: instantiateWasm,
  };
}

// Hands a tap to the show as a key press, once the module is there: true when it did.
export function tapShow() {
  if (!window.Module || !window.Module._karvellon_tap) return false;
  window.Module._karvellon_tap();
  return true;
}
